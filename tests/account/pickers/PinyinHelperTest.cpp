/*
 * Checks PinyinHelper's pure string functions with table-driven cases. latinOf turns Chinese into
 * space-separated syllables, passes other scripts through and replaces ill-formed UTF-8.
 * indexLetterOf takes the capital first letter of that form after skipping leading whitespace.
 * pinyinOf and shortNameOf give the joined lowercase syllables and their initials, which serve as
 * search keys. Each case runs under a SCOPED_TRACE of its printed input, so a failing row names
 * itself.
 */
#include "account/pickers/PinyinHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Ill-formed UTF-8 reads as U+FFFD, one for each longest start of a character or else for each byte.
TEST(PinyinHelper, LatinFormKeepsAllButChineseAndReplacesIllFormedBytes)
{
    struct Case {
        std::string text;
        std::string latin;
    };
    // Diacritics and ß fold to Latin letters, while Greek and Cyrillic stay as they are. The s
    // suffix keeps the embedded NUL inside the std::string, and it passes through unchanged.
    const std::vector<Case> cases = {
        { "", "" },
        { "北京", "bei jing" },
        { "阳光花园3期", "yang guang hua yuan3qi" },
        { "Straße Café", "Strasse Cafe" },
        { "αβγ москва", "αβγ москва" },
        { "a\0b"s, "a\0b"s },
        { "\xFF", "\xEF\xBF\xBD" },
        { "a\xE4\xB8", "a\xEF\xBF\xBD" }, // a Chinese character cut short
        { "\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD" }, // overlong
        { "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // a surrogate
        { "\xF0\x9F\x98x", "\xEF\xBF\xBDx" },
        { "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(PinyinHelper::latinOf(c.text), c.latin);
    }
}

TEST(PinyinHelper, IndexLetterIsTheFirstLetterOfTheLatinFormInCapitals)
{
    struct Case {
        std::string name;
        std::string letter;
    };
    // Leading whitespace is skipped, and input with nothing after it gives #. A first character
    // with no Latin form, such as the four-byte one, comes back as it is, and Greek and Cyrillic
    // letters are capitalised in their own script.
    const std::vector<Case> cases = {
        { "北京", "B" },
        { "abc", "A" },
        { "1号楼", "1" },
        { "  上海", "S" },
        { "\xE3\x80\x80重庆", "C" }, // an ideographic space first
        { "\t\n ", "#" },
        { "", "#" },
        { "éclair", "E" },
        { "ßtraße", "S" },
        { "αβγ", "Α" },
        { "москва", "М" },
        { "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
        { "\xFF", "\xEF\xBF\xBD" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_EQ(PinyinHelper::indexLetterOf(c.name), c.letter);
    }
}

TEST(PinyinHelper, SearchKeysAreSyllablesAndTheirInitials)
{
    struct Case {
        std::string name;
        std::string pinyin;
        std::string initials;
    };
    // Punctuation, spaces and non-Latin scripts drop out of both keys, and each Chinese character
    // gives only its first letter to the initials. For example, 阳光花园 gives yang, guang, hua, yuan
    // joined, and y, g, h, y.
    const std::vector<Case> cases = {
        { "阳光花园", "yangguanghuayuan", "yghy" }, { "A栋3单元", "adong3danyuan", "ad3dy" },
        { "万科·城市 花园!", "wankechengshihuayuan", "wkcshy" }, { "Café", "cafe", "cafe" }, { "αβ", "", "" },
        { "", "", "" }, { "\xFF阳", "yang", "y" },
        { "\xF0\xA0\x80\x80", "he", "h" }, // a Chinese character beyond the first plane
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_EQ(PinyinHelper::pinyinOf(c.name), c.pinyin);
        EXPECT_EQ(PinyinHelper::shortNameOf(c.name), c.initials);
    }
}

}
