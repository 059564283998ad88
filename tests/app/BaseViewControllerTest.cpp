/*
 * Drives BaseViewController through a SampleScreen subclass that records which navigation-bar
 * hooks fire, on a real window and navigation stack. Statistics, the application and the screen
 * makers are process-wide, so the fixture resets them before each test and dismisses leftover
 * alerts after it. The tests cover the default and chosen left items, what the desktop back keys
 * do and the colour of the title. They also cover page statistics, the keyboard's accessory bar,
 * the login and bind-phone gates that raise alerts, and the progress overlay.
 */
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The back and left hooks record their call and then still run the base behaviour, so a test sees
// both the call and its effect, such as a pop. The right hook only records.
class SampleScreen : public BaseViewController {
public:
    // Page statistics are filed under this name, so every page view in these tests reads
    // "SampleScreen".
    std::string className() const override { return "SampleScreen"; }
    void navBarLeftItemBackBtnClick() override
    {
        calls.push_back("back");
        BaseViewController::navBarLeftItemBackBtnClick();
    }
    void navBarLeftItemClick() override
    {
        calls.push_back("left");
        BaseViewController::navBarLeftItemClick();
    }
    void navBarRightItemClick() override { calls.push_back("right"); }

    std::vector<std::string> calls;
};

class BaseScreenTest : public testing::Test {
protected:
    // Without these resets, an earlier test's page views, scheme answers or screen makers would
    // leak into this one.
    void SetUp() override
    {
        kits::Statistics::shared().reset();
        ui::Application::shared().reset();
        Screens::shared() = {};
    }
    // A gate test may leave an alert on screen. Dismissing it keeps the next test's count of
    // visible alerts down to the ones that test raises itself.
    void TearDown() override
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        Screens::shared() = {};
    }

    // Shows a navigation stack of a plain root and the screen on a window of the given size.
    std::shared_ptr<SampleScreen> showPushed(ui::Rect frame = ui::Rect(0, 0, 375, 667))
    {
        // Each call makes a fresh window. The root is a SampleScreen too, so its own hooks can be
        // checked once the pushed screen pops.
        window = std::make_shared<ui::Window>(frame);
        window->makeKeyAndVisible();
        root = std::make_shared<SampleScreen>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        auto screen = std::make_shared<SampleScreen>();
        navigation->pushViewController(screen, false);
        // One layout pass places the bar items, whose frames and containers the tests then read.
        window->layoutIfNeeded();
        return screen;
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<SampleScreen> root;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

TEST_F(BaseScreenTest, RootScreenWithoutItemsGetsInvisibleDefaultButtons)
{
    showPushed();
    // Popping back shows the root, which chose no items of its own; its left and right containers
    // must still exist.
    navigation->popViewController(false);
    window->layoutIfNeeded();
    auto left = root->viewNavBarLeftItem();
    auto right = root->viewNavBarRightItem();
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->frame(), ui::Rect(0, 0, 44, 44));
    // 375 - 60 = 315 puts the 60-point right button flush with the window's right edge, 7 points
    // below the top of the bar.
    EXPECT_EQ(right->frame(), ui::Rect(375 - 60, 7, 60, 30));
    EXPECT_TRUE(left->isDescendantOf(navigation->navigationBar().get()));

    // The invisible left button still takes the tap and reaches the left hook.
    ASSERT_TRUE(harness.tap(left->subviews().at(0)));
    EXPECT_EQ(root->calls, std::vector<std::string> { "left" });
    EXPECT_EQ(navigation->topViewController(), root) << "no \"BackNorImg\" set, so the left item does not pop";

    ASSERT_TRUE(harness.tap(right->subviews().at(0)));
    EXPECT_EQ(root->calls.back(), "right");
}

// The desktop's back keys go the screen's own way: what a tap on its left button does, when that tap goes back. A
// left item that goes nowhere (a logo, a title) leaves them to the window, which pops the screen.
TEST_F(BaseScreenTest, TheBackKeysDoWhatTheLeftButtonsTapDoes)
{
    // ownWay is what goBackByKey must return: true where the screen handles the key itself, false
    // where it leaves the key to the window. calls lists the hooks the key must have run.
    struct Case {
        const char* name;
        std::function<void(SampleScreen&)> setUp;
        bool ownWay;
        std::vector<std::string> calls;
    };
    // A title laid over the back arrow's pictures goes back through the left hook rather than the
    // back hook. A title or logo without those pictures goes nowhere.
    const Case cases[] = {
        { "the back arrow", [](SampleScreen&) {}, true, { "back" } },
        { "a left title over the back arrow's picture",
            [](SampleScreen& s) { s.setNavBarLeftItemTitle("", "BackNorImg", "BackPreImg"); }, true, { "left" } },
        { "a left title that goes nowhere", [](SampleScreen& s) { s.setNavBarLeftItemTitle("取消", "", ""); }, false,
            {} },
        { "an image button that goes nowhere (the home page's logo)",
            [](SampleScreen& s) { s.setNavBarItemLeftViewForNorImg("NavLogoImg", "NavLogoImg"); }, false, {} },
        { "its own view, no button of ours", [](SampleScreen& s) { s.setNavBarItemLeftView(ui::make<ui::View>()); },
            false, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        root = std::make_shared<SampleScreen>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        auto screen = std::make_shared<SampleScreen>();
        // The view is loaded before setUp, so the item setters act on a loaded screen before it is
        // pushed.
        screen->view();
        c.setUp(*screen);
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();

        // goBackByKey both reports and acts: where it returns true, the hook it ran shows up in
        // calls, and where it returns false, no hook runs.
        EXPECT_EQ(screen->goBackByKey(), c.ownWay);
        EXPECT_EQ(screen->calls, c.calls);
    }
    // A stack's root without a left item of its own leaves the keys to the window.
    navigation->popViewController(false);
    window->layoutIfNeeded();
    // The root's left item was never set, so the key goes to the window and no hook runs.
    EXPECT_FALSE(root->goBackByKey());
    EXPECT_TRUE(root->calls.empty());
}

// Whether the left item of a pushed screen is the back arrow: yes unless the screen chose its own.
TEST_F(BaseScreenTest, PushedScreenGetsTheBackArrowUnlessItChoseItsOwnLeftItem)
{
    struct Case {
        const char* name;
        std::function<void(SampleScreen&)> setUp;
        // backArrow is true only when no left item of any kind was chosen before the push.
        bool backArrow;
    };
    const Case cases[] = {
        { "nothing chosen", [](SampleScreen&) {}, true },
        { "a left title", [](SampleScreen& s) { s.setNavBarLeftItemTitle("取消", "", ""); }, false },
        { "left background images", [](SampleScreen& s) { s.setNavBarLeftItemTitle("", "NavBtnNor", "NavBtnPre"); },
            false },
        { "its own (empty) left view", [](SampleScreen& s) { s.setNavBarItemLeftView(ui::make<ui::View>()); }, false },
        { "an image button", [](SampleScreen& s) { s.setNavBarItemLeftViewForNorImg("CloseNor", "ClosePre"); }, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        root = std::make_shared<SampleScreen>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        auto screen = std::make_shared<SampleScreen>();
        screen->view();
        c.setUp(*screen);
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();

        auto left = screen->viewNavBarLeftItem();
        ASSERT_TRUE(left);
        ASSERT_TRUE(left->isDescendantOf(navigation->navigationBar().get()));
        // The left container may hold no button at all (an empty view of the screen's own). A
        // missing first subview, or one that is not a button, counts as no arrow.
        auto button = left->subviews().empty() ? nullptr : std::dynamic_pointer_cast<ui::Button>(left->subviews()[0]);
        bool arrow = button && button->image(ui::Normal).name() == "BackNorImg";
        EXPECT_EQ(arrow, c.backArrow);
        // Only the arrow cases go on to check the pressed picture and tap the arrow.
        if (!c.backArrow)
            continue;
        EXPECT_EQ(button->image(ui::Highlighted).name(), "BackPreImg");
        // Tapping the arrow runs the back hook, which pops to the root.
        ASSERT_TRUE(harness.tap(button));
        EXPECT_EQ(screen->calls, std::vector<std::string> { "back" });
        EXPECT_EQ(navigation->topViewController(), root);
        EXPECT_FALSE(left->superview()) << "the arrow leaves the bar with its screen";
    }
}

TEST_F(BaseScreenTest, BackArrowPopsThroughTheBackHook)
{
    window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    root = std::make_shared<SampleScreen>();
    navigation = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(navigation);
    auto screen = std::make_shared<SampleScreen>();
    screen->view();
    // The arrow is set explicitly here, instead of being left to the default a pushed screen gets.
    screen->setNavBarLeftItemAsBackArrow();
    navigation->pushViewController(screen, false);
    window->layoutIfNeeded();

    ASSERT_TRUE(harness.tap(screen->viewNavBarLeftItem()->subviews().at(0)));
    EXPECT_EQ(screen->calls, std::vector<std::string> { "back" });
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_FALSE(screen->viewNavBarLeftItem()->superview()) << "item views leave the bar with their screen";
}

TEST_F(BaseScreenTest, DressedBarLooksRight)
{
    window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    root = std::make_shared<SampleScreen>();
    navigation = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(navigation);
    auto screen = std::make_shared<SampleScreen>();
    screen->view();
    screen->setTitle("我的订单");
    // "NavBgImg" is the bar image that turns the title white, as the colour test below checks.
    screen->setStrNavBarBgImg("NavBgImg");
    screen->setNavBarLeftItemAsBackArrow();
    screen->setNavBarRightItemTitle("编辑", "", "");
    navigation->pushViewController(screen, false);
    // The overlay is shown before layout so that it appears in the snapshot.
    screen->showHUDWithMessage("正在加载...");
    window->layoutIfNeeded();
    auto shot = harness.snapshot("base-screen");
    EXPECT_FALSE(shot.empty());
    // findByText must find the right item's first subview, the button that carries "编辑".
    EXPECT_EQ(harness.findByText("编辑").get(), screen->viewNavBarRightItem()->subviews().at(0).get());
}

TEST_F(BaseScreenTest, ReplacingAnItemEmptiesTheOldContainer)
{
    auto screen = showPushed();
    auto old = screen->viewNavBarRightItem();
    auto mine = ui::make<ui::View>(ui::Rect(300, 0, 70, 44));
    // Swapping in the screen's own right view empties the previous container, so no button of the
    // old item stays on the bar.
    screen->setNavBarItemRightView(mine);
    EXPECT_TRUE(old->subviews().empty());
    EXPECT_EQ(screen->viewNavBarRightItem(), mine);
}

TEST_F(BaseScreenTest, TitleColourFollowsTheBarImage)
{
    struct Case {
        std::string image;
        ui::Color title;
    };
    // Only "NavBgImg" gives a white title. Any other name, whether known or not, gives grey at
    // 85/255 ≈ 0.33.
    for (auto& c : std::vector<Case> { { "NavBgImg", ui::Color::whiteColor() },
             { "NavNormalBgImg", ui::Color::white(85.0 / 255) }, { "Other", ui::Color::white(85.0 / 255) } }) {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        auto screen = std::make_shared<SampleScreen>();
        screen->view();
        screen->setStrNavBarBgImg(c.image);
        // The screen is the stack's root here, so its bar is dressed without a push.
        window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
        auto bar = screen->navigationController()->navigationBar();
        EXPECT_EQ(bar->titleTextAttributes().color, c.title) << c.image;
        EXPECT_EQ(bar->titleTextAttributes().font, ui::Font::boldSystemFont(20));
    }
}

TEST_F(BaseScreenTest, PageStatisticsUnderTheClassName)
{
    showPushed();
    navigation->popViewController(false);
    // The root began, ended under the pushed screen, and began again; the pushed screen began and ended.
    auto& pages = kits::Statistics::shared().pageViews();
    EXPECT_EQ(pages.size(), 3u);
    // All three views are filed under the class name, because the root and the pushed screen are
    // both SampleScreen.
    EXPECT_TRUE(std::all_of(pages.begin(), pages.end(), [](auto& p) { return p.name == "SampleScreen"; }));
    // After the pop only the root is still open.
    EXPECT_EQ(kits::Statistics::shared().openPages(), std::vector<std::string> { "SampleScreen" });
}

TEST_F(BaseScreenTest, KeyboardMovesTheAccessoryBar)
{
    auto screen = showPushed(ui::Rect(0, 0, 320, 568));
    ui::Keyboard::setHeight(216);
    ui::Keyboard::show();
    EXPECT_TRUE(screen->keyboardIsVisible());
    // On the keyboard's top edge: 568 - 216 in the window, below the 64-point navigation bar.
    EXPECT_EQ(screen->keyboardAccessoryView()->frame(), ui::Rect(0, 568 - 216 - 64 - 44, 320, 44));
    EXPECT_FALSE(screen->keyboardAccessoryView()->isHidden());
    // The height counts the 44-point accessory bar as well: 216 + 44 = 260.
    EXPECT_EQ(screen->keyboardHeight(), 260);

    // The accessory bar's first subview closes the keyboard; the height drops to 0 and the bar
    // hides.
    ASSERT_TRUE(harness.tap(screen->keyboardAccessoryView()->subviews().at(0)));
    EXPECT_FALSE(screen->keyboardIsVisible());
    EXPECT_EQ(screen->keyboardHeight(), 0);
    EXPECT_TRUE(screen->keyboardAccessoryView()->isHidden());
}

TEST_F(BaseScreenTest, KeyboardIsIgnoredOnceTheScreenLeft)
{
    auto screen = showPushed();
    // Once popped, the screen no longer follows keyboard notices.
    navigation->popViewController(false);
    ui::Keyboard::show();
    EXPECT_FALSE(screen->keyboardIsVisible());
    // Hiding the keyboard again leaves the shared keyboard closed for the tests that follow.
    ui::Keyboard::hide();
}

TEST_F(BaseScreenTest, LoginGateAsksAndLeadsToTheSignInRoot)
{
    auto signIn = std::make_shared<SampleScreen>();
    // When WeChat cannot be opened, the login gate takes its sign-in screen from the
    // personalCenter maker.
    Screens::shared().personalCenter = [&] { return signIn; };
    auto screen = showPushed();

    // No user has been saved yet, so the gate returns false and raises exactly one alert.
    EXPECT_FALSE(screen->isGoToLogin());
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->title(), "提示");
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "亲，您还没有登录");
    // "继续" only closes the alert: the window keeps its old root.
    ASSERT_TRUE(harness.pressAlertButton("继续"));
    EXPECT_EQ(window->rootViewController(), navigation);

    EXPECT_FALSE(screen->isGoToLogin());
    // Asking again raises a new alert. "登录" replaces the window's root with a new stack whose top
    // is the sign-in screen.
    ASSERT_TRUE(harness.pressAlertButton("登录"));
    auto newRoot = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
    ASSERT_TRUE(newRoot);
    EXPECT_EQ(newRoot->topViewController(), signIn);

    // Once a user is saved, the gate passes without raising any alert.
    LoginConfig::Instance().saveUserInfo({ { "userId", "7" } }, 2);
    EXPECT_TRUE(screen->isGoToLogin());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(BaseScreenTest, WeChatInstalledMakesTheWeChatPageTheSignInRoot)
{
    auto weChat = std::make_shared<SampleScreen>();
    Screens::shared().weChatLogin = [&] { return weChat; };
    // With the "weixin" scheme openable, the gate builds its root from weChatLogin instead.
    ui::Application::shared().setCanOpenScheme("weixin", true);
    auto screen = showPushed();
    EXPECT_FALSE(screen->isGoToLogin());
    ASSERT_TRUE(harness.pressAlertButton("登录"));
    auto newRoot = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
    ASSERT_TRUE(newRoot);
    EXPECT_EQ(newRoot->topViewController(), weChat);
}

TEST_F(BaseScreenTest, BindPhoneGateTreatsAnEmptyPhoneAsNone)
{
    auto bind = std::make_shared<SampleScreen>();
    Screens::shared().bindPhone = [&] { return bind; };
    auto screen = showPushed();
    // An empty string saved as the phone still counts as no phone bound.
    LoginConfig::Instance().saveBindPhone(std::string(""));

    EXPECT_FALSE(screen->isGoToBindPhone());
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "亲，您还没有绑定手机号");
    // Unlike login, which replaces the root, "去绑定" pushes the bind screen onto the current stack.
    ASSERT_TRUE(harness.pressAlertButton("去绑定"));
    EXPECT_EQ(navigation->topViewController(), bind);

    LoginConfig::Instance().saveBindPhone(std::string("13800000000"));
    EXPECT_TRUE(screen->isGoToBindPhone());
}

TEST_F(BaseScreenTest, OverlayIsTheScreensProgressView)
{
    auto screen = showPushed();
    // The overlay exists as soon as the screen shows, sits in the screen's own view and starts
    // with "正在加载...".
    ASSERT_TRUE(screen->hudView());
    EXPECT_EQ(screen->hudView()->superview(), screen->view());
    EXPECT_EQ(screen->HUD().labelText(), "正在加载...");
    // A new message reuses the same overlay view: it shows again with the new text, and hideHUD
    // hides it.
    screen->showHUDWithMessage("正在上传...");
    EXPECT_TRUE(screen->hudView()->isShowing());
    EXPECT_EQ(screen->hudView()->labelText(), "正在上传...");
    screen->hideHUD();
    EXPECT_FALSE(screen->hudView()->isShowing());
}

}
