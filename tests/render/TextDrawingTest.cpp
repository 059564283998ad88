// Text as labels draw it: inside their frames, in agreement with the measurer, with line limits,
// truncation, alignment and attributed runs.
#include "tests/render/Pixels.h"

#include "platform/foundation/Settings.h"
#include "platform/render/Snapshot.h"
#include "platform/render/TextLayoutCache.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Long enough to wrap to several lines in the narrow labels below: at 130 points wide with no line
// limit the test expects five lines.
const std::string longText = "这是一段很长的文字，用来检查标签在限定行数时的换行和截断是否正确。";

class TextDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test draws and measures in this one font family, so the ink sizes and measured
        // widths below are taken against the same glyphs.
        foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
        ui::TextMeasurer::setShared(nullptr);
    }

    // The label goes into root. The tests remove it again after their snapshot, so that the next
    // case draws on an empty root.
    std::shared_ptr<ui::Label> addLabel(const ui::Rect& frame, const std::string& text)
    {
        auto label = ui::make<ui::Label>(frame);
        label->setText(text);
        root->addSubview(label);
        return label;
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::View> root = ui::make<ui::View>(ui::Rect(0, 0, 320, 240));
};

// Compares exact colours, not near ones. The area is in points and is turned into pixels with a's
// scale, so both images must share size and scale. Once a pixel differs, same stays false for the
// rest of the walk.
bool sameArea(const ui::Image& a, const ui::Image& b, const ui::Rect& area)
{
    bool same = true;
    pixels::forEach(a, area, [&](int x, int y) { same = same && pixels::at(a, x, y) == pixels::at(b, x, y); });
    return same;
}

TEST_F(TextDrawingTest, ChineseTextInksItsLabelAndNothingOutside)
{
    ui::Rect frame(20, 20, 200, 40);
    addLabel(frame, "登录成功，欢迎回来");
    auto image = render::snapshot(*root);

    // Ink inside the frame has to equal ink in the whole image, so any glyph drawn outside the
    // label's frame fails the second check.
    int inside = pixels::inkCount(image, frame);
    EXPECT_GT(inside, 500);
    EXPECT_EQ(pixels::inkCount(image), inside);
    auto ink = pixels::inkBounds(image);
    // Glyphs of a 17-point font, not dots or blocks filling the frame.
    EXPECT_GT(ink.height(), 10);
    EXPECT_LT(ink.height(), 20);
    EXPECT_GT(ink.width(), 120);
}

// A label sized by the measurer must show its whole text: if drawing took more room than measuring
// promised, the text would come out truncated.
TEST_F(TextDrawingTest, TextSizedToFitIsDrawnWhole)
{
    struct Case {
        std::string text;
        ui::Font font;
    };
    const Case cases[] = {
        { "登录", ui::Font::systemFont(17) },
        { "Brellisk 物业服务 123.50", ui::Font::systemFont(14) },
        { "确认订单（3件）", ui::Font::boldSystemFont(18) },
        { "WWWWWWWWWWiiiiiiiii", ui::Font::systemFont(13) },
    };
    for (auto& c : cases) {
        // Starts at 1x1 so that sizeToFit alone decides the frame, which is then taken as
        // measured.
        auto fitted = addLabel({ 10, 10, 1, 1 }, c.text);
        fitted->setFont(c.font);
        fitted->sizeToFit();
        auto measured = fitted->frame();
        auto tight = render::snapshot(*root);
        // Widened to 300 with the same height. If the tight frame had cut the text short, the
        // roomy snapshot would show more and the two would differ.
        fitted->setFrame({ 10, 10, 300, measured.height() });
        auto roomy = render::snapshot(*root);
        fitted->removeFromSuperview();

        EXPECT_TRUE(sameArea(tight, roomy, { 0, 0, 320, 240 })) << c.text;
        auto ink = pixels::inkBounds(tight);
        EXPECT_LE(ink.maxX(), measured.maxX() + 1) << c.text;
        // Ink must end within one font size of the measured right edge. At 17 points with measured
        // maxX 40, that is between 23 and 41.
        EXPECT_GE(ink.maxX(), measured.maxX() - c.font.size) << c.text;
    }
}

TEST_F(TextDrawingTest, LineLimitsHoldForEveryLineBreakMode)
{
    struct Case {
        int lines;
        ui::LineBreakMode mode;
        int expectedLines;
    };
    const Case cases[] = {
        { 1, ui::LineBreakMode::TruncateTail, 1 },
        { 2, ui::LineBreakMode::TruncateTail, 2 },
        { 2, ui::LineBreakMode::WordWrap, 2 },
        { 3, ui::LineBreakMode::CharWrap, 3 },
        { 1, ui::LineBreakMode::WordWrap, 1 },
        { 1, ui::LineBreakMode::Clip, 1 },
        { 0, ui::LineBreakMode::WordWrap, 5 },
        { 0, ui::LineBreakMode::TruncateTail, 5 },
    };
    for (auto c : cases) {
        auto label = addLabel({ 0, 0, 130, 240 }, longText);
        label->setNumberOfLines(c.lines);
        label->setLineBreakMode(c.mode);
        auto image = render::snapshot(*root);
        label->removeFromSuperview();

        EXPECT_EQ(pixels::inkBands(image), c.expectedLines) << c.lines << " lines, mode " << static_cast<int>(c.mode);
        // The label starts at x 0, so no ink may pass its 130-point width, whatever the mode.
        EXPECT_LE(pixels::inkBounds(image).maxX(), 130) << c.lines << " lines, mode " << static_cast<int>(c.mode);
    }
}

TEST_F(TextDrawingTest, TruncationKeepsTheEndsItShould)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    auto draw = [&](ui::LineBreakMode mode) {
        auto label = addLabel({ 0, 0, 150, 30 }, alphabet);
        label->setLineBreakMode(mode);
        auto image = render::snapshot(*root);
        label->removeFromSuperview();
        return image;
    };
    // Clip draws the alphabet from its start and cuts it at the edge. It is the reference that the
    // truncating modes are held against.
    auto clipped = draw(ui::LineBreakMode::Clip);
    // The first and last 40 points of the 150-point label: the head and the tail of the line.
    ui::Rect head(0, 0, 40, 30);
    ui::Rect tail(110, 0, 40, 30);
    struct Case {
        ui::LineBreakMode mode;
        bool headAsClipped;
        bool tailAsClipped;
    };
    for (auto c : { Case { ui::LineBreakMode::TruncateTail, true, false },
             Case { ui::LineBreakMode::TruncateMiddle, true, false },
             Case { ui::LineBreakMode::TruncateHead, false, false } }) {
        auto image = draw(c.mode);
        EXPECT_EQ(sameArea(image, clipped, head), c.headAsClipped) << static_cast<int>(c.mode);
        EXPECT_EQ(sameArea(image, clipped, tail), c.tailAsClipped) << static_cast<int>(c.mode);
        EXPECT_LE(pixels::inkBounds(image).maxX(), 150) << static_cast<int>(c.mode);
    }
}

TEST_F(TextDrawingTest, AlignsAndCentresVertically)
{
    for (auto mode : { ui::LineBreakMode::TruncateTail, ui::LineBreakMode::Clip }) {
        for (auto alignment : { ui::TextAlignment::Left, ui::TextAlignment::Center, ui::TextAlignment::Right }) {
            // Frame 10,20,300,100: left edge 10, horizontal centre 10 + 150 = 160, right edge 310,
            // vertical centre 20 + 50 = 70.
            auto label = addLabel({ 10, 20, 300, 100 }, "物业ABC");
            label->setTextAlignment(alignment);
            label->setLineBreakMode(mode);
            auto image = render::snapshot(*root);
            label->removeFromSuperview();

            auto ink = pixels::inkBounds(image);
            std::string what = "alignment " + std::to_string(static_cast<int>(alignment)) + ", mode "
                + std::to_string(static_cast<int>(mode));
            if (alignment == ui::TextAlignment::Left)
                EXPECT_NEAR(ink.minX(), 10, 3) << what;
            else if (alignment == ui::TextAlignment::Center)
                EXPECT_NEAR(ink.midX(), 160, 3) << what;
            else
                EXPECT_NEAR(ink.maxX(), 310, 3) << what;
            EXPECT_NEAR(ink.midY(), 70, 4) << what;
        }
    }
}

// The longest run of neighbouring pixels in one row that pass the test, and the leftmost x (points) of it.
std::pair<int, double> longestRow(const ui::Image& image, const std::function<bool(pixels::Rgba)>& test)
{
    int best = 0;
    double left = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        int run = 0;
        for (int x = 0; x < image.pixelWidth(); ++x) {
            // A failing pixel resets the run. Only a strictly longer run replaces best, so a tie
            // keeps the earlier row and the earlier place in it. Best counts pixels, not points.
            run = test(pixels::at(image, x, y)) ? run + 1 : 0;
            if (run > best) {
                best = run;
                // The run's first pixel is x - run + 1. A run of 5 ending at x 104 at scale 2
                // starts at pixel 100, which is 50 points. With no passing pixel the result stays
                // {0, 0}.
                left = (x - run + 1) / image.scale();
            }
        }
    }
    return { best, left };
}

TEST_F(TextDrawingTest, AStruckThroughRunIsCrossedByALineOfItsColour)
{
    // "原价 " is three UTF-16 units; the price after it is struck through in grey.
    const std::string text = "原价 ¥199.00";
    auto prefixWidth = ui::TextMeasurer::shared().measure("原价 ", ui::Font::defaultFont(), 0, 1).width;
    // Opaque and close to mid grey. The glyphs are drawn in red, so only the strike line can pass
    // this test.
    auto grey = [](pixels::Rgba c) {
        return c.alpha > 200 && std::abs(c.red - 128) < 24 && std::abs(c.green - 128) < 24
            && std::abs(c.blue - 128) < 24;
    };
    for (bool struck : { true, false }) {
        ui::AttributedString attributed(text);
        ui::TextAttributes attributes;
        attributes.strikethrough = struck;
        attributes.strikethroughColor = ui::Color::gray();
        // Covers the 7 UTF-16 units from 3 on: the price "¥199.00" and nothing of the prefix.
        attributed.addAttributes(3, 7, attributes);
        auto label = addLabel({ 0, 0, 300, 40 }, text);
        label->setTextColor(ui::Color::redColor());
        label->setAttributedText(attributed);
        auto image = render::snapshot(*root);
        label->removeFromSuperview();

        auto [length, left] = longestRow(image, grey);
        if (struck) {
            // length is counted in pixels, and the line must be longer than 2 * 40 of them.
            EXPECT_GT(length, 2 * 40) << "a grey line across the price";
            // Measured in points, with one point of slack at the price's left edge.
            EXPECT_GE(left, prefixWidth - 1) << "the line starts at the price, not before";
            auto ink = pixels::inkBounds(image);
            // The ink is centred on the 40-point frame's middle, within 6 points.
            EXPECT_NEAR(ink.midY(), 20, 6);
        } else {
            // Without strikethrough no pixel at all is grey, so the grey colour only ever shows
            // through the strike.
            EXPECT_EQ(length, 0);
        }
    }
}

TEST_F(TextDrawingTest, RunColoursCoverTheirUtf16RangeOnly)
{
    // The emoji takes two UTF-16 units, so the run over "¥100" starts at 4.
    const std::string text = "😀价格¥100";
    ui::AttributedString attributed(text);
    ui::TextAttributes blue;
    blue.color = ui::Color::blueColor();
    // The emoji (2 units) and "价格" (2 units) put "¥" at 4, and "¥100" is 4 units long.
    attributed.addAttributes(4, 4, blue);
    auto label = addLabel({ 0, 0, 300, 40 }, text);
    label->setAttributedText(attributed);
    auto image = render::snapshot(*root);

    // Width of everything before the blue run. Pixels from here on belong to the run, with one
    // point of slack.
    auto start = ui::TextMeasurer::shared().measure("😀价格", ui::Font::defaultFont(), 0, 1).width;
    int blueLeft = 0, blueRight = 0, blackLeft = 0, blackRight = 0;
    pixels::forEach(image, std::nullopt, [&](int x, int y) {
        auto c = pixels::at(image, x, y);
        // Faint edge pixels are skipped, since their blended colours match neither test.
        if (c.alpha < 200)
            return;
        bool right = x / image.scale() >= start - 1;
        if (c.blue > 200 && c.red < 60)
            (right ? blueRight : blueLeft)++;
        if (c.blue < 60 && c.red < 60 && c.green < 60)
            (right ? blackRight : blackLeft)++;
    });
    EXPECT_GT(blueRight, 50);
    // Blue has to stay inside its run and black outside it, so a run placed by bytes instead of
    // UTF-16 units shows up on the wrong side.
    EXPECT_EQ(blueLeft, 0);
    EXPECT_GT(blackLeft, 50);
    EXPECT_EQ(blackRight, 0);
}

// Laid-out texts are kept between paints; whatever changes a label between two paints (its text, width,
// line limit, font, runs or the scale) must show as if it were painted for the first time.
TEST_F(TextDrawingTest, AKeptLayoutNeverOutlivesWhatItWasMadeFor)
{
    struct Case {
        const char* name;
        std::function<void(ui::Label&)> change;
        double scale { 2 };
    };
    const Case cases[] = {
        { "text", [](ui::Label& label) { label.setText("另一段文字"); } },
        { "width", [](ui::Label& label) { label.setFrame(ui::Rect(10, 10, 120, 200)); } },
        { "lines", [](ui::Label& label) { label.setNumberOfLines(2); } },
        { "font", [](ui::Label& label) { label.setFont(ui::Font::boldSystemFont(20)); } },
        { "alignment", [](ui::Label& label) { label.setTextAlignment(ui::TextAlignment::Center); } },
        { "line break", [](ui::Label& label) { label.setLineBreakMode(ui::LineBreakMode::CharWrap); } },
        { "runs",
            [](ui::Label& label) {
                ui::AttributedString text(label.text());
                ui::TextAttributes red;
                red.color = ui::Color::rgb(1, 0, 0);
                text.addAttributes(0, 4, red);
                label.setAttributedText(text);
            } },
        { "scale", [](ui::Label&) {}, 3 },
    };
    for (auto& c : cases) {
        // A fresh root for each case, so that the labels of earlier cases, which are never
        // removed, are gone.
        root = ui::make<ui::View>(ui::Rect(0, 0, 320, 240));
        auto label = addLabel(ui::Rect(10, 10, 200, 200), longText);
        label->setNumberOfLines(0);
        // This first paint leaves a laid-out text behind for the change to outdate.
        render::snapshot(*root);
        c.change(*label);
        // The "scale" case changes nothing on the label. It only paints at 3 instead of the 2 the
        // other cases pass.
        auto kept = render::snapshot(*root, c.scale);
        // With this thread's kept layouts cleared, the next paint lays the text out afresh, and
        // the kept one must match it pixel for pixel.
        render::TextLayoutCache::forThisThread().clear();
        auto fresh = render::snapshot(*root, c.scale);
        EXPECT_TRUE(kept.pixels() == fresh.pixels()) << c.name;
    }
}
}

// Emoji come from the colour emoji font that the painter falls back to (fonts-noto-color-emoji, installed by
// the setup): cairo scales its bitmaps to the drawing's scale, so each one is a coloured picture of the
// font's size, not the hollow box of a character without a font, nor a single-colour outline.
TEST_F(TextDrawingTest, EmojiAreDrawnInColourAtEveryScale)
{
    const double fontSize = 28;
    for (const char* emoji : { "😀", "🚰", "👍", "🏠" }) {
        // 1.5 tests a scale between whole numbers, where bitmap glyphs have to be resized by a
        // fraction.
        for (double scale : { 1.0, 1.5, 2.0, 3.0 }) {
            SCOPED_TRACE(std::string(emoji) + " at " + std::to_string(scale));
            auto label = addLabel({ 20, 20, 100, 50 }, emoji);
            label->setFont(ui::Font::systemFont(fontSize));
            label->setTextColor(ui::Color::black());
            auto image = render::snapshot(*root, scale);
            label->removeFromSuperview();

            auto ink = pixels::inkBounds(image);
            ASSERT_FALSE(ink.isEmpty());
            // For 28 points: taller than 19.6 and shorter than 36.4 points, and wider than 19.6
            // points.
            EXPECT_GT(ink.height(), 0.7 * fontSize);
            EXPECT_LT(ink.height(), 1.3 * fontSize);
            EXPECT_GT(ink.width(), 0.7 * fontSize);
            // Counted inside the ink bounds with the default threshold of 32, so each of these
            // pixels is in the picture.
            int inked = pixels::inkCount(image, ink);
            int coloured = 0;
            pixels::forEach(image, ink, [&](int x, int y) {
                auto c = pixels::at(image, x, y);
                // Strongly coloured pixels: opaque enough, and with a spread of more than 60
                // between the highest and lowest channel. Black, grey and white pixels never
                // count.
                coloured += c.alpha > 128 && std::max({ c.red, c.green, c.blue }) - std::min({ c.red, c.green, c.blue }) > 60;
            });
            // Ink bounds are in points, so the pixel area is scaled twice. For 30x30 points at 1.5
            // that is 2025 pixels, of which more than 810 must be inked.
            double area = ink.width() * ink.height() * scale * scale;
            EXPECT_GT(inked, 0.4 * area) << "filled, not a hollow box";
            EXPECT_GT(coloured, 0.2 * inked) << "in colour, not in the text's black";
        }
    }
}
