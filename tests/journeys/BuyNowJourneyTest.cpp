/*
 * Drives the app through buying one goods at once from its detail page: submitting the order,
 * paying on the pay page through the simulated wallet, and checking what the operator's services
 * recorded. The fixture opens the home tab's navigation stack after the base journey starts the
 * app, and every test pushes screens onto that stack and reads the top screen back by type. The
 * helpers swap the server's handlers for the order-submission and payment-notice paths so that
 * replies or notices are lost and later delivered again. The tests then check that a lost order is
 * resent under its first numbers, a lost notice is retold without a second wallet payment, and a
 * full disk stops both the order and its payment before anything is sent.
 */
#include "app/DBOperation.h"
#include "app/MainViewController.h"
#include "app/RequestFailure.h"
#include "app/Screens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "checkout/order/ExpressTypeViewController.h"
#include "checkout/order/WaresOrderSubmitViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "server/CartService.h"
#include "server/OrderService.h"
#include "server/OrderSubmitService.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/FullStorage.h"
#include "tests/journeys/WalletJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

namespace {

using namespace std::chrono_literals;
using operatorstub::OrderSubmitService;
using paytest::TestKeyPair;

// Path of the payment notice the app sends to the operator; the requests recorded on it are how
// these tests see whether the operator was told of a payment.
constexpr const char* kPayByNumberPath = "kvtapp/rest/goodsModuleInfo/payOrderByOrderNo";

// The demo resident buys one goods at once from its detail page in the home tab; Alipay pays through the
// simulated wallet, whose ledger the operator reads.
class BuyNowJourney : public journeytest::WalletJourney {
protected:
    // Leaves at once if the base journey's setup failed fatally, so the app is never launched on a
    // broken base; otherwise launches and keeps the home tab's navigation stack.
    void SetUp() override
    {
        WalletJourney::SetUp();
        if (HasFatalFailure())
            return;
        launch();
        stack = openTab(0);
        ASSERT_TRUE(stack);
    }

    void TearDown() override
    {
        // Drops this fixture's hold on the navigation stack before the base journey tears the app
        // down.
        stack.reset();
        WalletJourney::TearDown();
    }

    // Answers the top screen cast to T, or null when the top screen is not a T, so callers can
    // both check the screen's type and use it.
    template<class T> std::shared_ptr<T> top() const { return std::dynamic_pointer_cast<T>(stack->topViewController()); }

    // The buy-now page of a goods, opened from its detail page.
    std::shared_ptr<WaresOrderSubmitViewController> buyNow(const std::string& goodsId)
    {
        // Pushes without animation, so settling is enough for the detail page to be on top.
        stack->pushViewController(Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", goodsId), false);
        settle();
        // EXPECT rather than ASSERT: this helper answers a pointer, and callers ASSERT on it being
        // non-null before using the page.
        EXPECT_TRUE(top<WaresDetailViewController>());
        EXPECT_TRUE(harness.tapText("立即购买"));
        settle();
        return top<WaresOrderSubmitViewController>();
    }

    // Picks one coupon by id in the coupon picker opened from the coupon row.
    void pickCoupon(WaresOrderSubmitViewController& page, const std::string& cpId)
    {
        // An ASSERT failing here returns only from this helper; the calling test goes on, and its
        // own checks on the page then fail.
        ASSERT_TRUE(harness.tap(page.rowButton("coupon")));
        settle();
        auto picker = top<CouponSelectViewController>();
        ASSERT_TRUE(picker);
        auto& list = picker->couponDataArray();
        // Selects every index whose coupon id matches; when no coupon matches, none is selected
        // and the picker is still confirmed.
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->cpId() == cpId)
                picker->selectCouponAtIndex(i);
        }
        picker->confirmBtn()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
    }

    // The operator never hears of a payment: its notice is lost on the way. Then notices come through again.
    void loseNotices()
    {
        // Answers 502 without calling the order service, so the operator records no payment while
        // the app receives a failed reply.
        server.handle(kPayByNumberPath, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.status = 502;
            return reply;
        });
    }
    void deliverNotices()
    {
        // Restores the path to the order service, so the next notice marks the order paid.
        server.handle(kPayByNumberPath, [this](const operatorstub::RecordedRequest& request) {
            return services.module<operatorstub::OrderService>().payOrderByOrderNo(request);
        });
    }

    // The stand-in records each order, but its reply never reaches the app. Then replies come through again.
    void loseSubmissionReplies()
    {
        // Calls the service first, so the order is recorded, and only then turns the reply into a
        // 502; the app sees a failure for an order that the server already holds.
        server.handle(OrderSubmitService::kSubmitPath, [this](const operatorstub::RecordedRequest& request) {
            auto reply = services.module<OrderSubmitService>().uploadOrderDetailForGoodsModel(request);
            reply.status = 502;
            return reply;
        });
    }
    void deliverSubmissionReplies()
    {
        server.handle(OrderSubmitService::kSubmitPath, [this](const operatorstub::RecordedRequest& request) {
            return services.module<OrderSubmitService>().uploadOrderDetailForGoodsModel(request);
        });
    }

    // Taps 提交订单 again once the progress overlay lets taps through; the sub-orders sent must be the one sent
    // first, under its numbers. Answers them.
    std::vector<operatorstub::RecordedRequest> submitAgain(
        WaresOrderSubmitViewController& page, const operatorstub::RecordedRequest& first)
    {
        // Clears earlier requests so the requests read below are only the ones this tap sends.
        server.clearRequests();
        // The predicate is never true, so this just runs the loop for 600ms, long enough for the
        // progress overlay to let taps through.
        harness.runUntil([] { return false; }, 600ms);
        page.submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        auto sent = server.requestsTo(OrderSubmitService::kSubmitPath);
        // Exactly one submission, carrying the first request's sub-order and main order numbers,
        // while the service still holds one sub-order in all: the tap resends the kept order
        // instead of making a new one.
        EXPECT_EQ(sent.size(), 1u);
        for (auto& each : sent) {
            EXPECT_EQ(each.param("sOrderNo"), first.param("sOrderNo"));
            EXPECT_EQ(each.param("mOrderNo"), first.param("mOrderNo"));
        }
        EXPECT_EQ(services.module<OrderSubmitService>().allSubOrders().size(), 1u);
        return sent;
    }

    // Orders G1001 at once and pays it with Alipay while the notice is lost: the wallet pays, the operator does
    // not know. Answers the main order number.
    std::string payWhileTheNoticeIsLost()
    {
        auto page = buyNow("G1001");
        EXPECT_TRUE(page);
        if (!page)
            return {};
        // Submitting one unit of G1001 leads to the pay page; notices are only lost after that, so
        // the submission itself is answered normally.
        page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_TRUE(top<PayMethodViewController>());
        loseNotices();
        // Counted before the tap, so the check below sees exactly one new successful wallet
        // payment.
        auto paidBefore = walletPayments();
        EXPECT_TRUE(harness.tapText("支付宝支付"));
        // The operator answers the notice with an error: the service's failure.
        EXPECT_TRUE(harness.runUntil([] { return toastText() == kServiceFailureText; }, 10s));
        // Lets the app finish handling the failed notice before the operator's and the app's
        // records are read.
        settle(10s);
        EXPECT_EQ(walletPayments(), paidBefore + 1);
        // The wallet paid but the operator's order still has ifPay "0", and the app keeps one
        // payment for the same id whose cart the tests read, waiting to be told again.
        EXPECT_EQ(ifPay(page->mOrderNo()), "0") << "the operator never heard of it";
        EXPECT_EQ(DBOperation::Instance().keptPayments("1001").size(), 1u);
        // Notices go through again, and requests are cleared so that expectPaidOnce counts only
        // the notice sent after this point.
        deliverNotices();
        server.clearRequests();
        return page->mOrderNo();
    }

    // Counts only successful wallet payments; the full-disk test counts every entry, whatever its
    // outcome, to see whether the wallet was asked at all.
    static size_t walletPayments()
    {
        auto& payments = kits::SimulatedWallet::shared().payments();
        return static_cast<size_t>(std::count_if(
            payments.begin(), payments.end(), [](auto& payment) { return payment.outcome == kits::Outcome::Success; }));
    }

    // Answers the ifPay field of the operator's order with this main number, or "no order" when
    // none matches; at throws if the matching order has no ifPay field.
    std::string ifPay(const std::string& mainOrderNo)
    {
        for (auto& order : services.module<operatorstub::OrderService>().orders()) {
            if (order.mainOrderNum == mainOrderNo)
                return order.fields.at("ifPay");
        }
        return "no order";
    }

    // Checks that a payment first kept by the app reaches the operator exactly once and is then
    // forgotten; walletPaid is the count of successful wallet payments taken before the retry.
    void expectPaidOnce(const std::string& mainOrderNo, size_t walletPaid)
    {
        // On a timeout the failure names the class of the screen that is on top instead.
        ASSERT_TRUE(harness.runUntil([&] { return top<CommitResultViewController>() != nullptr; }, 10s))
            << stack->topViewController()->className();
        settle(10s);
        auto result = top<CommitResultViewController>();
        EXPECT_EQ(result->resultTitle(), "支付成功");
        // 39.90 is one unit of G1001, the order payWhileTheNoticeIsLost makes.
        EXPECT_EQ(result->resultDesc(), "您已成功付款:￥39.90");
        auto told = server.requestsTo(kPayByNumberPath);
        // One notice only: the kept payment is retold once, with the main order number, and the
        // operator's order flips to ifPay "1".
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].param("orderNo"), mainOrderNo);
        EXPECT_EQ(ifPay(mainOrderNo), "1");
        EXPECT_EQ(walletPayments(), walletPaid) << "the wallet is not asked again";
        EXPECT_TRUE(DBOperation::Instance().keptPayments("1001").empty()) << "acknowledged, no longer kept";
    }

    // The home tab's navigation stack, set in SetUp, rebuilt after the app restarts, and released
    // in TearDown.
    std::shared_ptr<ui::NavigationController> stack;
};

TEST_F(BuyNowJourney, ThreeUnitsDeliveredWithACashCouponArePaidWithAlipay)
{
    auto page = buyNow("G1001");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "提交订单");
    EXPECT_EQ(page->contactLabel()->text(), "李雷 13800138000");
    // Two taps on plus take the count from one to three.
    ASSERT_TRUE(harness.tap(page->cartCountButton()->plusBtn()));
    ASSERT_TRUE(harness.tap(page->cartCountButton()->plusBtn()));
    EXPECT_EQ(page->allWareCount()->text(), "共3件商品");

    ASSERT_TRUE(harness.tap(page->rowButton("express")));
    settle();
    ASSERT_TRUE(top<ExpressTypeViewController>());
    ASSERT_TRUE(harness.tapText("送货上门"));
    settle();
    // Picking the coupon pops the picker, so the same page instance must be back on top.
    pickCoupon(*page, "CP101");
    ASSERT_EQ(top<WaresOrderSubmitViewController>(), page);
    EXPECT_EQ(page->expressLabel()->text(), "送货上门 ¥5.00");
    EXPECT_EQ(page->couponLabel()->text(), "优惠:￥20.00");
    // Worked: 3 x 39.90 = 119.70, plus 5.00 for 送货上门 is 124.70, minus the 20.00 coupon is 104.70.
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "总计￥104.70");
    harness.snapshot("buy-now-page");

    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    // The sub-orders the service recorded under the page's main order number; the buy-now order
    // makes exactly one.
    auto subOrders = services.module<OrderSubmitService>().subOrders(page->mOrderNo());
    ASSERT_EQ(subOrders.size(), 1u);
    // Copies the recorded parameters into a map so each can be read by name.
    std::map<std::string, std::string> sent(subOrders[0].params.begin(), subOrders[0].params.end());
    // goodsIds packs goods id, count, style and unit price, separated by colons.
    EXPECT_EQ(sent["goodsIds"], "G1001:3:5kg:39.90");
    EXPECT_EQ(sent["sendMoney"], "5.00");
    EXPECT_EQ(sent["couponsMoney"], "20.00");
    EXPECT_EQ(sent["payMoney"], "104.70");
    EXPECT_EQ(sent["couponsId"], "CP101");
    EXPECT_EQ(sent["deliveryType"], "送货上门 ¥5.00");

    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay);
    // The pay page carries the total in cents: 104.70 becomes 10470.
    EXPECT_EQ(pay->amountCents(), 10470);
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil([&] { return top<CommitResultViewController>() != nullptr; }, 10s));
    settle();
    auto result = top<CommitResultViewController>();
    EXPECT_EQ(result->resultTitle(), "支付成功");
    EXPECT_EQ(result->resultDesc(), "您已成功付款:￥104.70");
    // The last notice on the payment path must name this order's main number, which shows the
    // operator was told of the Alipay payment.
    auto paid = server.lastRequestTo(kPayByNumberPath);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->param("orderNo"), page->mOrderNo());
    harness.snapshot("buy-now-paid");
}

// Buying at once a goods that is also in the cart (the demo cart holds 2 x 有机大米 5kg) orders only what the page
// says: the cart keeps its line with its count, on the operator and on the cart page that fills from it.
TEST_F(BuyNowJourney, BuyingAGoodsAtOnceLeavesItsCartLineAsItWas)
{
    // Renders each operator cart line as "goodsId/style xcount", so the cart can be compared
    // before and after the purchase.
    auto cartLines = [this] {
        std::vector<std::string> lines;
        for (auto& each : services.module<operatorstub::CartService>().cartOf("1001"))
            lines.push_back(each.goodsId + "/" + each.style + " x" + std::to_string(each.count));
        return lines;
    };
    auto before = cartLines();
    // The demo cart must start with two units of G1001 5kg, or the check below would prove
    // nothing.
    ASSERT_NE(std::find(before.begin(), before.end(), "G1001/5kg x2"), before.end());

    auto page = buyNow("G1001");
    ASSERT_TRUE(page);
    // The buy-now page starts at one unit whatever the cart holds.
    EXPECT_EQ(page->allWareCount()->text(), "共1件商品");
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    ASSERT_TRUE(top<PayMethodViewController>());
    auto subOrders = services.module<OrderSubmitService>().subOrders(page->mOrderNo());
    ASSERT_EQ(subOrders.size(), 1u);
    EXPECT_EQ(cartLines(), before) << "the operator's cart";

    // Releases the test's reference to the buy-now page before the stack is popped back to its
    // root.
    page.reset();
    stack->popToRootViewController(false);
    settle();
    stack->pushViewController(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"), false);
    settle();
    auto cart = top<ShoppingCartViewController>();
    ASSERT_TRUE(cart);
    std::vector<std::string> shown;
    // Null lines are skipped; a missing id or style becomes an empty string, so such a line cannot
    // match the expected text.
    for (auto& line : cart->cartWaresArray()) {
        if (line)
            shown.push_back(line->wsId().value_or("") + "/" + line->waresStyle().value_or("") + " x"
                + std::to_string(line->count()));
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), "G1001/5kg x2"), shown.end()) << "the cart page";
    EXPECT_EQ(cartLines(), before);
}

TEST_F(BuyNowJourney, ACouponCoveringEverythingIsPaidWithoutThePayPage)
{
    auto page = buyNow("G1010");
    ASSERT_TRUE(page);
    pickCoupon(*page, "CP106");
    // CP106 covers the whole price of G1010, so the total is 0.00.
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "总计￥0.00");
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    // With nothing to pay, submitting skips the pay page and tells the operator of the payment at
    // once.
    EXPECT_FALSE(top<PayMethodViewController>());
    auto paid = server.lastRequestTo(kPayByNumberPath);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->param("orderNo"), page->mOrderNo());
    auto result = top<CommitResultViewController>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->resultTitle(), "支付成功");
    EXPECT_EQ(result->resultDesc(), "您已成功付款:￥0.00");
}

TEST_F(BuyNowJourney, AnOrderWhoseReplyWasLostIsSentAgainUnderItsNumbers)
{
    auto page = buyNow("G1001");
    ASSERT_TRUE(page);
    auto& submissions = services.module<OrderSubmitService>();
    // Replies are lost before the first tap, so the server records the order while the app only
    // sees a failure.
    loseSubmissionReplies();
    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto first = server.requestsTo(OrderSubmitService::kSubmitPath);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(toastText(), kServiceFailureText) << "a reply came, with an error";
    // The server holds one sub-order even though the app was told the submission failed.
    EXPECT_EQ(submissions.allSubOrders().size(), 1u);

    // Tapping again asks about the same order instead of making a second one.
    deliverSubmissionReplies();
    ASSERT_EQ(submitAgain(*page, first[0]).size(), 1u);
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->orderId(), first[0].param("mOrderNo"));
    // One unit of G1001 at 39.90 is 3990 cents.
    EXPECT_EQ(pay->amountCents(), 3990);
}

// An earlier order of G1001 whose reply was lost, made at once or from the cart; the cart's goods are named.
struct KeptOrderCase {
    // Suffix for the snapshot name, and what PrintTo prints for a case.
    const char* name;
    // True when G1001 is first added to the cart and ordered from there; false when it is bought
    // at once.
    bool fromCart;
    // Alert text expected once the kept order is settled; the from-the-cart text names the cart's
    // goods in parentheses.
    const char* notice;
};

// gtest uses this to print a case in failure messages, so only the case's name is printed.
void PrintTo(const KeptOrderCase& kept, std::ostream* out) { *out << kept.name; }

class BuyNowAfterAKeptOrder : public BuyNowJourney, public testing::WithParamInterface<KeptOrderCase> {
protected:
    // The cart holds only what the test adds.
    void prepareServices() override { services.module<operatorstub::CartService>().setCart("1001", {}); }

    // Submits G1001 while replies are lost; answers the page that submitted it, kept.
    std::shared_ptr<BaseViewController> submitG1001()
    {
        // Holds the submitting page, so the caller gets it back once submission is done.
        std::shared_ptr<BaseViewController> page;
        std::shared_ptr<ui::Button> submit;
        // From the cart: add G1001 in 5kg to the emptied cart, select every line, and go to the
        // confirm page.
        if (GetParam().fromCart) {
            stack->pushViewController(
                Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", std::string("G1001")), false);
            settle();
            EXPECT_TRUE(harness.tapText("5kg"));
            EXPECT_TRUE(harness.tapText("加入购物车"));
            settle();
            stack->pushViewController(
                Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"), false);
            settle();
            auto cart = top<ShoppingCartViewController>();
            if (!cart)
                return nullptr;
            // Selects all cart lines, then the right-hand button leads to the confirm-order page.
            cart->allCheckBtnClickHandler();
            cart->rightBtnClickHandler();
            settle();
            auto confirm = top<ConfirmOrderViewController>();
            page = confirm;
            submit = confirm ? confirm->submitButton() : nullptr;
        } else {
            auto buying = buyNow("G1001");
            page = buying;
            submit = buying ? buying->submitButton() : nullptr;
        }
        // Null when either route did not reach a page with a submit button.
        if (!submit)
            return nullptr;
        // Replies are lost only for this tap and restored right after, so the order is kept as
        // pending while later submissions are answered normally.
        loseSubmissionReplies();
        submit->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        deliverSubmissionReplies();
        return page;
    }
};

TEST_P(BuyNowAfterAKeptOrder, BuyingAnotherGoodsSettlesTheKeptOrderFirstAndSaysThisGoodsWasNotOrdered)
{
    // Cleared first, so exactly one submission recorded below means G1001 was sent once.
    server.clearRequests();
    ASSERT_TRUE(submitG1001());
    auto first = server.requestsTo(OrderSubmitService::kSubmitPath);
    ASSERT_EQ(first.size(), 1u);
    // The app keeps the unanswered sub-order as pending for the same id whose cart was emptied.
    ASSERT_EQ(DBOperation::Instance().pendingSubOrders("1001").size(), 1u);

    // Another goods is bought at once: the tap settles the kept order under its own numbers and sends nothing
    // of this one.
    stack->popToRootViewController(false);
    settle();
    auto page = buyNow("G1003");
    ASSERT_TRUE(page);
    // Tapping submit on G1003 resends only the kept G1001 order under its first numbers; once it
    // is answered, nothing stays pending.
    ASSERT_EQ(submitAgain(*page, first[0]).size(), 1u);
    EXPECT_TRUE(DBOperation::Instance().pendingSubOrders("1001").empty());

    // The resident learns it before the kept order's payment.
    auto alerts = ui::AlertView::visibleAlerts();
    // One alert, still over G1003's page, says the earlier order was submitted and this goods was
    // not.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), GetParam().notice);
    EXPECT_EQ(top<WaresOrderSubmitViewController>(), page);
    harness.snapshot(std::string("journey-buy-now-kept-settled-first-") + GetParam().name);
    // Only after the alert is dismissed does the pay page open, for the kept order's main number
    // and one G1001 at 3990 cents.
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    settle();
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->orderId(), first[0].param("mOrderNo"));
    EXPECT_EQ(pay->amountCents(), 3990);
}

INSTANTIATE_TEST_SUITE_P(KeptOrders, BuyNowAfterAKeptOrder,
    testing::Values(KeptOrderCase { "bought-at-once", false,
                        "已先为您提交上次未完成的订单。厨房清洁套装尚未下单，请付款后再次购买。" },
        KeptOrderCase { "from-the-cart", true,
            "已先为您提交上次未完成的订单（有机大米）。厨房清洁套装尚未下单，请付款后再次购买。" }),
    [](const testing::TestParamInfo<KeptOrderCase>& info) {
        // Names the instantiated tests by route rather than by index.
        return info.param.fromCart ? "FromTheCart" : "BoughtAtOnce";
    });

TEST_F(BuyNowJourney, TheSpecialUnitIsSoldOnceAndTheDetailSaysSoBeforeTheNextPurchase)
{
    auto page = buyNow("G1002");
    ASSERT_TRUE(page);
    // G1002 is first priced at its special 9.90.
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "总计￥9.90") << "鲜牛奶 at its special price";
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto subOrders = services.module<OrderSubmitService>().subOrders(page->mOrderNo());
    ASSERT_EQ(subOrders.size(), 1u);
    ASSERT_TRUE(top<PayMethodViewController>());
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil([&] { return top<CommitResultViewController>() != nullptr; }, 10s));
    settle();
    EXPECT_EQ(top<CommitResultViewController>()->resultDesc(), "您已成功付款:￥9.90");

    // Buying it again, the resident is told that the special unit is had and every unit costs its price.
    stack->popToRootViewController(false);
    settle();
    stack->pushViewController(
        Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", std::string("G1002")), false);
    settle();
    // No settle after the tap: the alert is read while the detail page is still on top.
    ASSERT_TRUE(harness.tapText("立即购买"));
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    // The second purchase is warned that it will be charged the full price of 12.50.
    EXPECT_EQ(alerts.back()->message(), "您已成功购买1件特价商品，如再次购买按原价12.50进行计算，请仔细核对");
    harness.snapshot("buy-now-special-had");
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    settle();
    auto again = top<WaresOrderSubmitViewController>();
    ASSERT_TRUE(again);
    // After the alert is dismissed, the buy-now page prices the unit at 12.50, and the pay page
    // carries 1250 cents.
    EXPECT_EQ(again->allGoodsPriceLabel()->text(), "总计￥12.50");
    again->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay) << "the full price is accepted";
    EXPECT_EQ(pay->amountCents(), 1250);
}

TEST_F(BuyNowJourney, APaymentTheOperatorNeverHeardOfIsToldAgainOnThePayPageNeverPaidTwice)
{
    // Each case is one way the pay page gets to retell a payment the operator missed.
    struct Case {
        const char* name;
        std::function<void()> again;
    };
    // Each loop round returns to the root and makes its own order, so the cases do not share an
    // order or a kept payment.
    for (auto& c : std::vector<Case> {
             { "the next tap",
                 [&] {
                     harness.runUntil([] { return false; }, 600ms); // the progress overlay lets taps through again
                     // The wallet paid: the row says so.
                     EXPECT_TRUE(harness.tapText("支付宝支付（已支付）"));
                 } },
             { "the pay page coming back",
                 [&] {
                     // Pushing an empty screen and popping it makes the pay page appear again
                     // without any tap.
                     stack->pushViewController(std::make_shared<ui::ViewController>(), false);
                     settle();
                     stack->popViewController(false);
                 } },
         }) {
        SCOPED_TRACE(c.name);
        stack->popToRootViewController(false);
        settle();
        // The wallet has paid by this point and the notice was lost; the pay page stays on top.
        auto mainOrderNo = payWhileTheNoticeIsLost();
        auto pay = top<PayMethodViewController>();
        ASSERT_TRUE(pay);
        // Counted after the first payment, so expectPaidOnce proves the retry did not pay again.
        auto walletPaid = walletPayments();
        c.again();
        expectPaidOnce(mainOrderNo, walletPaid);
        // The pay page marks itself paid once the operator acknowledges.
        EXPECT_TRUE(pay->isPaid());
    }
}

TEST_F(BuyNowJourney, APaymentTheOperatorNeverHeardOfIsToldWhenTheAppStartsAgain)
{
    auto mainOrderNo = payWhileTheNoticeIsLost();
    auto walletPaid = walletPayments();

    // The app ends and starts again on the same home; the tab shell tells the operator.
    stack.reset();
    // The screens and the app are released and the database closed before launching again, so the
    // kept payment must come back from storage.
    app.reset();
    DBOperation::Instance().close();
    launch();
    settle(10s);
    // The stack is taken from the restarted shell's selected tab, since the old stack was
    // released.
    stack = std::dynamic_pointer_cast<ui::NavigationController>(shell()->selectedViewController());
    ASSERT_TRUE(stack);
    expectPaidOnce(mainOrderNo, walletPaid);
}

// The phone's storage is full: neither the order nor its payment can be kept first, so neither is sent. The resident
// reads that the storage is full; the operator hears of no order and the wallet is not asked. Once space is freed
// the same taps go through.
class BuyNowOnAFullDisk : public BuyNowJourney, public testing::WithParamInterface<journeytest::FullStorage::Disk> { };

TEST_P(BuyNowOnAFullDisk, NeitherTheOrderNorItsPaymentIsSentUntilTheyCanBeKept)
{
    // The toast text the resident reads when the storage is full.
    constexpr const char* kFull = "手机存储空间已满，请清理后重试";
    auto page = buyNow("G1001");
    ASSERT_TRUE(page);

    // The order.
    {
        std::string why;
        // Fills the disk the way the parameter says; if that cannot be done here, the test is
        // skipped with the reason.
        auto storage = journeytest::FullStorage::fill(GetParam(), why);
        if (!storage)
            GTEST_SKIP() << why;
        server.clearRequests();
        // The app cannot keep the order first, so it shows the full-storage toast, sends nothing,
        // stays on the page and keeps no pending sub-order.
        page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(toastText(), kFull);
        journeytest::FullStorage::expectTold();
        EXPECT_TRUE(server.requestsTo(OrderSubmitService::kSubmitPath).empty()) << "no order sent";
        EXPECT_EQ(top<WaresOrderSubmitViewController>(), page);
        EXPECT_TRUE(DBOperation::Instance().pendingSubOrders("1001").empty());
        harness.snapshot("journey-buy-now-full-disk");

        storage->free();
        // The same tap goes through once space is freed.
        harness.runUntil([] { return false; }, 600ms); // the progress overlay lets taps through again
        page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(server.requestsTo(OrderSubmitService::kSubmitPath).size(), 1u) << "sent once space is freed";
    }
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay);

    // Its payment.
    auto walletPaid = walletPayments();
    auto walletAsked = kits::SimulatedWallet::shared().payments().size();
    {
        std::string why;
        auto storage = journeytest::FullStorage::fill(GetParam(), why);
        // ASSERT here instead of a skip: the same disk was filled once already in this test.
        ASSERT_TRUE(storage) << why;
        for (auto* row : { "支付宝支付", "微信支付" }) {
            // The previous toast is removed before each tap, so the toast read afterwards comes
            // from that row.
            AppToast::shareInstance()->removeFromSuperview();
            ASSERT_TRUE(harness.tapText(row)) << row;
            settle();
            EXPECT_EQ(toastText(), kFull) << row;
        }
        // Neither Alipay nor WeChat reached the wallet, and the page is not marked paid.
        EXPECT_EQ(kits::SimulatedWallet::shared().payments().size(), walletAsked) << "no wallet was asked";
        EXPECT_FALSE(pay->isPaid());
        harness.snapshot("journey-pay-page-full-disk");

        storage->free();
        ASSERT_TRUE(harness.tapText("支付宝支付"));
        ASSERT_TRUE(harness.runUntil([&] { return top<CommitResultViewController>() != nullptr; }, 10s));
        settle();
    }
    // After freeing space, one new successful wallet payment leads to the success page.
    EXPECT_EQ(walletPayments(), walletPaid + 1);
    EXPECT_EQ(top<CommitResultViewController>()->resultTitle(), "支付成功");
}

INSTANTIATE_TEST_SUITE_P(Disks, BuyNowOnAFullDisk,
    testing::Values(journeytest::FullStorage::Disk::WriteFaults, journeytest::FullStorage::Disk::SmallTmpfs),
    [](const testing::TestParamInfo<journeytest::FullStorage::Disk>& info) {
        return info.param == journeytest::FullStorage::Disk::WriteFaults ? std::string("WriteFaults")
                                                                         : std::string("SmallTmpfs");
    });

// The delivery contact's two replies came but did not read (no document): the page says the failure where the
// contact goes, never "请选择联系人 / 请选择联系地址" as though the resident had none; a contact chosen from the
// address book then takes its place.
TEST_F(BuyNowJourney, ContactRepliesThatDoNotReadSayTheFailureNotThatThereIsNone)
{
    // Both contact paths answer with an HTML body that cannot be read as a reply.
    for (auto* path :
        { "kvtapp/rest/crmServiceInfo/crmDefaultLocation", "kvtapp/rest/crmServiceInfo/getBuildLocation" })
        server.handle(path, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.body = "<html><body>502 Bad Gateway</body>";
            return reply;
        });
    auto page = buyNow("G1001");
    ASSERT_TRUE(page);
    EXPECT_EQ(toastText(), kServiceFailureText);
    // With no readable contact, the page shows the not-loaded text and the failure, and neither of
    // the texts for a resident with no contact or no address.
    EXPECT_FALSE(page->useRoad());
    EXPECT_FALSE(harness.findByText(WaresOrderSubmitViewController::kNoContact));
    EXPECT_FALSE(harness.findByText(WaresOrderSubmitViewController::kNoAddress));
    EXPECT_TRUE(harness.findByText(WaresOrderSubmitViewController::kContactNotLoaded));
    EXPECT_TRUE(harness.findByText(kServiceFailureText));
    harness.snapshot("journey-buy-now-contact-unreadable");

    // Submitting asks for a contact; nothing is sent.
    server.clearRequests();
    // Submitting without a contact gives the toast asking for a correct contact, and no order
    // request is sent.
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(toastText(), "请选择正确的联系方式");
    EXPECT_TRUE(server.requestsTo(OrderSubmitService::kSubmitPath).empty());
}
}
