/*
 * Tests the group-buy order submission page. It covers the cents discount of each coupon kind, the
 * totals as the count and coupons change, and that only one submission runs per order. It also
 * covers paying then fetching tickets once, skipping payment when nothing is owed, refusals before
 * sending, and submissions kept from before. makePage adds a deal with the given unit price and
 * end to the test server, wraps it in a GrouponOrder and shows the page. sent() reads a parameter
 * of the last submit request. Kept submissions live in the app database through DBOperation. The
 * page shows one of them in place of its own form until the operator refuses it.
 */
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "checkout/coupons/Coupon.h"
#include "checkout/payment/PayMethodViewController.h"
#include "groupbuy/GrouponOrder.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "groupbuy/GrouponPurchaseSuccessViewController.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "server/OrderService.h"
#include "server/SeedXml.h"
#include "tests/groupbuy/GroupbuyPageFixture.h"

#include <fstream>

namespace {

using namespace groupbuytest;

// The submit request's path, used to read its parameters and count how many were sent.
constexpr const char* kSubmitPath = "kvtapp/rest/goodsModuleInfo/uploadGoodsOrderForGroupBuy";
// The ticket request's path. Its count shows whether, and how many times, tickets were asked for.
constexpr const char* kTicketsPath = "kvtapp/rest/goodsModuleInfo/generateTicketsForGroupBuy";

// Builds a coupon the way a server reply would, from a field dictionary.
std::shared_ptr<Coupon> coupon(Record fields) { return BaseModel::fromDictionary<Coupon>(fields); }

class GrouponOrderSubmitPage : public GroupbuyPageFixture {
protected:
    // The submission of a deal made for the test at the unit price, ending when given.
    std::shared_ptr<GrouponOrderSubmitViewController> makePage(
        const std::string& price, const std::string& end = "2027-01-31 22:00:00")
    {
        // dealId is kept so tests can check goodsIds, sent as "id:unitPrice:count".
        dealId = addDeal({ { "goodsActualPrice", price }, { "groupBuyEndTime", end } });
        auto order = std::make_shared<GrouponOrder>();
        order->goodsName = "测试团购";
        order->creator = "李雷";
        order->goodsIds = dealId;
        order->ownerid = "1001";
        order->sellerId = "S02";
        // totalMoney starts at the unit price, the total for the page's initial count of 1.
        order->totalMoney = price;
        order->groupBuyEndTime = end;
        auto page = std::make_shared<GrouponOrderSubmitViewController>();
        page->setGpOrder(order);
        show(page);
        return page;
    }

    std::string sent(const std::string& key) const
    {
        auto request = server.lastRequestTo(kSubmitPath);
        // The two marker strings keep a missing parameter apart from a missing request, so an
        // expected "" never matches either.
        return request ? request->param(key).value_or("(absent)") : "(no request)";
    }

    std::string dealId;
};

TEST_F(GrouponOrderSubmitPage, DiscountOfEachCouponKind)
{
    auto cash = coupon(
        { { "cpId", "C" }, { "ticketstype", "1" }, { "conditionsPrice", "75" }, { "preferentialPrice", "10" } });
    auto welfare = coupon({ { "cpId", "W" }, { "ticketstype", "5" }, { "preferentialPrice", "30" } });
    auto buyGet = coupon({ { "cpId", "B" }, { "ticketstype", "4" }, { "buyNumber", "2" }, { "givenNumber", "1" },
        { "supportGoodsIds", "D1" } });
    auto spendSave = coupon(
        { { "cpId", "S" }, { "ticketstype", "3" }, { "conditionsPrice", "10" }, { "preferentialPrice", "30" } });
    auto overDiscount = coupon({ { "cpId", "O" }, { "ticketstype", "2" }, { "discount", "120" } });
    auto discount = coupon({ { "cpId", "D" }, { "ticketstype", "2" }, { "discount", "80" } });
    // unitCents times count gives the total in cents, and off is the expected discount. The cash
    // coupon needs more than 7500 with 1000 off: 3×2500 = 7500 gets 0, while 4×2500 and 7501 get
    // 1000. Buy 2 get 1 on D1 grants one unit of 2500 from three tickets up, but still only one at
    // ten, and nothing for D2, which it does not list. Welfare and spend-and-save coupons are
    // capped at the total. A discount of 80 leaves 80 % to pay (1000 off 5000), and 120 gives 0.
    struct Case {
        const char* why;
        std::shared_ptr<Coupon> coupon;
        const char* goodsId;
        int64_t unitCents;
        int64_t count;
        int64_t off;
    } cases[] {
        { "cash: a total equal to the threshold gets nothing", cash, "D1", 2500, 3, 0 },
        { "cash: above the threshold", cash, "D1", 2500, 4, 1000 },
        { "cash: thresholds compare in cents", cash, "D1", 7501, 1, 1000 },
        { "welfare: at most the total", welfare, "D1", 2500, 1, 2500 },
        { "buy 2 get 1: two tickets get nothing", buyGet, "D1", 2500, 2, 0 },
        { "buy 2 get 1: three tickets get one", buyGet, "D1", 2500, 3, 2500 },
        { "buy 2 get 1: granted once", buyGet, "D1", 2500, 10, 2500 },
        { "buy 2 get 1: another deal", buyGet, "D2", 2500, 3, 0 },
        { "spend and save: never above the total", spendSave, "D1", 2000, 1, 2000 },
        { "discount: 80 % paid", discount, "D1", 5000, 1, 1000 },
        { "discount above 100: never negative", overDiscount, "D1", 5000, 1, 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ(
            GrouponOrderSubmitViewController::couponDiscountCents(*c.coupon, c.goodsId, c.unitCents, c.count), c.off)
            << c.why;
}

TEST_F(GrouponOrderSubmitPage, AmountsFollowCountAndCoupons)
{
    // At count 1 every amount equals the unit price. A contact with no bound phone shows the
    // notice after the name.
    auto page = makePage("25");
    EXPECT_EQ(page->title(), "提交订单");
    EXPECT_EQ(page->unitPriceLabel()->text(), "￥25.00");
    EXPECT_EQ(page->payLabel()->text(), "￥25.00");
    EXPECT_EQ(page->contactLabel()->text(), "李雷   未绑定手机号");

    // Three taps of plus give 4 units, so the total is 4×25 = 100.00.
    for (int i = 0; i < 3; ++i)
        page->countButton()->plusBtnClickHandler();
    EXPECT_EQ(page->allGoodsCount(), 4);
    auto five = coupon({ { "cpId", "W1" }, { "ticketstype", "5" }, { "preferentialPrice", "5" } });
    auto eight = coupon({ { "cpId", "W2" }, { "ticketstype", "5" }, { "preferentialPrice", "8" } });
    // Two welfare coupons of 5 and 8 add to 13 off, leaving 87.00 to pay. Their ids join with a
    // comma in the order chosen, and the page toasts that any surplus is not refunded.
    page->selectCoupons({ five, eight });
    settle();
    EXPECT_EQ(lastToast(), "多余金额不退换");
    EXPECT_EQ(page->couponIds(), "W1,W2");
    EXPECT_EQ(page->totalLabel()->text(), "￥100.00");
    EXPECT_EQ(page->discountLabel()->text(), "-￥13.00") << "every chosen welfare coupon counts";
    EXPECT_EQ(page->payLabel()->text(), "￥87.00");
    harness.snapshot("groupon-order-submit");

    // Back to 1 unit, coupons of 30 and 5 add to 35 but are capped at the total of 25, so 0.00 is
    // paid.
    for (int i = 0; i < 3; ++i)
        page->countButton()->minusBtnClickHandler();
    page->selectCoupons({ coupon({ { "cpId", "W3" }, { "ticketstype", "5" }, { "preferentialPrice", "30" } }), five });
    EXPECT_EQ(page->discountLabel()->text(), "-￥25.00") << "never more than the total";
    EXPECT_EQ(page->payLabel()->text(), "￥0.00");

    // An empty selection clears the ids and the discount, and pay returns to the total.
    page->selectCoupons({});
    EXPECT_EQ(page->couponIds(), "");
    EXPECT_EQ(page->discountLabel()->text(), "-￥0.00");
    EXPECT_EQ(page->payLabel()->text(), "￥25.00");
}

TEST_F(GrouponOrderSubmitPage, OneSubmissionPerOrderThenThePayPage)
{
    // A 0.01 deal pays 1 cent. Two taps before the reply and one after it must still send only one
    // submission.
    auto page = makePage("0.01");
    page->clickCommit();
    page->clickCommit();
    settle();
    page->clickCommit();
    settle();
    EXPECT_EQ(server.requestsTo(kSubmitPath).size(), 1u) << "taps while the order is under way send nothing";
    EXPECT_EQ(sent("goodsIds"), dealId + ":0.01:1");
    // The notice shown when no phone is bound must not be sent as linkTel.
    EXPECT_EQ(sent("linkTel"), "") << "the no-phone notice is not a phone";
    EXPECT_EQ(sent("linkName"), "李雷");
    EXPECT_EQ(sent("totalMoney"), "0.01");
    EXPECT_EQ(sent("couponsMoney"), "0.00");
    EXPECT_EQ(sent("payMoney"), "0.01");
    EXPECT_EQ(sent("sellerId"), "S02");
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(topScreen());
    ASSERT_TRUE(pay) << topClass();
    EXPECT_EQ(pay->amountCents(), 1);
    // The pay page is given the order number from the submission's reply, and no tickets are asked
    // for until payment is reported.
    EXPECT_EQ(pay->orderId(), page->ticket()->orderNum);
    EXPECT_TRUE(server.requestsTo(kTicketsPath).empty());

    // The pay page says the wallet paid, but the server makes no tickets: the payment stays kept, refused, and
    // the resident is told that the money went and the operator has not accepted it; the pay page stays.
    page->paymentOkTodo();
    settle();
    EXPECT_EQ(topClass(), "PayMethodViewController");
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), "付款未被确认");
    EXPECT_NE(alerts.front()->message().find(page->ticket()->orderNum.value_or("?")), std::string::npos)
        << "the trade number to show customer service";
    alerts.front()->dismissWithClickedButtonIndex(0, false);
    EXPECT_FALSE(page->isSubmitting());
}

TEST_F(GrouponOrderSubmitPage, PaidOrderShowsItsTicketsOnce)
{
    // The order service checks payments against this ledger file. Writing an "alipay <orderNum>"
    // line after the order exists is what lets the ticket request succeed.
    auto ledger = home.path() / "wallet.ledger";
    services->module<operatorstub::OrderService>().setWalletLedger(ledger);
    auto page = makePage("25");
    page->cartCountChange(3);
    page->clickCommit();
    settle();
    ASSERT_TRUE(page->ticket());
    std::ofstream(ledger) << "alipay " << page->ticket()->orderNum.value_or("") << "\n";
    // Two reports before the reply and a third after the success page together must send one
    // ticket request, which returns 3 tickets for count 3.
    page->paymentOkTodo();
    page->paymentOkTodo();
    settle();
    EXPECT_EQ(server.requestsTo(kTicketsPath).size(), 1u);
    auto success = std::dynamic_pointer_cast<GrouponPurchaseSuccessViewController>(topScreen());
    ASSERT_TRUE(success) << topClass();
    EXPECT_EQ(success->grouponTicket()->ticketsList.size(), 3u);
    page->paymentOkTodo();
    settle();
    EXPECT_EQ(server.requestsTo(kTicketsPath).size(), 1u) << "tickets are asked for once per order";
}

TEST_F(GrouponOrderSubmitPage, NothingToPayGoesStraightToTheTickets)
{
    // The demo resident's welfare coupon of 5 covers a deal of 5.
    auto page = makePage("5.00");
    // A welfare coupon of 5 on a deal of 5 leaves 0.00 to pay. The commit then asks for tickets
    // directly and never shows the pay page.
    page->selectCoupons({ coupon({ { "cpId", "CP105" }, { "ticketstype", "5" }, { "preferentialPrice", "5" } }) });
    page->clickCommit();
    settle();
    EXPECT_EQ(sent("couponsId"), "CP105");
    EXPECT_EQ(sent("payMoney"), "0.00");
    EXPECT_EQ(server.requestsTo(kTicketsPath).size(), 1u);
    auto success = std::dynamic_pointer_cast<GrouponPurchaseSuccessViewController>(topScreen());
    ASSERT_TRUE(success) << topClass();
    EXPECT_EQ(success->grouponTicket()->ticketsList.size(), 1u);
}

TEST_F(GrouponOrderSubmitPage, RefusedBeforeSending)
{
    struct Case {
        const char* why;
        const char* end;
        bool signedIn;
        const char* toast;
    } cases[] {
        { "the sale has ended", "2026-12-13 09:59:59", true, "该团购商品已过期" },
        { "signed out", "2027-01-31 22:00:00", false, "" },
    };
    for (auto& c : cases) {
        clearToast();
        // Signing in at each case's start undoes the sign-out of the case before.
        signIn();
        auto page = makePage("25", c.end);
        if (!c.signedIn)
            signOut();
        page->clickCommit();
        settle();
        EXPECT_EQ(lastToast(), c.toast) << c.why;
        EXPECT_EQ(alertMessage().empty(), c.signedIn) << c.why;
        EXPECT_TRUE(server.requestsTo(kSubmitPath).empty()) << c.why;
        EXPECT_FALSE(page->isSubmitting()) << c.why;
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        settle();
    }
}

// What the page shows of its submission: count, total, discount, pay, contact, and whether it waits for the word.
std::string shows(GrouponOrderSubmitViewController& page)
{
    return page.countButton()->countTextField()->text() + " " + page.totalLabel()->text() + " "
        + page.discountLabel()->text() + " " + page.payLabel()->text() + " | " + page.contactLabel()->text()
        + (page.keptNote()->isHidden() ? "" : " | " + page.keptNote()->text());
}

// Returns a reply whose body is a root element holding nothing, which the tests treat as the
// operator refusing the order.
operatorstub::Reply refusal() { return { .body = operatorstub::SeedXml::document("<root>\n</root>\n") }; }

// A submission sent before this page (by an earlier page, or before the app ended) whose answer never came: the page
// of its deal shows it, whatever the page would hold by itself, and its stepper and coupons take no change. Kept
// submissions of other deals and of other residents are not this page's.
TEST_F(GrouponOrderSubmitPage, ASubmissionKeptFromBeforeIsShownAndTakesNoChange)
{
    // The idempotency key also serves as the sub-order number. The params describe 3 units at 25 =
    // 75.00 with coupon W taking 10.00, so 65.00 is paid, under a contact other than the page's
    // own.
    auto makeKept = [](const std::string& account, const std::string& goodsIds, const std::string& key) {
        PendingSubOrder kept;
        kept.account = account;
        kept.idempotencyKey = key;
        kept.subOrderNo = key;
        kept.operation = "rest/goodsModuleInfo/uploadGoodsOrderForGroupBuy";
        kept.params = { { "creator", "李雷" }, { "address", "" }, { "linkName", "韩梅梅" },
            { "linkTel", "13900139000" }, { "remarks", "" }, { "goodsIds", goodsIds }, { "ownerid", account },
            { "sellerId", "S02" }, { "couponsId", "W" }, { "couponsMoney", "10.00" }, { "totalMoney", "75.00" },
            { "payMoney", "65.00" } };
        return kept;
    };
    auto page = makePage("25");
    auto fresh = shows(*page);
    EXPECT_EQ(fresh, "1 ￥25.00 -￥0.00 ￥25.00 | 李雷   未绑定手机号");
    // Kept after ours, another resident's of the same deal and ours of a deal whose id begins with this one's.
    auto account = LoginConfig::Instance().userID();
    // Three kept submissions: this resident's for this deal, another resident's for it, and this
    // resident's for a deal whose id is this one's plus "9". Only the first may be matched, so
    // matching goodsIds by prefix alone would be wrong.
    ASSERT_TRUE(DBOperation::Instance().keepPendingSubOrders(
        { makeKept(account, dealId + ":25:3", "K-OURS"), makeKept("1002", dealId + ":25:5", "K-OTHER-RESIDENT"),
            makeKept(account, dealId + "9:25:7", "K-OTHER-DEAL") }));

    // The deal's page opened again.
    auto order = page->gpOrder();
    // A fresh page for the same order reads the kept submission when shown, and shows its amounts,
    // contact and note in place of its own form.
    page = std::make_shared<GrouponOrderSubmitViewController>();
    page->setGpOrder(order);
    show(page);
    const std::string kept
        = "3 ￥75.00 -￥10.00 ￥65.00 | 韩梅梅   13900139000 | " + std::string(KeptSubmission::kConfirmingText);
    EXPECT_EQ(shows(*page), kept);
    ASSERT_TRUE(page->keptSubmission().submission());
    EXPECT_EQ(page->keptSubmission().submission()->idempotencyKey, "K-OURS");

    // Every way of changing the form is tried, and each must leave the kept values: plus tap,
    // minus, cartCountChange(9), clearing coupons, and the coupon button, which opens no picker.
    harness.tap(page->countButton()->plusBtn());
    page->countButton()->minusBtnClickHandler();
    page->cartCountChange(9);
    page->selectCoupons({});
    harness.tap(page->couponBtn());
    settle();
    EXPECT_EQ(topScreen(), page) << "no coupon picker";
    EXPECT_EQ(shows(*page), kept);

    // Refused, the form is the resident's again: the count stays, the coupons it never chose go, the contact is the
    // resident's own.
    server.handle(kSubmitPath, [](const operatorstub::RecordedRequest&) { return refusal(); });
    // The resent request carries the kept parameters (coupon W, count 3). After the refusal the
    // kept record is gone, and the form keeps count 3 but drops the coupon and the other contact.
    page->clickCommit();
    settle();
    EXPECT_EQ(sent("couponsId"), "W");
    EXPECT_EQ(sent("goodsIds"), dealId + ":25:3");
    EXPECT_EQ(lastToast(), "提交订单失败");
    EXPECT_FALSE(page->keptSubmission().isKept());
    EXPECT_EQ(shows(*page), "3 ￥75.00 -￥0.00 ￥75.00 | 李雷   未绑定手机号");
    page->countButton()->plusBtnClickHandler();
    EXPECT_EQ(shows(*page), "4 ￥100.00 -￥0.00 ￥100.00 | 李雷   未绑定手机号");
}

// The answer is lost, then the deal ends: the kept submission goes again all the same, as it was kept (an order it
// made stands whatever became of the deal), and the operator's refusal gives the form back.
TEST_F(GrouponOrderSubmitPage, AKeptSubmissionGoesAgainAfterTheDealEnded)
{
    auto page = makePage("25", "2026-12-13 12:00:00");
    page->cartCountChange(2);
    // A 502 reply leaves the submission kept, since no answer arrived. The later
    // cartCountChange(5) is ignored while it is kept.
    server.handle(
        kSubmitPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .status = 502 }; });
    page->clickCommit();
    settle();
    ASSERT_TRUE(page->keptSubmission().isKept());
    page->cartCountChange(5);
    EXPECT_EQ(shows(*page), "2 ￥50.00 -￥0.00 ￥50.00 | 李雷   未绑定手机号 | 上次提交正在确认中");

    // One second after the deal's end, the kept submission is still resent, because the expiry
    // check applies only to new submissions.
    setClock("2026-12-13 12:00:01");
    server.handle(kSubmitPath, [](const operatorstub::RecordedRequest&) { return refusal(); });
    server.clearRequests();
    clearToast();
    page->clickCommit();
    settle();
    ASSERT_EQ(server.requestsTo(kSubmitPath).size(), 1u) << "sent again, though the deal has ended";
    EXPECT_EQ(sent("goodsIds"), dealId + ":25:2");
    EXPECT_EQ(lastToast(), "提交订单失败");
    EXPECT_EQ(shows(*page), "2 ￥50.00 -￥0.00 ￥50.00 | 李雷   未绑定手机号");

    // A new submission of the ended deal is refused before it is sent.
    page->clickCommit();
    settle();
    EXPECT_EQ(lastToast(), "该团购商品已过期");
    EXPECT_EQ(server.requestsTo(kSubmitPath).size(), 1u);
}

}
