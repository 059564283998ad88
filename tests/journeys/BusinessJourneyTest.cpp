/*
 * Drives the signed-in app through the nearby-business screens against the stubbed home service,
 * finding each screen by the type of the view controller on top of the home tab's navigation
 * stack. The first test goes from the home page to the business list, a business's detail, its map
 * and web pages, and its reviews. It then writes a review, both signed out and signed in, and
 * checks the request sent and the updated counts. The second test uses the extra seller added in
 * prepareServices, which has no latitude.
 */
#include "app/BaseModel.h"
#include "app/UserModel.h"
#include "app/WebViewController.h"
#include "home/tab/HomeViewController.h"
#include "neighbourhood/MapPageViewController.h"
#include "neighbourhood/business/BusinessDetailViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateEditViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateTableViewCell.h"
#include "neighbourhood/business/BusinessUserEvaluateViewController.h"
#include "neighbourhood/business/SurroundBusinessViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "server/HomeService.h"
#include "tests/journeys/SignedInJourney.h"

namespace {

using namespace journeytest;
using namespace std::chrono_literals;

// The demo resident browses the businesses near the estate from the home page, reads one, looks at its
// place on the map and its own page, and rates it.
class BusinessJourney : public SignedInJourney {
protected:
    // Runs before launch. `project` is a copy (plain `auto`), so the added seller only reaches the
    // stub through setProject. The empty latitude is what the second test depends on.
    void prepareServices() override
    {
        // A business that gave its address but no latitude.
        auto& homeModule = services.module<operatorstub::HomeService>();
        auto project = homeModule.project("7");
        project.sellers.push_back({ { "businessId", "S04" }, { "businessName", "无坐标小店" }, { "address", "北门" },
            { "latitude", "" }, { "longitude", "120.15" } });
        homeModule.setProject("7", project);
    }

    // Returns null when there is no tab shell or when the selected tab is not a navigation
    // controller.
    std::shared_ptr<ui::NavigationController> homeStack()
    {
        auto tabs = shell();
        return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
    }

    // Returns null when the top page is of another type, so ASSERT_TRUE(top<Page>()) checks which
    // screen is showing.
    template<class Page> std::shared_ptr<Page> top()
    {
        auto stack = homeStack();
        return stack ? std::dynamic_pointer_cast<Page>(stack->topViewController()) : nullptr;
    }
};

TEST_F(BusinessJourney, FromTheHomePageToARatedBusiness)
{
    launch();
    settle();
    auto home = top<HomeViewController>();
    ASSERT_TRUE(home);
    // The list assertion that follows is what confirms this call opened the business list.
    home->sellersHeaderClick(4);
    settle();
    auto list = top<SurroundBusinessViewController>();
    ASSERT_TRUE(list);
    // At least three entries are needed, including the seller added in prepareServices.
    ASSERT_GE(list->businessArray().size(), 3u);
    ASSERT_TRUE(harness.tapText("邻家生鲜"));
    settle();
    auto detail = top<BusinessDetailViewController>();
    ASSERT_TRUE(detail);
    // Waits up to 2s for the star fill to reach the full width of the star view before checking
    // it. The 0.5 tolerance covers fractional layout widths.
    harness.runUntil([&] { return detail->startView()->starForegroundView()->frame().width() >= detail->startView()->frame().width() - 0.5; }, 2s);
    EXPECT_NEAR(detail->startView()->starForegroundView()->frame().width(), detail->startView()->frame().width(), 0.5)
        << "the evaluations average 4.5: five stars";
    EXPECT_TRUE(harness.findByText("用户评价(12条)"));
    harness.snapshot("journey-business-detail");

    // The map with the point.
    ASSERT_TRUE(harness.tapText("阳光花园南门商铺12号"));
    settle();
    auto map = top<MapPageViewController>();
    ASSERT_TRUE(map);
    // The coordinates appear as latitude then longitude, each with six decimals.
    EXPECT_EQ(map->coordinateLabel()->text(), "30.274100, 120.155100");
    harness.snapshot("journey-business-map");
    // Popping without animation lets settle() land straight back on the detail page.
    homeStack()->popViewController(false);
    settle();

    // The picture-and-text page.
    ASSERT_TRUE(harness.tapText("图文详情"));
    settle();
    auto web = top<WebViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "图文详情");
    homeStack()->popViewController(false);
    settle();

    // Evaluations; writing one needs the resident signed in.
    ASSERT_TRUE(harness.tapText("用户评价(12条)"));
    settle();
    auto reviews = top<BusinessUserEvaluateViewController>();
    ASSERT_TRUE(reviews);
    EXPECT_EQ(reviews->reviewsData().size(), 10u);
    // Both the login config and the app's user array are cleared, so the resident counts as signed
    // out. The alert's button then leaves the reviews page on top rather than opening the form.
    LoginConfig::Instance().clearUserInfo();
    app->userArray().clear();
    reviews->navBarRightItemClick();
    settle();
    EXPECT_FALSE(ui::AlertView::visibleAlerts().empty());
    harness.pressAlertButton("继续");
    settle();
    EXPECT_EQ(top<BusinessUserEvaluateViewController>(), reviews);

    // Both stores are filled again, so the same button now opens the edit form.
    LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
    app->userArray().push_back(BaseModel::fromDictionary<UserModel>(signedInUser()));
    reviews->navBarRightItemClick();
    settle();
    auto edit = top<BusinessUserEvaluateEditViewController>();
    ASSERT_TRUE(edit);
    ASSERT_TRUE(harness.tap(edit->starRatingView()));
    ASSERT_TRUE(harness.tap(edit->evaluationText()));
    harness.type("菜很新鲜");
    ASSERT_TRUE(harness.tap(edit->personalConsumption()));
    // The spend is an amount: what is not one is not taken, and a third decimal is not either.
    for (auto& [typed, shown] :
        { std::pair { "abc-5", "5" }, std::pair { "1.2.3", "1.23" }, std::pair { "45.678", "45.67" } }) {
        edit->personalConsumption()->setText("");
        harness.type(typed);
        EXPECT_EQ(edit->personalConsumption()->text(), shown) << typed;
    }
    edit->navBarRightItemClick();
    settle();
    EXPECT_EQ(
        server.lastRequestTo("kvtapp/rest/crmManageSellerInfo/uploadSellerReview")->param("perConsumption"), "45.67");
    EXPECT_EQ(top<BusinessUserEvaluateViewController>(), reviews) << "the form closes";
    ASSERT_FALSE(reviews->reviewsData().empty());
    EXPECT_EQ(reviews->reviewsData().front().desc, "菜很新鲜");
    // The static cast assumes row 0 holds a review cell; after submitting, row 0 is the new
    // review.
    auto cell = std::static_pointer_cast<BusinessUserEvaluateTableViewCell>(
        reviews->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    // The name is shown masked, not in full.
    EXPECT_EQ(cell->userName()->text(), "李*");
    EXPECT_EQ(cell->priceLabel()->text(), "￥45.67");
    harness.snapshot("journey-business-reviews");

    // Back on the business, the number of evaluations counts the new one.
    homeStack()->popViewController(false);
    settle();
    EXPECT_EQ(top<BusinessDetailViewController>(), detail);
    // The count goes from the 12 shown before to 13.
    EXPECT_EQ(detail->userAssess()->text(), "用户评价(13条)");
    harness.snapshot("journey-business-detail-after-review");
}

// Tapping the address of a seller with an empty latitude shows a toast instead of pushing the map
// page.
TEST_F(BusinessJourney, ABusinessWithoutLatitudeSaysSo)
{
    launch();
    settle();
    auto home = top<HomeViewController>();
    ASSERT_TRUE(home);
    home->sellersHeaderClick(4);
    settle();
    ASSERT_TRUE(harness.tapText("无坐标小店"));
    settle();
    ASSERT_TRUE(top<BusinessDetailViewController>());
    ASSERT_TRUE(harness.tapText("北门"));
    settle();
    EXPECT_EQ(toastText(), "该商家没有提供经纬度信息");
    EXPECT_TRUE(top<BusinessDetailViewController>()) << "no map without a point";
}

}
