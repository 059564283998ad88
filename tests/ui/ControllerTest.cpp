/*
 * Tests view controller lifecycle, containment and presentation against a real window. Each screen
 * is a RecordingScreen that appends "Name.event" entries to a shared CallLog, and tests compare
 * the log with the exact order of load and appearance calls they expect. show installs a root
 * screen and clears the log, so only the calls caused by the test's own steps are checked. The
 * completion handlers of present and dismiss run only when the main run loop is drained.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ScreenRecorder.h"

#include <functional>
#include <gtest/gtest.h>

using namespace screentest;
using ui::Rect;

namespace {

class ControllerTest : public ::testing::Test {
protected:
    // Every screen writes to the fixture's log, so entries from several screens interleave in call
    // order.
    std::shared_ptr<RecordingScreen> screen(const std::string& name)
    {
        return std::make_shared<RecordingScreen>(name, log);
    }

    // A visible window whose root is the given screen; the log starts empty.
    void show(std::shared_ptr<ui::ViewController> root)
    {
        window->setRootViewController(std::move(root));
        window->makeKeyAndVisible();
        // Discards the root's own load and appearance calls.
        log->clear();
    }

    testsupport::TestHome home;
    std::shared_ptr<CallLog> log { std::make_shared<CallLog>() };
    // A default-sized window, whose size screens take while it is the key window.
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
};

TEST_F(ControllerTest, ViewIsLoadedOnceAsAWhiteViewOfTheScreenSize)
{
    auto a = screen("A");
    EXPECT_FALSE(a->isViewLoaded());
    auto view = a->view();
    // A second view() call returns the same view and logs no second viewDidLoad.
    EXPECT_EQ(a->view(), view);
    EXPECT_EQ(*log, CallLog { "A.viewDidLoad" });
    EXPECT_EQ(view->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(view->backgroundColor(), ui::Color::whiteColor());

    // The screen size is the key window's.
    auto small = ui::make<ui::Window>(Rect(0, 0, 320, 480));
    small->makeKeyAndVisible();
    // Once the smaller window becomes key, a newly loaded view takes its 320 × 480 size.
    EXPECT_EQ(screen("B")->view()->frame(), Rect(0, 0, 320, 480));
}

TEST_F(ControllerTest, AppearanceCallsAreSentOncePerTransition)
{
    // Stands for one call to either beginAppearanceTransition or endAppearanceTransition.
    struct Step {
        enum { Begin, End } kind;
        bool appearing;
    };
    using S = Step;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        CallLog expected;
    } cases[] = {
        { "appear", { { S::Begin, true }, { S::End, true } }, { "A.willAppear", "A.didAppear" } },
        { "repeated begin and end", { { S::Begin, true }, { S::Begin, true }, { S::End, true }, { S::End, true } },
            { "A.willAppear", "A.didAppear" } },
        { "appear then disappear", { { S::Begin, true }, { S::End, true }, { S::Begin, false }, { S::End, false } },
            { "A.willAppear", "A.didAppear", "A.willDisappear", "A.didDisappear" } },
        { "disappear while never shown", { { S::Begin, false }, { S::End, false } }, {} },
        { "end without begin", { { S::End, true } }, {} },
        { "appearing interrupted", { { S::Begin, true }, { S::Begin, false }, { S::End, false } },
            { "A.willAppear", "A.willDisappear", "A.didDisappear" } },
    };
    // A fresh screen for each case, with animated false throughout. Repeated begins and ends log
    // nothing extra, and so do an end with no begin and a disappearance of a never-shown screen. A
    // begin to disappear while still appearing skips didAppear.
    for (auto& c : cases) {
        log->clear();
        auto a = screen("A");
        for (auto& step : c.steps) {
            if (step.kind == S::Begin)
                a->beginAppearanceTransition(step.appearing, false);
            else
                a->endAppearanceTransition();
        }
        EXPECT_EQ(*log, c.expected) << c.name;
    }
}

TEST_F(ControllerTest, ContainersAreFoundThroughParentsButNotThroughPresenters)
{
    auto inner = screen("Inner");
    auto top = screen("Top");
    top->addChildViewController(inner);
    auto navigation = std::make_shared<ui::NavigationController>(top);
    auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({ navigation });
    show(tabs);

    // inner is only a child of top, yet it finds both containers by walking up through its
    // parents.
    EXPECT_EQ(inner->parentViewController(), top.get());
    EXPECT_EQ(inner->navigationController(), navigation.get());
    EXPECT_EQ(inner->tabBarController(), tabs.get());
    EXPECT_EQ(navigation->navigationController(), nullptr) << "a controller is not its own container";
    EXPECT_EQ(navigation->tabBarController(), tabs.get());

    auto presented = screen("Modal");
    // A presented screen has a presenter but no parent, so it has no navigation or tab bar
    // controller.
    top->presentViewController(presented, false);
    EXPECT_EQ(presented->presentingViewController(), top.get());
    EXPECT_EQ(presented->navigationController(), nullptr);
    EXPECT_EQ(presented->tabBarController(), nullptr);

    inner->removeFromParentViewController();
    EXPECT_EQ(inner->parentViewController(), nullptr);
    EXPECT_TRUE(top->childViewControllers().empty());
}

TEST_F(ControllerTest, RemovingAScreenTakesOnlyThatOneOutOfTheStack)
{
    auto root = screen("A");
    auto navigation = std::make_shared<ui::NavigationController>(root);
    show(navigation);
    auto middle = screen("B");
    auto top = screen("C");
    navigation->pushViewController(middle, false);
    navigation->pushViewController(top, false);

    // Returns true only when the screen was in the stack and has been removed.
    EXPECT_TRUE(navigation->removeViewController(middle.get()));
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ui::ViewController>> { root, top }));
    EXPECT_FALSE(navigation->removeViewController(middle.get())) << "no longer there";
    EXPECT_TRUE(navigation->removeViewController(top.get()));
    EXPECT_EQ(navigation->topViewController(), root);
    // Removing the root, now the only screen left, is refused and returns false.
    EXPECT_FALSE(navigation->removeViewController(root.get())) << "the last screen stays";
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(ControllerTest, PresentingCoversTheWindowAndDismissingUncoversIt)
{
    auto navigation = std::make_shared<ui::NavigationController>(screen("A"));
    show(navigation);
    auto presenter = navigation->topViewController();

    auto modal = screen("M");
    int presentCompletions = 0;
    // presenter is screen A, the navigation controller's top screen.
    presenter->presentViewController(modal, true, [&] { ++presentCompletions; });

    // The navigation controller forwards the presenter's calls to its top screen.
    EXPECT_EQ(*log, (CallLog { "M.viewDidLoad", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear" }));
    // The presented view is added on top of the window's subviews and fills the window's bounds.
    EXPECT_EQ(window->subviews().back(), modal->view());
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    EXPECT_EQ(window->presentedStack(), std::vector<std::shared_ptr<ui::ViewController>> { modal });
    EXPECT_EQ(presenter->presentedViewController(), modal);
    EXPECT_EQ(presentCompletions, 0) << "the completion waits for the run loop";
    // Draining the main run loop runs the deferred completion.
    foundation::RunLoop::main().drain();
    EXPECT_EQ(presentCompletions, 1);

    log->clear();
    int dismissCompletions = 0;
    modal->dismissViewController(true, [&] { ++dismissCompletions; });
    // Dismissing reverses the calls: M disappears and A reappears.
    EXPECT_EQ(*log, (CallLog { "M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear" }));
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_TRUE(window->presentedStack().empty());
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(dismissCompletions, 1);
}

TEST_F(ControllerTest, AScreenInsideAPresentedNavigationControllerDismissesIt)
{
    auto root = screen("Root");
    show(root);
    auto login = screen("Login");
    auto navigation = std::make_shared<ui::NavigationController>(login);
    root->presentViewController(navigation, true);
    // login was not presented itself; it reports the presenter of the navigation controller that
    // holds it.
    EXPECT_EQ(login->presentingViewController(), root.get());
    EXPECT_EQ(login->navigationController(), navigation.get());
    log->clear();

    // Asking the inner screen to dismiss takes down the whole presented navigation controller.
    login->dismissViewController(true);
    EXPECT_EQ(*log, (CallLog { "Login.willDisappear", "Root.willAppear", "Login.didDisappear", "Root.didAppear" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(login->presentingViewController(), nullptr);
    EXPECT_TRUE(window->presentedStack().empty());
}

TEST_F(ControllerTest, ASecondPresentationOnTheSamePresenterIsRefused)
{
    auto root = screen("Root");
    show(root);
    std::vector<std::string> warnings;
    // Captures the warnings raised by the refused presentation; the sink is reset before the
    // assertions, so it never outlives the captured vector.
    foundation::Log::setSink([&](foundation::Log::Level level, const std::string& message) {
        if (level == foundation::Log::Level::Warning)
            warnings.push_back(message);
    });

    auto first = screen("First");
    auto second = screen("Second");
    bool secondCompleted = false;
    root->presentViewController(first, false);
    log->clear();
    // root is already presenting first, so this call is refused.
    root->presentViewController(second, false, [&] { secondCompleted = true; });
    // Drains the run loop so that any queued completion would have run.
    foundation::RunLoop::main().drain();
    foundation::Log::setSink(nullptr);

    // Neither screen received appearance calls.
    EXPECT_TRUE(log->empty());
    EXPECT_FALSE(secondCompleted);
    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("already presenting"), std::string::npos) << warnings[0];
}

TEST_F(ControllerTest, DismissingAPresenterTakesEverythingAboveIt)
{
    auto root = screen("Root");
    show(root);
    auto first = screen("First");
    auto second = screen("Second");
    root->presentViewController(first, false);
    first->presentViewController(second, false);
    // Second is presented by First, which is presented by Root.
    ASSERT_EQ(window->presentedStack().size(), 2u);
    log->clear();

    // Only the topmost screen is on screen, so only it and the uncovered root hear about it.
    root->dismissViewController(false);
    EXPECT_EQ(*log, (CallLog { "Second.willDisappear", "Root.willAppear", "Second.didDisappear", "Root.didAppear" }));
    EXPECT_TRUE(window->presentedStack().empty());
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_EQ(second->presentingViewController(), nullptr);
    // Only root's view is left in the window.
    EXPECT_EQ(window->subviews(), std::vector<std::shared_ptr<ui::View>> { root->view() });
}

TEST_F(ControllerTest, PresentingInsideViewWillAppearLeavesThePresenterCovered)
{
    // A screen that sends the user to sign in as it shows, as the app's screens do.
    class Gate : public RecordingScreen {
    public:
        using RecordingScreen::RecordingScreen;
        std::shared_ptr<ViewController> login;
        // Presents only while login is set and nothing is presented yet, so a later appearance
        // does not present a second time.
        void viewWillAppear(bool animated) override
        {
            RecordingScreen::viewWillAppear(animated);
            if (login && !presentedViewController())
                presentViewController(login, false);
        }
    };
    auto gate = std::make_shared<Gate>("Gate", log);
    gate->login = screen("Login");
    window->setRootViewController(gate);
    window->makeKeyAndVisible();

    // Gate gets willAppear but never didAppear, because Login covers it within the same
    // transition.
    EXPECT_EQ(*log,
        (CallLog { "Gate.viewDidLoad", "Gate.willAppear", "Login.viewDidLoad", "Gate.willDisappear", "Login.willAppear",
            "Gate.didDisappear", "Login.didAppear" }));
    EXPECT_FALSE(gate->isVisible());
    EXPECT_TRUE(gate->login->isVisible());
    EXPECT_EQ(window->subviews().back(), gate->login->view());
}

}
