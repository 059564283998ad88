#include "app/MainViewController.h"
#include "app/AppConfig.h"
#include "app/AppToast.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using operatorstub::Reply;

// The path of the house-location request; the server's request log is filtered by it.
constexpr const char* kProbePath = "kvtapp/rest/crmServiceInfo/getBuildLocation";
// The toast text expected when the operator cannot be reached at all.
const std::string kNetworkToast = "无法连接到网络，请检查网络后重试";

// A tab's page as the subsystems would register it; a plain screen, so it leaves the tab bar alone.
class TabPage : public ui::ViewController {
public:
    // The page reports the name it was given as its class name, so a test can tell which
    // registered page sits in each tab.
    explicit TabPage(std::string name)
        : m_name(std::move(name))
    {
    }
    std::string className() const override { return m_name; }

private:
    std::string m_name;
};

foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

class MainViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server starts once per test; the table-driven test calls prepare() again for each
        // case.
        ASSERT_TRUE(server.start());
        prepare();
    }

    void prepare()
    {
        apptest::resetPlatform();
        auto& screens = Screens::shared();
        // maker returns a factory that builds a new TabPage with the given name each time the
        // shell calls it.
        auto maker = [](const char* name) { return [name] { return std::make_shared<TabPage>(name); }; };
        screens.home = maker("HomeViewController");
        screens.houseKeep = maker("HouseKeepViewController");
        screens.openDoor = maker("OpenDoorViewController");
        screens.doorToDoor = maker("DoorToDoorServiceViewController");
        screens.personalCenter = maker("PersonalCenterViewController");
        AppConfig::useOperatorAt(server.baseURL());
    }

    void TearDown() override
    {
        // The window, and with it the shell, is dropped before the platform is reset.
        window.reset();
        apptest::resetPlatform();
    }

    std::shared_ptr<MainViewController> showShell()
    {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        auto shell = std::make_shared<MainViewController>();
        window->setRootViewController(shell);
        window->layoutIfNeeded();
        return shell;
    }

    // The road shows its overlay from sending until the answer is handled.
    void waitForProbe(MainViewController& shell)
    {
        // The shell asks for the houses and, signed in, for the resident's cart: every reply is taken in.
        EXPECT_TRUE(harness.runUntil(
            [&] { return net::HttpClient::inFlight() == 0 && !shell.baseVC()->HUD().isShowing(); }, 5s));
        // The wait above ends when no request is in flight and the base screen's overlay is gone,
        // or fails after five seconds; the drain then runs whatever the reply handlers queued on
        // the main run loop before the checks begin.
        foundation::RunLoop::main().drain();
    }

    static bool toastShows(const std::string& text)
    {
        auto toast = AppToast::shareInstance();
        // A toast counts only while it is attached to a superview and shows exactly the given
        // text.
        return toast->superview() && toast->textLabel()->text() == text;
    }

    testsupport::TestHome home;
    operatorstub::StandInServer server;
    std::shared_ptr<ui::Window> window;
    testsupport::UiHarness harness;
};

TEST_F(MainViewControllerTest, FiveTabsInTheirOwnStacksWithTitlesAndPictures)
{
    struct Tab {
        const char* page;
        const char* title;
        const char* image;
        const char* selectedImage;
    };
    // The rows follow tab order, so a row's index is its tab's tag.
    const Tab tabs[] = {
        { "HomeViewController", "首页", "TabBarHome", "TabBarHomeSel" },
        { "HouseKeepViewController", "管家", "TabBarHouseKeepNor", "TabBarHouseKeepPre" },
        { "OpenDoorViewController", "开门", "TabBarOpenDoorNor", "TabBarOpenDoorPre" },
        { "DoorToDoorServiceViewController", "到家", "TabBarDoorToDoorNor", "TabBarDoorToDoorPre" },
        { "PersonalCenterViewController", "我", "TabBarMe", "TabBarMeSel" },
    };
    auto shell = showShell();
    ASSERT_EQ(shell->viewControllers().size(), std::size(tabs));
    EXPECT_EQ(shell->selectedIndex(), 0u);
    for (size_t tag = 0; tag < std::size(tabs); ++tag) {
        auto& tab = tabs[tag];
        SCOPED_TRACE(tab.title);
        // Each tab is a navigation controller whose only screen is the registered page; the tab
        // bar item is read from the navigation controller, not from the page.
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(shell->viewControllers()[tag]);
        ASSERT_TRUE(navigation);
        ASSERT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_EQ(navigation->viewControllers().front()->className(), tab.page);
        auto& item = navigation->tabBarItem();
        EXPECT_EQ(item.title, tab.title);
        EXPECT_EQ(item.image.name(), tab.image);
        EXPECT_FALSE(item.image.isEmpty()) << "the picture exists among the resources";
        EXPECT_EQ(item.selectedImage.name(), tab.selectedImage);
        EXPECT_FALSE(item.selectedImage.isEmpty());
        // The selected title colour is the same orange, 245, 164, 37, on every tab.
        EXPECT_EQ(item.selectedTitleColor, ui::Color::rgb255(245, 164, 37));
        // The shell also keeps the selected picture names by tag, and they must match each item's
        // selectedImage.
        EXPECT_EQ(shell->barItemSelImgNameArray()[tag], tab.selectedImage);
    }
}

TEST_F(MainViewControllerTest, SelectedTabShowsItsOwnPictureAndOrangeTitle)
{
    auto shell = showShell();
    auto bar = shell->tabBar();
    const auto orange = ui::Color::rgb255(245, 164, 37);
    // The test taps the first, middle and last tabs; after each tap only the tapped tab shows its
    // selected picture and an orange title, and every other tab shows its normal picture and
    // another colour.
    for (size_t selected : { 0u, 2u, 4u }) {
        SCOPED_TRACE(selected);
        ASSERT_TRUE(harness.tap(bar->itemButton(selected))) << "every tab may be selected";
        EXPECT_EQ(shell->selectedIndex(), selected);
        for (size_t tag = 0; tag < MainViewController::TabCount; ++tag) {
            bool isSelected = tag == selected;
            auto& item = shell->viewControllers()[tag]->tabBarItem();
            EXPECT_EQ(bar->displayedImage(tag).name(), isSelected ? item.selectedImage.name() : item.image.name());
            EXPECT_EQ(bar->titleLabel(tag)->textColor() == orange, isSelected);
        }
    }
}

TEST_F(MainViewControllerTest, BarIsSolidWhite)
{
    auto shell = showShell();
    auto bar = shell->tabBar();
    auto background = shell->barBackgroundView();
    ASSERT_TRUE(background);
    ASSERT_FALSE(bar->subviews().empty());
    // The white background is the bar's first subview, so it is drawn behind the item views, and
    // it covers the bar's bounds from their origin.
    EXPECT_EQ(bar->subviews().front(), background) << "behind the items";
    EXPECT_EQ(background->frame(), ui::Rect(0, 0, bar->bounds().width(), bar->bounds().height()));
    EXPECT_EQ(background->backgroundColor(), ui::Color::whiteColor());
    EXPECT_EQ(bar->barTintColor(), ui::Color::whiteColor());
}

TEST_F(MainViewControllerTest, UnregisteredPageStillGetsItsTab)
{
    // Even with no maker registered for the door page, the shell still builds five tabs and gives
    // the third one the door title.
    Screens::shared().openDoor = nullptr;
    auto shell = showShell();
    ASSERT_EQ(shell->viewControllers().size(), 5u);
    EXPECT_EQ(shell->viewControllers()[2]->tabBarItem().title, "开门");
}

TEST_F(MainViewControllerTest, HouseProbeEmptiesAuthenStatusOnlyForAnEmptyList)
{
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<Reply> reply; // none: the operator cannot be reached
        bool requestSent;
        std::optional<std::string> authenStatus;
        bool toast;
    };
    // A one-house list, for the case whose reply must leave authenStatus alone.
    const std::string house = "<list><buildingLocation><buildingId>B1</buildingId><authen>1</authen>"
                              "</buildingLocation></list>";
    const Case cases[] = {
        { "signed out: nothing is asked", false, Reply { 200, "text/xml", "<list/>" }, false, "YES", false },
        { "no house or address", true, Reply { 200, "text/xml", "<list></list>" }, true, "", false },
        { "houses keep what was stored", true, Reply { 200, "text/xml", house }, true, "YES", false },
        { "a refused request", true, Reply { 500, "text/plain", "down" }, true, "YES", true },
        { "an unreachable operator", true, std::nullopt, false, "YES", true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own TestHome and a new prepare(), and the server's request log and
        // scripts are cleared, so no case sees another's state.
        testsupport::TestHome caseHome;
        prepare();
        server.clearRequests();
        server.clearScripts();
        if (c.reply)
            server.script(kProbePath, *c.reply);
        else
            AppConfig::useOperatorAt("http://127.0.0.1:1/");
        // authenStatus is seeded with YES before each shell, so each case can show whether it was
        // kept or emptied.
        defaults().setString("authenStatus", "YES");
        // Signing in with the id 1001 makes the shell send the probe, and that id must be its only
        // parameter.
        if (c.signedIn)
            LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);

        auto shell = showShell();
        waitForProbe(*shell);

        auto requests = server.requestsTo(kProbePath);
        ASSERT_EQ(requests.size(), c.requestSent ? 1u : 0u);
        if (c.requestSent) {
            EXPECT_EQ(requests[0].method, "GET");
            EXPECT_EQ(requests[0].params, (operatorstub::Fields { { "userId", "1001" } }));
        }
        EXPECT_EQ(defaults().string("authenStatus"), c.authenStatus);
        // The network's text when the operator could not be reached, the service's when it answered an error.
        EXPECT_EQ(toastShows(c.reply ? kServiceFailureText : kNetworkToast), c.toast);
        // The window and the shared toast are cleared, so the next case starts with no shell and
        // no toast on screen.
        window.reset();
        AppToast::shareInstance()->removeFromSuperview();
    }
}

}
