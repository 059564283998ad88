// The second tap of a quick double tap must never act on the screen the first one brought: while a screen
// comes or goes, the window takes no touch, as the phone's screens take none while they move.

#include "platform/foundation/Clock.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ScreenRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using namespace screentest;
using ui::Rect;

namespace {

using namespace std::chrono_literals;

// A control that counts its taps and says what it was told of its touches.
class Counter : public ui::Control {
public:
    explicit Counter(const Rect& frame)
        : ui::Control(frame)
    {
        addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++taps; });
    }
    void touchesCancelled(const ui::Touch& touch) override
    {
        ++cancelled;
        ui::Control::touchesCancelled(touch);
    }
    int taps { 0 };
    int cancelled { 0 };
};

class TransitionTouchTest : public ::testing::Test {
public:
    void SetUp() override
    {
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::hours(24 * 365 * 57) });
        window->makeKeyAndVisible();
    }
    void TearDown() override { foundation::Clock::useSystemClock(); }

    std::shared_ptr<RecordingScreen> screen(const std::string& name)
    {
        return std::make_shared<RecordingScreen>(name, log);
    }

    // A counter over the middle of the screen's view, where a finger lands.
    std::shared_ptr<Counter> counterOn(ui::ViewController& page)
    {
        auto counter = ui::make<Counter>(Rect(100, 200, 175, 100));
        page.view()->addSubview(counter);
        return counter;
    }

    // A stack whose next screen, with a counter, the first tap pushes.
    std::shared_ptr<Counter> push(std::function<void()>& act, bool animated)
    {
        auto stack = std::make_shared<ui::NavigationController>(screen("Root"));
        window->setRootViewController(stack);
        auto next = screen("Next");
        auto counter = counterOn(*next);
        act = [stack, next, animated] { stack->pushViewController(next, animated); };
        return counter;
    }

    // A touch down and up at the instant given, as the host window sends a finger's.
    void touch(foundation::Clock::TimePoint at)
    {
        window->sendTouchBegan({ spot, at, 1 });
        window->sendTouchEnded({ spot, at, 1 });
    }

    static foundation::Clock::TimePoint later(foundation::Clock::TimePoint at, double seconds)
    {
        return at + std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(seconds));
    }

    testsupport::TestHome home;
    std::shared_ptr<CallLog> log { std::make_shared<CallLog>() };
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
    // On the counter whether its screen's view starts at the top or under a navigation bar.
    ui::Point spot { 187, 280 };
};

// Each case sets up what is on screen and what the first tap does; under the finger afterwards stands the
// counter the case gives back. The second tap comes 0.12 s after the first, a person's quick double tap.
TEST_F(TransitionTouchTest, TheSecondTapOfADoubleTapNeverActsOnWhatTheFirstBrought)
{
    struct Case {
        const char* name;
        // Returns the counter under the finger once the first tap has acted; sets `act` to the first tap's action.
        std::function<std::shared_ptr<Counter>(TransitionTouchTest&, std::function<void()>& act)> build;
    } cases[] = {
        { "a push", [](TransitionTouchTest& t, std::function<void()>& act) { return t.push(act, true); } },
        { "a push without animation",
            [](TransitionTouchTest& t, std::function<void()>& act) { return t.push(act, false); } },
        { "a pop",
            [](TransitionTouchTest& t, std::function<void()>& act) {
                auto root = t.screen("Root");
                auto stack = std::make_shared<ui::NavigationController>(root);
                t.window->setRootViewController(stack);
                stack->pushViewController(t.screen("Chooser"), false);
                auto counter = t.counterOn(*root);
                act = [stack] { stack->popViewController(true); };
                return counter;
            } },
        { "a presentation",
            [](TransitionTouchTest& t, std::function<void()>& act) {
                auto root = t.screen("Root");
                t.window->setRootViewController(root);
                auto modal = t.screen("Modal");
                auto counter = t.counterOn(*modal);
                act = [root, modal] { root->presentViewController(modal, true); };
                return counter;
            } },
        { "a dismissal",
            [](TransitionTouchTest& t, std::function<void()>& act) {
                auto root = t.screen("Root");
                t.window->setRootViewController(root);
                auto modal = t.screen("Modal");
                root->presentViewController(modal, false);
                auto counter = t.counterOn(*root);
                act = [modal] { modal->dismissViewController(true); };
                return counter;
            } },
        { "an action sheet closed",
            [](TransitionTouchTest& t, std::function<void()>& act) {
                auto root = t.screen("Root");
                t.window->setRootViewController(root);
                auto sheet = ui::make<ui::ActionSheet>("配送方式", std::weak_ptr<ui::ActionSheetDelegate> {}, "取消",
                    "", std::vector<std::string> { "快递" });
                sheet->showInView(root->view());
                auto counter = t.counterOn(*root);
                act = [sheet] { sheet->dismissWithClickedButtonIndex(0, false); };
                return counter;
            } },
        { "an alert closed",
            [](TransitionTouchTest& t, std::function<void()>& act) {
                auto root = t.screen("Root");
                t.window->setRootViewController(root);
                auto alert = ui::make<ui::AlertView>("提示", "确定要删除吗？", std::weak_ptr<ui::AlertViewDelegate> {},
                    "取消", std::vector<std::string> {});
                alert->show();
                auto counter = t.counterOn(*root);
                act = [alert] { alert->dismissWithClickedButtonIndex(0, false); };
                return counter;
            } },
    };
    for (auto& c : cases) {
        std::function<void()> act;
        auto counter = c.build(*this, act);
        auto first = window->touchableFrom();
        // The first tap's button: on the screen in front now, right where the finger is.
        auto button = ui::make<ui::Control>(window->bounds());
        button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { act(); });
        window->addSubview(button);
        touch(first);
        button->removeFromSuperview();
        touch(later(first, 0.12));
        EXPECT_EQ(counter->taps, 0) << c.name << ": the second tap acts on what the first brought";

        touch(window->touchableFrom());
        EXPECT_EQ(counter->taps, 1) << c.name << ": a tap once it stands still is taken";
        window = ui::make<ui::Window>();
        window->makeKeyAndVisible();
    }
}

// Where nothing comes or goes, both taps of a double tap act: "+" tapped twice quickly adds two, and a tab
// chosen then tapped again gets both taps, as on the phone's tab bar.
TEST_F(TransitionTouchTest, ADoubleTapWhereNoScreenMovesActsTwice)
{
    auto root = screen("Root");
    window->setRootViewController(root);
    auto plus = counterOn(*root);
    auto first = window->touchableFrom();
    touch(first);
    touch(later(first, 0.12));
    EXPECT_EQ(plus->taps, 2);

    auto tabs = std::make_shared<ui::TabBarController>();
    auto one = std::make_shared<ui::NavigationController>(screen("One"));
    auto two = std::make_shared<ui::NavigationController>(screen("Two"));
    tabs->setViewControllers({ one, two });
    window->setRootViewController(tabs);
    int chosen = 0;
    tabs->didSelectViewController = [&](ui::TabBarController&, ui::ViewController&) { ++chosen; };
    auto bar = tabs->tabBar();
    auto frame = bar->frame();
    spot = { frame.x() + frame.width() * 3 / 4, frame.midY() };
    first = window->touchableFrom();
    touch(first);
    touch(later(first, 0.12));
    EXPECT_EQ(tabs->selectedViewController(), two);
    EXPECT_EQ(chosen, 2) << "the second tap is on the tab bar, which did not move";
}

// A finger down on a screen when another comes over it (a reply pushes a page) was aimed at what is no longer
// in front: its touch is cancelled, and lifting it acts on nothing.
TEST_F(TransitionTouchTest, AFingerDownWhenAScreenComesIsCancelled)
{
    auto root = screen("Root");
    auto stack = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(stack);
    auto under = counterOn(*root);
    auto at = window->touchableFrom();
    window->sendTouchBegan({ spot, at, 1 });
    stack->pushViewController(screen("Reply"), true);
    window->sendTouchEnded({ spot, at, 1 });
    EXPECT_EQ(under->taps, 0);
    EXPECT_EQ(under->cancelled, 1);
    EXPECT_EQ(window->touchedView(), nullptr);
}

// The host reads no touch while it draws: the transition runs from the first frame that shows the new screen,
// so a tap read late, after a slow frame, still falls inside it.
TEST_F(TransitionTouchTest, TheTransitionRunsFromTheFirstFrameThatShowsIt)
{
    auto stack = std::make_shared<ui::NavigationController>(screen("Root"));
    window->setRootViewController(stack);
    auto next = screen("Next");
    auto counter = counterOn(*next);
    auto start = foundation::Clock::now();
    stack->pushViewController(next, true);
    foundation::Clock::advance(1s); // a slow first frame
    window->framePresented();
    touch(later(start, 1.2));
    EXPECT_EQ(counter->taps, 0) << "read 0.2 s after the frame";
    foundation::Clock::advance(1s);
    window->framePresented();
    touch(later(start, 1.36));
    EXPECT_EQ(counter->taps, 1) << "a later frame does not move the transition again";
}

}
