/*
 * Checks the window: when its root screen appears, how a new root replaces the old one,
 * first-responder moves and the keyboard notifications they post, the keyboard going when a window
 * is destroyed, touch routing with gesture recognizers, and touches blocked by a presented screen.
 * The fixture gives each test a fresh window and one CallLog. Each RecordingScreen made through
 * screen() writes to that log, so the order of calls across screens is checked as one sequence.
 */
#include "platform/ui/Window.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ScreenRecorder.h"

#include <gtest/gtest.h>

using namespace screentest;
using ui::Rect;

namespace {

// Every screen made by screen() shares log, so one expectation can cover calls to several
// controllers.
class WindowTest : public ::testing::Test {
public:
    std::shared_ptr<RecordingScreen> screen(const std::string& name)
    {
        return std::make_shared<RecordingScreen>(name, log);
    }

    testsupport::TestHome home;
    std::shared_ptr<CallLog> log { std::make_shared<CallLog>() };
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
};

TEST_F(WindowTest, RootAppearsWhenTheWindowIsMadeVisible)
{
    auto a = screen("A");
    window->setRootViewController(a);
    // Setting the root loads its view at once, but the appearance calls wait until the window is
    // visible.
    EXPECT_EQ(*log, CallLog { "A.viewDidLoad" }) << "nothing is on screen yet";
    EXPECT_EQ(ui::Window::keyWindow(), nullptr);

    window->makeKeyAndVisible();
    EXPECT_EQ(*log, (CallLog { "A.viewDidLoad", "A.willAppear", "A.didAppear" }));
    EXPECT_EQ(ui::Window::keyWindow(), window.get());
    EXPECT_EQ(a->view()->superview(), window);
    EXPECT_EQ(a->view()->frame(), window->bounds());

    // A second makeKeyAndVisible logs nothing new.
    window->makeKeyAndVisible();
    EXPECT_EQ(log->size(), 3u) << "a second call changes nothing";

    // Destroying the window clears the key window, while screenSize still reports 375 x 667.
    window.reset();
    EXPECT_EQ(ui::Window::keyWindow(), nullptr);
    EXPECT_EQ(ui::Window::screenSize(), (ui::Size { 375, 667 }));
}

// The expected logs show the order of a swap: the old screen's willDisappear, the new one's
// willAppear, then didDisappear and didAppear.
TEST_F(WindowTest, ReplacingTheRootSwapsScreens)
{
    auto a = screen("A");
    window->setRootViewController(a);
    window->makeKeyAndVisible();

    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::ViewController>(WindowTest&)> make;
        CallLog expected;
    } cases[] = {
        { "plain screen", [](WindowTest& t) { return t.screen("B"); },
            { "B.viewDidLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear" } },
        { "navigation controller",
            [](WindowTest& t) {
                // Pushing without animation before the navigation controller is shown logs
                // willMove/didMove for both children. Only Top, the screen shown, gets
                // viewDidLoad.
                auto navigation = std::make_shared<ui::NavigationController>(t.screen("Root"));
                navigation->pushViewController(t.screen("Top"), false);
                return navigation;
            },
            { "Root.willMove", "Root.didMove", "Top.willMove", "Top.didMove", "Top.viewDidLoad", "A.willDisappear",
                "Top.willAppear", "A.didDisappear", "Top.didAppear" } },
    };
    for (auto& c : cases) {
        // Each case starts with A as root and an empty log, so a case's expected calls are only
        // its own.
        window->setRootViewController(a);
        log->clear();
        auto controller = c.make(*this);
        window->setRootViewController(controller);
        EXPECT_EQ(*log, c.expected) << c.name;
        EXPECT_EQ(a->view()->superview(), nullptr) << c.name;
        // After the swap the window holds exactly the new root's view, sized to its bounds.
        EXPECT_EQ(window->subviews(), std::vector<std::shared_ptr<ui::View>> { controller->view() }) << c.name;
        EXPECT_EQ(controller->view()->frame(), window->bounds()) << c.name;
    }
}

// A view that takes typing, like a text field.
class Input : public ui::View {
public:
    using View::View;
    bool canBecomeFirstResponder() const override { return true; }
    // Counts resignations before handing over to the base, which does the actual resigning.
    bool resignFirstResponder() override
    {
        ++resigned;
        return View::resignFirstResponder();
    }
    int resigned { 0 };
};

TEST_F(WindowTest, FirstResponderMovesAndTheKeyboardFollows)
{
    window->makeKeyAndVisible();
    // Keyboard state is shared, so the test first puts it down to start from a known state.
    ui::Keyboard::hide();
    auto first = ui::make<Input>(Rect(0, 0, 100, 30));
    auto second = ui::make<Input>(Rect(0, 40, 100, 30));
    auto plain = ui::make<ui::View>(Rect(0, 80, 100, 30));
    auto outside = ui::make<Input>(Rect(0, 0, 100, 30));
    window->addSubview(first);
    window->addSubview(second);
    window->addSubview(plain);

    std::vector<std::string> notices;
    auto& center = foundation::NotificationCenter::defaultCenter();
    std::vector<foundation::NotificationCenter::Token> tokens;
    // Records each WillShow and WillHide notification in order, to check which first-responder
    // moves change the keyboard.
    for (auto& name : { ui::Keyboard::WillShowNotification, ui::Keyboard::WillHideNotification })
        tokens.push_back(
            center.addObserver(name, [&](const foundation::Notification& n) { notices.push_back(n.name); }));

    EXPECT_TRUE(first->becomeFirstResponder());
    EXPECT_EQ(window->firstResponder(), first);
    // Moving focus from one input to another resigns the old one once and posts no second
    // WillShow.
    EXPECT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_EQ(first->resigned, 1) << "the old responder hears that it lost";
    EXPECT_TRUE(second->isFirstResponder());
    EXPECT_EQ(notices, std::vector<std::string> { ui::Keyboard::WillShowNotification }) << "the keyboard stays up";

    // A plain view cannot take focus, nor can an input that is in no window. The responder stays
    // second.
    EXPECT_FALSE(window->setFirstResponder(plain));
    EXPECT_FALSE(outside->becomeFirstResponder());
    EXPECT_EQ(window->firstResponder(), second);

    // Resigning the last responder hides the keyboard and posts WillHide.
    EXPECT_TRUE(second->resignFirstResponder());
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_EQ(
        notices, (std::vector<std::string> { ui::Keyboard::WillShowNotification, ui::Keyboard::WillHideNotification }));
    // The observers capture locals of this test, so they are removed before those locals go.
    for (auto token : tokens)
        center.removeObserver(token);
}

// A window that goes takes down the keyboard of the input it held, and only that one: a window without an input
// of its own leaves another window's keyboard up.
TEST_F(WindowTest, AWindowThatGoesTakesTheKeyboardOfItsInputWithIt)
{
    struct Case {
        const char* name;
        bool goingHoldsTheInput;
        bool keyboardAfter;
    };
    const Case cases[] = {
        { "the going window held the input", true, false },
        { "another window holds the input", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Keyboard::hide();
        auto going = ui::make<ui::Window>();
        auto staying = ui::make<ui::Window>();
        auto input = ui::make<Input>(Rect(0, 0, 100, 30));
        (c.goingHoldsTheInput ? going : staying)->addSubview(input);
        ASSERT_TRUE(input->becomeFirstResponder());
        ASSERT_TRUE(ui::Keyboard::isVisible());
        int hidden = 0;
        auto& center = foundation::NotificationCenter::defaultCenter();
        // Counts DidHide only while the going window is destroyed.
        auto token
            = center.addObserver(ui::Keyboard::DidHideNotification, [&](const foundation::Notification&) { ++hidden; });
        going.reset();
        center.removeObserver(token);
        EXPECT_EQ(ui::Keyboard::isVisible(), c.keyboardAfter);
        EXPECT_EQ(hidden, c.keyboardAfter ? 0 : 1) << "the keyboard's observers hear it go";
    }
    // Leaves the shared keyboard hidden for later tests.
    ui::Keyboard::hide();
}

// A view that records the touches it is sent.
class TouchLog : public ui::View {
public:
    using View::View;
    void touchesBegan(const ui::Touch&) override { calls.push_back("began"); }
    void touchesMoved(const ui::Touch&) override { calls.push_back("moved"); }
    void touchesEnded(const ui::Touch&) override { calls.push_back("ended"); }
    void touchesCancelled(const ui::Touch&) override { calls.push_back("cancelled"); }
    std::vector<std::string> calls;
};

// The first case shows that a touch ending outside the target still goes to the view that got the
// began. A recognizer on the parent that takes the touch sends the view "cancelled" instead of
// "ended".
TEST_F(WindowTest, TouchesGoToTheViewThatGotTheBeganUnlessARecogniserTakesThem)
{
    window->makeKeyAndVisible();
    using Calls = std::vector<std::string>;
    struct Case {
        const char* name;
        // Sits on the touched view's parent.
        std::shared_ptr<ui::GestureRecognizer> recognizer; // on the touched view's parent
        std::vector<ui::Point> moves;
        Calls expected;
        int actions;
    } cases[] = {
        { "no recogniser, ends outside", nullptr, { { 300, 500 } }, { "began", "moved", "ended" }, 0 },
        { "tap recognised", std::make_shared<ui::TapGestureRecognizer>(), {}, { "began", "cancelled" }, 1 },
        { "tap fails by moving", std::make_shared<ui::TapGestureRecognizer>(), { { 60, 60 } },
            { "began", "moved", "ended" }, 0 },
        { "pan takes over", std::make_shared<ui::PanGestureRecognizer>(), { { 12, 12 }, { 60, 60 }, { 80, 80 } },
            { "began", "moved", "cancelled" }, 3 },
    };
    for (auto& c : cases) {
        auto parent = ui::make<ui::View>(Rect(0, 0, 200, 200));
        auto target = ui::make<TouchLog>(Rect(0, 0, 100, 100));
        parent->addSubview(target);
        window->addSubview(parent);
        int actions = 0;
        if (c.recognizer) {
            // Counts the recognizer's action calls for the case.
            c.recognizer->onAction = [&](ui::GestureRecognizer&) { ++actions; };
            parent->addGestureRecognizer(c.recognizer);
        }
        window->sendTouchBegan(touchAt({ 10, 10 }));
        ui::Point last { 10, 10 };
        for (auto point : c.moves) {
            window->sendTouchMoved(touchAt(point));
            last = point;
        }
        window->sendTouchEnded(touchAt(last));
        EXPECT_EQ(target->calls, c.expected) << c.name;
        EXPECT_EQ(actions, c.actions) << c.name;
        // Taking the parent out keeps one case's views from being hit in the next case.
        parent->removeFromSuperview();
    }
}

TEST_F(WindowTest, PresentedScreenShieldsTheScreensBelowFromTouches)
{
    auto root = screen("Root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto button = ui::make<ui::Control>(Rect(0, 0, 100, 100));
    root->view()->addSubview(button);
    int taps = 0;
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    tap(*window, { 50, 50 });
    ASSERT_EQ(taps, 1);

    auto modal = screen("Modal");
    root->presentViewController(modal, false);
    // Even with the modal's view refusing interaction, the button below gets no tap: the presented
    // screen blocks touches to the screens under it.
    modal->view()->setUserInteractionEnabled(false);
    tap(*window, { 50, 50 });
    EXPECT_EQ(taps, 1);

    // Once the modal is dismissed, taps reach the button again.
    modal->dismissViewController(false);
    tap(*window, { 50, 50 });
    EXPECT_EQ(taps, 2);
}

}
