/*
 * Parameterised journeys check that a detail page whose record the operator stub did not deliver
 * shows a failure view with a retry button where the record goes, leaves its actions disabled and
 * toasts the failure, and then loads the record when retried. Each RecordPage row bundles the
 * endpoint, a factory for the page, and accessors for the page's record state, the shown text and
 * the action controls. The first suite passes these as callbacks to the fixture's walk, together
 * with a snapshot name. The second suite reuses six rows but answers with an empty root document
 * instead of an outage. Three single tests cover a flea market reload after coming back, the
 * group-buy order's right nav-bar item, and the order comment list.
 */
#include "account/profile/PersonalCenterModBaseInfoViewController.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "home/bills/BillDetailViewController.h"
#include "home/repairs/PostDetailViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "neighbourhood/flea/FleaMarketDetailViewController.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescViewController.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/aftersale/AfterSaleCheckViewController.h"
#include "orders/comments/PersonalCenterMyOrderCommentViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/RecordLoad.h"
#include "platform/ui/TextField.h"
#include "server/AfterSaleService.h"
#include "server/FleaMarketService.h"
#include "server/OrderDetailService.h"
#include "server/RepairService.h"
#include "server/SeedXml.h"
#include "tests/journeys/LoadFailureJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using journeytest::failureTextOf;
using journeytest::LoadFailureJourney;
using operatorstub::Reply;

// A page that shows one record asked of the operator: where the record comes from, how the page is opened, its
// record keeping, what it shows of the record (and what the demo holds there), and the actions that wait for it.
// A record the demo holds none of is served before the page asks again.
struct RecordPage {
    // Feeds both the gtest parameter name, through testName, and the snapshot name, so it must
    // differ between rows.
    const char* name;
    // Endpoint the opened page asks for its record; the same path is broken for the outage and
    // given the served body before the retry.
    const char* path;
    // Returns a fresh page with its id already set but not yet pushed; each call builds a new
    // page.
    std::function<std::shared_ptr<ui::ViewController>()> open;
    // The returned reference points into the page, so it is only valid while that page is alive.
    std::function<const ui::RecordLoad&(ui::ViewController&)> record;
    // Reads what the page currently shows where the record goes; it is compared against expected,
    // with NE before the retry and EQ after it.
    std::function<std::string(ui::ViewController&)> shown;
    const char* expected;
    // Controls that must stay disabled while the record is missing and become enabled once it
    // loads; an empty vector skips both checks.
    std::function<std::vector<std::shared_ptr<ui::Control>>(ui::ViewController&)> actions;
    // Null when the restored stub already holds the record; otherwise an XML body that is
    // registered for path just before the retry is tapped.
    const char* served { nullptr };
};

// gtest calls this to print a parameter in failure messages, so a failing row shows its name
// instead of raw bytes.
void PrintTo(const RecordPage& page, std::ostream* out) { *out << page.name; }

template<class Page>
Page& as(ui::ViewController& page)
{
    // A reference dynamic_cast throws std::bad_cast when a row's accessor is paired with the wrong
    // page type, instead of reading through a bad pointer.
    return dynamic_cast<Page&>(page);
}

// Both order rows open this one controller and differ only in the id and the type passed to
// setOrderId: goods order "O3011" with 0, group-buy "JT9" with 2.
std::shared_ptr<ui::ViewController> orderDetail(const std::string& orderId, int64_t type)
{
    auto page = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    page->setOrderId(orderId, type);
    return page;
}

const ui::RecordLoad& orderRecord(ui::ViewController& page)
{
    return as<PersonalCenterMyOrderDetailViewController>(page).recordLoad();
}

std::string orderState(ui::ViewController& page)
{
    return as<PersonalCenterMyOrderDetailViewController>(page).label("state")->text();
}

// Only the group-buy order, after-sale case and month's bill rows carry a served body.
const RecordPage kRecordPages[] = {
    { "goods order", operatorstub::OrderDetailService::kDetailPath, [] { return orderDetail("O3011", 0); }, orderRecord,
        orderState, "待收货", [](ui::ViewController&) { return std::vector<std::shared_ptr<ui::Control>> {}; } },
    { "group-buy order", "kvtapp/rest/goodsModuleInfo/getOrderDetailForGroupBuy", [] { return orderDetail("JT9", 2); },
        orderRecord, orderState, "已完成",
        [](ui::ViewController&) { return std::vector<std::shared_ptr<ui::Control>> {}; },
        "<root><groupBuyOrder><orderId>JT9</orderId><orderNum>20261201100000001</orderNum><gbTitle>家庭保洁三次团购</"
        "gbTitle>"
        "<orderStatus>3</orderStatus><totalMoney>99.00</totalMoney><ticketNo>T-1</ticketNo></groupBuyOrder></root>" },
    { "group-buy detail", "kvtapp/rest/goodsModuleInfo/getGbDetail",
        [] {
            auto page = std::make_shared<GrouponDetailViewController>();
            page->setGrouponId("T2001");
            return page;
        },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            return as<GrouponDetailViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) {
            return as<GrouponDetailViewController>(page).goodsNameBtn()->title(ui::Normal);
        },
        "家庭保洁三次团购",
        [](ui::ViewController& page) -> std::vector<std::shared_ptr<ui::Control>> {
            auto& detail = as<GrouponDetailViewController>(page);
            return { detail.buyBtn(), detail.favoriteBtn() };
        } },
    { "home service detail", "kvtapp/rest/goodsModuleInfo/getServiceGoodModule",
        [] {
            auto page = std::make_shared<DetailServiceViewController>();
            page->setServiceId("70");
            return page;
        },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            return as<DetailServiceViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) { return as<DetailServiceViewController>(page).serviceNameLabel()->text(); },
        "家庭保洁",
        [](ui::ViewController& page) -> std::vector<std::shared_ptr<ui::Control>> {
            auto& detail = as<DetailServiceViewController>(page);
            return { detail.bookButton(), detail.priceDetailBtn() };
        } },
    { "goods detail", "kvtapp/rest/goodsModuleInfo/getGoodsDetail",
        [] {
            auto page = std::make_shared<WaresDetailViewController>();
            page->setWaresId("G1001");
            return page;
        },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            return as<WaresDetailViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) {
            // goodsName is optional; value_or("") lets an absent name compare as an empty string
            // against the expected text.
            return as<WaresDetailViewController>(page).waresDetail()->goodsName.value_or("");
        },
        "有机大米",
        [](ui::ViewController& page) -> std::vector<std::shared_ptr<ui::Control>> {
            auto& detail = as<WaresDetailViewController>(page);
            return { detail.addIntoCartBtn(), detail.buyNowBtn(), detail.favoriteBtn() };
        } },
    { "flea market item", operatorstub::FleaMarketService::kDetailPath,
        [] {
            auto page = std::make_shared<FleaMarketDetailViewController>();
            page->setOrderId("st-7-01");
            return page;
        },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            return as<FleaMarketDetailViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) { return as<FleaMarketDetailViewController>(page).waresTitle()->text(); },
        "九成新自行车",
        [](ui::ViewController& page) -> std::vector<std::shared_ptr<ui::Control>> {
            return { as<FleaMarketDetailViewController>(page).dialButton() };
        } },
    { "house listing", "kvtapp/rest/houseInfo/houseDetail",
        [] {
            auto page = std::make_shared<HousesServicesHouseDescViewController>();
            page->setRecordId("H001");
            return page;
        },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            return as<HousesServicesHouseDescViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) { return as<HousesServicesHouseDescViewController>(page).projectName()->text(); },
        "阳光花园",
        [](ui::ViewController& page) -> std::vector<std::shared_ptr<ui::Control>> {
            return { as<HousesServicesHouseDescViewController>(page).mapButton() };
        } },
    { "new building", "kvtapp/rest/projectInfo/projectShowDetail",
        [] {
            auto page = std::make_shared<BuildingsServicesBuildingInfoViewController>();
            page->setProjectId("P01");
            return page;
        },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            return as<BuildingsServicesBuildingInfoViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) {
            return as<BuildingsServicesBuildingInfoViewController>(page).projectName()->text();
        },
        "湖光新城", [](ui::ViewController&) { return std::vector<std::shared_ptr<ui::Control>> {}; } },
    { "repair post", operatorstub::RepairService::kDetailPath,
        [] {
            auto page = std::make_shared<PostDetailViewController>();
            page->setOrderId("A1B2C3D4-0000-4000-8000-000000000001");
            return page;
        },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            return as<PostDetailViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) { return as<PostDetailViewController>(page).myLabelOrderId()->text(); },
        "BX201612050001",
        [](ui::ViewController& page) -> std::vector<std::shared_ptr<ui::Control>> {
            return { as<PostDetailViewController>(page).imgButton() };
        } },
    { "after-sale case", operatorstub::AfterSaleService::kDetailPath,
        [] {
            auto page = std::make_shared<AfterSaleCheckViewController>();
            page->setOrderId("O3010", "G1006");
            return page;
        },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            return as<AfterSaleCheckViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) { return as<AfterSaleCheckViewController>(page).stateLebel()->text(); }, "申请中",
        [](ui::ViewController&) { return std::vector<std::shared_ptr<ui::Control>> {}; },
        "<root><tbgAfterSale><afterSalesId>AS1</afterSalesId><afterSalesStateId>0</afterSalesStateId>"
        "<afterSalesStateName>申请中</afterSalesStateName><afterSalesTypeId>1</afterSalesTypeId>"
        "<afterSalesTypeName>退货退款</afterSalesTypeName><refundAmount>8.50</refundAmount>"
        "<afterSaleNum>1</afterSaleNum></tbgAfterSale></root>" },
    { "month's bill", "kvtapp/rest/chargeRecordInfo/billList",
        [] {
            auto page = std::make_shared<BillDetailViewController>();
            page->setBuildingId("B7-3-1202");
            return page;
        },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            // The expected total carries a trailing space, and both checks compare exactly, so
            // that space is part of the match.
            return as<BillDetailViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) { return as<BillDetailViewController>(page).totalCost()->text(); }, "￥12.30 ",
        [](ui::ViewController&) { return std::vector<std::shared_ptr<ui::Control>> {}; },
        "<root><bill><billId>B1</billId><receivable>12.30</receivable></bill></root>" },
    { "profile form", "kvtapp/rest/projectSettingInfo/getOwnerList",
        [] { return std::make_shared<PersonalCenterModBaseInfoViewController>(); },
        [](ui::ViewController& page) -> const ui::RecordLoad& {
            // The profile form is opened with no setter call, so only the page's own request
            // decides which record it asks for.
            return as<PersonalCenterModBaseInfoViewController>(page).recordLoad();
        },
        [](ui::ViewController& page) { return as<PersonalCenterModBaseInfoViewController>(page).userName()->text(); },
        "李雷",
        [](ui::ViewController& page) -> std::vector<std::shared_ptr<ui::Control>> {
            return { as<PersonalCenterModBaseInfoViewController>(page).commitButton() };
        } },
};

// LoadFailureJourney provides server, services, harness, me, outage and walk; WithParamInterface
// supplies one RecordPage per instantiated test.
class RecordLoadFailureJourney : public LoadFailureJourney, public testing::WithParamInterface<RecordPage> { };

// A page whose record did not come says so in the record's place, with its failure text and 重新加载, never a
// blank page, placeholders taken for the record or actions live on nothing; the toast still says the failure.
// Asked again with the operator back, the record shows and its actions are live.
TEST_P(RecordLoadFailureJourney, ARecordThatDidNotComeIsSaidAndLoadedAgain)
{
    // Refers into kRecordPages or into the vector built by recordlessAnswerPages, both of which
    // outlive the test.
    const RecordPage& record = GetParam();
    // walk is handed, in order: the path, the opener, the check while the record is missing, a
    // callback returning the retry control, the check after the retry, and the snapshot name.
    walk(
        record.path, record.open,
        [&](ui::ViewController& page) {
            auto& load = record.record(page);
            // The ASSERT below returns from this lambda only, so the later lines that dereference
            // the failure view do not run without one.
            EXPECT_FALSE(load.hasLoaded());
            ASSERT_TRUE(load.showsFailure());
            auto failure = load.failureView();
            ASSERT_TRUE(failure);
            EXPECT_TRUE(harness.isVisible(*failure));
            // failureTextOf maps the fixture's outage to its text; the view and the toast must
            // both carry that same text.
            EXPECT_EQ(failure->text(), failureTextOf(outage));
            EXPECT_TRUE(harness.isVisible(*failure->retryButton()));
            // Guards against a placeholder that happens to equal the record's text being mistaken
            // for the loaded record.
            EXPECT_NE(record.shown(page), record.expected);
            for (auto& action : record.actions(page))
                EXPECT_FALSE(action->isEnabled());
            EXPECT_EQ(toastText(), failureTextOf(outage));
        },
        [&](ui::ViewController& page) {
            // The body is copied into a std::string held by the handler, so the handler owns its
            // text whenever the server calls it.
            if (record.served) {
                std::string body = record.served;
                server.handle(
                    record.path, [body](const operatorstub::RecordedRequest&) { return Reply { .body = body }; });
            }
            auto failure = record.record(page).failureView();
            // Yields null when no failure view exists; the earlier check has already failed in
            // that case.
            return failure ? failure->retryButton() : nullptr;
        },
        [&](ui::ViewController& page) {
            auto& load = record.record(page);
            EXPECT_TRUE(load.hasLoaded());
            EXPECT_FALSE(load.showsFailure());
            EXPECT_EQ(record.shown(page), record.expected);
            for (auto& action : record.actions(page))
                EXPECT_TRUE(action->isEnabled());
        },
        [&] {
            // Spaces become hyphens and every other character is kept, so "goods order" gives
            // "journey-record-failed-goods-order".
            std::string name = "journey-record-failed-";
            for (char c : std::string(record.name))
                name += c == ' ' ? '-' : c;
            return name;
        }());
}

// gtest accepts only letters, digits and underscores in parameter names, so every other byte
// becomes '_'. For example, "after-sale case" gives "after_sale_case" and "month's bill" gives
// "month_s_bill". The unsigned char cast keeps isalnum defined for bytes above 127.
std::string testName(const testing::TestParamInfo<RecordPage>& info)
{
    std::string name;
    for (char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The third argument, testName, replaces gtest's numeric suffixes with names derived from the
// rows.
INSTANTIATE_TEST_SUITE_P(Records, RecordLoadFailureJourney, testing::ValuesIn(kRecordPages), testName);

// A page opened while the operator answers a document without its record says the failure in the record's place,
// with 重新加载, never a record of no facts (no state, no name, nothing to buy); asked again with the operator back,
// the record shows.
class RecordlessAnswerJourney : public RecordLoadFailureJourney { };

// Runs without walk: the empty answer, the retry and the checks are all driven inline.
TEST_P(RecordlessAnswerJourney, AnAnswerWithoutTheRecordIsAFailureNotABlankRecord)
{
    const RecordPage& record = GetParam();
    // The service answers successfully, but the document has no record under its root; the page
    // must treat this as a failure, not as a record with empty fields.
    server.handle(record.path, [](const operatorstub::RecordedRequest&) {
        return Reply { .body = operatorstub::SeedXml::document("<root></root>\n") };
    });
    auto page = record.open();
    me->pushViewController(page, false);
    settle();
    auto& load = record.record(*page);
    EXPECT_FALSE(load.hasLoaded());
    ASSERT_TRUE(load.showsFailure()) << "the failure stands in the record's place";
    EXPECT_TRUE(harness.isVisible(*load.failureView()));
    // The empty answer is checked against kServiceFailureText directly, since no outage was set
    // here.
    EXPECT_EQ(load.failureView()->text(), kServiceFailureText);
    EXPECT_EQ(toastText(), kServiceFailureText);
    for (auto& action : record.actions(*page))
        EXPECT_FALSE(action->isEnabled());
    // testName reads only info.param, so the index 0 given to TestParamInfo has no effect on the
    // name.
    harness.snapshot(
        std::string("journey-recordless-answer-") + testName(testing::TestParamInfo<RecordPage>(record, 0)));

    // The stub services are installed first, and the row's served handler is registered after
    // them.
    services.install(server);
    if (record.served) {
        std::string body = record.served;
        server.handle(record.path, [body](const operatorstub::RecordedRequest&) { return Reply { .body = body }; });
    }
    // Asserted so that the load checks below run only if the retry button was actually tapped.
    ASSERT_TRUE(harness.tap(load.failureView()->retryButton()));
    settle();
    EXPECT_TRUE(load.hasLoaded());
    EXPECT_FALSE(load.showsFailure());
    EXPECT_EQ(record.shown(*page), record.expected);
}

// Keeps kRecordPages order, not the order of the name list, and copies each matching row; a name
// with no row simply adds nothing.
std::vector<RecordPage> recordlessAnswerPages()
{
    std::vector<RecordPage> pages;
    for (auto& record : kRecordPages) {
        for (const char* name : { "goods order", "group-buy order", "group-buy detail", "after-sale case",
                 "goods detail", "home service detail" })
            if (std::string(record.name) == name)
                pages.push_back(record);
    }
    return pages;
}

// Shares the "Records" prefix with the first instantiation; gtest keeps them apart by suite name.
INSTANTIATE_TEST_SUITE_P(Records, RecordlessAnswerJourney, testing::ValuesIn(recordlessAnswerPages()), testName);
}

namespace {

// A flea market item once shown stays in view when it is asked again on coming back (from its picture, say)
// and that load fails: the toast says the failure, the item is neither hidden nor covered.
TEST_F(LoadFailureJourney, AFleaMarketItemShownStaysWhenItsReloadFails)
{
    // Opened with the stub healthy, so the item loads before anything is broken.
    auto page = std::make_shared<FleaMarketDetailViewController>();
    page->setOrderId("st-7-01");
    me->pushViewController(page, false);
    settle();
    ASSERT_TRUE(page->recordLoad().hasLoaded());
    ASSERT_EQ(page->waresTitle()->text(), "九成新自行车");

    // Only the detail path is broken, and only after the item is shown.
    breakOperator(journeytest::Outage::ServerError, operatorstub::FleaMarketService::kDetailPath);
    // Pushing a plain controller and popping it makes the page appear again, which is what
    // triggers the reload here.
    me->pushViewController(std::make_shared<ui::ViewController>(), false);
    settle();
    me->popViewController(false);
    settle();
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_TRUE(harness.isVisible(*page->tableView()));
    EXPECT_TRUE(harness.isVisible(*page->waresTitle()));
    // A failed reload must not swap the shown item for the failure view, and its dial button stays
    // enabled.
    EXPECT_FALSE(page->recordLoad().showsFailure());
    EXPECT_TRUE(page->dialButton()->isEnabled());
}

}

namespace {

// A group-buy order that did not come has no tickets to share, but does not say it has none: it says the order
// did not load.
TEST_F(LoadFailureJourney, AGroupBuyOrderThatDidNotComeDoesNotSayItHasNoTicketsToShare)
{
    // Broken before the page is opened, so the order never loads.
    breakOperator(journeytest::Outage::ServerError, "kvtapp/rest/goodsModuleInfo/getOrderDetailForGroupBuy");
    auto page = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    page->setOrderId("JT9", 2);
    me->pushViewController(page, false);
    settle();
    ASSERT_TRUE(page->recordLoad().showsFailure());
    page->navBarRightItemClick();
    settle();
    EXPECT_EQ(toastText(), "订单信息未能加载，请重新加载");
    // The page stays on top, so no page was pushed for sharing.
    EXPECT_EQ(me->topViewController(), page);
}

}

namespace {

// The goods to comment are an order's: an answer without the order is said in the list's place, never an order
// without goods to comment.
TEST_F(LoadFailureJourney, GoodsToCommentOfAnAnswerWithoutTheOrderAreAFailureNotNone)
{
    // The comment page asks for the order detail path, and here it gets a document with no order
    // in it.
    server.handle(operatorstub::OrderDetailService::kDetailPath, [](const operatorstub::RecordedRequest&) {
        return Reply { .body = operatorstub::SeedXml::document("<root></root>\n") };
    });
    auto page = std::make_shared<PersonalCenterMyOrderCommentViewController>();
    page->setOrderId("O3008");
    page->setOrderType(0);
    me->pushViewController(page, false);
    settle();
    // With no order in the answer, order() stays null rather than holding an order without goods.
    EXPECT_FALSE(page->order());
    auto table = page->table();
    ASSERT_TRUE(table->showsLoadFailure()) << "the failure stands in the goods' place";
    EXPECT_EQ(table->loadFailureView()->text(), kServiceFailureText);
    EXPECT_EQ(toastText(), kServiceFailureText);

    // Restoring the stub services lets the retry receive the real order for "O3008".
    services.install(server);
    ASSERT_TRUE(harness.tap(table->loadFailureView()->retryButton()));
    settle();
    ASSERT_TRUE(page->order());
    EXPECT_FALSE(page->order()->orderBase.materialsArray.empty());
    EXPECT_FALSE(table->showsLoadFailure());
}

}
