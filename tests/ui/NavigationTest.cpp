/*
 * Checks NavigationController and its bar: the order of containment and appearance calls on stack
 * changes, the bar's title, back button and item layout, hiding the navigation and tab bars, touch
 * routing into pushed screens, and memory given back after screens leave. Screens are
 * RecordingScreen objects that append "Name.event" entries to one shared CallLog, and most tests
 * compare that log with an expected list. The fixture caches screens by name, so a name always
 * means the same object until the cache is cleared, and showStack builds a stack, makes it the
 * window's root and empties the log. A FixedTextMeasurer is installed for each test so title
 * widths come out exact.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ScreenRecorder.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <utility>

using namespace screentest;
using ui::Rect;

namespace {

using Stack = std::vector<std::string>;

class NavigationTest : public ::testing::Test {
public:
    void SetUp() override { ui::TextMeasurer::setShared(std::make_shared<ui::FixedTextMeasurer>()); }
    void TearDown() override { ui::TextMeasurer::setShared(nullptr); }

    // Returns the cached screen for a name, making it on first use, so case tables can refer to
    // screens by name and compare identities.
    std::shared_ptr<RecordingScreen> screen(const std::string& name)
    {
        auto& made = screens[name];
        if (!made)
            made = std::make_shared<RecordingScreen>(name, log);
        return made;
    }

    // A navigation controller holding the named screens, shown as the window's root; the log starts empty.
    std::shared_ptr<ui::NavigationController> showStack(const Stack& names)
    {
        // names must not be empty: front() on an empty vector is undefined.
        auto navigation = std::make_shared<ui::NavigationController>(screen(names.front()));
        // Pushes before the stack is shown are unanimated and load no views, so only the top
        // screen's view is loaded once the window appears.
        for (size_t i = 1; i < names.size(); ++i)
            navigation->pushViewController(screen(names[i]), false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Emptying the log here leaves only the calls caused by the change under test.
        log->clear();
        return navigation;
    }

    testsupport::TestHome home;
    std::shared_ptr<CallLog> log { std::make_shared<CallLog>() };
    std::map<std::string, std::shared_ptr<RecordingScreen>> screens;
    // Screen frames below assume this window is 375 × 667: 667 minus the 64-point bar gives the
    // 603-high content area.
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
};

// willMove/didMove bracket a screen joining the stack and willLeave/didLeave one leaving it, with
// the appearance calls between. A.viewDidLoad shows up on pops because a screen below the top was
// never loaded. Rejected changes (popping the root, an empty stack, pushing a screen already
// present) must leave both the log and the stack untouched.
TEST_F(NavigationTest, StackChangesSendContainmentAndAppearanceCallsInOrder)
{
    using Nav = ui::NavigationController;
    struct Case {
        const char* name;
        Stack before;
        std::function<void(NavigationTest&, Nav&)> change;
        CallLog expected;
        Stack after;
    } cases[] = {
        { "push", { "A" }, [](auto& t, Nav& nav) { nav.pushViewController(t.screen("B"), true); },
            { "B.willMove", "B.viewDidLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear",
                "B.didMove" },
            { "A", "B" } },
        { "pop", { "A", "B" }, [](auto&, Nav& nav) { nav.popViewController(true); },
            { "B.willLeave", "A.viewDidLoad", "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear",
                "B.didLeave" },
            { "A" } },
        { "pop the root", { "A" }, [](auto&, Nav& nav) { EXPECT_EQ(nav.popViewController(true), nullptr); }, {},
            { "A" } },
        { "pop to root", { "A", "B", "C" }, [](auto&, Nav& nav) { nav.popToRootViewController(true); },
            { "B.willLeave", "C.willLeave", "A.viewDidLoad", "C.willDisappear", "A.willAppear", "C.didDisappear",
                "A.didAppear", "B.didLeave", "C.didLeave" },
            { "A" } },
        { "pop to a middle screen", { "A", "B", "C", "D" },
            [](auto& t, Nav& nav) { nav.popToViewController(t.screen("B").get(), false); },
            { "C.willLeave", "D.willLeave", "B.viewDidLoad", "D.willDisappear", "B.willAppear", "D.didDisappear",
                "B.didAppear", "C.didLeave", "D.didLeave" },
            { "A", "B" } },
        { "set a new top", { "A", "B" },
            [](auto& t, Nav& nav) {
                nav.setViewControllers({ t.screen("A"), t.screen("C") }, false);
            },
            { "B.willLeave", "C.willMove", "C.viewDidLoad", "B.willDisappear", "C.willAppear", "B.didDisappear",
                "C.didAppear", "B.didLeave", "C.didMove" },
            { "A", "C" } },
        { "set keeping the top", { "A", "B" },
            [](auto& t, Nav& nav) { nav.setViewControllers({ t.screen("B") }, false); },
            { "A.willLeave", "A.didLeave" }, { "B" } },
        { "set an empty stack", { "A", "B" }, [](auto&, Nav& nav) { nav.setViewControllers({}, false); }, {},
            { "A", "B" } },
        { "push a screen twice", { "A", "B" }, [](auto& t, Nav& nav) { nav.pushViewController(t.screen("A"), false); },
            {}, { "A", "B" } },
    };
    // Log output is swallowed while the cases run and the sink is reset after the loop.
    foundation::Log::setSink([](auto, auto&) {});
    for (auto& c : cases) {
        // Clearing the cache gives each case new screens with unloaded views and empty logs.
        screens.clear();
        auto navigation = showStack(c.before);
        auto shownBefore = navigation->topViewController();
        c.change(*this, *navigation);
        EXPECT_EQ(*log, c.expected) << c.name;
        EXPECT_EQ(namesOf(navigation->viewControllers()), c.after) << c.name;

        // Only the top screen's view is in the tree, below the bar.
        auto top = navigation->topViewController();
        EXPECT_TRUE(top->isVisible()) << c.name;
        EXPECT_EQ(top->view()->superview(), navigation->view()) << c.name;
        EXPECT_EQ(top->view()->frame(), Rect(0, 64, 375, 603)) << c.name;
        for (auto& controller : navigation->viewControllers()) {
            if (controller != top) {
                EXPECT_FALSE(controller->isVisible()) << c.name;
                // A screen not on top is either not loaded or loaded but detached from the tree.
                EXPECT_TRUE(!controller->isViewLoaded() || !controller->view()->superview()) << c.name;
            }
        }
        if (shownBefore != top) {
            EXPECT_EQ(shownBefore->view()->superview(), nullptr) << c.name;
        }
        // Removing the root lets the next case start from an empty window.
        window->setRootViewController(nullptr);
    }
    foundation::Log::setSink(nullptr);
}

// Gate pushes Login from inside its own viewWillAppear. The log shows the nested push finishing
// completely (up to Login.didMove) before the outer push finishes with A.didDisappear and
// Gate.didMove.
TEST_F(NavigationTest, AScreenMayPushAnotherAsItAppears)
{
    // Screens that need a signed-in user send the user to sign in from viewWillAppear.
    class Gate : public RecordingScreen {
    public:
        using RecordingScreen::RecordingScreen;
        std::shared_ptr<ViewController> login;
        void viewWillAppear(bool animated) override
        {
            RecordingScreen::viewWillAppear(animated);
            // std::exchange empties login, so the inner push happens on the first appearance only.
            if (auto next = std::exchange(login, nullptr))
                navigationController()->pushViewController(next, true);
        }
    };
    auto navigation = showStack({ "A" });
    auto gate = std::make_shared<Gate>("Gate", log);
    gate->login = screen("Login");
    navigation->pushViewController(gate, true);

    EXPECT_EQ(*log,
        (CallLog { "Gate.willMove", "Gate.viewDidLoad", "A.willDisappear", "Gate.willAppear", "Login.willMove",
            "Login.viewDidLoad", "Gate.willDisappear", "Login.willAppear", "Gate.didDisappear", "Login.didAppear",
            "Login.didMove", "A.didDisappear", "Gate.didMove" }));
    EXPECT_EQ(namesOf(navigation->viewControllers()), (Stack { "A", "Gate", "Login" }));
    auto container = navigation->view();
    // Only the top screen's view stays in the container, and the bar is added after it so it lies
    // on top.
    EXPECT_EQ(container->subviews(),
        (std::vector<std::shared_ptr<ui::View>> { screen("Login")->view(), navigation->navigationBar() }));
    EXPECT_EQ(screen("Login")->view()->frame(), Rect(0, 64, 375, 603));
    EXPECT_NE(navigation->navigationBar()->backButton(), nullptr);
}

TEST_F(NavigationTest, ScreensPushedBeforeShowingAppearOnlyWhenShown)
{
    auto navigation = std::make_shared<ui::NavigationController>(screen("A"));
    navigation->pushViewController(screen("B"), false);
    // Before the stack is shown, pushes send only containment calls.
    EXPECT_EQ(*log, (CallLog { "A.willMove", "A.didMove", "B.willMove", "B.didMove" }))
        << "views load only when needed";
    log->clear();

    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(*log, (CallLog { "B.viewDidLoad", "B.willAppear", "B.didAppear" }));
    // Showing the window loads and presents only the top screen; A stays unloaded.
    EXPECT_FALSE(screen("A")->isViewLoaded());
}

TEST_F(NavigationTest, BarShowsTheTopItemAndItsBackButtonPops)
{
    auto navigation = showStack({ "A" });
    auto bar = navigation->navigationBar();
    // The bar spans the window's width and is 64 high.
    EXPECT_EQ(bar->frame(), Rect(0, 0, 375, 64));
    screen("A")->setTitle("首页");
    EXPECT_EQ(bar->titleLabel()->text(), "首页");
    // A stack of one has no back button.
    EXPECT_EQ(bar->backButton(), nullptr) << "nothing to go back to";

    screen("A")->navigationItem().backTitle = "回首页";
    auto b = screen("B");
    b->setTitle("详情");
    navigation->pushViewController(b, true);
    EXPECT_EQ(bar->titleLabel()->text(), "详情");
    EXPECT_EQ(bar->titleLabel()->font(), ui::Font::boldSystemFont(17));
    auto back = bar->backButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->frame().x(), 8);
    // at(0) throws if the back button has no subviews, failing the test instead of reading out of
    // range.
    auto backLabel = std::dynamic_pointer_cast<ui::Label>(back->subviews().at(0));
    ASSERT_NE(backLabel, nullptr);
    // The back title comes from the screen below, not from the screen on top.
    EXPECT_EQ(backLabel->text(), "回首页") << "the screen below names the way back";

    log->clear();
    tap(*window, *back);
    EXPECT_EQ(namesOf(navigation->viewControllers()), Stack { "A" });
    EXPECT_EQ(*log,
        (CallLog { "B.willLeave", "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear", "B.didLeave" }));
    EXPECT_EQ(bar->titleLabel()->text(), "首页");
    EXPECT_EQ(bar->backButton(), nullptr);

    // A screen may hide the way back, and a left item takes its place.
    auto c = screen("C");
    c->navigationItem().hidesBackButton = true;
    navigation->pushViewController(c, false);
    EXPECT_EQ(bar->backButton(), nullptr);
    auto d = screen("D");
    d->navigationItem().leftView = ui::make<ui::View>(Rect(100, 100, 30, 30));
    navigation->pushViewController(d, false);
    // A left view in the item also keeps the back button away.
    EXPECT_EQ(bar->backButton(), nullptr);
}

TEST_F(NavigationTest, ItemViewsKeepTheirSizeBesideACentredTitle)
{
    auto navigation = showStack({ "A" });
    auto bar = navigation->navigationBar();
    // The app changes the item through the accessor, which marks the bar for its next layout pass.
    auto item = [&]() -> ui::NavigationItem& { return screen("A")->navigationItem(); };
    auto left = ui::make<ui::View>(Rect(50, 3, 40, 30));
    auto right1 = ui::make<ui::View>(Rect(0, 0, 44, 44));
    auto right2 = ui::make<ui::View>(Rect(0, 0, 20, 20));
    item().leftView = left;
    item().rightViews = { right1, right2 };
    item().title = "标题"; // 2 CJK characters: 34 points wide in bold 17 with the fixed measurer
    window->layoutIfNeeded();

    // Items lie in the 44-point band below the top 20 and are centred in it: left at x 8 and y 20
    // + (44 - 30) / 2 = 27; right1 at 375 - 8 - 44 = 323; right2 8 points further left at 323 - 8
    // - 20 = 295 with y 20 + (44 - 20) / 2 = 32. The left view's own x and y are replaced, while
    // its size is kept.
    EXPECT_EQ(left->frame(), Rect(8, 27, 40, 30));
    EXPECT_EQ(right1->frame(), Rect(323, 20, 44, 44));
    EXPECT_EQ(right2->frame(), Rect(295, 32, 20, 20));
    // A 34-wide title centred in 375 starts at (375 - 34) / 2 = 170.5 and fills the 44-point band.
    EXPECT_EQ(bar->titleLabel()->frame(), Rect(170.5, 20, 34, 44));

    // A long title moves off centre and is shortened so that it stays clear of the items.
    item().title = "这是一个非常非常长的标题文字";
    window->layoutIfNeeded();
    auto title = bar->titleLabel()->frame();
    EXPECT_GE(title.minX(), left->frame().maxX());
    EXPECT_LE(title.maxX(), right2->frame().minX());

    // Taking the items away takes their views out of the bar.
    item().leftView = nullptr;
    item().rightViews.clear();
    window->layoutIfNeeded();
    // Views dropped from the item are removed from the bar on the next layout.
    EXPECT_EQ(left->superview(), nullptr);
    EXPECT_EQ(right1->superview(), nullptr);
}

TEST_F(NavigationTest, HiddenBarGivesTheScreenTheWholeHeight)
{
    auto navigation = showStack({ "A" });
    navigation->setNavigationBarHidden(true, false);
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    // With the bar hidden the screen takes the full 667 height from y 0.
    EXPECT_EQ(screen("A")->view()->frame(), Rect(0, 0, 375, 667));
    navigation->setNavigationBarHidden(false, false);
    EXPECT_EQ(screen("A")->view()->frame(), Rect(0, 64, 375, 603));
}

TEST_F(NavigationTest, PushedScreenThatHidesTheBottomBarHidesItUntilPoppedBelow)
{
    auto navigation = std::make_shared<ui::NavigationController>(screen("A"));
    auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({ navigation, screen("Other") });
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    auto tabBar = tabs->tabBar();
    ASSERT_FALSE(tabBar->isHidden());
    // Inside a tab bar controller the content is 554 high: 667 - 64 - 554 leaves 49 for the tab
    // bar.
    EXPECT_EQ(screen("A")->view()->frame(), Rect(0, 64, 375, 554));

    screen("B")->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen("B"), true);
    EXPECT_TRUE(tabBar->isHidden());
    // frameAtWillAppear is what the screen saw in viewWillAppear: B already has the full 603
    // height there, so the bar is hidden before appearance starts.
    EXPECT_EQ(screen("B")->frameAtWillAppear, Rect(0, 64, 375, 603));
    EXPECT_EQ(screen("B")->view()->frame(), Rect(0, 64, 375, 603));

    // As on the platform, screens pushed above one that hides the bar keep it hidden.
    navigation->pushViewController(screen("C"), true);
    EXPECT_TRUE(tabBar->isHidden());

    navigation->popViewController(true);
    // Popping C back to B keeps the bar hidden because B itself hides it.
    EXPECT_TRUE(tabBar->isHidden());
    navigation->popViewController(true);
    EXPECT_FALSE(tabBar->isHidden());
    EXPECT_EQ(screen("A")->frameAtWillAppear, Rect(0, 64, 375, 554));
    EXPECT_EQ(screen("A")->view()->frame(), Rect(0, 64, 375, 554));

    // The root's own wish does not hide the bar: it was never pushed.
    screen("A")->setHidesBottomBarWhenPushed(true);
    // updateTabBarVisibility re-reads the flags; the root's flag is still ignored.
    tabs->updateTabBarVisibility();
    EXPECT_FALSE(tabBar->isHidden());
}

TEST_F(NavigationTest, TouchesReachAControlInAPushedScreen)
{
    auto navigation = showStack({ "A" });
    auto b = screen("B");
    auto button = ui::make<ui::Control>(Rect(100, 200, 80, 40));
    b->view()->addSubview(button);
    int taps = 0;
    // The control is at y 200 in B's view, which sits at y 64 in the window, so the window point
    // (140, 284) falls inside it.
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    // A tap recogniser on the screen (to end editing, say) must not swallow the control's taps.
    auto recognizer = std::make_shared<ui::TapGestureRecognizer>();
    int backgroundTaps = 0;
    recognizer->onAction = [&](ui::GestureRecognizer&) { ++backgroundTaps; };
    b->view()->addGestureRecognizer(recognizer);
    navigation->pushViewController(b, false);

    // A tap on the control must reach the control and not fire the screen's recogniser.
    tap(*window, { 140, 64 + 220 });
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(backgroundTaps, 0);
    // A tap on empty space in the screen reaches the recogniser instead.
    tap(*window, { 20, 600 });
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(backgroundTaps, 1);
    // Window y 240 is view y 176, above the control's top at 200, so the control must not count
    // it.
    tap(*window, { 140, 20 + 220 }); // where the button would be without the bar offset
    EXPECT_EQ(taps, 1);
}

}

namespace {

// Leaving screens hands what they held back to the system a moment later, once for a burst of pops; pushing
// gives nothing back.
TEST_F(NavigationTest, LeavingScreensGivesTheirMemoryBackOnceTheyAreGone)
{
    using namespace std::chrono_literals;
    auto navigation = showStack({ "root", "a", "b" });
    auto& loop = foundation::RunLoop::main();
    // Counts are compared with this baseline, so earlier tests giving memory back do not matter.
    auto before = foundation::Memory::givenBackCount();
    // Caches of what is no longer shown let go just before the freed memory is handed back.
    static std::vector<std::size_t> lettingGo;
    lettingGo.clear();
    static bool added = [] {
        foundation::Memory::onGivingBack([] { lettingGo.push_back(foundation::Memory::givenBackCount()); });
        return true;
    }();
    (void)added;

    navigation->pushViewController(screen("c"), false);
    foundation::Clock::advance(1s);
    loop.drain();
    // A push followed by a second of waiting leaves the count unchanged.
    EXPECT_EQ(foundation::Memory::givenBackCount(), before) << "a push leaves nothing behind";

    navigation->popViewController(false);
    navigation->popToRootViewController(false);
    loop.drain();
    // Draining the run loop without moving the clock gives nothing back yet.
    EXPECT_EQ(foundation::Memory::givenBackCount(), before) << "not while the screens left may still be finishing";
    foundation::Clock::advance(1s);
    loop.drain();
    // Both pops together give back exactly once, after the clock moves on.
    EXPECT_EQ(foundation::Memory::givenBackCount(), before + 1);
    EXPECT_EQ(lettingGo, std::vector<std::size_t> { before });
    foundation::Clock::advance(1s);
    loop.drain();
    // One more second passes with no second give-back: the burst was counted once.
    EXPECT_EQ(foundation::Memory::givenBackCount(), before + 1);
    EXPECT_EQ(lettingGo.size(), 1u);
}

}
