#include "platform/foundation/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(Utf8, WellFormedTextOnly)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    for (auto& c : std::vector<Case> {
             { "", true }, { "plain ascii", true }, { "验证码已发送", true },
             { "\xF0\x9F\x98\x80", true }, // U+1F600, four bytes
             { "\xFF", false }, { "\xC0\xAF", false }, // overlong "/"
             { "\xED\xA0\x80", false }, // a surrogate
             { "\xF4\x90\x80\x80", false }, // above U+10FFFF
             { "\xE9\xAA", false }, // cut short
             { "a\x80z", false }, // a lone continuation byte
         })
        EXPECT_EQ(foundation::isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// Each ill-formed part reads as one U+FFFD: the longest start of a character, or else a single byte.
TEST(Utf8, DecodesWithOneReplacementForEachIllFormedPart)
{
    struct Case {
        std::string bytes;
        std::u32string codePoints;
    };
    for (auto& c : std::vector<Case> {
             { "", U"" },
             { "a\0b"s, U"a\0b"s },
             { "验证码", U"验证码" },
             { "\xC3\xA9\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", U"\u00E9\U0001F600\U0010FFFF" },
             { "\xFF\xFE", U"\uFFFD\uFFFD" },
             { "a\x80z", U"a\uFFFDz" }, // a lone continuation byte
             { "\xC0\xAF", U"\uFFFD\uFFFD" }, // overlong: C0 starts nothing
             { "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD" }, // overlong: E0 takes A0..BF next
             { "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD" }, // a surrogate: ED takes 80..9F next
             { "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD" }, // above U+10FFFF
             { "\xE9\xAAz", U"\uFFFDz" }, // cut short: one replacement for both bytes
             { "\xF0\x9F\x98", U"\uFFFD" }, // cut short at the end
             { "\xF0\x9F\xC3\xA9", U"\uFFFD\u00E9" },
         }) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        auto decoded = foundation::codePointsOfUtf8(c.bytes);
        EXPECT_EQ(decoded, c.codePoints);
        EXPECT_EQ(foundation::codePointsOfUtf16(foundation::utf16Of(decoded)), decoded);
        if (foundation::isValidUtf8(c.bytes)) {
            EXPECT_EQ(foundation::utf8Of(decoded), c.bytes);
        }
    }
}

TEST(Utf8, EncodesUtf16WithSurrogatePairsAndReplacesLoneSurrogates)
{
    EXPECT_EQ(foundation::utf16Of(U"a\u00E9\uFFFF\U00010000\U0010FFFF"), u"a\u00E9\uFFFF\xD800\xDC00\xDBFF\xDFFF");
    struct Case {
        std::u16string units;
        std::u32string codePoints;
    };
    for (auto& c : std::vector<Case> {
             { u"\xD83D\xDE00", U"\U0001F600" },
             { u"\xD83D", U"\uFFFD" },
             { u"\xDE00\xD83D", U"\uFFFD\uFFFD" },
             { u"\xD83Dx\xDE00", U"\uFFFDx\uFFFD" },
         })
        EXPECT_EQ(foundation::codePointsOfUtf16(c.units), c.codePoints);
}

}
