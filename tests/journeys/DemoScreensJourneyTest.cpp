/*
 * Journey tests for the screens the demo opens by name through DemoScreens, each run over the
 * signed-in shell's first tab. The first test checks that the listed names map one to one onto
 * expected controller classes. It also checks that each screen arrives through a callback and can
 * be pushed and snapshotted. The other tests check that the house search sends the chosen estate
 * and shows the chosen house in an alert after going back. They also check that the service-order
 * web page reaches the tab bar or the screen's edge, and that the older order page fills itself
 * from the mall when the cart is empty.
 */
#include "account/addresses/SearchAddressViewController.h"
#include "boot/DemoScreens.h"
#include "checkout/order/SubmitOrderViewController.h"
#include "home/questionnaires/QuestionSurveyJoinViewController.h"
#include "mall/services/ServerOrderViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TextField.h"
#include "platform/web/WebView.h"
#include "tests/journeys/SignedInJourney.h"

#include <map>
#include <optional>

namespace journeytest {
namespace {

    // Every screen the demo opens by name, with what it shows from the demo data, over the signed-in shell.
    class DemoScreensJourney : public SignedInJourney { };

    TEST_F(DemoScreensJourney, EveryNameOpensItsScreenOverTheTabs)
    {
        // Each name DemoScreens lists must appear here. Together with the size check below, this
        // means the list and the table hold the same names.
        const std::map<std::string_view, std::string> expected {
            { "storeList", "StoreListViewController" },
            { "nearShop", "NearShopViewController" },
            { "houseAgency", "HousesServicesHouseAgencyViewController" },
            { "buildingShow", "BuildingsServicesBuildingShowViewController" },
            { "propertyBill", "PropertyBillViewController" },
            { "customerServiceCenter", "CustomerServiceCenterViewController" },
            { "myVisitor", "MyVisitorViewController" },
            { "visitorPassport", "VisitorPassportViewController" },
            { "grouponList", "GrouponListViewController" },
            { "couponShare", "MyCouponsShareViewController" },
            { "refundSnapshot", "RefundViewController" },
            { "ownerAuthentication", "PersonalCenterAuthenticationViewController" },
            { "houseSearch", "SearchAddressViewController" },
            { "chat", "ChatPreviewViewController" },
            { "questionnaireJoin", "QuestionSurveyJoinViewController" },
            { "serverOrder", "ServerOrderViewController" },
            { "submitOrder", "SubmitOrderViewController" },
            { "useCoupons", "UseCouponsViewController" },
            { "accountSignIn", "PersonalCenterCommonLoginViewController" },
        };
        EXPECT_EQ(DemoScreens::names().size(), expected.size());
        // A name outside the list must be refused.
        EXPECT_FALSE(DemoScreens::exists("settings"));

        launch();
        auto navigation = openTab(0);
        ASSERT_TRUE(navigation);
        auto root = navigation->topViewController();
        for (auto name : DemoScreens::names()) {
            ASSERT_TRUE(DemoScreens::exists(name));
            // The optional separates "callback not yet called" from "called with a null screen",
            // and the ASSERT below reports the second case.
            std::optional<std::shared_ptr<ui::ViewController>> made;
            DemoScreens::open(name, [&](std::shared_ptr<ui::ViewController> screen) { made = std::move(screen); });
            // The screen may be delivered later, so the harness keeps running until the callback
            // has fired.
            harness.runUntil([&] { return made.has_value(); });
            ASSERT_TRUE(made && *made) << name << " gave no screen";
            auto found = expected.find(name);
            ASSERT_NE(found, expected.end()) << name;
            EXPECT_EQ((*made)->className(), found->second) << name;

            navigation->pushViewController(*made, false);
            settle();
            EXPECT_EQ(navigation->topViewController(), *made) << name;
            harness.snapshot("demo-" + std::string(name));
            // Popping back to the root means every screen is pushed onto the same base.
            navigation->popToViewController(root.get(), false);
            settle();
        }
    }

    // The house search opened by name looks in the estate the resident chose, and the house tapped, which no page
    // takes, is shown to the resident once the search has gone back.
    TEST_F(DemoScreensJourney, TheHouseSearchShowsTheHouseChosenInTheChosenEstate)
    {
        launch();
        auto navigation = openTab(0);
        ASSERT_TRUE(navigation);
        auto root = navigation->topViewController();
        auto page = std::dynamic_pointer_cast<SearchAddressViewController>(openedByName("houseSearch"));
        ASSERT_TRUE(page);
        navigation->pushViewController(page, false);
        settle();

        ASSERT_TRUE(harness.tap(page->roomNumberField()));
        ASSERT_TRUE(harness.type("101"));
        // The room field's return key searches and puts the keyboard away.
        ASSERT_TRUE(harness.pressReturn());
        // The search answers asynchronously; the test waits until results are listed before
        // inspecting the request.
        harness.runUntil([&] { return !page->searchResultArray().empty(); });
        auto asked = server.lastRequestTo("kvtapp/rest/crmServiceInfo/getHouserInfoByParam");
        ASSERT_TRUE(asked);
        // The estate kept under "projectId" in user defaults is the one the resident chose, and
        // the search request must carry it.
        auto estate = foundation::UserDefaults::standard().string("projectId");
        ASSERT_TRUE(estate && !estate->empty());
        EXPECT_EQ(asked->param("projectId"), estate);
        ASSERT_FALSE(page->searchResultArray().empty());
        auto chosen = page->searchResultArray().front().at("address");

        // The tap is confined to the results table, so the same text elsewhere on screen is not
        // hit.
        ASSERT_TRUE(harness.tapText(chosen, { .root = page->table().get() }));
        settle();
        // Finishing animations lets the pop complete before the stack's top is compared.
        ui::View::finishAllAnimations();
        settle();
        EXPECT_EQ(navigation->topViewController(), root) << "the search went back";
        auto alerts = ui::AlertView::visibleAlerts();
        // Exactly one alert must appear, titled "地址认证", and its message is the address that was
        // tapped.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.front()->title(), "地址认证");
        EXPECT_EQ(alerts.front()->message(), chosen);
        harness.snapshot("demo-houseSearch-chosen");
    }

    // Pushed, the plain service-order page hides the tab bar with the stack; its page reaches down to
    // whatever is below it, the screen's edge or the tab bar, and leaves no empty band.
    TEST_F(DemoScreensJourney, ThePlainServiceOrderPageReachesTheBottomOfTheScreen)
    {
        launch();
        auto navigation = openTab(0);
        ASSERT_TRUE(navigation);
        auto page = std::make_shared<ServerOrderViewController>();
        navigation->pushViewController(page, false);
        settle();
        auto window = app->window();
        window->layoutIfNeeded();
        auto web = page->webView();
        auto placed = web->convertRectToView(web->bounds(), nullptr);
        auto tabBar = shell()->tabBar();
        // The bar counts as showing only when it is not hidden and is still in a window.
        bool barShows = !tabBar->isHidden() && tabBar->window();
        double bottom
            = barShows ? tabBar->convertRectToView(tabBar->bounds(), nullptr).minY() : window->bounds().maxY();
        EXPECT_EQ(placed.maxY(), bottom);
        // The web view must also span the window's full width.
        EXPECT_EQ(placed.width(), window->bounds().width());
    }

    // Opened by name with nothing in the cart, the page is expected to hold two goods lines, all
    // selected, with a total above zero.
    TEST_F(DemoScreensJourney, TheOlderOrderPageTakesTheMallsFirstGoodsWhenTheCartIsEmpty)
    {
        launch();
        auto page = std::dynamic_pointer_cast<SubmitOrderViewController>(openedByName("submitOrder"));
        ASSERT_TRUE(page);
        ASSERT_EQ(page->cartArray().size(), 2u);
        for (auto& line : page->cartArray())
            EXPECT_TRUE(line->isSelected());
        EXPECT_GT(page->totalVal(), 0);
    }

}
}
