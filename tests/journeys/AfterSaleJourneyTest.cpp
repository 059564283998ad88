/*
 * Follows after-sale applications on goods orders from the "实物订单" list through the apply form,
 * reason picker, detail, history and message board, against the OrderService and AfterSaleService
 * modules. SetUp opens the "我" tab and the order list and keeps both in fields, which TearDown
 * releases before the base teardown. Tests move by taps or by direct calls on pages. finish()
 * waits until a page has both ended its exchange and hidden its overlay before anything else is
 * read. Assertions read screen text as well as what the services recorded: parameters sent to
 * kSavePath, the list of applications, and an order's asState field.
 */
#include "app/Screens.h"
#include "orders/aftersale/AfterSaleApplyViewController.h"
#include "orders/aftersale/AfterSaleCheckViewController.h"
#include "orders/aftersale/AfterSaleHistoryViewController.h"
#include "orders/aftersale/AfterSaleReasonViewController.h"
#include "orders/aftersale/MyCouponsRefundApplyViewController.h"
#include "orders/aftersale/PersonalCenterApplyRefundViewController.h"
#include "orders/aftersale/PersonalCenterMsgBoardViewController.h"
#include "orders/PersonalCenterMyOrderCommodityDetailCell.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/PersonalCenterMyOrderFooterView.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "server/AfterSaleService.h"
#include "server/OrderService.h"
#include "server/SeedXml.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace std::chrono_literals;
using operatorstub::AfterSaleService;
using operatorstub::OrderService;

// The demo resident asks for a refund on the paid order O3010 (waiting to be sent) from "实物订单", and
// follows the application through its detail, history, message board, a change and the withdrawal.
class AfterSaleJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        // Returns without launching when the base setup failed. gtest skips the test body after a
        // fatal SetUp failure, so me and list are never used while null.
        if (HasFatalFailure())
            return;
        launch();
        me = openMeTab();
        ASSERT_TRUE(me);
        ASSERT_TRUE(harness.tapText("实物订单"));
        settle();
        list = std::dynamic_pointer_cast<PersonalCenterMyOrderViewController>(me->topViewController());
        ASSERT_TRUE(list);
    }

    void TearDown() override
    {
        // Releases the fixture's hold on the order list and the tab before the base teardown runs.
        list.reset();
        me.reset();
        SignedInJourney::TearDown();
    }

    template<class Page>
    std::shared_ptr<Page> top()
    {
        // Null when the top page is of another type, which lets tests assert that no form was
        // pushed.
        return std::dynamic_pointer_cast<Page>(me->topViewController());
    }

    // Waits for the page's exchange and for its overlay, which takes every touch while it shows.
    template<class Page>
    void finish(Page& page)
    {
        settle();
        // Polls both conditions for up to 10 seconds. The settle() before lets the request start,
        // and the one after lets the resulting navigation or toast run.
        ASSERT_TRUE(harness.runUntil([&] { return !page.submitting() && !page.HUD().isShowing(); }, 10s));
        settle();
    }

    bool tapAction(const std::string& orderId, const std::string& title)
    {
        // Finds the goods order's section by orderId, skipping sections whose variant holds
        // another model. It scrolls that section to the top so its footer view exists, then taps
        // the first visible footer button whose normal title matches. Returns false when the
        // footer or such a button is missing or the tap fails, and also when no section matches.
        auto& orders = list->orderArray();
        for (size_t section = 0; section < orders.size(); ++section) {
            auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&orders[section]);
            if (!goods || (*goods)->orderBase.orderId != orderId)
                continue;
            auto index = static_cast<int>(section);
            list->tableView()->scrollToRowAtIndexPath(
                ui::IndexPath::forRow(0, index), ui::TableViewScrollPosition::Top, false);
            app->window()->layoutIfNeeded();
            auto footer = std::dynamic_pointer_cast<PersonalCenterMyOrderFooterView>(list->tableView()->footerViewForSection(index));
            if (!footer)
                return false;
            for (auto& button : footer->buttons()) {
                if (!button->isHidden() && button->title(ui::Normal) == title)
                    return harness.tap(button);
            }
        }
        return false;
    }

    // Reads O3010 from the order module. The order must exist and carry asState, since at() throws
    // when the key is absent.
    std::string asState() { return services.module<OrderService>().order("O3010")->fields.at("asState"); }
    AfterSaleService& afterSale() { return services.module<AfterSaleService>(); }

    std::shared_ptr<ui::NavigationController> me;
    std::shared_ptr<PersonalCenterMyOrderViewController> list;
};

TEST_F(AfterSaleJourney, RefundAPaidOrderFollowItAndWithdrawIt)
{
    // A paid, unsent order's refund opens as "只退款" with no courier rows.
    ASSERT_TRUE(tapAction("O3010", "退款"));
    settle();
    auto form = top<AfterSaleApplyViewController>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->asTypeLabel()->text(), "只退款");
    EXPECT_FALSE(form->courierRowsShown());

    ASSERT_TRUE(harness.tapText("售后原因"));
    settle();
    auto picker = top<AfterSaleReasonViewController>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(harness.tapText("商品质量问题"));
    settle();
    ASSERT_EQ(top<AfterSaleApplyViewController>(), form);
    EXPECT_EQ(form->asReasonLabel()->text(), "商品质量问题");
    // One 2×2 image gives picCount 1 and something for the upload to send.
    form->setPhotos({ ui::Image::fromPixels(2, 2, { 0xff3366ccu, 0xff3366ccu, 0xff3366ccu, 0xff3366ccu }) });
    harness.snapshot("journey-after-sale-form");

    // The file server links nothing this time: the form says so and keeps everything.
    server.handle(AfterSaleService::kFilesPath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = operatorstub::SeedXml::document("<string>0</string>\n");
        return reply;
    });
    ASSERT_TRUE(harness.tap(form->submitButton()));
    finish(*form);
    EXPECT_EQ(toastText(), "图片上传失败");
    EXPECT_EQ(top<AfterSaleApplyViewController>(), form);
    EXPECT_EQ(form->picCount(), 1);
    EXPECT_EQ(form->asReasonLabel()->text(), "商品质量问题");
    // A record id is already chosen on the failed attempt; the retry must reuse it.
    auto recordId = form->recoreId();
    EXPECT_FALSE(recordId.empty());

    // Installs the service modules on the server again, after which the file upload succeeds.
    services.install(server);
    ASSERT_TRUE(harness.tap(form->submitButton()));
    finish(*form);
    EXPECT_EQ(toastText(), "提交申请成功");
    EXPECT_EQ(form->recoreId(), recordId);
    // The same record id is sent as recordId, so the saved application and its one linked file
    // share it, and O3010's asState becomes "1".
    EXPECT_EQ(server.lastRequestTo(AfterSaleService::kSavePath)->param("recordId"), recordId);
    EXPECT_EQ(afterSale().filesOf(recordId).size(), 1u);
    EXPECT_EQ(asState(), "1");
    ASSERT_TRUE(harness.runUntil([&] { return me->topViewController() == list; }, 5s));
    settle();

    // Once applied, the footer shows "退款中", which opens the detail page instead of a new form.
    ASSERT_TRUE(tapAction("O3010", "退款中"));
    settle();
    auto detail = top<AfterSaleCheckViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->stateLebel()->text(), "申请中");
    EXPECT_EQ(detail->footerNumber(), 1);
    harness.snapshot("journey-after-sale-detail");

    // Called directly; the history holds one deal record, the submission.
    detail->toHistory();
    settle();
    auto history = top<AfterSaleHistoryViewController>();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->dealRecordDetailArray().size(), 1u);
    EXPECT_EQ(history->dealRecordDetailArray()[0]->operationName, "提交申请");
    me->popViewController(false);
    settle();

    // After the board sends text and a photo, the page returns to the detail, whose newest history
    // title reads "留言".
    ASSERT_TRUE(harness.tap(detail->toMessageBtn(1)));
    settle();
    auto board = top<PersonalCenterMsgBoardViewController>();
    ASSERT_TRUE(board);
    board->msgBoardTextView()->setText("请尽快处理");
    board->setPhotos({ ui::Image::fromPixels(1, 1, { 0xff00aa00u }) });
    board->navBarRightItemClick();
    finish(*board);
    ASSERT_TRUE(harness.runUntil([&] { return me->topViewController() == detail; }, 5s));
    settle();
    EXPECT_EQ(detail->historyTitleLabel()->text(), "留言");

    // The change opens a new form instance whose model modifies the existing application. Its
    // submit updates the detail's text and sets the newest history title to "修改申请".
    ASSERT_TRUE(harness.tap(detail->modifyApplyBtn()));
    settle();
    auto change = top<AfterSaleApplyViewController>();
    ASSERT_TRUE(change && change != form);
    EXPECT_TRUE(change->asModel()->modifies());
    change->asDetailTextView()->setText("外包装破损");
    ASSERT_TRUE(harness.tap(change->submitButton()));
    finish(*change);
    EXPECT_EQ(toastText(), "提交申请成功");
    ASSERT_TRUE(harness.runUntil([&] { return me->topViewController() == detail; }, 5s));
    settle();
    EXPECT_EQ(detail->detailsLabel()->text(), "外包装破损");
    EXPECT_EQ(detail->historyTitleLabel()->text(), "修改申请");

    // Waits for the detail's overlay to go so that the withdraw tap reaches the button. The
    // withdrawal sets asState to "4" and returns to the list.
    ASSERT_TRUE(harness.runUntil([&] { return !detail->HUD().isShowing(); }, 5s));
    ASSERT_TRUE(harness.tap(detail->delApplyBtn()));
    settle();
    EXPECT_EQ(toastText(), "撤销申请成功");
    EXPECT_EQ(asState(), "4");
    ASSERT_TRUE(harness.runUntil([&] { return me->topViewController() == list; }, 5s));
}

// Every demo order that shows an after-sale opens its application from the list: its state and what it asked.
TEST_F(AfterSaleJourney, EachDemoOrderUnderAfterSaleOpensItsApplication)
{
    // Each case pairs an order under after-sale with its footer title, the detail's state text and
    // the refund amount shown.
    struct Case {
        const char* orderId;
        const char* action;
        const char* state;
        const char* refund;
    };
    const Case cases[] = {
        { "O3007", "退款中", "申请中", "30.00" },
        { "O3005", "退款已完成", "已退款", "33.00" },
    };
    std::set<std::string> covered;
    for (auto& c : cases)
        covered.insert(c.orderId);
    // Reads the seeded orders and requires every non-service order whose asState is not "0" to
    // appear in cases, so a newly seeded after-sale order fails here until a case is added for it.
    auto seeded = operatorstub::SeedXml::read(std::filesystem::path(BRELLISK_DEMO_DATA) / "seed" / "orders.xml");
    ASSERT_TRUE(seeded);
    for (auto* order : operatorstub::SeedXml::all(*seeded, "crmOrder")) {
        if (order->field("asState") != "0" && order->field("kind") != "service") {
            EXPECT_TRUE(covered.contains(order->field("orderId"))) << order->field("orderId") << " is under after-sale";
        }
    }

    // Switches the list to its "退款/售后" filter before opening the cases from it.
    ASSERT_TRUE(harness.tapText("退款/售后"));
    settle();
    for (auto& c : cases) {
        SCOPED_TRACE(c.orderId);
        ASSERT_TRUE(tapAction(c.orderId, c.action));
        settle();
        auto detail = top<AfterSaleCheckViewController>();
        ASSERT_TRUE(detail);
        EXPECT_EQ(toastText(), "") << "no failure told";
        EXPECT_EQ(detail->stateLebel()->text(), c.state);
        // The amount is matched as a substring of any text on the page.
        EXPECT_TRUE(harness.findByText(c.refund, { .contains = true })) << "the refund asked";
        harness.snapshot(std::string("journey-after-sale-demo-") + c.orderId);
        // Pops back so that the next case starts from the list.
        me->popViewController(false);
        settle();
        ASSERT_EQ(me->topViewController(), list);
    }
}

TEST_F(AfterSaleJourney, RefundTwoTicketsFromAGroupBuyOrdersDetail)
{
    // A group-buy order of four unused tickets, 100.00 less a 20.00 coupon, paid 80.00. It is
    // opened with setOrderId("GB1", 2), two tickets are ticked, and a refund is applied for.
    OrderService::Order order;
    order.groupBuy = true;
    order.owner = "1001";
    order.fields = { { "orderId", "GB1" }, { "orderNum", "30001" }, { "userId", "1001" }, { "goodsId", "D7" },
        { "gbTitle", "双人下午茶" }, { "totalMoney", "100.00" }, { "couponsMoney", "20.00" }, { "payMoney", "80.00" },
        { "quantity", "4" }, { "orderStatus", "3" }, { "sellerId", "S1" }, { "ifPay", "1" },
        { "gbTickets", "[{\"ticketId\":\"T1\",\"ticketNo\":\"60000001\",\"ticketStatus\":\"0\"},"
                       "{\"ticketId\":\"T2\",\"ticketNo\":\"60000002\",\"ticketStatus\":\"0\"},"
                       "{\"ticketId\":\"T3\",\"ticketNo\":\"60000003\",\"ticketStatus\":\"0\"},"
                       "{\"ticketId\":\"T4\",\"ticketNo\":\"60000004\",\"ticketStatus\":\"0\"}]" } };
    services.module<OrderService>().addOrder(order);

    auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    detail->setOrderId("GB1", 2);
    me->pushViewController(detail, false);
    settle();
    ASSERT_EQ(detail->orderDetail().size(), 1u);
    auto groupon = std::get<std::shared_ptr<GrouponTicket>>(detail->orderDetail()[0]);
    ASSERT_EQ(groupon->ticketsList.size(), 4u);
    // What ticking the first two rows does.
    groupon->ticketsList[0]->isSelected = true;
    groupon->ticketsList[1]->isSelected = true;
    detail->clickApplyRefund();
    settle();
    auto refund = top<PersonalCenterApplyRefundViewController>();
    ASSERT_TRUE(refund);
    ASSERT_GE(refund->refundReasonList().size(), 1u);
    // Picks the first refund reason, row 0 of section 1.
    refund->didSelectRowAtIndexPath(*refund->tableView(), ui::IndexPath::forRow(0, 1));
    ASSERT_TRUE(harness.tap(refund->submitButton()));
    finish(*refund);
    auto sent = server.lastRequestTo(AfterSaleService::kSavePath);
    ASSERT_TRUE(sent);
    // The refund is the paid amount shared per ticket: 80.00 / 4 × 2 = 40.00. The chosen ticket
    // ids are joined by commas.
    EXPECT_EQ(sent->param("allTicketsId"), "T1,T2");
    EXPECT_EQ(sent->param("returnGoodsNum"), "2");
    EXPECT_EQ(sent->param("refundAmount"), "40.00") << "the share of the amount paid";
    EXPECT_EQ(toastText(), "提交申请成功");

    auto status = top<MyCouponsRefundApplyViewController>();
    ASSERT_TRUE(status);
    settle();
    EXPECT_EQ(status->orderState()->text(), "申请中");
    EXPECT_EQ(status->refundGrouponId()->text(), "60000001,60000002");
    harness.snapshot("journey-ticket-refund-status");
    auto stack = status->navigationController()->viewControllers();
    // The status page replaces the form on the stack, so the sent form is no longer among the view
    // controllers.
    EXPECT_EQ(std::find(stack.begin(), stack.end(), refund), stack.end()) << "going back leads past the sent form";
    status->toHistory();
    settle();
    auto history = top<AfterSaleHistoryViewController>();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->dealRecordDetailArray().size(), 1u);
    // The service marks a refunded ticket with ticketStatus "3" in the order's gbTickets JSON; the
    // search matches T1's full entry.
    auto tickets = services.module<OrderService>().order("GB1")->fields.at("gbTickets");
    EXPECT_NE(tickets.find("\"ticketId\":\"T1\",\"ticketNo\":\"60000001\",\"ticketStatus\":\"3\""), std::string::npos);
}

// A paid order of two lines: the apple's application refunds the count chosen. Back on the detail the apple's
// line shows its application and offers no second form. After-sales are per line: the banana's application is
// taken beside the apple's, and a second one of the apple's line is refused, the form showing the operator's
// answer.
TEST_F(AfterSaleJourney, ALineOfTwoIsRefundedByTheCountChosenAndEachLineTakesItsOwnApplication)
{
    OrderService::Order paid;
    paid.owner = LoginConfig::Instance().userID();
    // "materials" lists name:price:count per line, here 12.80×2 = 25.60 for the apple and 5.60×2 =
    // 11.20 for the banana, with goodsIds in the same order.
    paid.fields = { { "orderId", "O3900" }, { "orderNum", "20261213120000001" }, { "state", "待发货" },
        { "stateId", "2" }, { "createDate", "2026-12-13 12:00:00" }, { "payment", "0" }, { "ifPay", "1" },
        { "asState", "0" }, { "money", "36.80" }, { "sendMoney", "0.00" }, { "sellerId", "S1" },
        { "sellerName", "阳光生鲜" }, { "materials", "红富士苹果:12.80:2,海南香蕉:5.60:2" },
        { "goodsIds", "G1004,G1005" }, { "reviews", "0" }, { "moduleType", "1" } };
    services.module<OrderService>().addOrder(paid);
    auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    detail->setOrderId("O3900", 0);
    me->pushViewController(detail, false);
    settle();
    auto row = [&](int index) {
        return std::dynamic_pointer_cast<PersonalCenterMyOrderCommodityDetailCell>(
            detail->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(index, 0)));
    };
    ASSERT_TRUE(row(0) && row(1));
    EXPECT_EQ(row(0)->customerServiceBtn()->title(ui::Normal), "申请售后");
    ASSERT_TRUE(harness.tap(row(0)->customerServiceBtn()));
    settle();
    auto form = top<AfterSaleApplyViewController>();
    ASSERT_TRUE(form);

    // The whole line is proposed, and the count goes between one unit and the line's two.
    EXPECT_EQ(form->asAmountLabel()->text(), "25.60");
    EXPECT_EQ(form->asGoodsNumTextField()->text(), "2");
    // Each step presses a button through a member pointer and checks the count and the amount.
    // Minus stops at 1 (12.80) and plus stops at the line's 2 (25.60).
    struct Step {
        void (AfterSaleApplyViewController::*press)();
        const char* count;
        const char* amount;
    };
    const Step steps[] = {
        { &AfterSaleApplyViewController::clickAsMinusBtn, "1", "12.80" },
        { &AfterSaleApplyViewController::clickAsMinusBtn, "1", "12.80" },
        { &AfterSaleApplyViewController::clickAsPlusBtn, "2", "25.60" },
        { &AfterSaleApplyViewController::clickAsPlusBtn, "2", "25.60" },
        { &AfterSaleApplyViewController::clickAsMinusBtn, "1", "12.80" },
    };
    for (auto& step : steps) {
        ((*form).*step.press)();
        EXPECT_EQ(form->asGoodsNumTextField()->text(), step.count);
        EXPECT_EQ(form->asAmountLabel()->text(), step.amount);
    }
    ASSERT_TRUE(harness.tapText("售后原因"));
    settle();
    ASSERT_TRUE(harness.tapText("商品质量问题"));
    settle();
    ASSERT_TRUE(harness.tap(form->submitButton()));
    finish(*form);
    EXPECT_EQ(toastText(), "提交申请成功");
    auto sent = server.lastRequestTo(AfterSaleService::kSavePath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->param("returnGoodsNum"), "1");
    EXPECT_EQ(sent->param("refundAmount"), "12.80");
    // goodsId names the line the form was opened from, G1004 for row 0.
    EXPECT_EQ(sent->param("goodsId"), "G1004") << "the application names its line";
    EXPECT_EQ(sent->param("sellerId"), "S1");

    // Back on the detail, the order is asked again: the apple's line shows its application and offers no form.
    ASSERT_TRUE(harness.runUntil([&] { return me->topViewController() == detail; }, 5s));
    settle();
    ASSERT_TRUE(row(0));
    // The detail asks for the order again, so row 0 shows "退款中" disabled while row 1 keeps "申请售后".
    EXPECT_EQ(row(0)->customerServiceBtn()->title(ui::Normal), "退款中");
    EXPECT_FALSE(row(0)->customerServiceBtn()->isEnabled());
    ASSERT_TRUE(row(1));
    EXPECT_EQ(row(1)->customerServiceBtn()->title(ui::Normal), "申请售后") << "the banana's line keeps its own state";
    EXPECT_TRUE(row(1)->customerServiceBtn()->isEnabled());
    harness.snapshot("journey-after-sale-detail-lines");
    // Tapping the disabled button must push no form. If anything was pushed, the stack is unwound
    // to the detail so that later steps start there.
    ASSERT_TRUE(harness.tap(row(0)->customerServiceBtn()));
    settle();
    EXPECT_FALSE(top<AfterSaleApplyViewController>()) << "no second form for the apple";
    if (me->topViewController() != detail)
        me->popToViewController(detail.get(), false);
    settle();

    // The banana's form (opened here as another home would, where the order's lines showed no application yet).
    auto applications = afterSale().applications().size();
    // A line's form as another home opens it.
    auto formOf = [&](const std::string& goodsId, const std::string& count, const std::string& amount) {
        // Builds the form through Screens::make with the parameters another home would pass. This
        // skips the detail's own check of the line's state, and the form is pushed only if the
        // cast succeeds.
        auto form = std::dynamic_pointer_cast<AfterSaleApplyViewController>(Screens::make(Screens::shared().afterSaleApply,
            "AfterSaleApplyViewController",
            std::vector<std::pair<std::string, std::string>> { { "orderId", "O3900" }, { "goodsId", goodsId },
                { "afterSalesType", "2" }, { "afterSalesReason", "" }, { "returnGoodsNum", count },
                { "refundAmount", amount }, { "details", "" }, { "userId", LoginConfig::Instance().userID() },
                { "sellerId", "S1" }, { "recordId", "" } }));
        if (form) {
            me->pushViewController(form, false);
            settle();
        }
        return form;
    };
    // 2 × 5.60 = 11.20, the banana's whole line.
    auto second = formOf("G1005", "2", "11.20");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->asAmountLabel()->text(), "11.20") << "the banana's line";
    ASSERT_TRUE(harness.tapText("售后原因"));
    settle();
    ASSERT_TRUE(harness.tapText("商品质量问题"));
    settle();
    ASSERT_TRUE(harness.tap(second->submitButton()));
    finish(*second);
    EXPECT_EQ(toastText(), "提交申请成功") << "the banana's line has no application yet";
    // The banana's application is accepted while the apple's is open, so the count grows by
    // exactly one, naming G1005 at 11.20.
    ASSERT_EQ(afterSale().applications().size(), applications + 1);
    EXPECT_EQ(afterSale().applications().back().goodsId, "G1005");
    EXPECT_EQ(afterSale().applications().back().refundAmount, "11.20");

    // The apple's line carries its open application: a second one of that line, from a form opened where the
    // first was not known yet, is refused.
    ASSERT_TRUE(harness.runUntil([&] { return me->topViewController() == detail; }, 5s));
    settle();
    auto third = formOf("G1004", "1", "12.80");
    ASSERT_TRUE(third);
    ASSERT_TRUE(harness.tapText("售后原因"));
    settle();
    ASSERT_TRUE(harness.tapText("商品质量问题"));
    settle();
    ASSERT_TRUE(harness.tap(third->submitButton()));
    finish(*third);
    // The operator refuses a second open application for G1004. The form stays on top and the
    // count is unchanged.
    EXPECT_EQ(toastText(), "该订单已有售后申请") << "the operator's answer";
    EXPECT_EQ(top<AfterSaleApplyViewController>(), third) << "the form stays";
    EXPECT_EQ(afterSale().applications().size(), applications + 1);
    harness.snapshot("journey-after-sale-second-of-a-line-refused");
}

// 实物订单 → the order waiting to be received → 申请售后 → 提交申请成功: back on the detail the line shows its
// application and offers no form for it; withdrawn, the line offers the form again.
TEST_F(AfterSaleJourney, AnOrderComesBackShowingTheApplicationJustSent)
{
    auto& orders = list->orderArray();
    // Finds O3011's section among the list's goods models, then calls the list's row selection for
    // row 0 of that section.
    auto at = std::find_if(orders.begin(), orders.end(), [](const auto& each) {
        auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&each);
        return goods && (*goods)->orderBase.orderId == "O3011";
    });
    ASSERT_NE(at, orders.end());
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(0, static_cast<int>(at - orders.begin())));
    settle();
    auto detail = top<PersonalCenterMyOrderDetailViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->label("state")->text(), "待收货");
    auto row = [&] {
        return std::dynamic_pointer_cast<PersonalCenterMyOrderCommodityDetailCell>(
            detail->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    };
    ASSERT_TRUE(row());
    // Before any application the line offers "申请售后".
    EXPECT_EQ(row()->customerServiceBtn()->title(ui::Normal), "申请售后");
    ASSERT_TRUE(harness.tap(row()->customerServiceBtn()));
    settle();
    auto form = top<AfterSaleApplyViewController>();
    ASSERT_TRUE(form);
    ASSERT_TRUE(harness.tapText("售后原因"));
    settle();
    ASSERT_TRUE(harness.tapText("商品质量问题"));
    settle();
    ASSERT_TRUE(harness.tap(form->submitButton()));
    finish(*form);
    EXPECT_EQ(toastText(), "提交申请成功");
    ASSERT_TRUE(harness.runUntil([&] { return me->topViewController() == detail; }, 5s));
    settle();

    ASSERT_TRUE(row());
    // After the submit, the detail asks for the order again and the line shows "退款中" disabled.
    EXPECT_EQ(row()->customerServiceBtn()->title(ui::Normal), "退款中");
    EXPECT_FALSE(row()->customerServiceBtn()->isEnabled());
    harness.snapshot("journey-after-sale-detail-asked");
    // Copies the service's applications and keeps only O3011's, which must be exactly one. Its
    // goodsId later opens the check page.
    auto applications = afterSale().applications();
    std::erase_if(applications, [](auto& application) { return application.orderId != "O3011"; });
    ASSERT_EQ(applications.size(), 1u);
    // Called directly for a line already asked; the detail must stay on top.
    detail->toCustomerService(*row());
    settle();
    EXPECT_EQ(me->topViewController(), detail) << "no form for what is asked already";

    // Withdrawn from its detail page, the application leaves the line free to ask again.
    auto check = std::make_shared<AfterSaleCheckViewController>();
    // The check page opened by order and goodsId withdraws the application, then returns to the
    // detail, where the line is offered again and enabled.
    check->setOrderId("O3011", applications[0].goodsId);
    me->pushViewController(check, false);
    settle();
    ASSERT_TRUE(harness.runUntil([&] { return !check->HUD().isShowing(); }, 5s));
    ASSERT_TRUE(harness.tap(check->delApplyBtn()));
    settle();
    EXPECT_EQ(toastText(), "撤销申请成功");
    ASSERT_TRUE(harness.runUntil([&] { return me->topViewController() == detail; }, 5s));
    settle();
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->customerServiceBtn()->title(ui::Normal), "申请售后");
    EXPECT_TRUE(row()->customerServiceBtn()->isEnabled());
}

// 2 × 有机大米 = ¥79.80 with a ¥20 coupon, paid ¥59.80: the line's form asks what the line was paid after the
// coupon, by the operator's own rule, and the operator accepts it.
TEST_F(AfterSaleJourney, ALinesRefundIsWhatTheLineWasPaidAfterTheCoupon)
{
    OrderService::Order paid;
    paid.owner = LoginConfig::Instance().userID();
    // 39.90 × 2 = 79.80, less the 20.00 coupon, gives 59.80 for the line; one unit is 59.80 / 2 =
    // 29.90.
    paid.fields = { { "orderId", "O3901" }, { "orderNum", "20261213120000002" }, { "state", "待发货" },
        { "stateId", "2" }, { "createDate", "2026-12-13 12:00:00" }, { "payment", "0" }, { "ifPay", "1" },
        { "asState", "0" }, { "money", "59.80" }, { "sendMoney", "0.00" }, { "couponsId", "CP9" },
        { "couponsMoney", "20.00" }, { "cpType", "1" }, { "sellerId", "S1" }, { "sellerName", "阳光生鲜" },
        { "materials", "有机大米:39.90:2" }, { "goodsIds", "G1001" }, { "reviews", "0" }, { "moduleType", "1" } };
    services.module<OrderService>().addOrder(paid);
    auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    detail->setOrderId("O3901", 0);
    me->pushViewController(detail, false);
    settle();
    auto row = std::dynamic_pointer_cast<PersonalCenterMyOrderCommodityDetailCell>(
        detail->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    ASSERT_TRUE(harness.tap(row->customerServiceBtn()));
    settle();
    auto form = top<AfterSaleApplyViewController>();
    ASSERT_TRUE(form);
    // The proposed amount is the line after the coupon, for both units.
    EXPECT_EQ(form->asAmountLabel()->text(), "59.80") << "the line after the coupon, not its price 79.80";
    form->clickAsMinusBtn();
    EXPECT_EQ(form->asAmountLabel()->text(), "29.90");
    form->clickAsPlusBtn();
    EXPECT_EQ(form->asAmountLabel()->text(), "59.80");
    ASSERT_TRUE(harness.tapText("售后原因"));
    settle();
    ASSERT_TRUE(harness.tapText("商品质量问题"));
    settle();
    harness.snapshot("journey-after-sale-line-after-coupon");
    ASSERT_TRUE(harness.tap(form->submitButton()));
    finish(*form);
    EXPECT_EQ(toastText(), "提交申请成功");
    auto sent = server.lastRequestTo(AfterSaleService::kSavePath);
    ASSERT_TRUE(sent);
    // The operator accepts 59.80 for both units and marks O3901's asState "1".
    EXPECT_EQ(sent->param("refundAmount"), "59.80");
    EXPECT_EQ(sent->param("returnGoodsNum"), "2");
    EXPECT_EQ(services.module<OrderService>().order("O3901")->fields["asState"], "1");
}

}
