/*
 * Tests AmountInput's static rules for money typed into a field. The first test checks isTyping
 * and amount together: isTyping says whether a text may stand while the resident is still typing,
 * and amount gives the value it holds, if any. The second test checks afterChange, which builds
 * the text an edit would leave, and allowsChange, which decides whether that edit is accepted.
 */
#include "neighbourhood/AmountInput.h"

#include <gtest/gtest.h>

namespace {

TEST(AmountInputTest, TypingLeavesDigitsWithOnePointAndTwoDecimalsAtMost)
{
    struct Case {
        const char* text;
        bool typing;
        std::optional<std::string> amount;
    };
    // The empty text may stand but holds no amount, and "12." keeps its trailing point while
    // typing yet reads as "12". "12.345" has three decimals, so it is refused. A lone or leading
    // point, a second point, a sign, a letter, a space or full-width digits are refused too.
    for (auto& [text, typing, amount] : std::vector<Case> {
             { "", true, std::nullopt },
             { "0", true, "0" },
             { "12", true, "12" },
             { "12.", true, "12" },
             { "12.5", true, "12.5" },
             { "12.50", true, "12.50" },
             { "12.345", false, std::nullopt },
             { ".5", false, std::nullopt },
             { ".", false, std::nullopt },
             { "1.2.3", false, std::nullopt },
             { "12a", false, std::nullopt },
             { "abc-5", false, std::nullopt },
             { "-5", false, std::nullopt },
             { "1 2", false, std::nullopt },
             { "１２", false, std::nullopt },
         }) {
        EXPECT_EQ(AmountInput::isTyping(text), typing) << text;
        EXPECT_EQ(AmountInput::amount(text), amount) << text;
    }
}

TEST(AmountInputTest, AChangeIsJudgedByTheTextItLeaves)
{
    struct Case {
        const char* text;
        size_t location, length;
        const char* replacement;
        const char* after;
        bool allowed;
    };
    // Each row gives location, length and replacement, the text it leaves, and whether that edit
    // is accepted. For example, deleting one character at 2 of "12.34" removes the point and
    // leaves "1234", which is accepted. Inserting "." at 1 of "1234" leaves "1.234", which has
    // three decimals, so it is refused.
    for (auto& c : std::vector<Case> {
             { "12", 2, 0, ".", "12.", true }, { "12.3", 4, 0, "4", "12.34", true },
             { "12.34", 5, 0, "5", "12.345", false }, { "12.34", 0, 0, "9", "912.34", true },
             { "12.34", 2, 1, "", "1234", true }, { "12.34", 1, 0, ".", "1.2.34", false },
             { "1234", 1, 0, ".", "1.234", false }, { "12", 0, 2, "7.5", "7.5", true },
             { "12", 5, 3, "3", "123", true }, // a range past the end ends at the text's end
         }) {
        EXPECT_EQ(AmountInput::afterChange(c.text, c.location, c.length, c.replacement), c.after) << c.text;
        EXPECT_EQ(AmountInput::allowsChange(c.text, c.location, c.length, c.replacement), c.allowed) << c.text;
    }
}

}
