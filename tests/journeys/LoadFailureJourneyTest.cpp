#include "tests/journeys/LoadFailureJourney.h"
#include "access/visitors/MyVisitorViewController.h"
#include "access/visitors/VisitorPassportViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/SearchAddressViewController.h"
#include "account/pickers/SelectNeighborhoodViewController.h"
#include "account/profile/PersonalCenterAreaSelectViewController.h"
#include "account/profile/PersonalCenterCustomerClassViewController.h"
#include "account/profile/PersonalCenterIntegralRuleViewController.h"
#include "account/signin/PersonalCenterCommonLoginViewController.h"
#include "app/ListLoadFailure.h"
#include "app/Screens.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "groupbuy/GrouponListViewController.h"
#include "groupbuy/GrouponShopListViewController.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "home/bills/BillHistoryViewController.h"
#include "home/bills/PropertyBillViewController.h"
#include "home/butler/MessageViewController.h"
#include "home/butler/UserfulTelNoListViewController.h"
#include "home/parcels/ExpressOrderTrackViewController.h"
#include "home/parcels/MyExpressViewController.h"
#include "home/questionnaires/QuestionContentListViewController.h"
#include "home/questionnaires/QuestionnaireSurveyViewController.h"
#include "home/repairs/CategorySelectedViewController.h"
#include "home/repairs/MyPostRepairFollowViewController.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "home/tab/HomeViewController.h"
#include "mall/GoodsCatagoryViewController.h"
#include "mall/GoodsListViewController.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/detail/GoodsCommentListViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/stores/GoodsForSaleViewController.h"
#include "mall/stores/NearShopViewController.h"
#include "mall/stores/WaresListViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateViewController.h"
#include "neighbourhood/business/SurroundBusinessViewController.h"
#include "neighbourhood/flea/FleaMarketListViewController.h"
#include "neighbourhood/flea/FleaMarketPublishViewController.h"
#include "neighbourhood/flea/MyFleaMarketViewController.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingShowViewController.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesTradeViewController.h"
#include "orders/PersonalCenterMyOrderTrackViewController.h"
#include "orders/aftersale/AfterSaleHistoryViewController.h"
#include "orders/aftersale/AfterSaleReasonViewController.h"
#include "orders/comments/PersonalCenterMyOrderCommentViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "server/RepairService.h"
#include "server/VisitorService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using journeytest::failureTextOf;
using journeytest::kModes;
using journeytest::LoadFailureJourney;
using journeytest::Outage;
using operatorstub::Reply;

TEST_F(LoadFailureJourney, AGoodsWhoseRecordDidNotComeIsNeitherOnSaleNorOffTheShelf)
{
    // The walk arguments, read from the lambdas, are: the path whose reply fails, a factory for
    // the page, checks on the failed page, a getter for its retry button, checks after the retry,
    // and the snapshot name.
    walk(
        "kvtapp/rest/goodsModuleInfo/getGoodsDetail",
        [] {
            auto page = std::make_shared<WaresDetailViewController>();
            // The id set here is the one the recovered page must report as waresDetail's goodsId,
            // so the two must change together.
            page->setWaresId("G1001");
            return page;
        },
        [&](ui::ViewController& shown) {
            auto& page = dynamic_cast<WaresDetailViewController&>(shown);
            ASSERT_TRUE(page.loadFailureView());
            EXPECT_FALSE(page.loadFailureView()->isHidden());
            EXPECT_EQ(page.loadFailureView()->text(), failureTextNow());
            EXPECT_FALSE(page.recordShown());
            // Each button's title is streamed into the failure message, so a failing check names
            // which of the three stayed enabled.
            for (auto& action : { page.addIntoCartBtn(), page.buyNowBtn(), page.favoriteBtn() })
                EXPECT_FALSE(action->isEnabled()) << action->title(ui::Normal);
            // Even when asked directly, adding refuses for the reason it has.
            AppToast::shareInstance()->removeFromSuperview();
            // The cart handler is called directly, bypassing the disabled button, just after the
            // old toast was removed, so toastText reads only what this call shows. A record that
            // never came must not be reported as off the shelf. The toast must instead ask for a
            // reload.
            page.addIntoCartBtnClickHandler();
            EXPECT_NE(toastText(), "商品已下架, 不能加入购物车");
            EXPECT_EQ(toastText(), "商品信息未能加载，请重新加载");
        },
        [](ui::ViewController& shown) {
            // The getter returns null when there is no failure view, so it does not dereference a
            // missing view.
            auto failure = dynamic_cast<WaresDetailViewController&>(shown).loadFailureView();
            return failure ? failure->retryButton() : nullptr;
        },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<WaresDetailViewController&>(shown);
            // Recovery is judged on three points together: the record is shown, the failure view
            // is hidden, and the table is visible again.
            EXPECT_TRUE(page.recordShown());
            EXPECT_TRUE(page.loadFailureView()->isHidden());
            EXPECT_FALSE(page.tableView()->isHidden());
            // G1001 is the id the page was opened with, which proves the retry asked for the same
            // goods.
            EXPECT_EQ(page.waresDetail()->goodsId, "G1001");
            for (auto& action : { page.addIntoCartBtn(), page.buyNowBtn(), page.favoriteBtn() })
                EXPECT_TRUE(action->isEnabled()) << action->title(ui::Normal);
        },
        "journey-goods-detail-failed");
}

TEST_F(LoadFailureJourney, AVisitorListThatDidNotComeIsNotAnEmptyOne)
{
    walk(
        operatorstub::VisitorService::kListPath,
        [] { return Screens::make(Screens::shared().myVisitor, "MyVisitorViewController"); },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<MyVisitorViewController&>(shown);
            // An empty dataArray alone cannot tell a failure from a resident with no visitors. The
            // table must also report showsLoadFailure and show a failure text that is not empty.
            EXPECT_TRUE(page.dataArray().empty());
            ASSERT_TRUE(page.tableView()->showsLoadFailure());
            auto failure = page.tableView()->loadFailureView();
            ASSERT_TRUE(failure);
            EXPECT_FALSE(failure->isHidden());
            EXPECT_FALSE(failure->text().empty());
        },
        [](ui::ViewController& shown) {
            auto failure = dynamic_cast<MyVisitorViewController&>(shown).tableView()->loadFailureView();
            return failure ? failure->retryButton() : nullptr;
        },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<MyVisitorViewController&>(shown);
            // After the retry the table must both stop reporting the failure and hide the view.
            // Either one alone would leave a stale failure on screen.
            EXPECT_FALSE(page.tableView()->showsLoadFailure());
            EXPECT_TRUE(page.tableView()->loadFailureView()->isHidden());
        },
        "journey-visitor-list-failed");
}

TEST_F(LoadFailureJourney, ANoticeListThatDidNotComeDoesNotSayThereIsNoMore)
{
    walk(
        "kvtapp/rest/goodsModuleInfo/getMsgPushDetail", [] { return std::make_shared<MessageViewController>(); },
        [this](ui::ViewController& shown) {
            auto& page = dynamic_cast<MessageViewController&>(shown);
            EXPECT_TRUE(page.dataSourceArray().empty());
            // The table stays visible, so the failure view inside it is what the resident sees,
            // not a blank area.
            EXPECT_FALSE(page.tableView()->isHidden());
            ASSERT_TRUE(page.tableView()->showsLoadFailure());
            ASSERT_TRUE(page.tableView()->loadFailureView());
            EXPECT_FALSE(page.tableView()->loadFailureView()->isHidden());
            EXPECT_EQ(page.tableView()->loadFailureView()->text(), failureTextOfTheOutage());
            // The load-more footer must not claim the end of the list, which would read as a
            // finished empty list.
            EXPECT_NE(page.loadMoreFooter()->stateText(), "没有更多数据了");
        },
        [](ui::ViewController& shown) {
            auto failure = dynamic_cast<MessageViewController&>(shown).tableView()->loadFailureView();
            return failure ? failure->retryButton() : nullptr;
        },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<MessageViewController&>(shown);
            // Exactly twenty notices are expected after the retry. Any change to the notice reply
            // served once the operator is mended must move this count with it.
            EXPECT_EQ(page.dataSourceArray().size(), 20u);
            EXPECT_FALSE(page.tableView()->showsLoadFailure());
        },
        "journey-notice-list-failed");
}

// The mall front holds its grids back until floors come: floors that did not come show the grid with the failure
// below the banner (the toast stays), never a page blank under the search box; 重新加载 with the operator back
// brings the floors, their strip and, when it did not come either, the banner.
TEST_F(LoadFailureJourney, AMallFrontWhoseFloorsDidNotComeSaysSoInTheirPlace)
{
    walk(
        "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryRec",
        [] { return Screens::make(Screens::shared().goodsList, "GoodsListViewController"); },
        [&](ui::ViewController& shown) {
            auto& page = dynamic_cast<GoodsListViewController&>(shown);
            EXPECT_TRUE(page.goodsArray().empty());
            // The toast and the failure inside the grid both carry the current failure text. The
            // toast is kept alongside the grid's own message.
            EXPECT_EQ(toastText(), failureTextNow());
            auto grid = page.goodsCollectionView();
            EXPECT_FALSE(grid->isHidden());
            // A grid that is visible but zero in height would still hide the failure, so its
            // height must be above zero.
            EXPECT_GT(grid->frame().height(), 0);
            ASSERT_TRUE(grid->showsLoadFailure());
            auto failure = grid->loadFailureView();
            ASSERT_TRUE(failure);
            EXPECT_FALSE(failure->isHidden());
            EXPECT_EQ(failure->text(), failureTextNow());
            // The failure's top, measured from the grid's scrolled origin, must lie within the
            // grid's height. For example, a failure at y 600 with offset 0 in a grid 700 tall
            // passes, while y 800 would sit below the fold and fail.
            EXPECT_LT(failure->frame().y() - grid->contentOffset().y, grid->bounds().height()) << "in view";
        },
        [](ui::ViewController& shown) {
            auto failure = dynamic_cast<GoodsListViewController&>(shown).goodsCollectionView()->loadFailureView();
            return failure ? failure->retryButton() : nullptr;
        },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<GoodsListViewController&>(shown);
            // This is a fatal assert because the checks on items, strip and banner below mean
            // nothing without floors.
            ASSERT_FALSE(page.goodsArray().empty());
            EXPECT_FALSE(page.goodsCollectionView()->showsLoadFailure());
            EXPECT_TRUE(page.goodsCollectionView()->loadFailureView()->isHidden());
            // Section 1 holds the floors' goods, so it must have items once the floors came.
            EXPECT_GT(page.goodsCollectionView()->numberOfItemsInSection(1), 0);
            EXPECT_FALSE(page.catagoryCollectionView()->isHidden());
            // The category strip returns to its full kStripHeight once the floors came, not the
            // collapsed height it had while they were missing.
            EXPECT_EQ(page.categoryCollectionViewHeight(), GoodsListViewController::kStripHeight);
            EXPECT_FALSE(page.slideInfoArray().empty()) << "the banner came";
        },
        "journey-mall-front-failed");
}

// A pull-down on the mall front that did not come keeps the floors shown and says so by its toast.
TEST_F(LoadFailureJourney, AMallFrontRefreshThatDidNotComeKeepsTheFloors)
{
    const std::string path = "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryRec";
    for (auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // The screen factory returns a generic controller; the cast yields null, and the assert
        // stops this mode, if it built another type.
        auto page = std::dynamic_pointer_cast<GoodsListViewController>(
            Screens::make(Screens::shared().goodsList, "GoodsListViewController"));
        ASSERT_TRUE(page);
        me->pushViewController(page, false);
        settle();
        // The floor count after a good first load is remembered, so the failed refresh can be
        // shown to keep every floor.
        auto floors = page->goodsArray().size();
        ASSERT_GT(floors, 0u);
        auto grid = page->goodsCollectionView();

        // The path is broken only after the first load succeeded, so only the pull-down refresh
        // fails.
        breakOperator(mode.outage, path);
        // The toast is removed first, so toastText afterwards reads only the refresh's toast.
        AppToast::shareInstance()->removeFromSuperview();
        // Scrolling by -150 drags the grid down past its top, the pull-down that asks for the
        // floors again. The result is asserted, so a grid that could not be dragged stops the
        // mode.
        ASSERT_TRUE(harness.scroll(grid, -150));
        settle();
        EXPECT_EQ(toastText(), failureTextNow());
        EXPECT_EQ(page->goodsArray().size(), floors);
        EXPECT_FALSE(grid->isHidden());
        EXPECT_GT(grid->numberOfItemsInSection(1), 0) << "the floors' goods stay";
        // This passes when the grid has no failure view at all, or has one that is hidden. Either
        // way the floors are not covered.
        EXPECT_TRUE(!grid->loadFailureView() || grid->loadFailureView()->isHidden()) << "the floors stay in view";

        // If mending fails fatally the mode stops here, rather than carrying a broken operator
        // into the next mode.
        ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
        // Returning to the root means the next mode pushes and loads a fresh page.
        me->popToRootViewController(false);
        settle();
    }
}

// The sellers' section of the home page, scrolled into view: the failure its footer shows, if any.
std::shared_ptr<ui::LoadFailureView> sellersFailure(HomeViewController& page)
{
    auto grid = page.collectionView();
    // Scrolling to the largest offset brings the last section into view. Forcing layout then
    // builds its supplementary views, so section 4's footer can be fetched. The scroll stays on
    // the grid after the call returns.
    grid->setContentOffset(grid->maximumContentOffset());
    grid->layoutIfNeeded();
    // Section 4 is the fifth of the five sections the sellers test asserts. A footer that is not
    // laid out comes back null, and the function reports no failure.
    auto footer = grid->supplementaryViewForElementKind(ui::CollectionView::ElementKindSectionFooter, 4);
    if (!footer)
        return nullptr;
    // Only the footer's direct subviews are searched, and the first LoadFailureView found is
    // returned. A failure view nested deeper would count as none.
    for (auto& view : footer->subviews()) {
        if (auto failure = std::dynamic_pointer_cast<ui::LoadFailureView>(view))
            return failure;
    }
    return nullptr;
}

// Nearby sellers that did not come keep their section on the home page, saying the failure with 重新加载 (the
// toast stays), never a page that ends as if the estate had none; asked again with the operator back, they come.
TEST_F(LoadFailureJourney, HomeSellersThatDidNotComeSaySoInTheirSection)
{
    walk(
        "kvtapp/rest/crmManageSellerInfo/manageSellerList",
        [] { return Screens::make(Screens::shared().home, "HomeViewController"); },
        [this](ui::ViewController& shown) {
            auto& page = dynamic_cast<HomeViewController&>(shown);
            EXPECT_TRUE(page.easyLiveDataArray().empty());
            EXPECT_EQ(toastText(), failureTextOfTheOutage());
            // The section count is asserted before the footer lookup, because sellersFailure reads
            // section 4, which must exist.
            ASSERT_EQ(page.collectionView()->numberOfSections(), 5) << "the sellers' section stays";
            auto failure = sellersFailure(page);
            ASSERT_TRUE(failure);
            EXPECT_FALSE(failure->isHidden());
            EXPECT_EQ(failure->text(), failureTextOfTheOutage());
        },
        [](ui::ViewController& shown) {
            auto failure = sellersFailure(dynamic_cast<HomeViewController&>(shown));
            return failure ? failure->retryButton() : nullptr;
        },
        [](ui::ViewController& shown) {
            auto& page = dynamic_cast<HomeViewController&>(shown);
            EXPECT_FALSE(page.easyLiveDataArray().empty());
            EXPECT_FALSE(page.sellersFailed());
            EXPECT_GT(page.collectionView()->numberOfItemsInSection(4), 0);
            // After the retry, the footer must hold no failure view at all, not merely a hidden
            // one, because sellersFailure does not look at isHidden.
            EXPECT_FALSE(sellersFailure(page));
        },
        "journey-home-sellers-failed");
}

// An account sign-in that did not come, or was refused, leaves the resident signed in as before: the pages that
// ask for the signed-in resident (the questionnaire list) still load, never a blank page.
TEST_F(LoadFailureJourney, AnAccountSignInThatDidNotComeLeavesTheResidentSignedIn)
{
    const std::string login = "kvtapp/rest/crmServiceInfo/login";
    // The refused reply sets only its body. Its status and content type keep Reply's defaults, so
    // it differs from the 500 reply only in what the body says.
    const Reply refused { .body = "<reply><list><result>0</result></list></reply>" };
    // Both replies, a server error and a refusal, must leave the earlier sign-in in place.
    for (auto& reply : { Reply { 500, "text/plain", "Internal Server Error" }, refused }) {
        // The trace shows the status, which tells the two rounds apart when a check fails.
        SCOPED_TRACE(reply.status);
        // The handler captures its own copy of the reply, so it stays valid after the loop moves
        // on.
        server.handle(login, [reply](const operatorstub::RecordedRequest&) { return reply; });
        auto signIn = std::make_shared<PersonalCenterCommonLoginViewController>();
        me->pushViewController(signIn, false);
        settle();
        signIn->UserName()->setText("13800138000");
        signIn->UserPassword()->setText("wrong");
        // toLogin is called directly after the fields are filled, rather than through a tapped
        // button.
        signIn->toLogin();
        settle();
        // Without a recorded sign-in request, the questionnaire check below would pass without any
        // sign-in being tried.
        ASSERT_TRUE(server.lastRequestTo(login));
        // Every visible alert is dismissed with button 0 and no animation, so none stays over the
        // pages pushed later.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        me->popToRootViewController(false);
        settle();

        auto list = std::make_shared<QuestionnaireSurveyViewController>();
        me->pushViewController(list, false);
        settle();
        // The questionnaire list asks as the signed-in resident, so non-empty data shows the
        // earlier session survived the failed sign-in.
        EXPECT_FALSE(list->questionnairData().empty()) << "asked for the resident still signed in";
        me->popToRootViewController(false);
        settle();
    }
}

// A table with no rows that says its failure in their place, with the failure text: its failure view.
std::shared_ptr<ui::LoadFailureView> failureInTheRowsPlace(ui::TableView& table, const std::string& text)
{
    // Non-fatal EXPECTs are used because gtest's fatal asserts only compile in functions returning
    // void, and this helper returns the view. Callers assert on the returned pointer instead.
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    // The view is taken only while the table reports showsLoadFailure. A failure view that is
    // present while the table does not report the failure counts as none.
    auto failure = table.showsLoadFailure() ? table.loadFailureView() : nullptr;
    EXPECT_TRUE(failure) << "the failure is said";
    if (failure) {
        EXPECT_FALSE(failure->isHidden());
        EXPECT_EQ(failure->text(), text);
    }
    return failure;
}

// The coupons of each tab: ten usable (a full page), three used; a tab's first page of them, later pages none.
void serveCouponTabs(operatorstub::StandInServer& server, const std::string& path)
{
    server.handle(path, [](const operatorstub::RecordedRequest& request) {
        // A missing pageNum counts as the first page. Any other page gets no rows. On the first
        // page, type 1 gets ten rows and any other type gets three. For example, type 2 and
        // pageNum 1 give three rows, and type 1 with pageNum 2 gives none.
        int count = request.param("pageNum").value_or("1") != "1" ? 0 : request.param("type") == "1" ? 10 : 3;
        std::string rows;
        for (int i = 0; i < count; ++i)
            rows += "<result><cpNo>" + request.param("type").value_or("") + "-" + std::to_string(i + 1) + "</cpNo></result>";
        return Reply { .body = "<list>" + rows + "</list>" };
    });
}

// A tab whose first page did not come says the failure alone, never over the coupons of the tab shown before;
// 重新加载 asks for that tab's first page again and shows its coupons.
TEST_F(LoadFailureJourney, ACouponTabThatDidNotComeShowsNoneOfTheTabBefore)
{
    const std::string path = "kvtapp/rest/goodsModuleInfo/checkCouponsListForUser";
    for (auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // The handler is installed at the top of each mode, so each mode starts with ten usable
        // coupons whatever the previous mode left on the path.
        serveCouponTabs(server, path);
        auto page = std::make_shared<CouponViewController>();
        me->pushViewController(page, false);
        settle();
        auto table = page->tableView();
        // Ten rows is the type 1 count in serveCouponTabs, so the page first shows the usable tab.
        ASSERT_EQ(page->couponDataArray().size(), 10u);

        breakOperator(mode.outage, path);
        // The switch to tab 2 is the request that fails. The ten usable coupons must not linger
        // under the used tab.
        ASSERT_TRUE(harness.tap(page->tabButton("2")));
        settle();
        EXPECT_EQ(page->couponUseState(), "2");
        EXPECT_TRUE(page->couponDataArray().empty()) << "the usable coupons are not the used ones";
        auto failure = failureInTheRowsPlace(*table, journeytest::failureTextOf(mode.outage));
        ASSERT_TRUE(failure);
        // A hidden load-more footer keeps the empty tab from offering, or ending, more pages
        // beneath the failure.
        EXPECT_TRUE(table->loadMoreFooter()->isHidden()) << "the failure stands in the coupons' place";
        // The snapshot is taken in the server-error mode only, giving one image per test.
        if (mode.outage == Outage::ServerError)
            harness.snapshot("journey-coupon-tab-failed");

        ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
        // The coupon handler is installed again after mending, so the retry gets the three used
        // coupons the checks below count.
        serveCouponTabs(server, path);
        ASSERT_TRUE(harness.tap(failure->retryButton()));
        settle();
        auto asked = server.lastRequestTo(path);
        ASSERT_TRUE(asked);
        // The retry must repeat the used tab's first page, type 2 and pageNum 1, not the tab shown
        // before.
        EXPECT_EQ(asked->param("type"), "2");
        EXPECT_EQ(asked->param("pageNum"), "1");
        ASSERT_EQ(page->couponDataArray().size(), 3u);
        // 2-1 is the first used coupon serveCouponTabs builds, proving the rows come from tab 2.
        EXPECT_EQ(page->couponDataArray().front()->cpNo(), "2-1");
        EXPECT_FALSE(table->showsLoadFailure());
        me->popToRootViewController(false);
        settle();
    }
}

// The house's bills: a tab whose bills did not come shows none of the other tab's, only the failure; 重新加载
// asks for that tab's bills again.
TEST_F(LoadFailureJourney, ABillTabThatDidNotComeShowsNoneOfTheTabBefore)
{
    const std::string path = "kvtapp/rest/chargeRecordInfo/billCateLogList";
    for (auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        auto page = std::make_shared<PropertyBillViewController>();
        me->pushViewController(page, false);
        settle();
        auto table = page->tableView();
        // The page opens on all of the house's bills, which must exist before the unpaid tab is
        // asked.
        ASSERT_FALSE(page->billListArray().empty()) << "all the house's bills";

        breakOperator(mode.outage, path);
        // The unpaid tab's handler is called directly. Its request is the one that fails.
        page->unpayBillBtnClickHandler();
        settle();
        EXPECT_TRUE(page->billListArray().empty()) << "all the bills are not the unpaid ones";
        auto failure = failureInTheRowsPlace(*table, failureTextOf(mode.outage));
        ASSERT_TRUE(failure);
        if (mode.outage == Outage::ServerError)
            harness.snapshot("journey-bill-tab-failed");

        ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
        ASSERT_TRUE(harness.tap(failure->retryButton()));
        settle();
        auto asked = server.lastRequestTo(path);
        ASSERT_TRUE(asked);
        // billType 0 is the value the unpaid tab's request carries, so the retry repeats the
        // unpaid question rather than the all-bills one.
        EXPECT_EQ(asked->param("billType"), "0");
        EXPECT_FALSE(table->showsLoadFailure());
        me->popToRootViewController(false);
        settle();
    }
}

// A list asked another question (a price band, a search) that did not come shows none of the rows it showed before,
// only the failure: they answer the question before. 重新加载 asks the new question again.
TEST_F(LoadFailureJourney, AListAskedAnotherQuestionThatDidNotComeShowsNoneOfTheRowsBefore)
{
    // Each Question pairs a page that lists something with a second question asked on it, and the
    // request parameter that question must carry.
    struct Question {
        const char* name;
        const char* path;
        std::function<std::shared_ptr<ui::ViewController>()> open;
        std::function<std::shared_ptr<ui::TableView>(ui::ViewController&)> table;
        std::function<size_t(ui::ViewController&)> rows;
        std::function<void(ui::ViewController&)> ask;
        // The parameter name and value the retried request must carry, proving the new question
        // was asked again.
        std::pair<const char*, const char*> asked;
    };
    const Question questions[] = {
        { "租房 by 0-1000", "kvtapp/rest/houseInfo/houseList",
            [] {
                auto page = std::make_shared<HousesServicesTradeViewController>();
                // The record type is set before the page loads, so its first list is the one the
                // price band then narrows.
                page->setRecordType("1");
                return page;
            },
            [](ui::ViewController& page) {
                return dynamic_cast<HousesServicesTradeViewController&>(page).buyListTable();
            },
            [](ui::ViewController& page) {
                return dynamic_cast<HousesServicesTradeViewController&>(page).buyListArray().size();
            },
            [](ui::ViewController& page) { dynamic_cast<HousesServicesTradeViewController&>(page).chooseFilter(2, 0); },
            { "maxPrice", "1000" } },
        { "the flea search zzz", "kvtapp/rest/secondhandTradingInfo/tradingList",
            [] { return std::make_shared<FleaMarketListViewController>(); },
            [](ui::ViewController& page) { return dynamic_cast<FleaMarketListViewController&>(page).tableView(); },
            [](ui::ViewController& page) {
                return dynamic_cast<FleaMarketListViewController&>(page).waresArray().size();
            },
            [](ui::ViewController& page) {
                auto& flea = dynamic_cast<FleaMarketListViewController&>(page);
                flea.searchTextField()->setText("zzz");
                // The search text is set before the search handler runs, so the request carries
                // title zzz.
                flea.searchBtnClickHandler();
            },
            { "title", "zzz" } },
    };
    // Every question runs in every mode, and each round opens a fresh page.
    for (auto& question : questions) {
        SCOPED_TRACE(question.name);
        for (auto& mode : kModes) {
            SCOPED_TRACE(mode.name);
            auto page = question.open();
            me->pushViewController(page, false);
            settle();
            // Rows must exist first, or an empty list after the failure would prove nothing.
            ASSERT_GT(question.rows(*page), 0u) << "the rows of the question before";

            breakOperator(mode.outage, question.path);
            question.ask(*page);
            settle();
            // The earlier rows answer the earlier question, so none may remain once the new one
            // fails.
            EXPECT_EQ(question.rows(*page), 0u) << "they are no answer to the question asked";
            auto table = question.table(*page);
            ASSERT_TRUE(table);
            auto failure = failureInTheRowsPlace(*table, failureTextOf(mode.outage));
            ASSERT_TRUE(failure);

            ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
            ASSERT_TRUE(harness.tap(failure->retryButton()));
            settle();
            auto asked = server.lastRequestTo(question.path);
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->param(question.asked.first), question.asked.second);
            EXPECT_FALSE(table->showsLoadFailure());
            me->popToRootViewController(false);
            settle();
        }
    }
}

// A picker whose choices did not come opens as the failure with a way to ask again in place, never as an empty
// picker or a blank page; asked again with the operator back, it offers the choices.
TEST_F(LoadFailureJourney, APickerWhoseChoicesDidNotComeOffersToAskAgain)
{
    // The newest sheet is taken as the last ActionSheet findAll returns; null when none is shown.
    auto lastSheet = [&]() -> std::shared_ptr<ui::ActionSheet> {
        auto sheets = harness.findAll<ui::ActionSheet>();
        return sheets.empty() ? nullptr : sheets.back();
    };
    // The titles are collected in button order, so the checks can search for a choice or for 重新加载.
    auto sheetButtons = [](ui::ActionSheet& sheet) {
        std::vector<std::string> titles;
        for (int index = 0; index < sheet.numberOfButtons(); ++index)
            titles.push_back(sheet.buttonTitleAtIndex(index));
        return titles;
    };
    // This returns false when no sheet is shown or no button has exactly this title. Callers
    // assert on the result.
    auto pressInSheet = [&](const std::string& title) {
        auto sheet = lastSheet();
        if (!sheet)
            return false;
        for (int index = 0; index < sheet->numberOfButtons(); ++index) {
            if (sheet->buttonTitleAtIndex(index) == title) {
                // The touch-up event is sent straight to the sheet's button rather than through a
                // harness tap.
                sheet->buttonAtIndex(index)->sendActions(ui::ControlEvent::TouchUpInside);
                return true;
            }
        }
        return false;
    };
    // A sheet picker: how its page opens, how the picker is opened, and one choice it offers once they came.
    struct SheetPicker {
        const char* name;
        const char* path;
        std::function<std::shared_ptr<ui::ViewController>()> open;
        std::function<void(ui::ViewController&)> pick;
        // The choice is a title that must appear among the sheet's buttons once the choices came.
        const char* choice;
    };
    const SheetPicker pickers[] = {
        { "the visitor pass's 拜访事由", operatorstub::VisitorService::kReasonsPath,
            [] { return std::make_shared<VisitorPassportViewController>(); },
            [](ui::ViewController& page) {
                auto& pass = dynamic_cast<VisitorPassportViewController&>(page);
                pass.didSelectRowAtIndexPath(*pass.table(), { 0, 3 });
            },
            "探亲访友" },
        { "the house form's 户型", "kvtapp/rest/houseInfo/houseSelector",
            [] { return std::make_shared<HousesServicesBuildingInfoViewController>(); },
            [](ui::ViewController& page) {
                dynamic_cast<HousesServicesBuildingInfoViewController&>(page).selectRow(0, 7);
            },
            "两室一厅" },
    };
    for (auto& picker : pickers) {
        SCOPED_TRACE(picker.name);
        for (auto& mode : kModes) {
            SCOPED_TRACE(mode.name);
            // The path is broken before the page opens, so the picker's first ask for choices
            // fails.
            breakOperator(mode.outage, picker.path);
            auto page = picker.open();
            me->pushViewController(page, false);
            settle();
            picker.pick(*page);
            settle();
            auto sheet = lastSheet();
            ASSERT_TRUE(sheet) << "the picker opens";
            // The sheet opens anyway, with the failure text as its title, instead of an empty list
            // of choices.
            EXPECT_EQ(sheet->title(), failureTextOf(mode.outage));
            auto buttons = sheetButtons(*sheet);
            EXPECT_NE(std::find(buttons.begin(), buttons.end(), "重新加载"), buttons.end());

            ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
            ASSERT_TRUE(pressInSheet("重新加载"));
            settle();
            // Any sheet left after 重新加载 is dismissed through its cancel button, so the next pick
            // opens a fresh one.
            if (auto shown = lastSheet())
                shown->dismissWithClickedButtonIndex(shown->cancelButtonIndex(), false);
            settle();
            // Picking again must now offer the choices fetched by the retry.
            picker.pick(*page);
            settle();
            sheet = lastSheet();
            ASSERT_TRUE(sheet);
            buttons = sheetButtons(*sheet);
            EXPECT_NE(std::find(buttons.begin(), buttons.end(), picker.choice), buttons.end()) << "the choices came";
            // The sheet is closed without animation before leaving, so no sheet carries over to
            // the next mode.
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
            me->popToRootViewController(false);
            settle();
        }
    }

    // The flea form's province picker: the failure in the list's place, never a blank 选择省份 page.
    const std::string cities = "kvtapp/rest/cityInfo/cityList";
    for (auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        auto form = std::make_shared<FleaMarketPublishViewController>();
        me->pushViewController(form, false);
        settle();
        // The path is broken only after the form loaded, so the form's own requests succeed and
        // only the province list fails.
        breakOperator(mode.outage, cities);
        form->toSelDiscinct();
        settle();
        // toSelDiscinct is expected to push the area picker. The cast yields null, and the assert
        // stops the mode, if anything else is on top.
        auto provinces = std::dynamic_pointer_cast<PersonalCenterAreaSelectViewController>(me->topViewController());
        ASSERT_TRUE(provinces);
        auto failure = failureInTheRowsPlace(*provinces->tableView(), failureTextOf(mode.outage));
        ASSERT_TRUE(failure);

        ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
        ASSERT_TRUE(harness.tap(failure->retryButton()));
        settle();
        // The retry must fill at least one province row and clear the failure.
        EXPECT_GT(provinces->tableView()->numberOfRowsInSection(0), 0);
        EXPECT_FALSE(provinces->tableView()->showsLoadFailure());
        me->popToRootViewController(false);
        settle();
    }
}

// A list page: where its rows come from, how it is opened, and its list (a table or a grid) and rows. A paged
// list also names the reply element of one row and its page size, so a full first page can be served and the
// next one fail. A list the demo holds nothing for names them too, with paged false: its rows are served.
struct ListPage {
    const char* name;
    const char* path;
    std::function<std::shared_ptr<ui::ViewController>()> open;
    // The list is returned as a ScrollView, so one entry type serves both tables and grids.
    std::function<std::shared_ptr<ui::ScrollView>(ui::ViewController&)> table;
    std::function<size_t(ui::ViewController&)> rows;
    // A null element means no full page can be built. The list is then served whatever the fixture
    // holds.
    const char* element { nullptr };
    // A page size of 0 means the retry is not re-served and the later-page suite skips the list.
    // Any other value makes serveFullFirstPage build that many rows.
    int pageSize { 0 };
    // When false, the list is left out of the later-page suite even if it has a page size. Its
    // rows are still served when it is retried.
    bool paged { true };
    // What a served row holds besides its id, for a list that shows only rows that name something.
    const char* fields { "" };
};

// gtest uses this to print a parameter, so failures and traces show the list's name rather than
// the struct's bytes.
void PrintTo(const ListPage& list, std::ostream* out) { *out << list.name; }

// Entries that end after the rows getter keep the defaults: no element, page size 0, paged true.
// They are retried with whatever the fixture serves.
const ListPage kListPages[] = {
    { "group-buy list", "kvtapp/rest/goodsModuleInfo/getGoodsModuleListForGroupBuy",
        [] { return std::make_shared<GrouponListViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<GrouponListViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<GrouponListViewController&>(page).grouponListArray().size();
        },
        "goods", GrouponListViewController::PageSize },
    { "goods comments", "kvtapp/rest/goodsModuleInfo/getEvaluations",
        [] {
            auto page = std::make_shared<GoodsCommentListViewController>();
            page->setWaresId("G1001");
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<GoodsCommentListViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<GoodsCommentListViewController&>(page).goodsCommentArray().size();
        },
        "result", static_cast<int>(GoodsCommentListViewController::kPerSize) },
    { "nearby businesses", "kvtapp/rest/crmManageSellerInfo/manageSellerList",
        [] { return std::make_shared<SurroundBusinessViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<SurroundBusinessViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<SurroundBusinessViewController&>(page).businessArray().size();
        },
        nullptr, 0 },
    { "business evaluations", "kvtapp/rest/crmManageSellerInfo/getSellerReviews",
        [] {
            auto page = std::make_shared<BusinessUserEvaluateViewController>();
            page->setSellerId("S01");
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<BusinessUserEvaluateViewController&>(page).table(); },
        [](ui::ViewController& page) {
            return dynamic_cast<BusinessUserEvaluateViewController&>(page).reviewsData().size();
        },
        "crmReview", static_cast<int>(BusinessUserEvaluateViewController::kPerSize) },
    { "neighbourhood shop discounts", "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryRec",
        [] { return std::make_shared<NearShopViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<NearShopViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<NearShopViewController&>(page).everydayDiscountArray().size();
        },
        "goods", static_cast<int>(NearShopViewController::kPerSize) },
    { "flea market", "kvtapp/rest/secondhandTradingInfo/tradingList",
        [] { return std::make_shared<FleaMarketListViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<FleaMarketListViewController&>(page).tableView(); },
        [](ui::ViewController& page) { return dynamic_cast<FleaMarketListViewController&>(page).waresArray().size(); },
        "trading", FleaMarketPaging::PerSize },
    { "my flea market", "kvtapp/rest/secondhandTradingInfo/tradingList",
        [] { return std::make_shared<MyFleaMarketViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<MyFleaMarketViewController&>(page).tableView(); },
        [](ui::ViewController& page) { return dynamic_cast<MyFleaMarketViewController&>(page).waresArray().size(); },
        "trading", FleaMarketPaging::PerSize },
    { "house listings", "kvtapp/rest/houseInfo/houseList",
        [] {
            auto page = std::make_shared<HousesServicesTradeViewController>();
            page->setRecordType("1");
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<HousesServicesTradeViewController&>(page).buyListTable(); },
        [](ui::ViewController& page) {
            return dynamic_cast<HousesServicesTradeViewController&>(page).buyListArray().size();
        },
        "house", static_cast<int>(HousesServicesTradeViewController::kPageSize) },
    { "new buildings", "kvtapp/rest/projectInfo/projectShowList",
        [] { return std::make_shared<BuildingsServicesBuildingShowViewController>(); },
        [](ui::ViewController& page) {
            return dynamic_cast<BuildingsServicesBuildingShowViewController&>(page).buildingShowTableView();
        },
        [](ui::ViewController& page) {
            return dynamic_cast<BuildingsServicesBuildingShowViewController&>(page).buildingShowListArray().size();
        },
        "project", static_cast<int>(BuildingsServicesBuildingShowViewController::kPageSize) },
    { "parcels", "kvtapp/rest/expressManageInfo/getExpressOrderListByOwnerId",
        [] { return std::make_shared<MyExpressViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<MyExpressViewController&>(page).tableView(); },
        [](ui::ViewController& page) { return dynamic_cast<MyExpressViewController&>(page).expressOrderList().size(); },
        "express", static_cast<int>(MyExpressViewController::PageSize) },
    { "house search", "kvtapp/rest/crmServiceInfo/getHouserInfoByParam",
        [] {
            auto page = std::make_shared<SearchAddressViewController>();
            // The search needs the project id from user defaults. The view is requested before the
            // search click, so the click acts on a loaded page.
            page->setProjectId(foundation::UserDefaults::standard().string("projectId"));
            page->view();
            page->searchButtonClicked();
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<SearchAddressViewController&>(page).table(); },
        [](ui::ViewController& page) {
            return dynamic_cast<SearchAddressViewController&>(page).searchResultArray().size();
        },
        "houseInfo", 10 },
    { "group-buy shops", "kvtapp/rest/goodsModuleInfo/getGbShops",
        [] {
            auto page = std::make_shared<GrouponShopListViewController>();
            page->setGoodsId("T2001");
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<GrouponShopListViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<GrouponShopListViewController&>(page).shopDataArray().size();
        } },
    { "bill payments", "kvtapp/rest/chargeRecordInfo/paymentRecordList",
        [] {
            auto page = std::make_shared<BillHistoryViewController>();
            page->setBuildingId("B7-3-1202");
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<BillHistoryViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<BillHistoryViewController&>(page).billHistoryArray().size();
        } },
    { "phone book", "kvtapp/rest/crmManagePhoneInfo/managePhoneList",
        [] { return std::make_shared<UserfulTelNoListViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<UserfulTelNoListViewController&>(page).table(); },
        [](ui::ViewController& page) {
            return dynamic_cast<UserfulTelNoListViewController&>(page).telDataArray().size();
        } },
    { "my repair posts", "kvtapp/rest/crmFeedBackInfo/feedBackOrderList",
        [] { return std::make_shared<MyPostRepairViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<MyPostRepairViewController&>(page).myPostWorkTable(); },
        [](ui::ViewController& page) {
            return dynamic_cast<MyPostRepairViewController&>(page).myPostRepairArrayData().size();
        } },
    { "after-sale history", "kvtapp/rest/goodsModuleInfo/getTbgAfterSaleDealRecordDetail",
        [] {
            auto page = std::make_shared<AfterSaleHistoryViewController>();
            page->setAfterSalesId("AS1");
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<AfterSaleHistoryViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<AfterSaleHistoryViewController&>(page).dealRecordDetailArray().size();
        },
        "tbgAfterSaleDealRecord", 2, false },
    { "parcel track", "kvtapp/rest/expressManageInfo/getExpressOrderTrackInfoByExpressId",
        [] {
            auto parcel = std::make_shared<ExpressOrderModel>();
            parcel->expressId = "E2001";
            auto page = std::make_shared<ExpressOrderTrackViewController>();
            page->setExpressOrderModel(parcel);
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<ExpressOrderTrackViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<ExpressOrderTrackViewController&>(page).orderTrackList().size();
        } },
    { "order track", "kvtapp/rest/goodsModuleInfo/getOrderTrack",
        [] {
            auto page = std::make_shared<PersonalCenterMyOrderTrackViewController>();
            page->initData("O3011", "20261212183001002", "待收货", 0);
            return page;
        },
        [](ui::ViewController& page) {
            return dynamic_cast<PersonalCenterMyOrderTrackViewController&>(page).tableView();
        },
        [](ui::ViewController& page) {
            return dynamic_cast<PersonalCenterMyOrderTrackViewController&>(page).orderTracks().size();
        } },
    { "store goods", "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryAndSort",
        [] {
            auto page = std::make_shared<GoodsForSaleViewController>();
            page->setSellerName("安心家政");
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<GoodsForSaleViewController&>(page).collectionView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<GoodsForSaleViewController&>(page).goodsForSaleArray().size();
        },
        nullptr, 0 },
    { "coupons", "kvtapp/rest/goodsModuleInfo/checkCouponsListForUser",
        [] { return std::make_shared<CouponViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<CouponViewController&>(page).tableView(); },
        [](ui::ViewController& page) { return dynamic_cast<CouponViewController&>(page).couponDataArray().size(); },
        "result", CouponViewController::PageSize },
    { "goods search", "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryAndSort",
        [] {
            auto page = std::make_shared<NormalGoodsListViewController>();
            page->setESearchGoodsType(0);
            return page;
        },
        [](ui::ViewController& page) {
            return dynamic_cast<NormalGoodsListViewController&>(page).goodsCollectionView();
        },
        [](ui::ViewController& page) { return dynamic_cast<NormalGoodsListViewController&>(page).goodsArray().size(); },
        "goods", static_cast<int>(GoodsGridPage::kPerSize) },
    { "store grid", "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryRec",
        [] { return std::make_shared<WaresListViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<WaresListViewController&>(page).collectionView(); },
        [](ui::ViewController& page) { return dynamic_cast<WaresListViewController&>(page).waresArray().size(); },
        "goods", static_cast<int>(WaresListViewController::kPerSize) },
    { "questionnaire list", "kvtapp/sync_SyncQuestionnaire_getAllQuestionnaireListTI.do",
        [] { return std::make_shared<QuestionnaireSurveyViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<QuestionnaireSurveyViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<QuestionnaireSurveyViewController&>(page).questionnairData().size();
        } },
    { "property bills", "kvtapp/rest/chargeRecordInfo/billCateLogList",
        [] { return std::make_shared<PropertyBillViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<PropertyBillViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<PropertyBillViewController&>(page).billListArray().size();
        } },
    { "questionnaire", "kvtapp/sync_SyncQuestionnaire_getQuestionnaireDetailTI.do",
        [] {
            auto page = std::make_shared<QuestionContentListViewController>();
            page->setQid("Q701");
            return page;
        },
        [](ui::ViewController& page) {
            return dynamic_cast<QuestionContentListViewController&>(page).questioncontentTableView();
        },
        [](ui::ViewController& page) {
            return dynamic_cast<QuestionContentListViewController&>(page).questionDetailList().size();
        } },
    { "repair steps", operatorstub::RepairService::kTrackPath,
        [] {
            auto post = std::make_shared<MyPostRepair>();
            post->orderId = "A1B2C3D4-0000-4000-8000-000000000001";
            auto page = std::make_shared<MyPostRepairFollowViewController>();
            page->setData(post);
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<MyPostRepairFollowViewController&>(page).myTableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<MyPostRepairFollowViewController&>(page).myDataArray().size();
        } },
    { "after-sale reasons", "kvtapp/rest/goodsModuleInfo/downloadAfterSalesReason",
        [] { return std::make_shared<AfterSaleReasonViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<AfterSaleReasonViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<AfterSaleReasonViewController&>(page).asReasonArray().size();
        } },
    // The failure stands in the wider, right-hand list; the types are the left-hand one's rows.
    { "repair categories", "kvtapp/rest/crmFeedBackInfo/serviceTypeList",
        [] { return std::make_shared<CategorySelectedViewController>(); },
        [](ui::ViewController& page) {
            return dynamic_cast<CategorySelectedViewController&>(page).subCategoryTableView();
        },
        [](ui::ViewController& page) {
            return dynamic_cast<CategorySelectedViewController&>(page).categories().parentCategory.size();
        },
        nullptr, 0 },
    { "goods categories", "kvtapp/rest/goodsModuleInfo/getGoodsCategoryArrayList",
        [] { return std::make_shared<GoodsCatagoryViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<GoodsCatagoryViewController&>(page).childTableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<GoodsCatagoryViewController&>(page).parentCategory().size();
        },
        nullptr, 0 },
    { "coupon picker", "kvtapp/rest/goodsModuleInfo/getCouponsInfoForGoods",
        [] {
            auto page = std::make_shared<CouponSelectViewController>();
            page->setGoodsId("G1001|G1002");
            return page;
        },
        [](ui::ViewController& page) { return dynamic_cast<CouponSelectViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<CouponSelectViewController&>(page).couponDataArray().size();
        },
        nullptr, 0 },
    { "customer classes", "kvtapp/rest/crmServiceInfo/customProperty",
        [] { return std::make_shared<PersonalCenterCustomerClassViewController>(); },
        [](ui::ViewController& page) {
            return dynamic_cast<PersonalCenterCustomerClassViewController&>(page).tableView();
        },
        [](ui::ViewController& page) {
            return dynamic_cast<PersonalCenterCustomerClassViewController&>(page).data().size();
        },
        "result", 3, false, "<propertyName>业主</propertyName>" },
    { "points rules", "kvtapp/rest/crmServiceInfo/getIntegralRulesDetail",
        [] { return std::make_shared<PersonalCenterIntegralRuleViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<PersonalCenterIntegralRuleViewController&>(page).table(); },
        [](ui::ViewController& page) {
            return dynamic_cast<PersonalCenterIntegralRuleViewController&>(page).ruleArray().size();
        },
        "integralRules", 3, false },
    { "order goods to comment", "kvtapp/rest/goodsModuleInfo/getOrderDetail",
        [] {
            auto page = std::make_shared<PersonalCenterMyOrderCommentViewController>();
            page->setOrderId("O3008");
            page->setOrderType(0);
            return page;
        },
        [](ui::ViewController& page) {
            return dynamic_cast<PersonalCenterMyOrderCommentViewController&>(page).table();
        },
        [](ui::ViewController& page) {
            auto order = dynamic_cast<PersonalCenterMyOrderCommentViewController&>(page).order();
            // An order that never came counts as zero rows.
            return order ? order->orderBase.materialsArray.size() : 0u;
        } },
    { "estate picker", "kvtapp/rest/projectInfo/sortProjectList",
        [] { return std::make_shared<SelectNeighborhoodViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<SelectNeighborhoodViewController&>(page).tableView(); },
        [](ui::ViewController& page) {
            return dynamic_cast<SelectNeighborhoodViewController&>(page).neighborhoodData().size();
        },
        "project", 3, false },
    { "contact addresses", "kvtapp/rest/crmServiceInfo/crmBuildLocation",
        [] { return std::make_shared<RoadAddressManageViewController>(); },
        [](ui::ViewController& page) {
            return dynamic_cast<RoadAddressManageViewController&>(page).roadAddressTable();
        },
        [](ui::ViewController& page) {
            return dynamic_cast<RoadAddressManageViewController&>(page).roadDataArray().size();
        },
        nullptr, 0 },
};

// The parcels are the resident's with a bound phone, the bill payments those of the owner's phone.
class ListLoadFailureJourney : public LoadFailureJourney, public testing::WithParamInterface<ListPage> {
protected:
    // The phone fields are added to the base fixture's signed-in user. The base record is not
    // touched, only the copy returned.
    Record signedInUser() const override
    {
        auto user = LoadFailureJourney::signedInUser();
        user["ownerCall"] = "13800138000";
        user["ownerPhone"] = "13800138000";
        return user;
    }

    // A full first page of rows that name nothing but an id; later pages are empty.
    void serveFullFirstPage(const ListPage& list)
    {
        // Worked example: element goods, page size 2 and no fields give two goods elements holding
        // ids 1 and 2. The element must be set whenever the page size is above zero, since it is
        // turned into a string for each row.
        std::string rows;
        for (int i = 0; i < list.pageSize; ++i)
            rows += "<" + std::string(list.element) + "><id>" + std::to_string(i + 1) + "</id>" + list.fields + "</"
                + list.element + ">";
        // The handler keeps its own copy of the rows, so it outlives this function.
        server.handle(list.path, [rows](const operatorstub::RecordedRequest& request) {
            // A request without pageNum counts as the first page. Every other page is served an
            // empty list.
            bool first = request.param("pageNum").value_or("1") == "1";
            return Reply { .body = "<list>" + (first ? rows : std::string()) + "</list>" };
        });
    }
};

// Spaces become dashes, so house search is saved as journey-list-failed-house-search.
std::string snapshotName(const ListPage& list)
{
    std::string name = "journey-list-failed-";
    for (char c : std::string(list.name))
        name += c == ' ' ? '-' : c;
    return name;
}

// A list whose first page did not come says so in the list's place, with its failure text and 重新加载: never an
// empty list, "没有更多数据了" or the rows of another list. Asked again with the operator back, its rows come.
TEST_P(ListLoadFailureJourney, AFirstPageThatDidNotComeIsAFailureNotAnEmptyList)
{
    const ListPage& list = GetParam();
    walk(
        list.path, list.open,
        [&](ui::ViewController& page) {
            // Zero rows alone could be an empty list, so the checks below require the failure to
            // be shown in the list's place.
            EXPECT_EQ(list.rows(page), 0u);
            auto table = list.table(page);
            ASSERT_TRUE(table);
            EXPECT_FALSE(table->isHidden());
            ASSERT_TRUE(table->showsLoadFailure());
            auto failure = table->loadFailureView();
            ASSERT_TRUE(failure);
            EXPECT_FALSE(failure->isHidden());
            EXPECT_EQ(failure->text(), failureTextOf(outage));
            // Grids and some tables have no load-more footer, so its checks apply only when there
            // is one.
            if (auto footer = table->loadMoreFooter()) {
                EXPECT_TRUE(footer->isHidden()) << "the failure stands in the list's place";
                // A footer marked as having no more data would say the list had ended, which a
                // failure must not say.
                EXPECT_FALSE(footer->hasNoMoreData());
            }
        },
        [&](ui::ViewController& page) {
            // A paged list asked again gets a full page; the others what the demo holds.
            if (list.pageSize)
                serveFullFirstPage(list);
            // The full page is installed before the button is handed back, so the tap that follows
            // is answered with it.
            auto failure = list.table(page)->loadFailureView();
            return failure ? failure->retryButton() : nullptr;
        },
        [&](ui::ViewController& page) {
            EXPECT_GT(list.rows(page), 0u);
            if (list.pageSize) {
                // Lists with a page size were served exactly one full page, so the count must
                // match it. The others only need some rows.
                EXPECT_EQ(list.rows(page), static_cast<size_t>(list.pageSize));
            }
            EXPECT_FALSE(list.table(page)->showsLoadFailure());
            // The failure view must still exist, now hidden, rather than be removed.
            EXPECT_TRUE(list.table(page)->loadFailureView()->isHidden());
        },
        snapshotName(list));
}

// A later page that did not come keeps the rows shown and says the failure in the footer, never the end of the
// list; a tap on the footer asks for that page again.
class PagedListLoadFailureJourney : public ListLoadFailureJourney { };

TEST_P(PagedListLoadFailureJourney, ALaterPageThatDidNotComeKeepsTheRowsAndSaysTheFailure)
{
    const ListPage& list = GetParam();
    for (auto& mode : kModes) {
        SCOPED_TRACE(mode.name);
        // One full first page is served for each mode, so the next page must be asked to reach
        // more rows.
        serveFullFirstPage(list);
        auto page = list.open();
        me->pushViewController(page, false);
        settle();
        auto table = list.table(*page);
        ASSERT_TRUE(table);
        // The count must equal a full page, or the list would not ask for a second page.
        ASSERT_EQ(list.rows(*page), static_cast<size_t>(list.pageSize));
        auto footer = table->loadMoreFooter();
        ASSERT_TRUE(footer);

        // Only requests after the first page fail.
        breakOperator(mode.outage, list.path);
        // A finger scrolls past the last row, which brings the footer into view.
        ASSERT_TRUE(harness.scroll(table, 3000));
        settle();
        // In the no-reply mode the last recorded request must still be the first page's; in the
        // other modes it must be the second page's. With no recorded request at all the value is
        // null, which fails both.
        EXPECT_EQ(server.lastRequestTo(list.path) ? server.lastRequestTo(list.path)->param("pageNum") : std::nullopt,
            mode.outage == Outage::NoReply ? std::optional<std::string>("1") : std::optional<std::string>("2"));
        EXPECT_EQ(list.rows(*page), static_cast<size_t>(list.pageSize)) << "the rows shown stay";
        EXPECT_TRUE(footer->hasFailed());
        EXPECT_FALSE(footer->isHidden());
        // The footer text must not contain the end-of-list phrase and must contain the mode's
        // failure text. The footer's own text is printed when the second check fails.
        EXPECT_EQ(footer->stateText().find("没有更多数据了"), std::string::npos);
        EXPECT_NE(footer->stateText().find(failureTextOf(mode.outage)), std::string::npos) << footer->stateText();
        // This passes when there is no failure view or it is hidden, so the rows already shown are
        // not covered.
        EXPECT_TRUE(!table->loadFailureView() || table->loadFailureView()->isHidden()) << "the rows stay in view";

        ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
        // The full first page is served again after mending, so page 2 is answered with an empty
        // list.
        serveFullFirstPage(list);
        // The request count before the tap, so exactly one new request can be required.
        auto asked = server.requestsTo(list.path).size();
        ASSERT_TRUE(harness.tap(footer));
        settle();
        ASSERT_EQ(server.requestsTo(list.path).size(), asked + 1);
        // The tap must repeat the page that failed, not restart at page 1.
        EXPECT_EQ(server.lastRequestTo(list.path)->param("pageNum"), "2") << "the page that failed, asked again";
        EXPECT_FALSE(footer->hasFailed());
        EXPECT_FALSE(table->showsLoadFailure());
        // Page 2 is served empty, so the count stays at one full page. With pageSize 10 the list
        // still holds 10 rows, not 20.
        EXPECT_EQ(list.rows(*page), static_cast<size_t>(list.pageSize));
        me->popToRootViewController(false);
        settle();
    }
}

std::string testName(const testing::TestParamInfo<ListPage>& info)
{
    std::string name;
    for (char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::vector<ListPage> pagedLists()
{
    std::vector<ListPage> paged;
    std::copy_if(std::begin(kListPages), std::end(kListPages), std::back_inserter(paged),
        [](const ListPage& list) { return list.pageSize > 0 && list.paged; });
    return paged;
}

// Every entry in kListPages runs the first-page failure test.
INSTANTIATE_TEST_SUITE_P(Lists, ListLoadFailureJourney, testing::ValuesIn(kListPages), testName);
// The same ListPage values, narrowed by pagedLists, run the later-page test under their own suite.
INSTANTIATE_TEST_SUITE_P(Lists, PagedListLoadFailureJourney, testing::ValuesIn(pagedLists()), testName);
// The lists that say they are asking while their first rows are asked for.
std::vector<ListPage> askingLists()
{
    std::vector<ListPage> lists;
    // Lists are looked up by exact name. A renamed entry is skipped without a word, and the suite
    // shrinks.
    for (auto* name : { "phone book", "questionnaire list", "bill payments" }) {
        auto list = std::find_if(std::begin(kListPages), std::end(kListPages),
            [name](const ListPage& page) { return std::string(page.name) == name; });
        if (list != std::end(kListPages))
            lists.push_back(*list);
    }
    // The notice list is not in kListPages; it is added here and counts its rows through
    // objsArray.
    lists.push_back({ "notice list", "kvtapp/rest/goodsModuleInfo/getMsgPushDetail",
        [] { return std::make_shared<MessageViewController>(); },
        [](ui::ViewController& page) { return dynamic_cast<MessageViewController&>(page).tableView(); },
        [](ui::ViewController& page) { return dynamic_cast<MessageViewController&>(page).objsArray().size(); } });
    return lists;
}

// The fixture inherits the phone fields of ListLoadFailureJourney, so the bill payments list asks
// as the owner's phone.
class AskingListJourney : public ListLoadFailureJourney { };

// A list whose first rows the operator holds says "正在加载..." in their place, never a blank page; when the
// operator answers wrongly the failure takes its place with 重新加载, and asked again the rows come.
TEST_P(AskingListJourney, AListSaysItIsAskingUntilItsRowsOrItsFailureCome)
{
    using namespace std::chrono_literals;
    const ListPage& list = GetParam();
    // asked is set when the request reaches the server, and answer releases it. Both are atomics
    // because the server thread and the test thread read and write them.
    struct Gate {
        std::atomic<bool> asked { false };
        std::atomic<bool> answer { false };
    };
    // Shared with the server's thread, which may outlive a failed test's body.
    auto gate = std::make_shared<Gate>();
    server.handle(list.path, [gate](const operatorstub::RecordedRequest&) {
        gate->asked = true;
        // The handler waits up to 2000 rounds of 5 ms, about ten seconds, for answer, then replies
        // with a 500 whether or not it was released.
        for (int waited = 0; !gate->answer && waited < 2000; ++waited)
            std::this_thread::sleep_for(5ms);
        return Reply { 500, "text/plain", "Internal Server Error" };
    });
    auto page = list.open();
    me->pushViewController(page, false);
    // The checks wait until the server holds the request, so the page is caught while it is still
    // asking.
    ASSERT_TRUE(harness.runUntil([&] { return gate->asked.load(); })) << "the list was asked for";
    // The main run loop is drained and the window laid out, so the loading state the request set
    // up is on screen before it is checked.
    foundation::RunLoop::main().drain();
    app->window()->layoutIfNeeded();
    auto table = list.table(*page);
    ASSERT_TRUE(table);
    EXPECT_EQ(list.rows(*page), 0u);
    EXPECT_TRUE(table->showsLoading());
    // The asking text is searched for only inside this page's view, so text on another screen
    // cannot satisfy the check.
    EXPECT_TRUE(harness.findByText(kListAskingText, { .root = page->view().get() })) << "the list says it is asking";
    if (std::string(list.name) == "phone book")
        harness.snapshot("journey-list-asking-phone-book");

    // Releasing the gate lets the held request finish with its 500, which must replace the asking
    // text with the failure.
    gate->answer = true;
    settle();
    EXPECT_FALSE(harness.findByText(kListAskingText, { .root = page->view().get() }));
    ASSERT_TRUE(table->showsLoadFailure());
    EXPECT_TRUE(harness.findByText(kServiceFailureText, { .root = page->view().get() }));
    // The retry control is found by its visible text and must be a Button, so it can be tapped.
    auto retry = std::dynamic_pointer_cast<ui::Button>(harness.findByText("重新加载", { .root = page->view().get() }));
    ASSERT_TRUE(retry);

    // With the services installed on the server again, the retry must bring rows rather than
    // another 500.
    services.install(server);
    ASSERT_TRUE(harness.tap(retry));
    settle();
    EXPECT_GT(list.rows(*page), 0u);
    EXPECT_FALSE(table->showsLoadFailure());
    EXPECT_FALSE(harness.findByText(kListAskingText, { .root = page->view().get() }));
}

// Only the lists askingLists picks run the asking test; its notice entry is the one not taken from
// kListPages.
INSTANTIATE_TEST_SUITE_P(Lists, AskingListJourney, testing::ValuesIn(askingLists()), testName);
}
