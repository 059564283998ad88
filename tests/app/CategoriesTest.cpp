#include "app/NSDataBase64Additions.h"
#include "app/NSStringHelper.h"
#include "app/NSURLHelper.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using namespace std::string_literals;

namespace {

TEST(CategoriesTest, EmojiByComposedCharacter)
{
    const std::pair<std::string, bool> cases[] = {
        { "", false }, { "送货前请电话联系 Room 302, Block B", false }, { "\u00A9", true }, // copyright sign alone
        { "\u00AE", true }, { "1\u20E3", true }, // digit with combining keycap
        { "#\u20E3", true }, { "\U0001F600", true }, // grinning face
        { "请尽快\U0001F600发货", true }, { "\U0001F900", false }, // above U+1F77F
        { "\U0001D11E", true }, // musical symbol at the start of the range
        { "\U0001F1E8\U0001F1F3", true }, // a flag, two regional indicators
        { "\U0001F468\u200D\U0001F469\u200D\U0001F467", true }, // a ZWJ family
        { "\u263A", true }, { "\u2B05", true }, { "\u2B07", true }, { "\u2B55", true }, { "\u303D", true },
        { "\u3030", true }, { "\u3297", true }, { "\u3299", true }, { "\u2934", true }, { "\u2935", true },
        { "\u2B1B", true }, { "\u2B1C", true }, { "\u2B50", true }, { "\u2100", true }, { "\u27FF", true },
        { "\u2B04", false }, { "\u3296", false }, { "\u2936", false },
        // The first symbol's variation selector makes it a two-unit character whose second unit is
        // no keycap; a code-point walk would wrongly see the lone U+263A.
        { "\u263A\uFE0F", false }, { "e\u0301", false }, // a letter with a combining accent
        { "\u00E9\u20DD", false }, // an enclosing circle is no keycap
        { "\xFF\xFE", false }, // bytes that are not UTF-8
    };
    for (auto& [text, emoji] : cases)
        EXPECT_EQ(Helper::stringContainsEmoji(text), emoji) << text;
}

TEST(CategoriesTest, EmojiWalkTreatsLoneSurrogatesAsPlainUnits)
{
    EXPECT_FALSE(Helper::stringContainsEmoji(std::u16string { u'\xD83D' }));
    EXPECT_FALSE(Helper::stringContainsEmoji(std::u16string { u'\xD83D', u'a' }));
    EXPECT_TRUE(Helper::stringContainsEmoji(std::u16string { u'\xD83D', u'\u00A9' }));
    EXPECT_TRUE(Helper::stringContainsEmoji(std::u16string { u'\xD83D', u'\xDE00' }));
}

TEST(CategoriesTest, QueryPairsNeedExactlyOneEqualsSign)
{
    using Params = std::map<std::string, std::string>;
    const std::pair<std::optional<std::string>, Params> cases[] = {
        { std::nullopt, {} },
        { ""s, {} },
        { "a=1&b=2"s, { { "a", "1" }, { "b", "2" } } },
        { "a="s, { { "a", "" } } },
        { "=v"s, { { "", "v" } } },
        { "a&b=2"s, { { "b", "2" } } },
        { "a=1=2&b=2"s, { { "b", "2" } } },
        { "&&b=2&"s, { { "b", "2" } } },
        { "a=1&a=2"s, { { "a", "2" } } },
        { "a=x+y"s, { { "a", "x+y" } } },
        { "q=%E4%BD%A0%E5%A5%BD%20%26"s, { { "q", "你好 &" } } },
        { "k%20y=v"s, { { "k%20y", "v" } } }, // keys are taken as they stand
        // Escapes that do not decode to UTF-8 text leave the value as written.
        { "a=%FF"s, { { "a", "%FF" } } },
        { "a=%E4%BD"s, { { "a", "%E4%BD" } } },
        { "a=%ZZ"s, { { "a", "%ZZ" } } },
        { "a=50%"s, { { "a", "50%" } } },
        { "a=%4"s, { { "a", "%4" } } },
    };
    for (auto& [query, params] : cases)
        EXPECT_EQ(Helper::parseURLParams(query), params) << query.value_or("<absent>");
}

TEST(CategoriesTest, Base64IsPaddedAndUnbroken)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foobar", "Zm9vYmFy" },
        { "\x00\xff\xfe"s, "AP/+" },
        { "\xfb\xef\xbe"s, "++++" },
        { "\xff\xff\xff"s, "////" },
    };
    for (auto& [bytes, text] : cases)
        EXPECT_EQ(NSDataBase64Additions::base64Encoding(bytes), text);

    auto longText = NSDataBase64Additions::base64Encoding(std::string(100, 'x'));
    EXPECT_EQ(longText.size(), 136u);
    EXPECT_EQ(longText.find_first_of("\r\n"), std::string::npos);
}

}
