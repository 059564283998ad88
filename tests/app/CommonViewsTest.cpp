/*
 * Checks the Common helpers that build or measure views: text measurement, constraint constants,
 * rounded borders, rows of tag labels and buttons, image scaling, and notice alerts. The fixture
 * installs a FixedTextMeasurer, so every width and height in the cases below can be worked out by
 * hand from the stated metrics. Each case builds fresh views. The alert test shows a key window
 * and presses buttons through UiHarness.
 */
#include "app/Common.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// Fixed metrics: at 10 points a narrow character is 5 points wide, a CJK one 10; lines are 12 high.
class CommonViewsTest : public ::testing::Test {
protected:
    // The measurer is shared across the process. It is set before each test and cleared
    // afterwards, so other tests never see the fixed metrics.
    void SetUp() override { ui::TextMeasurer::setShared(std::make_shared<ui::FixedTextMeasurer>()); }
    void TearDown() override { ui::TextMeasurer::setShared(nullptr); }

    testsupport::TestHome m_home;
    ui::Font m_font { ui::Font::systemFont(10) };
};

TEST_F(CommonViewsTest, TextIsMeasuredWrappedWithinTheBoundingWidth)
{
    struct Case {
        std::string text;
        ui::Size bound;
        ui::Rect rect;
    };
    // Worked cases. "abcd" is 4×5 = 20 wide on one 12-high line. With a bound of 23, four narrow
    // characters (20) fit but five (25) do not, so "abcdefghij" wraps 4+4+2 into three lines: 20
    // wide and 36 high. "门禁" is 2×10 = 20 wide. Empty text measures zero.
    const Case cases[] = {
        { "abcd", { 100, 20 }, { 0, 0, 20, 12 } },
        { "abcdefghij", { 23, 20 }, { 0, 0, 20, 36 } }, // four per line; the height passes the bound
        { "门禁", { 100, 20 }, { 0, 0, 20, 12 } },
        { "", { 100, 20 }, { 0, 0, 0, 0 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Common::labelDemandRectWithText(c.text, m_font, c.bound), c.rect);
        // The width and height helpers must agree with the rect helper for every case.
        EXPECT_EQ(Common::labelDemandWidthWithText(c.text, m_font, c.bound), c.rect.width());
        EXPECT_EQ(Common::labelDemandHeightWithText(c.text, m_font, c.bound), c.rect.height());
    }
}

TEST_F(CommonViewsTest, UpdateLayoutLooksForTheConstraintWhereItsAttributeIsHeld)
{
    using A = ui::LayoutAttribute;
    struct Case {
        A attribute;
        bool heldBySuperview;
        ui::Rect frame; // after setting the constant to 0.5
    };
    // The line is pinned at left 10, top 20, right -10 (trailing) in its container and 1 high by itself.
    const Case cases[] = {
        { A::Top, true, { 10, 0.5, 80, 1 } },
        { A::Left, true, { 0.5, 20, 89.5, 1 } },
        { A::Height, false, { 10, 20, 80, 0.5 } },
        // Trailing is looked for in the view's own constraints only, so the container's stays.
        { A::Trailing, false, { 10, 20, 80, 1 } },
        // The view holds no top constraint, and one held by the container is not its own.
        { A::Width, false, { 10, 20, 80, 1 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attribute));
        auto container = ui::make<ui::View>(ui::Rect(0, 0, 100, 50));
        auto line = ui::make<ui::View>();
        auto sibling = ui::make<ui::View>();
        container->addSubview(line);
        container->addSubview(sibling);
        container->addConstraint({ line, A::Left, container, A::Left, 1, 10 });
        container->addConstraint({ line, A::Top, container, A::Top, 1, 20 });
        container->addConstraint({ line, A::Trailing, container, A::Trailing, 1, -10 });
        // The sibling's constraint has the case's attribute and is added last. That makes it the
        // constraint a wrong match would change, and the final check reads it via back().
        container->addConstraint({ sibling, c.attribute, container, A::Top, 1, 3 });
        line->addConstraint({ line, A::Height, {}, A::NotAnAttribute, 1, 1 });
        container->layoutIfNeeded();
        ASSERT_EQ(line->frame(), ui::Rect(10, 20, 80, 1));

        // Worked cases. For Top the y becomes 0.5. For Left the x becomes 0.5 while the trailing
        // edge stays at 90, so the width is 89.5. For Height, the line's own constant constraint
        // becomes 0.5.
        Common::updateLayout(*line, c.attribute, 0.5);
        EXPECT_EQ(line->frame(), c.frame);
        // Another view's constraint with the same attribute keeps its constant.
        EXPECT_EQ(container->constraints().back().constant, 3);
    }
}

TEST_F(CommonViewsTest, RoundBorderClipsTheContent)
{
    auto view = ui::make<ui::View>(ui::Rect(0, 0, 40, 40));
    // The arguments are border width 1, corner radius 4 and colour red. Clipping is switched on as
    // well, so content follows the rounded corners.
    Common::setRoundBorder(*view, 1, 4, ui::Color::redColor());
    EXPECT_EQ(view->borderWidth(), 1);
    EXPECT_EQ(view->cornerRadius(), 4);
    EXPECT_EQ(view->borderColor(), ui::Color::redColor());
    EXPECT_TRUE(view->clipsToBounds());
}

// Texts 10, 15 and 5 points wide; each tag is 10 wider, with 5 between tags: they end at 20, 50 and 70.
struct RowCase {
    const char* name;
    std::vector<std::string> texts;
    double maxWidth;
    std::vector<ui::Rect> frames;
};

// Each row is centred in a 40-high container, so a tag 24 high sits at y (40 - 24) / 2 = 8. The
// first tag that would end past maxWidth stops the row, even when later tags are narrower.
const RowCase rowCases[] = {
    { "the last tag reaches the maximum exactly", { "ab", "cde", "f" }, 70,
        { { 0, 8, 20, 24 }, { 25, 8, 25, 24 }, { 55, 8, 15, 24 } } },
    { "a tag past the maximum ends the row", { "ab", "cde", "f" }, 69, { { 0, 8, 20, 24 }, { 25, 8, 25, 24 } } },
    { "a later tag that would fit is still left out", { "ab", "cdefghij", "f" }, 50, { { 0, 8, 20, 24 } } },
    { "a first text too wide shows nothing", { "abcdefghijklmnop", "a" }, 50, {} },
    { "no texts", {}, 70, {} },
};

TEST_F(CommonViewsTest, LabelRowsKeepTheTagsThatFit)
{
    for (auto& c : rowCases) {
        SCOPED_TRACE(c.name);
        auto container = ui::make<ui::View>(ui::Rect(0, 0, 300, 40));
        // A view is already in the container. The subview counts below, including zero for "no
        // texts", show it is removed before the tags are added.
        container->addSubview(ui::make<ui::Label>());
        // Red becomes the border colour and blue the text colour, as the checks below confirm.
        Common::insertLabelForStrings(
            c.texts, *container, 40, c.maxWidth, 24, 5, 10, m_font, ui::Color::redColor(), ui::Color::blueColor());
        ASSERT_EQ(container->subviews().size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // The cast fails, and the assertion stops the case, if a subview is not a Label.
            auto label = std::dynamic_pointer_cast<ui::Label>(container->subviews()[i]);
            ASSERT_TRUE(label);
            EXPECT_EQ(label->frame(), c.frames[i]);
            EXPECT_EQ(label->text(), c.texts[i]);
            EXPECT_EQ(label->font(), m_font);
            EXPECT_EQ(label->textColor(), ui::Color::blueColor());
            EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Center);
            EXPECT_EQ(label->borderWidth(), 0.5);
            EXPECT_EQ(label->borderColor(), ui::Color::redColor());
            EXPECT_EQ(label->cornerRadius(), 2);
        }
    }
}

TEST_F(CommonViewsTest, ButtonRowsAreTaggedByIndexAndReturnedInOrder)
{
    for (auto& c : rowCases) {
        SCOPED_TRACE(c.name);
        auto container = ui::make<ui::View>(ui::Rect(0, 0, 300, 40));
        container->addSubview(ui::make<ui::Label>());
        // Buttons are built in the same places as the labels, and the same vector of frames
        // applies to both.
        auto buttons = Common::insertButtonForStrings(
            c.texts, *container, 40, c.maxWidth, 24, 5, 10, m_font, ui::Color::redColor(), ui::Color::blueColor());
        ASSERT_EQ(buttons.size(), c.frames.size());
        ASSERT_EQ(container->subviews().size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // The returned buttons are the container's subviews themselves, in the same order.
            EXPECT_EQ(container->subviews()[i], buttons[i]);
            EXPECT_EQ(buttons[i]->frame(), c.frames[i]);
            // Each tag is the button's index in the row. A handler can use it to find which text
            // was pressed.
            EXPECT_EQ(buttons[i]->tag(), static_cast<int>(i));
            EXPECT_EQ(buttons[i]->title(ui::Normal), c.texts[i]);
            EXPECT_EQ(buttons[i]->titleColor(ui::Normal), ui::Color::blueColor());
            EXPECT_EQ(buttons[i]->titleLabel()->font(), m_font);
            EXPECT_EQ(buttons[i]->borderWidth(), 0.5);
            EXPECT_EQ(buttons[i]->borderColor(), ui::Color::redColor());
            EXPECT_EQ(buttons[i]->cornerRadius(), 2);
        }
    }
}

TEST_F(CommonViewsTest, ImagesScaleToTheTargetWidthKeepingTheirShape)
{
    // Left half red, right half blue, 200 x 100 pixels.
    std::vector<uint32_t> pixels(200 * 100);
    // The row position is i % 200. The first 100 pixels of each row are red and the rest blue.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 200 < 100 ? 0xFFFF0000 : 0xFF0000FF;
    struct Case {
        const char* name;
        double scale;
        double targetWidth;
        int width;
        int height;
    };
    const Case cases[] = {
        { "smaller", 1, 50, 50, 25 },
        { "larger", 1, 400, 400, 200 },
        { "from a 2x picture", 2, 50, 50, 25 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target width is in pixels of the result. A scale-2 source of 200 pixels still gives
        // 50 pixels wide, 25 high, at scale 1.
        auto scaled = Common::imageCompressForWidth(ui::Image::fromPixels(200, 100, pixels, c.scale), c.targetWidth);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->pixelWidth(), c.width);
        EXPECT_EQ(scaled->pixelHeight(), c.height);
        EXPECT_EQ(scaled->scale(), 1);
        // A red first pixel and a blue last pixel show the picture was neither mirrored nor
        // blended across the halves.
        EXPECT_EQ(scaled->pixels().front(), 0xFFFF0000u);
        EXPECT_EQ(scaled->pixels().back(), 0xFF0000FFu);
    }
}

TEST_F(CommonViewsTest, AnImageThatCannotBeScaledIsLoggedAndGivesNothing)
{
    std::vector<std::string> logged;
    // The sink captures logged by reference. It is cleared at the end of the test so no later log
    // call writes into a destroyed vector.
    foundation::Log::setSink([&](foundation::Log::Level, const std::string& message) { logged.push_back(message); });
    auto wide = ui::Image::fromPixels(100, 1, std::vector<uint32_t>(100, 0xFF000000));
    const std::pair<ui::Image, double> cases[] = {
        { ui::Image(), 50 }, { wide, 0 }, { wide, -10 }, { wide, 20 }, // 0.2 pixels high
    };
    for (auto& [image, width] : cases) {
        SCOPED_TRACE(width);
        logged.clear();
        EXPECT_FALSE(Common::imageCompressForWidth(image, width));
        // Each failure logs exactly one message.
        EXPECT_EQ(logged, std::vector<std::string> { "scale image fail" });
    }
    foundation::Log::setSink(nullptr);
}

TEST_F(CommonViewsTest, NoticeAlertsHaveOneButtonThatCloses)
{
    auto window = ui::make<ui::Window>();
    window->makeKeyAndVisible();
    testsupport::UiHarness harness(window);
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        { std::nullopt, "" }, // an empty message still shows
        { "提交失败", "请稍后再试" },
    };
    for (auto& [title, message] : cases) {
        SCOPED_TRACE(message);
        // Without a title, the one-argument overload shows the default title checked below.
        if (title)
            Common::showNoticeAlertView(*title, message);
        else
            Common::showNoticeAlertView(message);
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), title.value_or("温馨提示"));
        EXPECT_EQ(alerts[0]->message(), message);
        ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
        // The alert has no delegate. Pressing its button only closes it.
        EXPECT_TRUE(alerts[0]->delegate().expired());
        ASSERT_TRUE(harness.pressAlertButton("确定"));
        // Closing is animated. The animations are finished first so the alert has left the screen
        // before the checks.
        ui::View::finishAllAnimations();
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        EXPECT_EQ(alerts[0]->window(), nullptr);
    }
}

}
