#include "app/AppToast.h"
#include "app/Common.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Fixed metrics: a narrow character is 8.5 points of the 17-point default font, a CJK one 17; lines 20.4.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::TextMeasurer::setShared(std::make_shared<ui::FixedTextMeasurer>());
        foundation::Clock::setNow(m_start);
        m_window = ui::make<ui::Window>();
        m_window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        ui::Keyboard::hide();
        AppToast::shareInstance()->removeFromSuperview();
        ui::TextMeasurer::setShared(nullptr);
    }

    // Moves the clock to the instant (ms after the start) through every 10 ms mark on the way, running
    // what comes due at each, so that timers started by completions start at their own instants.
    void runTo(int ms)
    {
        auto& loop = foundation::RunLoop::main();
        loop.drain();
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(foundation::Clock::now() - m_start);
        for (auto mark = (elapsed / 10ms + 1) * 10ms; mark < std::chrono::milliseconds(ms); mark += 10ms) {
            foundation::Clock::setNow(m_start + mark);
            loop.drain();
        }
        foundation::Clock::setNow(m_start + std::chrono::milliseconds(ms));
        loop.drain();
    }

    size_t toastsOnWindow() const
    {
        size_t count = 0;
        for (auto& view : m_window->subviews())
            count += dynamic_cast<AppToast*>(view.get()) != nullptr;
        return count;
    }

    bool toastShown() const { return toastsOnWindow() == 1 && AppToast::shareInstance()->alpha() == 1; }

    // The box's size and place for a text of that measured size.
    static ui::Rect boxFor(double textWidth, double textHeight)
    {
        double width = textWidth + 20;
        double height = textHeight + 10;
        return { (375 - width) / 2, 667 - 60 - height, width, height };
    }

    testsupport::TestHome m_home;
    foundation::Clock::TimePoint m_start { std::chrono::sys_days { std::chrono::year { 2024 } / 3 / 1 } + 9h };
    std::shared_ptr<ui::Window> m_window;
};

struct Instant {
    int ms;
    bool onWindow;
    double alpha;
    bool timerRunning;
};

TEST_F(ToastTest, FadesInStaysOneAndAHalfSecondsAndLeaves)
{
    Common::showBottomToast("保存成功");
    auto toast = AppToast::shareInstance();
    EXPECT_EQ(toast->textLabel()->text(), "保存成功");
    EXPECT_EQ(toast->frame(), boxFor(68, 20.4));
    EXPECT_EQ(toast->backgroundView()->frame(), ui::Rect(0, 0, 88, 30.4));
    EXPECT_EQ(toast->textLabel()->frame(), ui::Rect(0, 0, 88, 30.4));

    const Instant instants[] = {
        { 0, true, 1, false },
        { 499, true, 1, false }, // still fading in: the wait has not begun
        { 500, true, 1, true },
        { 1999, true, 1, true },
        { 2000, true, 0, false }, // fading out
        { 2499, true, 0, false },
        { 2500, false, 0, false },
    };
    for (auto& instant : instants) {
        runTo(instant.ms);
        SCOPED_TRACE(instant.ms);
        EXPECT_EQ(toastsOnWindow(), instant.onWindow ? 1u : 0u);
        EXPECT_EQ(toast->alpha(), instant.alpha);
        EXPECT_EQ(toast->timer() && toast->timer()->isValid(), instant.timerRunning);
    }
}

TEST_F(ToastTest, TheBoxIsDarkRoundedAndTheTextOneWhiteLine)
{
    Common::showBottomToast("x");
    auto toast = AppToast::shareInstance();
    auto box = toast->backgroundView();
    EXPECT_EQ(box->backgroundColor(), ui::Color::black());
    EXPECT_EQ(box->alpha(), 0.6);
    EXPECT_EQ(box->cornerRadius(), 5);
    auto label = toast->textLabel();
    EXPECT_EQ(label->textColor(), ui::Color::whiteColor());
    EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(label->lineBreakMode(), ui::LineBreakMode::TruncateMiddle);
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_EQ(label->font(), ui::Font::defaultFont());
    // The text lies above the box.
    ASSERT_EQ(toast->subviews().size(), 2u);
    EXPECT_EQ(toast->subviews()[0], box);
    EXPECT_EQ(toast->subviews()[1], label);
}

TEST_F(ToastTest, TwoToastsInQuickSuccessionShowTheSecondForItsFullTime)
{
    Common::showBottomToast("第一条");
    runTo(200);
    Common::showBottomToast("ok");
    auto toast = AppToast::shareInstance();
    EXPECT_EQ(toastsOnWindow(), 1u);
    EXPECT_EQ(toast->textLabel()->text(), "ok");
    EXPECT_EQ(toast->frame(), boxFor(17, 20.4));

    // The first fade-in's wait would end at 2.0 s; the second's runs from 0.7 s to 2.2 s.
    runTo(2199);
    EXPECT_TRUE(toastShown());
    runTo(2200);
    EXPECT_EQ(toast->alpha(), 0);
    runTo(2699);
    EXPECT_EQ(toastsOnWindow(), 1u);
    runTo(2700);
    EXPECT_EQ(toastsOnWindow(), 0u);
}

TEST_F(ToastTest, AToastAskedForDuringTheFadeOutIsShown)
{
    Common::showBottomToast("第一条");
    runTo(2200); // fading out since 2.0 s
    Common::showBottomToast("第二条");
    auto toast = AppToast::shareInstance();

    // The fade-out's end at 2.5 s must leave the new text on the window.
    runTo(2500);
    EXPECT_TRUE(toastShown());
    EXPECT_EQ(toast->textLabel()->text(), "第二条");
    runTo(4199);
    EXPECT_TRUE(toastShown());
    runTo(4200);
    EXPECT_EQ(toast->alpha(), 0);
    runTo(4700);
    EXPECT_EQ(toastsOnWindow(), 0u);
}

TEST_F(ToastTest, AToastAskedForJustBeforeTheWaitEndsGetsItsFullTime)
{
    Common::showBottomToast("第一条");
    runTo(1900);
    Common::showBottomToast("第二条");
    // The first wait would end at 2.0 s, while the second text is still fading in.
    runTo(3899);
    EXPECT_TRUE(toastShown());
    runTo(3900);
    EXPECT_EQ(AppToast::shareInstance()->alpha(), 0);
    runTo(4400);
    EXPECT_EQ(toastsOnWindow(), 0u);
}

TEST_F(ToastTest, BoxSizeComesFromTheTextMeasuredWithinTheScreen)
{
    struct Case {
        const char* name;
        std::string text;
        ui::Rect box;
    };
    const Case cases[] = {
        // 100 narrow characters wrap after 44 within 375 points: three lines.
        { "longer than the screen", std::string(100, 'a'), boxFor(374, 3 * 20.4) },
        { "empty", "", boxFor(0, 0) },
        { "one line", "网络错误", boxFor(68, 20.4) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Common::showBottomToast(c.text);
        auto toast = AppToast::shareInstance();
        EXPECT_EQ(toast->frame(), c.box);
        EXPECT_EQ(toast->textLabel()->numberOfLines(), 1);
        EXPECT_EQ(toast->textLabel()->text(), c.text);
    }
}

TEST_F(ToastTest, AnEmptyTextStillShowsTheBoxForTheFullTime)
{
    Common::showBottomToast("");
    runTo(1999);
    EXPECT_TRUE(toastShown());
    EXPECT_EQ(AppToast::shareInstance()->frame().size, ui::Size(20, 10));
    runTo(2500);
    EXPECT_EQ(toastsOnWindow(), 0u);
}

TEST_F(ToastTest, BottomAndCentreToastsStandInTheSamePlace)
{
    Common::showCenterToast("居中");
    ui::Rect centre = AppToast::shareInstance()->frame();
    AppToast::shareInstance()->removeFromSuperview();
    Common::showBottomToast("居中");
    ui::Rect bottom = AppToast::shareInstance()->frame();
    EXPECT_EQ(centre, bottom);
    EXPECT_EQ(bottom.maxY(), 667 - 60);
    EXPECT_EQ(bottom.midX(), 187.5);
}

// The keyboard (216 points unless set) covers the bottom of the window; a toast stands above it while it is up.
TEST_F(ToastTest, AToastStandsAboveTheKeyboardWhileItIsUp)
{
    auto toast = AppToast::shareInstance();
    ui::Keyboard::show();
    Common::showBottomToast("缴费金额过大");
    EXPECT_EQ(toast->frame().maxY(), 667 - 216 - 60) << "shown with the keyboard up";
    ui::Keyboard::hide();
    EXPECT_EQ(toast->frame().maxY(), 667 - 60) << "the keyboard went";
    ui::Keyboard::show();
    EXPECT_EQ(toast->frame().maxY(), 667 - 216 - 60) << "the keyboard came";
    EXPECT_EQ(toast->frame().size, boxFor(102, 20.4).size);
    runTo(2500);
    EXPECT_EQ(toastsOnWindow(), 0u);
    ui::Keyboard::hide();
    EXPECT_EQ(toastsOnWindow(), 0u) << "a toast gone stays gone";
}

TEST_F(ToastTest, TheToastFollowsTheWindowItIsShownIn)
{
    Common::showBottomToast("第一条");
    auto other = ui::make<ui::Window>(ui::Rect(0, 0, 320, 480));
    other->makeKeyAndVisible();
    Common::showBottomToast("第二条");
    auto toast = AppToast::shareInstance();
    EXPECT_EQ(toast->window(), other.get());
    ui::Rect box((320 - 71) / 2.0, 480 - 60 - 30.4, 71, 30.4);
    EXPECT_EQ(toast->frame(), box);
    // The first window lays out again without pulling the toast back.
    m_window->layoutIfNeeded();
    other->layoutIfNeeded();
    EXPECT_EQ(toast->frame(), box);
}

}
