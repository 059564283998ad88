#include "app/LoginConfig.h"
#include "app/RequestFailure.h"
#include "app/RequestRoad.h"
#include "groupbuy/coupons/MyCouponsViewController.h"
#include "orders/PersonalCenterMyOrderCouponDetailCell.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/aftersale/MyCouponsRefundApplyViewController.h"
#include "orders/aftersale/PersonalCenterApplyRefundViewController.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "server/AfterSaleService.h"
#include "server/OrderService.h"
#include "server/SeedXml.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/RoadsMeet.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using operatorstub::AfterSaleService;
using operatorstub::OrderService;

// The demo resident's group-buy orders whose purchase-success page was never seen: one paid with a coupon, one
// with a ticket being refunded, and one left unpaid. The resident finds them all from the personal centre.
class GroupBuyTicketsJourney : public journeytest::SignedInJourney {
protected:
    // 我的团购券 → the paid order GT1's detail; null (with the step that failed) when it does not open.
    std::shared_ptr<PersonalCenterMyOrderDetailViewController> openPaidTicketsOrder()
    {
        EXPECT_TRUE(harness.tapText("我的团购券"));
        settle();
        auto tickets = top<MyCouponsViewController>();
        EXPECT_TRUE(tickets);
        auto paid = tickets ? listed(*tickets, "GT1") : nullptr;
        EXPECT_TRUE(paid);
        if (!paid)
            return nullptr;
        tickets->openOrder(paid);
        settle();
        return top<PersonalCenterMyOrderDetailViewController>();
    }

    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        auto& orders = services.module<OrderService>();
        orders.addOrder(order("GT1", "1", "3",
            { { "totalMoney", "198.00" }, { "couponsMoney", "5.00" }, { "payMoney", "193.00" }, { "quantity", "2" },
                { "gbTickets",
                    "[{\"ticketId\":\"GT1-1\",\"ticketNo\":\"71000001\",\"ticketStatus\":\"0\"},"
                    "{\"ticketId\":\"GT1-2\",\"ticketNo\":\"71000002\",\"ticketStatus\":\"0\"}]" } }));
        orders.addOrder(order("GT2", "1", "3",
            { { "quantity", "1" },
                { "gbTickets", "[{\"ticketId\":\"GT2-1\",\"ticketNo\":\"72000001\",\"ticketStatus\":\"3\"}]" } }));
        orders.addOrder(order("GT3", "0", "5", { { "quantity", "1" }, { "gbTickets", "" } }));
        launch();
        me = openMeTab();
        ASSERT_TRUE(me);
    }

    void TearDown() override
    {
        me.reset();
        SignedInJourney::TearDown();
    }

    static OrderService::Order order(
        const std::string& id, const std::string& ifPay, const std::string& status, const OrderService::Fields& extra)
    {
        OrderService::Order made;
        made.owner = LoginConfig::Instance().userID();
        made.groupBuy = true;
        made.fields = { { "orderId", id }, { "orderNum", "2027011800" + id }, { "goodsId", "T2001" },
            { "gbTitle", "家庭保洁三次团购" }, { "expDate", "2027-06-30" }, { "orderStatus", status },
            { "ifPay", ifPay }, { "totalMoney", "99.00" }, { "couponsMoney", "" }, { "payMoney", "99.00" },
            { "userId", made.owner } };
        for (auto& [key, value] : extra)
            made.fields[key] = value;
        return made;
    }

    template<class Page>
    std::shared_ptr<Page> top()
    {
        return std::dynamic_pointer_cast<Page>(me->topViewController());
    }

    static std::shared_ptr<GrouponTicket> listed(const MyCouponsViewController& page, const std::string& orderId)
    {
        for (auto& each : page.couponsList()) {
            if (each->orderId == orderId)
                return each;
        }
        return nullptr;
    }

    std::shared_ptr<PersonalCenterMyOrderCouponDetailCell> ticketRow(
        PersonalCenterMyOrderDetailViewController& detail, int index)
    {
        return std::dynamic_pointer_cast<PersonalCenterMyOrderCouponDetailCell>(
            detail.table()->cellForRowAtIndexPath(ui::IndexPath::forRow(index, 0)));
    }

    // Ticks the ticket's row and opens its refund with the first reason chosen; null when the form or its
    // reasons do not come.
    std::shared_ptr<PersonalCenterApplyRefundViewController> refundForm(
        PersonalCenterMyOrderDetailViewController& detail, int index)
    {
        auto row = ticketRow(detail, index);
        EXPECT_TRUE(row && harness.tap(row->checkBoxBtn()));
        EXPECT_TRUE(harness.tap(detail.operationButton()));
        settle();
        auto form = top<PersonalCenterApplyRefundViewController>();
        EXPECT_TRUE(form);
        if (!form || form->refundReasonList().empty())
            return nullptr;
        form->didSelectRowAtIndexPath(*form->tableView(), ui::IndexPath::forRow(0, 1));
        return form;
    }

    // Ticks the ticket's row and sends its refund with the first reason; gives the page the form lands on.
    std::shared_ptr<ui::ViewController> askRefund(PersonalCenterMyOrderDetailViewController& detail, int index)
    {
        auto form = refundForm(detail, index);
        if (!form)
            return nullptr;
        EXPECT_TRUE(harness.tap(form->submitButton()));
        settle();
        harness.runUntil([&] { return !form->submitting() && !form->HUD().isShowing(); }, 5s);
        settle();
        return me->topViewController();
    }

    // A failure view saying the text is in view (a toast of the same text is not one).
    bool failureShown(const std::string& text) const
    {
        auto shown = harness.findAllByText(text);
        return std::any_of(shown.begin(), shown.end(), [](auto& view) {
            auto parent = view->superview();
            return parent && std::string(parent->className()) == "LoadFailureView";
        });
    }

    std::shared_ptr<ui::NavigationController> me;
};

TEST_F(GroupBuyTicketsJourney, TheCentreOpensTheTicketsOfEveryOrderPaidOrNot)
{
    ASSERT_TRUE(harness.tapText("我的团购券")) << "the personal centre has a group-buy entry";
    settle();
    auto tickets = top<MyCouponsViewController>();
    ASSERT_TRUE(tickets);
    EXPECT_EQ(tickets->payStatus(), "1");

    // The paid orders, with their tickets and a refund under way.
    auto paid = listed(*tickets, "GT1");
    ASSERT_TRUE(paid) << "the tickets of a purchase whose success page was missed";
    EXPECT_EQ(paid->ticketsList.size(), 2u);
    auto refunding = listed(*tickets, "GT2");
    ASSERT_TRUE(refunding);
    ASSERT_EQ(refunding->ticketsList.size(), 1u);
    EXPECT_EQ(refunding->ticketsList.front()->ticketStatus, "3");
    EXPECT_FALSE(listed(*tickets, "GT3")) << "the unpaid order is on the other tab";
    EXPECT_TRUE(harness.findByText("71000001"));
    harness.snapshot("journey-groupbuy-tickets-from-centre");

    // The unpaid orders.
    ASSERT_TRUE(harness.tap(tickets->unpayBtn()));
    settle();
    EXPECT_EQ(tickets->payStatus(), "0");
    auto unpaid = listed(*tickets, "GT3");
    ASSERT_TRUE(unpaid);
    EXPECT_EQ(GrouponTicket::orderStatusName(unpaid->orderStatus), "待付款");
    EXPECT_FALSE(listed(*tickets, "GT1"));
    EXPECT_TRUE(harness.findByText("待付款"));
    harness.snapshot("journey-groupbuy-tickets-unpaid");
}

// 2 × ¥99 with a ¥5 coupon, paid ¥193: the deal's amount less the coupon is the total, and that is what was paid.
TEST_F(GroupBuyTicketsJourney, AnOrdersAmountsAddUpToWhatWasPaid)
{
    auto detail = openPaidTicketsOrder();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->orderType(), 2);
    EXPECT_TRUE(harness.findByText("团购金额"));
    EXPECT_TRUE(harness.findByText("+198.00")) << "what the deal costs";
    EXPECT_TRUE(harness.findByText("-5.00")) << "less the coupon";
    EXPECT_TRUE(harness.findByText("¥193.00")) << "is what was paid";
    EXPECT_FALSE(harness.findByText("¥198.00"));
    harness.snapshot("journey-groupbuy-order-amounts");
}

}

namespace {

// 我的团购券 → the order → 团购券1 ticked → 申请退款 → 提交申请: back from the refund's status the order shows
// the ticket being refunded, with nothing to tick, and the other ticket still offered. An order page left
// behind another home's refund is told why the operator refuses its request.
TEST_F(GroupBuyTicketsJourney, ATicketAskedForARefundShowsItsStateOnTheOrderWhenTheResidentComesBack)
{
    auto detail = openPaidTicketsOrder();
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->table()->numberOfRowsInSection(0), 2);

    auto landed = askRefund(*detail, 0);
    EXPECT_EQ(toastText(), "提交申请成功");
    auto status = std::dynamic_pointer_cast<MyCouponsRefundApplyViewController>(landed);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->orderState()->text(), "申请中");
    me->popViewController(false);
    settle();
    ASSERT_EQ(top<PersonalCenterMyOrderDetailViewController>(), detail);

    struct Expected {
        const char* state;
        bool tickable;
    };
    const Expected expected[] = { { "退款中", false }, { "未使用", true } };
    for (int index = 0; index < 2; ++index) {
        auto row = ticketRow(*detail, index);
        ASSERT_TRUE(row) << index;
        EXPECT_EQ(row->state()->text(), expected[index].state) << "团购券" << index + 1;
        EXPECT_EQ(row->checkBoxBtn()->isHidden(), !expected[index].tickable) << "团购券" << index + 1;
        EXPECT_FALSE(row->checkBoxBtn()->isSelected()) << "团购券" << index + 1;
    }
    harness.snapshot("journey-groupbuy-ticket-refund-back");
    // Nothing stays ticked: the button asks for a ticket rather than opening the form for 团购券1 again.
    auto applications = services.module<AfterSaleService>().applications().size();
    ASSERT_TRUE(harness.tap(detail->operationButton()));
    settle();
    EXPECT_EQ(toastText(), "请选择购物券");
    EXPECT_EQ(top<PersonalCenterMyOrderDetailViewController>(), detail);

    // 团购券2 is refunded from another home while this page shows it unused: the refusal says why.
    services.module<OrderService>().changeOrder("GT1", [](OrderService::Order& order) {
        auto& text = order.fields["gbTickets"];
        auto at = text.find("\"71000002\",\"ticketStatus\":\"0\"");
        ASSERT_NE(at, std::string::npos);
        text.replace(text.find("\"0\"", at + 12), 3, "\"4\"");
    });
    landed = askRefund(*detail, 1);
    EXPECT_EQ(toastText(), "购物券不能退款") << "the operator's reason";
    EXPECT_EQ(services.module<AfterSaleService>().applications().size(), applications);
    auto form = std::dynamic_pointer_cast<PersonalCenterApplyRefundViewController>(landed);
    ASSERT_TRUE(form) << "the form stays";
    me->popViewController(false);
    settle();
    auto row = ticketRow(*detail, 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state()->text(), "已退款") << "asked again after the refusal";
    EXPECT_TRUE(row->checkBoxBtn()->isHidden());
}

// The resident sends 团购券1's refund from the app while the same resident, at another home, sends the same refund
// with a form of its own: the app's request stops inside the after-sale step once it has read the order's tickets,
// until the other home's request has waited for the step or been answered. The ticket is refunded once, and the app
// shows what was kept: its own success with the ticket being refunded, or the operator's refusal.
TEST_F(GroupBuyTicketsJourney, ATicketRefundedFromTheAppAndAnotherHomeAtOnceIsRefundedOnceAndShownSo)
{
    auto detail = openPaidTicketsOrder();
    ASSERT_TRUE(detail);
    auto form = refundForm(*detail, 0);
    ASSERT_TRUE(form);
    auto& afterSale = services.module<AfterSaleService>();
    testsupport::RoadsMeet meet(afterSale.stepPoints(), AfterSaleService::kOrderLooked);

    ASSERT_TRUE(harness.tap(form->submitButton()));
    ASSERT_TRUE(meet.firstInside()) << "the app's refund came inside the step";
    // The other home sends what the app sent, under its own record id, as its own form makes one.
    auto otherSaid = [&] {
        auto sent = server.lastRequestTo(AfterSaleService::kSavePath);
        EXPECT_TRUE(sent);
        if (!sent)
            return std::string("not sent");
        std::string body;
        for (auto& [key, value] : sent->params) {
            body += (body.empty() ? "" : "&") + key + "="
                + httplib::detail::encode_query_param(key == "recordId" ? "another-home" : value);
        }
        httplib::Client otherHome("127.0.0.1", server.port());
        auto reply
            = otherHome.Post("/" + std::string(AfterSaleService::kSavePath), body, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200);
        auto records = reply ? RequestRoad::getArrayFromXML(reply->body, "list") : RecordList {};
        return records.empty() ? std::string("no answer") : records.front()["result"];
    }();
    meet.secondDone();
    ASSERT_TRUE(harness.runUntil([&] { return !form->submitting(); }));
    settle();

    EXPECT_EQ(meet.key(), "GT1");
    EXPECT_TRUE(meet.secondWaited()) << "the other home's refund waited for the app's step";
    auto open = afterSale.applications();
    std::erase_if(open, [](const AfterSaleService::Application& each) {
        return each.orderId != "GT1" || each.state != AfterSaleService::State::Open;
    });
    ASSERT_EQ(open.size(), 1u) << "the ticket is refunded once; the other home was answered " << otherSaid;
    EXPECT_EQ(open.front().ticketIds, std::vector<std::string> { "GT1-1" });
    bool appKept = open.front().recordId != "another-home";
    EXPECT_EQ(otherSaid, appKept ? "0" : "1") << "exactly one of the two is kept";
    if (appKept) {
        EXPECT_EQ(toastText(), "提交申请成功");
        auto status = top<MyCouponsRefundApplyViewController>();
        ASSERT_TRUE(status);
        EXPECT_EQ(status->orderState()->text(), "申请中");
        EXPECT_EQ(status->refundGrouponId()->text(), "71000001");
    } else {
        EXPECT_EQ(toastText(), "购物券不能退款") << "the app says its refund was refused";
        EXPECT_EQ(top<PersonalCenterApplyRefundViewController>(), form) << "the form stays";
    }
    me->popViewController(false);
    settle();
    ASSERT_EQ(top<PersonalCenterMyOrderDetailViewController>(), detail);
    const char* const states[] = { "退款中", "未使用" };
    for (int index = 0; index < 2; ++index) {
        auto row = ticketRow(*detail, index);
        ASSERT_TRUE(row) << index;
        EXPECT_EQ(row->state()->text(), states[index]) << "团购券" << index + 1;
    }
}

// The refund reasons did not come: the form says so where they would be, with 重新加载, and does not ask the
// resident to choose from nothing; asked again with the operator back, the reasons come and the refund goes.
TEST_F(GroupBuyTicketsJourney, RefundReasonsThatDidNotComeAreSaidAndAskedAgainNeverChosenFromNothing)
{
    auto detail = openPaidTicketsOrder();
    ASSERT_TRUE(detail);
    auto port = server.port();

    struct Outage {
        const char* name;
        std::optional<operatorstub::Reply> reply; // none: the operator does not answer at all
        const char* said;
    };
    const Outage outages[] = {
        { "a 500", operatorstub::Reply { 500, "text/plain", "Internal Server Error" }, kServiceFailureText },
        { "an answer without a reason",
            operatorstub::Reply { 200, "text/xml", operatorstub::SeedXml::document("<root></root>\n") },
            kServiceFailureText },
        { "no reply", std::nullopt, kNoNetworkText },
    };
    for (auto& outage : outages) {
        SCOPED_TRACE(outage.name);
        if (outage.reply)
            server.handle(AfterSaleService::kReasonsPath,
                [reply = *outage.reply](const operatorstub::RecordedRequest&) { return reply; });
        else
            server.stop();
        auto row = ticketRow(*detail, 0);
        ASSERT_TRUE(row);
        if (!row->checkBoxBtn()->isSelected()) {
            ASSERT_TRUE(harness.tap(row->checkBoxBtn()));
        }
        ASSERT_TRUE(harness.tap(detail->operationButton()));
        settle();
        auto form = top<PersonalCenterApplyRefundViewController>();
        ASSERT_TRUE(form);
        ASSERT_TRUE(harness.runUntil([&] { return !form->HUD().isShowing(); }, 5s));
        settle();
        EXPECT_TRUE(form->refundReasonList().empty());
        auto failure = std::string("退款原因未能加载：") + outage.said;
        EXPECT_TRUE(failureShown(failure)) << "the reasons' failure is said on the form";
        EXPECT_FALSE(form->submitButton()->isEnabled()) << "nothing to choose: the form waits";
        if (outage.reply && outage.reply->status == 500)
            harness.snapshot("journey-ticket-refund-reasons-failed");
        // Even asked directly, the form says the reasons did not come rather than asking to choose one.
        server.clearRequests();
        form->submitRefundBtnClickHandler();
        EXPECT_NE(toastText(), "请选择退款原因");
        EXPECT_EQ(toastText(), failure);
        EXPECT_TRUE(server.requestsTo(AfterSaleService::kSavePath).empty());

        if (outage.reply)
            services.install(server);
        else
            ASSERT_TRUE(server.start(port));
        ASSERT_TRUE(harness.tapText("重新加载"));
        settle();
        ASSERT_TRUE(harness.runUntil([&] { return !form->HUD().isShowing(); }, 5s));
        settle();
        EXPECT_FALSE(form->refundReasonList().empty());
        EXPECT_FALSE(failureShown(failure));
        EXPECT_TRUE(form->submitButton()->isEnabled());
        me->popViewController(false);
        settle();
        ASSERT_EQ(top<PersonalCenterMyOrderDetailViewController>(), detail);
    }

    auto row = ticketRow(*detail, 0);
    ASSERT_TRUE(row);
    if (row->checkBoxBtn()->isSelected()) {
        ASSERT_TRUE(harness.tap(row->checkBoxBtn()));
    }
    auto landed = askRefund(*detail, 0);
    EXPECT_EQ(toastText(), "提交申请成功");
    EXPECT_TRUE(std::dynamic_pointer_cast<MyCouponsRefundApplyViewController>(landed));
}

// The refund was sent but its state did not come: the status page says so where the state, reason and amount
// would be, with 重新加载, never a refund of no state; asked again with the operator back, the refund shows.
TEST_F(GroupBuyTicketsJourney, ARefundWhoseStateDidNotComeIsSaidNotShownBlank)
{
    auto detail = openPaidTicketsOrder();
    ASSERT_TRUE(detail);

    server.handle(AfterSaleService::kDetailPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 200, "text/xml", operatorstub::SeedXml::document("<root></root>\n") };
    });
    auto before = services.module<AfterSaleService>().applications().size();
    auto landed = askRefund(*detail, 0);
    auto status = std::dynamic_pointer_cast<MyCouponsRefundApplyViewController>(landed);
    ASSERT_TRUE(status);
    ASSERT_TRUE(harness.runUntil([&] { return !status->HUD().isShowing(); }, 5s));
    settle();
    ASSERT_EQ(services.module<AfterSaleService>().applications().size(), before + 1) << "the refund was sent";
    EXPECT_EQ(status->orderState()->text(), "");
    EXPECT_TRUE(failureShown(kServiceFailureText)) << "the refund's failure is said in its place";
    harness.snapshot("journey-ticket-refund-status-failed");
    status->toHistory();
    settle();
    EXPECT_EQ(me->topViewController(), status) << "no history of a refund not shown";

    services.install(server);
    ASSERT_TRUE(harness.tapText("重新加载"));
    settle();
    EXPECT_EQ(status->orderState()->text(), "申请中");
    EXPECT_EQ(status->refundGrouponId()->text(), "71000001");
}
}
