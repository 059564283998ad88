/*
 * Checks that the price setters write both a label's text and its per-unit colour and
 * strikethrough. Each case runs a setter on a fresh label that already has a font and text colour.
 * It then compares the plain and attributed text, plus a one-letter-per-UTF-16-unit summary from
 * lookOfEachUnit. It also checks that the label's own font and colour stay as set, so the setters
 * style only ranges.
 */
#include "app/UILabelPrice.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Orange of the new price, given as fractional channels; lookOfEachUnit compares by equality, so
// this must match the setter's colour exactly.
const ui::Color orange = ui::Color::rgb(1.0, 0.5, 0.0);
// Grey of the struck old price and of its strike line, given in 0 to 255 channels and likewise
// compared exactly.
const ui::Color grey = ui::Color::rgb255(131, 131, 131);

// One letter per UTF-16 unit: 'o' orange, 's' grey and struck through, '.' the label's own look.
std::string lookOfEachUnit(const ui::AttributedString& text)
{
    std::string looks;
    for (size_t i = 0; i < text.length(); ++i) {
        auto attributes = text.attributesAt(i);
        // No unit may carry a font of its own: every range must keep using the label's font.
        EXPECT_FALSE(attributes.font) << "at " << i;
        if (!attributes.color && !attributes.strikethrough)
            looks += '.';
        else if (attributes.color == orange && !attributes.strikethrough)
            looks += 'o';
        else if (attributes.color == grey && attributes.strikethrough && attributes.strikethroughColor == grey)
            looks += 's';
        else
            looks += '?';
    }
    return looks;
}

struct PriceCase {
    const char* name;
    std::function<void(ui::Label&)> set;
    std::string text;
    std::string looks;
};

TEST(PriceLabelTest, PricesAreColouredAndStruckOverTheirUtf16Ranges)
{
    // Reading the first case: in "￥12.5  ￥20" the five units of ￥12.5 are orange, the two spaces
    // keep the label's look, and the three units of ￥20 are grey and struck.
    const PriceCase cases[] = {
        { "new and old", [](auto& l) { Price::setNewPrice(l, "12.5", "20"); }, "￥12.5  ￥20", "ooooo..sss" },
        // A one-character old price: exactly the last two characters are struck through.
        { "one-character old", [](auto& l) { Price::setNewPrice(l, "8", "9"); }, "￥8  ￥9", "oo..ss" },
        { "empty prices", [](auto& l) { Price::setNewPrice(l, "", ""); }, "￥  ￥", "o..s" },
        // A character outside the basic plane takes two UTF-16 units, and both are coloured.
        { "surrogate pair", [](auto& l) { Price::setNewPrice(l, "𝟗", "1"); }, "￥𝟗  ￥1", "ooo..ss" },
        { "special", [](auto& l) { Price::setSpecialPrice(l, "9.9", "19"); }, "特价:￥9.9  原价:￥19",
            "ooooooo..ssssss" },
        { "special empty", [](auto& l) { Price::setSpecialPrice(l, "", ""); }, "特价:￥  原价:￥", "oooo..ssss" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh label per case, so no text or range from an earlier case can leak into the next.
        ui::Label label;
        label.setFont(ui::Font::systemFont(13));
        label.setTextColor(ui::Color::black());
        c.set(label);
        ASSERT_TRUE(label.attributedText());
        EXPECT_EQ(label.attributedText()->string(), c.text);
        EXPECT_EQ(label.text(), c.text);
        EXPECT_EQ(lookOfEachUnit(*label.attributedText()), c.looks);
        EXPECT_EQ(label.font(), ui::Font::systemFont(13));
        EXPECT_EQ(label.textColor(), ui::Color::black());
    }
}

TEST(PriceLabelTest, ANewPriceReplacesTheEarlierOne)
{
    ui::Label label;
    Price::setNewPrice(label, "100", "200");
    Price::setNewPrice(label, "1", "2");
    EXPECT_EQ(label.text(), "￥1  ￥2");
    // The looks must fit the short prices alone, with no range left over from the longer first
    // call.
    EXPECT_EQ(lookOfEachUnit(*label.attributedText()), "oo..ss");
}

}
