#include "account/pickers/PinyinHelper.h"

#include "platform/foundation/DynamicLibrary.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/uclean.h>
#include <unicode/utrans.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

static_assert(std::is_same_v<UChar, char16_t>, "ICU's UTF-16 units are the standard library's");

// ICU's C functions carry its version in their names ("utrans_openU_72"): the headers' renaming macros
// give the name that the library of these headers exports.
#define BRELLISK_ICU_STRING(name) #name
#define BRELLISK_ICU_NAME(name) BRELLISK_ICU_STRING(name)

// ICU's transliteration, loaded with its library (libicui18n, some 1,700 symbols to bind) by the first name
// transliterated rather than at every start. The few functions of ICU's common library used here are bound
// through it too (libicui18n depends on that library), so nothing of ICU is linked. Making the
// transliterator loads its rules, which takes long, so one is kept while a list of names is read; then
// PinyinHelper::release() lets ICU go with its caches (some megabytes that a session otherwise keeps to the
// end). The picker runs on the main thread only.
class Transliteration {
public:
    static Transliteration& shared()
    {
        auto& held = holder();
        if (!held)
            held.reset(new Transliteration());
        return *held;
    }
    static void release() { holder().reset(); }
    static bool loaded() { return holder() != nullptr; }

    ~Transliteration()
    {
        if (m_transliterator)
            m_close(m_transliterator);
        // The rules ICU compiled and cached for the transliterator go with its caches; ICU starts afresh when
        // next asked. Nothing else of the app holds ICU objects across this call.
        if (m_cleanup)
            m_cleanup();
        if (m_library)
            m_library->close();
    }
    Transliteration(const Transliteration&) = delete;
    Transliteration& operator=(const Transliteration&) = delete;

    bool available() const { return m_transliterator != nullptr; }

    // The text in Latin letters; false, leaving it unchanged, when that cannot be done.
    bool transliterate(std::u16string& text) const
    {
        if (!m_transliterator)
            return false;
        auto units = static_cast<int32_t>(text.size());
        // Each Chinese character becomes a syllable of up to six letters and a space.
        for (int32_t capacity = std::max(16, units * 8); capacity <= std::max(4096, units * 64); capacity *= 2) {
            std::vector<UChar> buffer(static_cast<size_t>(capacity));
            std::copy(text.begin(), text.end(), buffer.begin());
            int32_t length = units;
            int32_t limit = length;
            UErrorCode status = U_ZERO_ERROR;
            m_transliterate(m_transliterator, buffer.data(), &length, capacity, 0, &limit, &status);
            if (status == U_BUFFER_OVERFLOW_ERROR)
                continue;
            if (U_FAILURE(status))
                return false;
            text.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        return false;
    }

    // ICU's character properties; without ICU, those of ASCII.
    char32_t toUpper(char32_t c) const
    {
        if (m_toUpper)
            return static_cast<char32_t>(m_toUpper(static_cast<UChar32>(c)));
        return c < 0x80 ? static_cast<char32_t>(std::toupper(static_cast<int>(c))) : c;
    }
    // UnicodeString::trim's white space.
    bool isWhitespace(char32_t c) const
    {
        if (c == ' ')
            return true;
        if (m_isWhitespace)
            return m_isWhitespace(static_cast<UChar32>(c));
        return c < 0x80 && std::isspace(static_cast<int>(c));
    }

private:
    static std::unique_ptr<Transliteration>& holder()
    {
        static std::unique_ptr<Transliteration> held;
        return held;
    }

    Transliteration()
    {
        std::string error;
        auto& library = m_library;
        library = foundation::DynamicLibrary::open(
            "ICU", { "libicui18n.so." BRELLISK_ICU_NAME(U_ICU_VERSION_MAJOR_NUM), "libicui18n.so" }, error);
        decltype(&::utrans_openU) openU { nullptr };
        decltype(&::u_errorName) errorName { nullptr };
        decltype(&::u_toupper) toUpper { nullptr };
        decltype(&::u_isWhitespace) isWhitespace { nullptr };
        if (!library || !library->bind(openU, BRELLISK_ICU_NAME(utrans_openU), error)
            || !library->bind(m_transliterate, BRELLISK_ICU_NAME(utrans_transUChars), error)
            || !library->bind(m_close, BRELLISK_ICU_NAME(utrans_close), error)
            || !library->bind(errorName, BRELLISK_ICU_NAME(u_errorName), error)
            || !library->bind(toUpper, BRELLISK_ICU_NAME(u_toupper), error)
            || !library->bind(isWhitespace, BRELLISK_ICU_NAME(u_isWhitespace), error)) {
            foundation::Log::warning("no Han-Latin transliteration: " + error);
            m_transliterate = nullptr;
            m_close = nullptr;
            return;
        }
        if (!library->bind(m_cleanup, BRELLISK_ICU_NAME(u_cleanup), error))
            m_cleanup = nullptr;
        m_toUpper = toUpper;
        m_isWhitespace = isWhitespace;
        const std::u16string id = u"Han-Latin; Latin-ASCII";
        UErrorCode status = U_ZERO_ERROR;
        m_transliterator
            = openU(id.c_str(), static_cast<int32_t>(id.size()), UTRANS_FORWARD, nullptr, 0, nullptr, &status);
        if (U_FAILURE(status)) {
            foundation::Log::warning(std::string("no Han-Latin transliteration: ") + errorName(status));
            m_transliterator = nullptr;
        }
    }

    std::optional<foundation::DynamicLibrary> m_library;
    decltype(&::u_cleanup) m_cleanup { nullptr };
    decltype(&::utrans_transUChars) m_transliterate { nullptr };
    decltype(&::utrans_close) m_close { nullptr };
    decltype(&::u_toupper) m_toUpper { nullptr };
    decltype(&::u_isWhitespace) m_isWhitespace { nullptr };
    UTransliterator* m_transliterator { nullptr };
};

bool isAsciiAlnum(char32_t c) { return c < 0x80 && std::isalnum(static_cast<unsigned char>(c)); }

char lower(char32_t c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// One syllable per character of the name: a Chinese character's syllable, an ASCII letter or digit by
// itself, in lower case; characters without letters in their Latin form give nothing.
std::vector<std::string> syllablesOf(const std::string& name)
{
    std::vector<std::string> syllables;
    auto& latin = Transliteration::shared();
    for (char32_t c : foundation::codePointsOfUtf8(name)) {
        if (isAsciiAlnum(c)) {
            syllables.emplace_back(1, lower(c));
            continue;
        }
        if (c < 0x80 || !latin.available())
            continue;
        auto one = foundation::utf16Of(std::u32string_view(&c, 1));
        latin.transliterate(one);
        std::string syllable;
        for (char32_t k : foundation::codePointsOfUtf16(one)) {
            if (isAsciiAlnum(k))
                syllable += lower(k);
        }
        if (!syllable.empty())
            syllables.push_back(std::move(syllable));
    }
    return syllables;
}

}

std::string PinyinHelper::latinOf(const std::string& text)
{
    auto unicode = foundation::utf16Of(foundation::codePointsOfUtf8(text));
    if (!Transliteration::shared().transliterate(unicode))
        return text;
    return foundation::utf8Of(foundation::codePointsOfUtf16(unicode));
}

std::string PinyinHelper::indexLetterOf(const std::string& name)
{
    auto latin = foundation::codePointsOfUtf8(latinOf(name));
    auto& properties = Transliteration::shared();
    auto first = std::find_if(latin.begin(), latin.end(), [&](char32_t c) { return !properties.isWhitespace(c); });
    if (first == latin.end())
        return "#";
    char32_t upper = properties.toUpper(*first);
    return foundation::utf8Of(std::u32string_view(&upper, 1));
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

void PinyinHelper::release() { Transliteration::release(); }

bool PinyinHelper::isLoaded() { return Transliteration::loaded(); }
