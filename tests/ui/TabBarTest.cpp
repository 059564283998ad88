/*
 * Exercises the tab bar controller through its public calls and through taps sent to a window. The
 * fixture makes two recording screens, puts them under a tab bar controller that is the window's
 * root, shows the window and clears the shared call log. Each test then taps bar items or sets the
 * selection in code. It compares the logged lifecycle calls, the select callbacks, the selected
 * index and the view frames. The expected frames fit a 375 by 667 window with a 49-point bar at
 * the bottom, so a screen gets 618 points, or all 667 when the bar is hidden.
 */
#include "platform/ui/TabBar.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ScreenRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace screentest;
using ui::Rect;

namespace {

// Builds a size-by-size image in which every pixel is argb, so images of different colour or size
// can be told apart when the bar reports which one it shows.
ui::Image solidImage(int size, uint32_t argb)
{
    return ui::Image::fromPixels(size, size, std::vector<uint32_t>(size * size, argb));
}

class TabBarTest : public ::testing::Test {
protected:
    // Each screen writes its lifecycle calls into the fixture's one log, named by this string, as
    // entries such as "B.willAppear" in the expectations show.
    std::shared_ptr<RecordingScreen> screen(const std::string& name)
    {
        return std::make_shared<RecordingScreen>(name, log);
    }

    // The window is made key and visible so the first tab appears. The log is cleared last, so
    // each test sees only the calls its own actions cause.
    void SetUp() override
    {
        a = screen("A");
        a->setTitle("首页");
        b = screen("B");
        b->setTitle("我的");
        tabs->setViewControllers({ a, b });
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        log->clear();
    }

    testsupport::TestHome home;
    std::shared_ptr<CallLog> log { std::make_shared<CallLog>() };
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
    std::shared_ptr<ui::TabBarController> tabs { std::make_shared<ui::TabBarController>() };
    std::shared_ptr<RecordingScreen> a;
    std::shared_ptr<RecordingScreen> b;
};

TEST_F(TabBarTest, TappingAnItemSwitchesScreens)
{
    std::vector<std::string> selected;
    // Records, in order, the name of each screen the controller reports as selected.
    tabs->didSelectViewController = [&](ui::TabBarController&, ui::ViewController& controller) {
        selected.push_back(static_cast<RecordingScreen&>(controller).name());
    };
    auto bar = tabs->tabBar();
    // The bar sits at the bottom of the 667-point window: 667 - 49 = 618, which is also the height
    // left for the selected screen's view.
    EXPECT_EQ(bar->frame(), Rect(0, 618, 375, 49));
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 375, 618));

    // The tap lands on the item's title label rather than its button, and still selects the item.
    tap(*window, *bar->titleLabel(1));
    // B loads only when first shown, and both will-calls come before both did-calls.
    EXPECT_EQ(*log, (CallLog { "B.viewDidLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear" }));
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(tabs->selectedViewController(), b);
    EXPECT_EQ(selected, std::vector<std::string> { "B" });
    // The screen that is no longer selected has its view taken out of the hierarchy.
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(b->view()->superview(), tabs->view());
    EXPECT_EQ(b->view()->frame(), Rect(0, 0, 375, 618));
    // B's view already has its final frame by the time willAppear runs.
    EXPECT_EQ(b->frameAtWillAppear, Rect(0, 0, 375, 618));

    // Tapping the selected item again changes nothing but is still reported.
    log->clear();
    tap(*window, *bar->itemButton(1));
    // No lifecycle calls happen, but didSelectViewController runs a second time.
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(selected.size(), 2u);
}

TEST_F(TabBarTest, ARefusedSelectionChangesNothing)
{
    std::vector<std::string> asked;
    // Refuses every selection while noting which screen it was asked about.
    tabs->shouldSelectViewController = [&](ui::TabBarController&, ui::ViewController& controller) {
        asked.push_back(static_cast<RecordingScreen&>(controller).name());
        return false;
    };
    bool told = false;
    tabs->didSelectViewController = [&](auto&, auto&) { told = true; };

    // The refused tap asks once, about B, then neither reports a selection nor moves any view.
    tap(*window, *tabs->tabBar()->itemButton(1));
    EXPECT_EQ(asked, std::vector<std::string> { "B" });
    EXPECT_FALSE(told);
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_TRUE(a->isVisible());

    // Selecting in code asks no one.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(b->isVisible());
}

TEST_F(TabBarTest, SwitchingToANavigationTabReachesItsTopScreen)
{
    // Root is at the bottom of the stack and Top is pushed on it without animation, so Top is what
    // a tab switch should show.
    auto navigation = std::make_shared<ui::NavigationController>(screen("Root"));
    navigation->pushViewController(screen("Top"), false);
    tabs->setViewControllers({ a, navigation });
    log->clear();

    tabs->setSelectedIndex(1);
    // The log names Top and never Root: switching tabs reaches the stack's top screen.
    EXPECT_EQ(
        *log, (CallLog { "Top.viewDidLoad", "A.willDisappear", "Top.willAppear", "A.didDisappear", "Top.didAppear" }));
    tabs->setSelectedIndex(0);
    EXPECT_FALSE(navigation->topViewController()->isVisible());
    EXPECT_TRUE(a->isVisible());
}

// As on the phone: asked and told as any tap is, a tap on the selected tab takes its stack back to its root.
TEST_F(TabBarTest, TappingTheSelectedTabTakesItsStackBackToItsRoot)
{
    auto root = screen("Root");
    auto navigation = std::make_shared<ui::NavigationController>(root);
    navigation->pushViewController(screen("Middle"), false);
    navigation->pushViewController(screen("Top"), false);
    tabs->setViewControllers({ navigation, b });
    std::vector<std::string> calls;
    bool allowed = true;
    // Flipping allowed lets each step accept or refuse the tap, and calls records the order of the
    // two callbacks.
    tabs->shouldSelectViewController = [&](auto&, auto&) {
        calls.push_back("should");
        return allowed;
    };
    tabs->didSelectViewController = [&](auto&, auto&) { calls.push_back("did"); };

    // Tab 0 is already selected, so this tap pops Middle and Top. finishAllAnimations settles the
    // pop before the stack is read.
    tap(*window, *tabs->tabBar()->itemButton(0));
    ui::View::finishAllAnimations();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // Both callbacks run even though the selected index stays 0.
    EXPECT_EQ(calls, (std::vector<std::string> { "should", "did" }));

    // Refused, the stack stays.
    navigation->pushViewController(screen("Again"), false);
    allowed = false;
    tap(*window, *tabs->tabBar()->itemButton(0));
    ui::View::finishAllAnimations();
    // With the tap refused, Root and Again stay on the stack.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(TabBarTest, ItemsShowTitlesImagesColoursAndBadges)
{
    // Tab A gets a grey normal image and a red selected image. Tab B gets only a normal image, of
    // another size.
    auto home = solidImage(25, 0xff808080);
    auto homeSelected = solidImage(25, 0xffff0000);
    a->tabBarItem().image = home;
    a->tabBarItem().selectedImage = homeSelected;
    a->tabBarItem().selectedTitleColor = ui::Color::rgb(1, 0, 0);
    b->tabBarItem().image = solidImage(30, 0xff000000);
    // Layout is forced so the bar shows the item properties just set.
    window->layoutIfNeeded();

    auto bar = tabs->tabBar();
    ASSERT_EQ(bar->itemCount(), 2u);
    EXPECT_EQ(bar->titleLabel(0)->text(), "首页");
    EXPECT_EQ(bar->titleLabel(1)->text(), "我的");
    // Two items share 375 points, so each button is 187.5 wide and the second starts at x 187.5.
    EXPECT_EQ(bar->itemButton(1)->frame(), Rect(187.5, 0, 187.5, 49));
    // A is selected, so its selected image and its own title colour show, while B's title uses the
    // bar's unselected tint.
    EXPECT_EQ(bar->displayedImage(0), homeSelected);
    EXPECT_EQ(bar->titleLabel(0)->textColor(), ui::Color::rgb(1, 0, 0));
    EXPECT_EQ(bar->titleLabel(1)->textColor(), bar->unselectedItemTintColor());
    EXPECT_TRUE(bar->badgeLabel(1)->isHidden());

    b->tabBarItem().badgeValue = "3";
    // Selecting B swaps the states: A falls back to its normal image, B's title takes the bar's
    // tint colour, and the badge set just before shows with no explicit layout call.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(bar->displayedImage(0), home);
    EXPECT_EQ(bar->titleLabel(1)->textColor(), bar->tintColor());
    EXPECT_FALSE(bar->badgeLabel(1)->isHidden());
    EXPECT_EQ(bar->badgeLabel(1)->text(), "3");

    // An empty badge value hides the badge again once layout runs.
    b->tabBarItem().badgeValue.clear();
    window->layoutIfNeeded();
    EXPECT_TRUE(bar->badgeLabel(1)->isHidden());
}

TEST_F(TabBarTest, HiddenTabBarGivesTheScreenTheWholeHeight)
{
    // Hiding the bar gives the screen all 667 points, and showing the bar again puts the height
    // back to 618.
    tabs->setTabBarHidden(true);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 375, 667));
    tabs->setTabBarHidden(false);
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 375, 618));
}

}
