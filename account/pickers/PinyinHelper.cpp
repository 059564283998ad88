#include "account/pickers/PinyinHelper.h"

#include "platform/foundation/Log.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cctype>
#include <memory>
#include <vector>

namespace {

// Making a transliterator loads its rules, which takes long, so one is kept for the process. The picker
// runs on the main thread only.
icu::Transliterator* transliterator()
{
    static std::unique_ptr<icu::Transliterator> shared = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            foundation::Log::warning(std::string("no Han-Latin transliteration: ") + u_errorName(status));
            made.reset();
        }
        return made;
    }();
    return shared.get();
}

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
    auto* latin = transliterator();
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        UChar32 c = text.char32At(i);
        if (isAsciiAlnum(c)) {
            syllables.emplace_back(1, lower(c));
            continue;
        }
        if (c < 0x80 || !latin)
            continue;
        icu::UnicodeString one(c);
        latin->transliterate(one);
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
    auto* latin = transliterator();
    if (!latin)
        return text;
    auto unicode = icu::UnicodeString::fromUTF8(text);
    latin->transliterate(unicode);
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
