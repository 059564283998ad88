// What the desktop window's mouse, keys and wheel do to the window it shows.
#include "platform/render/HostWindow.h"

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
    render::HostWindow host { window };
};

TEST_F(HostWindowTest, AClickIsATapAndADragAwayIsNot)
{
    int taps = 0;
    auto button = ui::Button::make(ui::Rect(50, 100, 100, 44));
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    window->addSubview(button);

    host.pointerPressed({ 60, 110 });
    host.pointerReleased({ 62, 112 });
    EXPECT_EQ(taps, 1);

    host.pointerPressed({ 60, 110 });
    host.pointerMoved({ 300, 500 });
    host.pointerReleased({ 300, 500 });
    EXPECT_EQ(taps, 1);

    // A release without a press (the press was outside the window) is no tap.
    host.pointerReleased({ 60, 110 });
    EXPECT_EQ(taps, 1);
}

TEST_F(HostWindowTest, KeysGoToTheFirstResponder)
{
    auto field = ui::make<ui::TextField>(ui::Rect(20, 100, 300, 40));
    int returns = 0;
    field->addAction(ui::ControlEvent::EditingDidEndOnExit, [&](ui::Control&) { ++returns; });
    window->addSubview(field);

    host.typeText("lost");
    EXPECT_EQ(field->text(), "");
    ASSERT_TRUE(field->becomeFirstResponder());
    host.typeText("翠湖");
    host.typeText("花园");
    host.pressBackspace();
    EXPECT_EQ(field->text(), "翠湖花");
    host.pressReturn();
    EXPECT_EQ(returns, 1);
}

TEST_F(HostWindowTest, TheWheelScrollsTheInnermostScrollViewThatCanMoveThatWay)
{
    auto outer = ui::make<ui::ScrollView>(ui::Rect(0, 0, 375, 600));
    outer->setContentSize({ 375, 2000 });
    window->addSubview(outer);
    auto strip = ui::make<ui::ScrollView>(ui::Rect(0, 0, 375, 100));
    strip->setContentSize({ 1000, 100 });
    outer->addSubview(strip);
    auto button = ui::Button::make(ui::Rect(0, 200, 375, 100));
    outer->addSubview(button);

    host.scrollWheel({ 100, 50 }, 0, 120);
    EXPECT_EQ(outer->contentOffset().y, 120);
    EXPECT_EQ(strip->contentOffset().x, 0);

    // The strip has moved up with the content: it is under y = 0 now, so scroll back first.
    host.scrollWheel({ 100, 250 }, 0, -1000);
    EXPECT_EQ(outer->contentOffset().y, 0) << "clamped at the top";
    host.scrollWheel({ 100, 50 }, 80, 0);
    EXPECT_EQ(strip->contentOffset().x, 80);
    EXPECT_EQ(outer->contentOffset(), (ui::Point { 0, 0 }));

    host.scrollWheel({ 100, 250 }, 0, 5000);
    EXPECT_EQ(outer->contentOffset().y, 1400) << "clamped at the bottom";
    host.scrollWheel({ 100, 640 }, 0, -100);
    EXPECT_EQ(outer->contentOffset().y, 1400) << "below the scroll view nothing scrolls";
}

TEST_F(HostWindowTest, OpensAndPaintsOnADisplay)
{
    if (!render::HostWindow::isDisplayAvailable())
        GTEST_SKIP() << "no display";
    window->setBackgroundColor(ui::Color::whiteColor());
    ASSERT_TRUE(host.open());
    EXPECT_GE(host.scale(), 1);
    EXPECT_TRUE(host.runOnce(std::chrono::milliseconds(0)));
    EXPECT_FALSE(window->needsDisplay());
    window->setBackgroundColor(ui::Color::gray());
    EXPECT_TRUE(window->needsDisplay());
    host.quit();
    EXPECT_FALSE(host.runOnce(std::chrono::milliseconds(0)));
}

}
