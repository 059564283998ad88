#include "account/pickers/PinyinHelper.h"

#include "platform/foundation/DynamicLibrary.h"
#include "platform/foundation/Log.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utrans.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// ICU's C functions carry its version in their names ("utrans_openU_72"): the headers' renaming macros
// give the name that the library of these headers exports.
#define BRELLISK_ICU_STRING(name) #name
#define BRELLISK_ICU_NAME(name) BRELLISK_ICU_STRING(name)

// ICU's transliteration, loaded with its library (libicui18n, some 1,700 symbols to bind) by the first name
// transliterated rather than at every start. Making the transliterator loads its rules, which takes long,
// so one is kept for the process. The picker runs on the main thread only.
class Transliteration {
public:
    static Transliteration& shared()
    {
        static Transliteration transliteration;
        return transliteration;
    }
    ~Transliteration()
    {
        if (m_transliterator)
            m_close(m_transliterator);
    }
    Transliteration(const Transliteration&) = delete;
    Transliteration& operator=(const Transliteration&) = delete;

    bool available() const { return m_transliterator != nullptr; }

    // The text in Latin letters; false, leaving it unchanged, when that cannot be done.
    bool transliterate(icu::UnicodeString& text) const
    {
        if (!m_transliterator)
            return false;
        // Each Chinese character becomes a syllable of up to six letters and a space.
        for (int32_t capacity = std::max(16, text.length() * 8); capacity <= std::max(4096, text.length() * 64);
             capacity *= 2) {
            std::vector<UChar> buffer(static_cast<size_t>(capacity));
            UErrorCode status = U_ZERO_ERROR;
            int32_t length = text.extract(buffer.data(), capacity, status);
            if (U_FAILURE(status))
                return false;
            int32_t limit = length;
            m_transliterate(m_transliterator, buffer.data(), &length, capacity, 0, &limit, &status);
            if (status == U_BUFFER_OVERFLOW_ERROR)
                continue;
            if (U_FAILURE(status))
                return false;
            text = icu::UnicodeString(buffer.data(), length);
            return true;
        }
        return false;
    }

private:
    Transliteration()
    {
        std::string error;
        auto library = foundation::DynamicLibrary::open(
            "ICU", { "libicui18n.so." BRELLISK_ICU_NAME(U_ICU_VERSION_MAJOR_NUM), "libicui18n.so" }, error);
        decltype(&::utrans_openU) openU { nullptr };
        if (!library || !library->bind(openU, BRELLISK_ICU_NAME(utrans_openU), error)
            || !library->bind(m_transliterate, BRELLISK_ICU_NAME(utrans_transUChars), error)
            || !library->bind(m_close, BRELLISK_ICU_NAME(utrans_close), error)) {
            foundation::Log::warning("no Han-Latin transliteration: " + error);
            return;
        }
        icu::UnicodeString id("Han-Latin; Latin-ASCII", -1, icu::UnicodeString::kInvariant);
        UErrorCode status = U_ZERO_ERROR;
        m_transliterator = openU(id.getTerminatedBuffer(), id.length(), UTRANS_FORWARD, nullptr, 0, nullptr, &status);
        if (U_FAILURE(status)) {
            foundation::Log::warning(std::string("no Han-Latin transliteration: ") + u_errorName(status));
            m_transliterator = nullptr;
        }
    }

    decltype(&::utrans_transUChars) m_transliterate { nullptr };
    decltype(&::utrans_close) m_close { nullptr };
    UTransliterator* m_transliterator { nullptr };
};

std::string toUTF8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isAsciiAlnum(UChar32 c) { return c < 0x80 && std::isalnum(static_cast<unsigned char>(c)); }

char lower(UChar32 c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// One syllable per character of the name: a Chinese character's syllable, an ASCII letter or digit by
// itself, in lower case; characters without letters in their Latin form give nothing.
std::vector<std::string> syllablesOf(const std::string& name)
{
    std::vector<std::string> syllables;
    auto text = icu::UnicodeString::fromUTF8(name);
    auto& latin = Transliteration::shared();
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        UChar32 c = text.char32At(i);
        if (isAsciiAlnum(c)) {
            syllables.emplace_back(1, lower(c));
            continue;
        }
        if (c < 0x80 || !latin.available())
            continue;
        icu::UnicodeString one(c);
        latin.transliterate(one);
        std::string syllable;
        for (int32_t k = 0; k < one.length(); k = one.moveIndex32(k, 1)) {
            if (isAsciiAlnum(one.char32At(k)))
                syllable += lower(one.char32At(k));
        }
        if (!syllable.empty())
            syllables.push_back(std::move(syllable));
    }
    return syllables;
}

}

std::string PinyinHelper::latinOf(const std::string& text)
{
    auto unicode = icu::UnicodeString::fromUTF8(text);
    if (!Transliteration::shared().transliterate(unicode))
        return text;
    return toUTF8(unicode);
}

std::string PinyinHelper::indexLetterOf(const std::string& name)
{
    auto latin = icu::UnicodeString::fromUTF8(latinOf(name));
    latin.trim();
    if (latin.isEmpty())
        return "#";
    UChar32 first = u_toupper(latin.char32At(0));
    return toUTF8(icu::UnicodeString(first));
}

std::string PinyinHelper::pinyinOf(const std::string& name)
{
    std::string pinyin;
    for (const auto& syllable : syllablesOf(name))
        pinyin += syllable;
    return pinyin;
}

std::string PinyinHelper::shortNameOf(const std::string& name)
{
    std::string initials;
    for (const auto& syllable : syllablesOf(name))
        initials += syllable.front();
    return initials;
}
