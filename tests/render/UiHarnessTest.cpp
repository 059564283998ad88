// The test harness drives the toolkit as a person would, and says why when it cannot.
#include "tests/support/ui/UiHarness.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// Each test gets its own TestHome, window and harness. SetUp makes the window key and visible
// before any view is added, because the harness refuses a view that is in no window.
class UiHarnessTest : public ::testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    // The tap counter is captured by reference, so it must stay alive for as long as the button
    // can fire. Each test declares it first and keeps it until the test ends.
    std::shared_ptr<ui::Button> addButton(const ui::Rect& frame, const std::string& title, int& taps)
    {
        auto button = ui::Button::make(frame);
        button->setTitle(title);
        button->addAction(ui::ControlEvent::TouchUpInside, [&taps](ui::Control&) { ++taps; });
        window->addSubview(button);
        return button;
    }

    // Declared first, so it is built before the window and harness below and destroyed after them.
    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
    testsupport::UiHarness ui;
};

TEST_F(UiHarnessTest, TapTextFiresTheButtonShowingIt)
{
    int taps = 0;
    auto button = addButton({ 20, 100, 200, 44 }, "登录", taps);

    // Exactly one match is expected: the button itself counts, but the label that shows its title
    // inside it does not.
    auto found = ui.findAllByText("登录");
    ASSERT_EQ(found.size(), 1u) << "the button's title label is not a match of its own";
    EXPECT_EQ(found.front(), button);
    // tapText reports success and delivers one TouchUpInside, which addButton's action counts.
    EXPECT_TRUE(ui.tapText("登录"));
    EXPECT_EQ(taps, 1);
}

TEST_F(UiHarnessTest, RefusesToTapWhatAPersonCouldNot)
{
    struct Case {
        const char* name;
        std::function<void(ui::Button&)> hide;
        const char* reason;
    };
    // Each case hides a fresh button in one way that a person could not tap past. The reason is
    // the text the harness's failure message must contain.
    const Case cases[] = {
        { "covered", [&](ui::Button&) { window->addSubview(ui::make<ui::View>(ui::Rect(0, 0, 375, 667))); },
            "covers it" },
        { "hidden", [](ui::Button& b) { b.setHidden(true); }, "hidden" },
        { "under a transparent parent",
            [&](ui::Button& b) {
                // A zero-alpha parent covering the whole window takes the button in, so the button
                // is hidden through its ancestor even though its own alpha is untouched.
                // shared_from_this turns the reference into the owning pointer that addSubview
                // takes.
                auto parent = ui::make<ui::View>(ui::Rect(0, 0, 375, 667));
                parent->setAlpha(0);
                window->addSubview(parent);
                parent->addSubview(b.shared_from_this());
            },
            "hidden" },
        { "off screen",
            [](ui::Button& b) {
                // At y 700, the button starts below the 667-point height that the full-window
                // views in this file use.
                b.setFrame({ 20, 700, 200, 44 });
            },
            "off screen" },
        { "in no window", [](ui::Button& b) { b.removeFromSuperview(); }, "no window" },
    };
    for (auto& c : cases) {
        int taps = 0;
        auto button = addButton({ 20, 100, 200, 44 }, "提交", taps);
        c.hide(*button);
        SCOPED_TRACE(c.name);
        // The harness's failure is caught here, so the test passes only when tap failed with the
        // reason and, as checked below, fired nothing.
        EXPECT_NONFATAL_FAILURE(ui.tap(button), c.reason);
        EXPECT_EQ(taps, 0) << c.name;
        // Iterates over a copy of the subview list, because each removal changes the window's own
        // list. The window is empty again for the next case.
        for (auto subviews = window->subviews(); auto& view : subviews)
            view->removeFromSuperview();
    }
}

TEST_F(UiHarnessTest, FindsByTextClassAndTagAmongVisibleViewsByDefault)
{
    auto label = ui::make<ui::Label>(ui::Rect(0, 0, 100, 20));
    label->setText("物业缴费");
    label->setTag(7);
    auto hiddenLabel = ui::make<ui::Label>(ui::Rect(0, 30, 100, 20));
    hiddenLabel->setText("物业报修");
    hiddenLabel->setHidden(true);
    auto field = ui::make<ui::TextField>(ui::Rect(0, 60, 200, 30));
    field->setPlaceholder("请输入手机号");
    auto box = ui::make<ui::View>(ui::Rect(0, 100, 200, 200));
    auto inner = ui::make<ui::Label>(ui::Rect(0, 0, 100, 20));
    inner->setText("物业缴费");
    box->addSubview(inner);
    for (auto& view : std::vector<std::shared_ptr<ui::View>> { label, hiddenLabel, field, box })
        window->addSubview(view);

    // Two visible matches: the top-level label and the one inside box. The hidden label is left
    // out by default.
    EXPECT_EQ(ui.findAllByText("物业缴费").size(), 2u);
    // root limits the search to box's subtree, where only inner matches.
    EXPECT_EQ(ui.findByText("物业缴费", { .root = box.get() }), inner);
    EXPECT_EQ(ui.findByText("物业报修"), nullptr);
    EXPECT_EQ(ui.findByText("物业报修", { .includeHidden = true }), hiddenLabel);
    // Substring matching still skips the hidden label, so only the two visible labels count.
    EXPECT_EQ(ui.findAllByText("物业", { .contains = true }).size(), 2u);
    // An empty field is found by its placeholder, and once something is typed into it, by its
    // text.
    EXPECT_EQ(ui.findByText("请输入手机号"), field);
    field->setText("138");
    EXPECT_EQ(ui.findByText("138"), field);
    // Counts the two visible labels; the hidden one is excluded here as well.
    EXPECT_EQ(ui.findAllByClass("Label").size(), 2u);
    EXPECT_EQ(ui.findAll<ui::TextField>().size(), 1u);
    EXPECT_EQ(ui.findByTag(7), label);
}

TEST_F(UiHarnessTest, TypesACharacterAtATimeIntoTheFirstResponder)
{
    // Records the text of every change the field asks its delegate about, and allows each one.
    struct Recorder : ui::TextFieldDelegate {
        std::vector<std::string> replacements;
        bool shouldChangeCharactersInRange(ui::TextField&, size_t, size_t, const std::string& text) override
        {
            replacements.push_back(text);
            return true;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    auto field = ui::make<ui::TextField>(ui::Rect(20, 100, 300, 40));
    field->setDelegate(recorder);
    int returns = 0;
    field->addAction(ui::ControlEvent::EditingDidEndOnExit, [&](ui::Control&) { ++returns; });
    window->addSubview(field);

    // With no first responder, typing fails with this reason instead of being silently dropped.
    EXPECT_NONFATAL_FAILURE(ui.type("1"), "nothing takes typing");
    ASSERT_TRUE(field->becomeFirstResponder());
    // Typing goes one character at a time, so the five characters arrive as five whole-character
    // replacements, including the two non-ASCII ones.
    EXPECT_TRUE(ui.type("138你好"));
    EXPECT_EQ(field->text(), "138你好");
    EXPECT_EQ(recorder->replacements, (std::vector<std::string> { "1", "3", "8", "你", "好" }));
    // Two characters are removed, leaving 138. These are whole characters, not two bytes of the
    // last one.
    EXPECT_TRUE(ui.deleteBackward(2));
    EXPECT_EQ(field->text(), "138");
    // Return fires the EditingDidEndOnExit action exactly once.
    EXPECT_TRUE(ui.pressReturn());
    EXPECT_EQ(returns, 1);
}

TEST_F(UiHarnessTest, ScrollDragsTheContentEvenFromAButtonInIt)
{
    auto scrollView = ui::make<ui::ScrollView>(ui::Rect(0, 0, 375, 400));
    scrollView->setContentSize({ 375, 2000 });
    window->addSubview(scrollView);
    int taps = 0;
    // The button spans most of the content, so the second drag starts on top of it.
    auto button = ui::Button::make(ui::Rect(0, 100, 375, 1000));
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    scrollView->addSubview(button);

    // A positive distance moves the content offset down into the content: 0 to 300 here, then -100
    // brings it back to 200.
    EXPECT_TRUE(ui.scroll(scrollView, 300));
    EXPECT_EQ(scrollView->contentOffset().y, 300);
    EXPECT_TRUE(ui.scroll(button, -100));
    EXPECT_EQ(scrollView->contentOffset().y, 200);
    // A drag that starts on a button does not count as a tap.
    EXPECT_EQ(taps, 0);
}

TEST_F(UiHarnessTest, AdvancingTheClockFiresTimersAtTheirInstants)
{
    // Fixes the clock at a known instant, so the timers' firing times are measured from a known
    // start.
    foundation::Clock::setNow(foundation::Clock::TimePoint {} + std::chrono::hours(1000));
    auto start = foundation::Clock::now();
    std::vector<foundation::Clock::Duration> ticks;
    std::vector<foundation::Clock::Duration> once;
    auto& loop = foundation::RunLoop::main();
    auto ticker
        = loop.scheduleTimer(1s, true, [&](foundation::Timer&) { ticks.push_back(foundation::Clock::now() - start); });
    auto single = loop.scheduleTimer(
        2500ms, false, [&](foundation::Timer&) { once.push_back(foundation::Clock::now() - start); });

    // Advancing 5.5 seconds passes the repeating timer's instants at 1 through 5 seconds and the
    // single timer's instant at 2.5.
    ui.advanceClock(5.5);

    ASSERT_EQ(ticks.size(), 5u);
    // Each tick may land up to 0.011 seconds off its instant, while the clock itself must end
    // within a microsecond of 5.5.
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_NEAR(std::chrono::duration<double>(ticks[i]).count(), i + 1.0, 0.011) << "tick " << i;
    ASSERT_EQ(once.size(), 1u);
    EXPECT_NEAR(std::chrono::duration<double>(once[0]).count(), 2.5, 0.011);
    EXPECT_NEAR(std::chrono::duration<double>(foundation::Clock::now() - start).count(), 5.5, 1e-6);
    // The repeating timer lives on the main run loop, which outlives this test, so it is stopped
    // here.
    ticker->invalidate();
}

TEST_F(UiHarnessTest, PressesTheButtonOfTheAlertInFront)
{
    int taps = 0;
    // A button behind the alert has the same title as the alert's button, so a press that reached
    // it would show up in taps.
    addButton({ 20, 300, 200, 44 }, "确定", taps);
    auto alert = std::make_shared<ui::AlertView>("提示", "确认删除这条地址吗？",
        std::weak_ptr<ui::AlertViewDelegate> {}, "取消", std::vector<std::string> { "确定" });
    std::vector<int> pressed;
    alert->onClick = [&](int index) { pressed.push_back(index); };
    alert->show();

    // Asking for a title the alert lacks fails, and the failure message names the alert's cancel
    // title.
    EXPECT_NONFATAL_FAILURE(ui.pressAlertButton("删除"), "取消");
    EXPECT_TRUE(ui.pressAlertButton("确定"));
    ui::View::finishAllAnimations();
    // The first of the other titles reports index 1, which leaves index 0 for the cancel button.
    EXPECT_EQ(pressed, std::vector<int> { 1 });
    EXPECT_EQ(taps, 0) << "the button behind the alert is not the one pressed";
    // Once a button is pressed the alert is gone, so a further press fails.
    EXPECT_NONFATAL_FAILURE(ui.pressAlertButton("确定"), "no alert");
}

TEST_F(UiHarnessTest, SnapshotsGoToTheFolderGivenOrTheTestHome)
{
    window->setBackgroundColor(ui::Color::whiteColor());
    auto folder = home.path() / "shots";
    // The variable is set for this one call and unset right after, so the later snapshot falls
    // back to the TestHome.
    setenv("BRELLISK_SNAPSHOT_DIR", folder.c_str(), 1);
    auto written = ui.snapshot("login");
    unsetenv("BRELLISK_SNAPSHOT_DIR");
    // The name gets .png added, and the file lands in the given folder.
    EXPECT_EQ(written, folder / "login.png");
    auto image = ui::Image::fromFile(written);
    // 750 by 1334 pixels, twice the 375 by 667 used for the full-window views above.
    EXPECT_EQ(image.pixelWidth(), 750);
    EXPECT_EQ(image.pixelHeight(), 1334);

    // A name that already ends in .png is not given a second extension.
    EXPECT_EQ(ui.snapshot("home.png"), home.path() / "home.png");
    EXPECT_TRUE(std::filesystem::exists(home.path() / "home.png"));
}

}
