/*
 * Checks the text and control layer: UTF-16 counting and attribute runs in AttributedString, Label
 * sizing, the Pango measurer against real fonts and painting scales, Button per-state values and
 * layout, touch routing through a button's parts, and ImageView animation driven by the main run
 * loop. Tests that need exact sizes use the FixedMetrics fixture, which swaps in a
 * FixedTextMeasurer as the shared measurer for the length of the test. Tests that need real fonts
 * use PangoTextMeasurer directly and mostly assert bounds rather than exact sizes.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PangoTextMeasurer.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ui;

namespace {

// Fixed metrics: a narrow character is half the font size wide, a CJK one the full size; lines are 1.2 × size.
class FixedMetrics : public ::testing::Test {
protected:
    // Every Label sized during the test measures through this shared instance; with ratio 0.5 and
    // a 20-point font, "abcd" comes to 4 × 10 = 40 wide and 1.2 × 20 = 24 high.
    void SetUp() override { TextMeasurer::setShared(std::make_shared<FixedTextMeasurer>(0.5)); }
    // Clears the shared measurer so tests outside this fixture do not inherit the fixed metrics.
    void TearDown() override { TextMeasurer::setShared(nullptr); }
};

}

// utf16Length counts UTF-16 code units, not bytes or characters; byteOffset turns a unit index
// into a byte offset in the UTF-8 text.
TEST(AttributedStringTest, CountsAndMapsUtf16Units)
{
    struct Case {
        const char* text;
        size_t length;
    };
    // "价格" is two units in six bytes; "a", emoji and 价 give 1 + 2 + 1 = 4 units.
    const Case lengths[] = {
        { "", 0 }, { "abc", 3 }, { "价格", 2 },
        { "\xF0\x9F\x98\x80", 2 }, // an emoji outside the basic plane is a surrogate pair
        { "a\xF0\x9F\x98\x80\xE4\xBB\xB7", 4 }, { "\xFF\xC3", 2 }, // stray bytes count one each
    };
    for (auto& c : lengths)
        EXPECT_EQ(utf16Length(c.text), c.length) << c.text;

    AttributedString text("a\xF0\x9F\x98\x80\xE4\xBB\xB7"); // a, emoji (4 bytes), 价 (3 bytes)
    // Byte layout is a at 0, emoji at 1..4, 价 at 5..7; unit 2 falls inside the surrogate pair and
    // maps back to byte 1, and an index past the end clamps to the byte length 8.
    const std::pair<size_t, size_t> offsets[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 5 }, { 4, 8 }, { 99, 8 } };
    for (auto& [units, bytes] : offsets)
        EXPECT_EQ(text.byteOffset(units), bytes) << units;
}

// Ranges are in UTF-16 units; a later addAttributes overrides only the fields it sets, and ranges
// are clipped to the string length.
TEST(AttributedStringTest, RangesMergeLaterRunsWinAndClipAtTheEnd)
{
    // ¥ is one unit in two bytes, "12" two units, the emoji two units.
    AttributedString text("\xC2\xA5"
                          "12\xF0\x9F\x98\x80"); // ¥12😀: 5 units
    TextAttributes small { Font::systemFont(10), Color::redColor() };
    TextAttributes grey;
    grey.color = Color::gray();
    grey.strikethrough = true;
    // Trace: unit 0 gets font 10 and red, then grey overrides the colour and adds strikethrough
    // but keeps font 10; units 1–2 get grey alone; the bold range 3..13 clips to 3..5; the range
    // starting at 9 is dropped. That leaves three runs: [0,1), [1,3), [3,5).
    text.addAttributes(0, 1, small);
    text.addAttributes(0, 3, grey);
    text.addAttributes(3, 10, { Font::boldSystemFont(20) });
    text.addAttributes(9, 1, grey); // wholly past the end

    ASSERT_EQ(text.runs().size(), 3u);
    EXPECT_EQ(text.runs()[2].length, 2u);
    auto first = text.attributesAt(0);
    EXPECT_EQ(first.font, Font::systemFont(10));
    EXPECT_EQ(first.color, Color::gray());
    EXPECT_TRUE(first.strikethrough);
    EXPECT_EQ(text.attributesAt(2).font, std::nullopt);
    EXPECT_EQ(text.attributesAt(4).font, Font::boldSystemFont(20));
    // Index 5 is one past the last unit, so it reports default attributes.
    EXPECT_EQ(text.attributesAt(5), TextAttributes {});
}

TEST_F(FixedMetrics, LabelFitsItsTextByLinesAndWidth)
{
    struct Case {
        const char* name;
        std::string text;
        int lines;
        double width;
        Size expected;
    };
    const Case cases[] = {
        { "latin", "abcd", 1, 0, { 40, 24 } },
        { "chinese is twice as wide", "价格", 1, 0, { 40, 24 } },
        { "one line ignores the width", "abcdefgh", 1, 30, { 80, 24 } },
        { "any number of lines wraps", "abcdefgh", 0, 30, { 30, 72 } },
        { "two lines at most", "abcdefgh", 2, 30, { 30, 48 } },
        { "line breaks", "ab\nabc", 0, 0, { 30, 48 } },
        { "empty", "", 0, 100, { 0, 0 } },
    };
    for (auto& c : cases) {
        // The frame's size differs from the expected one, so the sizeToFit check below shows that
        // it really replaces the frame size.
        auto label = make<Label>(Rect(0, 0, c.width, 10));
        label->setFont(Font::systemFont(20));
        label->setNumberOfLines(c.lines);
        label->setText(c.text);
        // A width of 0 acts as no limit: the width-0 cases never wrap, and "ab\nabc" is as wide as
        // its longer line, 30.
        EXPECT_EQ(label->sizeThatFits({ c.width, 0 }), c.expected) << c.name;
        label->sizeToFit();
        EXPECT_EQ(label->frame().size, c.expected) << c.name;
    }
}

TEST_F(FixedMetrics, LabelMeasuresRunsInTheirOwnFonts)
{
    auto label = make<Label>();
    label->setFont(Font::systemFont(20));
    AttributedString price("\xC2\xA5"
                           "100");
    price.addAttributes(0, 1, { Font::systemFont(10) });
    label->setAttributedText(price);
    EXPECT_EQ(label->text(),
        "\xC2\xA5"
        "100");
    // ¥ at 10 points is 0.5 × 10 = 5 wide, "100" in the label's 20-point font is 30; the height 24
    // comes from the larger font.
    EXPECT_EQ(label->sizeThatFits({}), (Size { 5 + 30, 24 }));

    // Setting plain text drops the attributed text entirely.
    label->setText("plain");
    EXPECT_FALSE(label->attributedText().has_value());
}

TEST(PangoMeasurer, MeasuresRealTextInTheConfiguredFont)
{
    testsupport::TestHome home;
    PangoTextMeasurer pango;
    Font font = Font::systemFont(16);
    Size latin = pango.measure("abcdef", font, 0, 1);
    Size chinese = pango.measure("\xE5\xB0\x8F\xE5\x8C\xBA\xE7\x89\xA9\xE4\xB8\x9A\xE7\xAE\xA1\xE7\x90\x86", font, 0,
        1); // 小区物业管理: six characters
    EXPECT_GT(latin.width, 0);
    EXPECT_GT(chinese.width, latin.width);
    // Six CJK characters at about one em each come to about 6 × 16 = 96 points, allowed 6 points
    // either way.
    EXPECT_NEAR(chinese.width, 6 * 16, 6) << "CJK characters are about one em wide";
    EXPECT_GE(pango.measure("abcdef", Font::boldSystemFont(16), 0, 1).width, latin.width);
    // Doubling the font size must give more than 1.8 times the width, leaving room for rounding.
    EXPECT_GT(pango.measure("abcdef", Font::systemFont(32), 0, 1).width, latin.width * 1.8);
    // Empty text measures zero even with no line limit.
    EXPECT_EQ(pango.measure("", font, 0, 0), (Size {}));

    std::string longText(40, 'x');
    double line = pango.lineHeight(font);
    EXPECT_GT(line, 0);
    // Forty 'x' characters cannot fit in 100 points, so the text wraps to at least three lines;
    // the -1 allows for rounding of the line height.
    Size wrapped = pango.measure(longText, font, 100, 0);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GE(wrapped.height, 3 * line - 1);
    Size capped = pango.measure(longText, font, 100, 2);
    EXPECT_NEAR(capped.height, 2 * line, 1);
}

// Text is measured at the scale the screen is painted at, so that painting finds the fonts already loaded; the
// layout of a screen must not depend on that scale.
TEST(PangoMeasurer, MeasuresTheSameAtEveryPaintingScale)
{
    testsupport::TestHome home;
    // The destructor puts the painting scale back to 2 on leaving the test, so later tests are not
    // left at the last scale tried.
    struct ScaleBack {
        ~ScaleBack() { PangoTextMeasurer::setPaintingScale(2); }
    } scaleBack;
    struct Case {
        const char* text;
        Font font;
        double maxWidth;
        int maxLines;
    };
    const Case cases[] = {
        { "abcdef", Font::systemFont(13), 0, 1 },
        { "\u5C0F\u533A\u7269\u4E1A\u7BA1\u7406", Font::systemFont(15), 0, 1 },
        { "\u9633\u5149\u82B1\u56ED 3\u53F7\u697C 1201", Font::boldSystemFont(17), 0, 1 },
        { "\u00A5 35.80/\u4EBA \u2605\u2605\u2605", Font::systemFont(11), 0, 0 },
        { "\u8BF7\u8F93\u5165\u624B\u673A\u53F7\u7801\u83B7\u53D6\u9A8C\u8BC1\u7801\u540E\u767B\u5F55 "
          "and some words to wrap",
            Font::systemFont(14), 120, 0 },
        { "\u8BF7\u8F93\u5165\u624B\u673A\u53F7\u7801\u83B7\u53D6\u9A8C\u8BC1\u7801", Font::systemFont(16), 90, 2 },
    };
    // The extra entry holds a line height in the width slot, so one vector comparison covers both
    // measure and lineHeight.
    auto measureAll = [&](const PangoTextMeasurer& measurer) {
        std::vector<Size> sizes;
        for (auto& c : cases)
            sizes.push_back(measurer.measure(c.text, c.font, c.maxWidth, c.maxLines));
        sizes.push_back({ measurer.lineHeight(Font::systemFont(15)), 0 });
        return sizes;
    };
    // Measurements at scale 1 are the baseline; each other scale must give exactly equal sizes,
    // not merely close ones.
    PangoTextMeasurer::setPaintingScale(1);
    PangoTextMeasurer first;
    auto atOne = measureAll(first);
    for (double scale : { 2.0, 3.0, 1.5 }) {
        PangoTextMeasurer::setPaintingScale(scale);
        PangoTextMeasurer fresh;
        EXPECT_EQ(measureAll(fresh), atOne) << "scale " << scale;
    }
    // One made before the scale changed follows it, and still measures the same.
    EXPECT_EQ(first.lineHeight(Font::boldSystemFont(21)), PangoTextMeasurer().lineHeight(Font::boldSystemFont(21)));
    // first was built at scale 1 and the scale is now 1.5; it must agree with a measurer made at
    // the current scale.
    EXPECT_EQ(first.measure("\u8DF3\u8FC7", Font::systemFont(19), 0, 1),
        PangoTextMeasurer().measure("\u8DF3\u8FC7", Font::systemFont(19), 0, 1));
}

TEST(PangoMeasurer, FallsBackToSansForAMissingFamily)
{
    testsupport::TestHome home;
    EXPECT_EQ(PangoTextMeasurer::fontFamily(), "WenQuanYi Micro Hei");
    // An unknown family named in the "ui_font_family" setting makes fontFamily report "Sans", and
    // measuring still works.
    foundation::Settings::shared().set("ui_font_family", "No Such Family 42");
    EXPECT_EQ(PangoTextMeasurer::fontFamily(), "Sans");
    EXPECT_GT(PangoTextMeasurer().measure("abc", Font::systemFont(12), 0, 1).width, 0);
}

// A state with no title, colour or image of its own shows the Normal value. The combined Selected
// | Highlighted state does not take Selected's image or Highlighted's title: it falls back to
// Normal for all three.
TEST(ButtonState, StatesWithoutTheirOwnValueShowTheNormalOne)
{
    auto button = Button::make(Rect(0, 0, 100, 40));
    EXPECT_STREQ(button->className(), "Button");
    // Before any colour is set, the Normal title colour is white.
    EXPECT_EQ(button->titleColor(Normal), Color::whiteColor());
    button->setTitle("Buy");
    button->setTitle("Buying", Highlighted);
    button->setTitleColor(Color::black());
    button->setTitleColor(Color::gray(), Disabled);
    Image dot = Image::fromPixels(1, 1, { 0xFF000000 });
    button->setImage(dot, Selected);

    struct Case {
        unsigned state;
        const char* title;
        Color color;
        bool image;
    };
    const Case cases[] = {
        { Normal, "Buy", Color::black(), false },
        { Highlighted, "Buying", Color::black(), false },
        { Disabled, "Buy", Color::gray(), false },
        { Selected, "Buy", Color::black(), true },
        { Selected | Highlighted, "Buy", Color::black(), false },
    };
    for (auto& c : cases) {
        EXPECT_EQ(button->title(c.state), c.title) << c.state;
        EXPECT_EQ(button->titleColor(c.state), c.color) << c.state;
        EXPECT_EQ(!button->image(c.state).isEmpty(), c.image) << c.state;
    }

    // The current values and the title label follow the control's state.
    button->setHighlighted(true);
    // Highlighting switches both currentTitle and the title label's text to the Highlighted title.
    EXPECT_EQ(button->currentTitle(), "Buying");
    EXPECT_EQ(button->titleLabel()->text(), "Buying");
    button->setHighlighted(false);
    button->setEnabled(false);
    // Disabling applies the colour set for Disabled to the title label.
    EXPECT_EQ(button->titleLabel()->textColor(), Color::gray());
}

TEST_F(FixedMetrics, ButtonCentresImageAndTitleSideBySideWithinInsets)
{
    auto button = Button::make(Rect(0, 0, 200, 40));
    // 40 × 40 pixels at scale 2 make a 20 × 20 point image.
    button->setImage(Image::fromPixels(40, 40, std::vector<uint32_t>(1600, 0xFF00FF00), 2)); // 20 x 20 points
    button->setTitle("abcd"); // 15-point font: 30 x 18
    // Image and title sit side by side, 20 + 30 = 50 wide, centred in 200: x = (200 - 50) / 2 = 75
    // for the image and 75 + 20 = 95 for the title; each is centred vertically in 40, so y = 10
    // for the image and y = 11 for the title.
    EXPECT_EQ(button->imageView()->frame(), Rect(75, 10, 20, 20));
    EXPECT_EQ(button->titleLabel()->frame(), Rect(95, 11, 30, 18));
    // The fitting size is the joined content, 50 wide and as tall as the taller part, 20, with no
    // insets added.
    EXPECT_EQ(button->sizeThatFits({}), (Size { 50, 20 }));

    // Title left of the image: the screens' usual swap.
    button->setTitleEdgeInsets({ 0, -20, 0, 20 });
    button->setImageEdgeInsets({ 0, 30, 0, -30 });
    EXPECT_EQ(button->titleLabel()->frame().x(), 75);
    EXPECT_EQ(button->imageView()->frame().x(), 105);

    button->setTitleEdgeInsets({});
    button->setImageEdgeInsets({});
    // A right content inset of 100 leaves a 100-wide area, so the content starts at (100 - 50) / 2
    // = 25.
    button->setContentEdgeInsets({ 0, 0, 0, 100 });
    EXPECT_EQ(button->imageView()->frame().x(), 25);

    button->titleLabel()->setFont(Font::systemFont(20));
    // Changing the label's font does not resize it right away; the next layout pass makes it 4 ×
    // 10 by 1.2 × 20.
    button->layoutIfNeeded();
    EXPECT_EQ(button->titleLabel()->frame().size, (Size { 40, 24 }));
}

TEST(ButtonState, TouchesOnTheTitleOrImageReachTheButton)
{
    auto root = make<View>(Rect(0, 0, 300, 300));
    auto button = Button::make(Rect(10, 10, 200, 40));
    root->addSubview(button);
    button->setTitle("OK");
    button->setImage(Image::fromPixels(10, 10, std::vector<uint32_t>(100, 0xFFFFFFFF)));
    // Takes each part's centre into the root's coordinates so that hitTest starts from the top of
    // the tree.
    auto centreInRoot = [&](const std::shared_ptr<View>& view) {
        return view->convertPointToView({ view->bounds().midX(), view->bounds().midY() }, root.get());
    };
    // Hits on the title label or the image view resolve to the button itself, so the button gets
    // the touch.
    EXPECT_EQ(root->hitTest(centreInRoot(button->titleLabel())), button);
    EXPECT_EQ(root->hitTest(centreInRoot(button->imageView())), button);
}

TEST(ImageViewTest, CyclesAnimationImagesOnTheRunLoop)
{
    testsupport::TestHome home;
    // A fixed starting time makes the timer deadlines below predictable.
    foundation::Clock::setNow(foundation::Clock::TimePoint(std::chrono::seconds(1'600'000'000)));
    auto frameImage = [](uint32_t colour) { return Image::fromPixels(1, 1, { colour }); };
    auto still = frameImage(0xFF000000);
    auto view = make<ImageView>(Rect(0, 0, 10, 10));
    // Image views ignore touches by default.
    EXPECT_FALSE(view->isUserInteractionEnabled());
    view->setImage(still);
    view->setAnimationImages({ frameImage(0xFFFF0000), frameImage(0xFF00FF00), frameImage(0xFF0000FF) });
    // 0.3 seconds over three frames gives 100 ms per frame, so each 100 ms step plus a drain of
    // the main run loop shows the next frame, and the fourth sample wraps back to the first.
    view->setAnimationDuration(0.3);
    view->startAnimating();
    EXPECT_TRUE(view->isAnimating());

    std::vector<uint32_t> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(view->displayedImage().pixels()[0]);
        foundation::Clock::advance(std::chrono::milliseconds(100));
        foundation::RunLoop::main().drain();
    }
    EXPECT_EQ(shown, (std::vector<uint32_t> { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000 }));

    view->stopAnimating();
    EXPECT_FALSE(view->isAnimating());
    // Stopping brings back the still image set with setImage.
    EXPECT_EQ(view->displayedImage(), still);
    view->startAnimating();
    // Animation is started again so that a timer is pending when the view is released.
    view.reset(); // the timer goes with the view
    EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), 0u);
}
