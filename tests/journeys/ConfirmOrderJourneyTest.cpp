#include "app/CartBottomBar.h"
#include "app/DBOperation.h"
#include "app/Screens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "checkout/coupons/Coupon.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/order/ConfirmOrderFooterView.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "checkout/order/OrderAttachInfo.h"
#include "checkout/order/RemarkViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/render/HostWindow.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "server/CartService.h"
#include "server/CouponService.h"
#include "server/OrderService.h"
#include "server/OrderSubmitService.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/FullStorage.h"
#include "tests/journeys/WalletJourney.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using namespace journeytest;
using operatorstub::OrderService;
using operatorstub::OrderSubmitService;
using paytest::TestKeyPair;

// The demo resident, signed in with an empty cart, the merchant's Alipay settings and the simulated wallet's
// ledger; paying a goods order hands out one 10-yuan voucher.
class ConfirmOrderJourney : public WalletJourney {
protected:
    void prepareServices() override
    {
        services.module<operatorstub::CartService>().setCart("1001", {});
        services.module<OrderSubmitService>().setGiftCoupons(R"([{"couponsNum":1,"price":10}])");
        services.module<OrderService>().setWalletLedger(ledger);
    }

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
        stack.reset();
        WalletJourney::TearDown();
    }

    template<class T>
    std::shared_ptr<T> top() const
    {
        return std::dynamic_pointer_cast<T>(stack->topViewController());
    }

    void addFromDetail(const std::string& goodsId, const std::string& style)
    {
        stack->pushViewController(
            Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", goodsId), false);
        settle();
        ASSERT_TRUE(top<WaresDetailViewController>());
        ASSERT_TRUE(harness.tapText(style));
        ASSERT_TRUE(harness.tapText("加入购物车"));
        settle();
        stack->popViewController(false);
        settle();
    }

    // The cart with every line ticked, settled.
    std::shared_ptr<ConfirmOrderViewController> settleCart()
    {
        stack->pushViewController(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"), false);
        settle();
        auto cart = top<ShoppingCartViewController>();
        EXPECT_TRUE(cart);
        if (!cart)
            return nullptr;
        cart->allCheckBtnClickHandler();
        cart->rightBtnClickHandler();
        settle();
        auto page = top<ConfirmOrderViewController>();
        EXPECT_TRUE(page) << (stack->topViewController() ? stack->topViewController()->className() : "");
        return page;
    }

    // Taps a row of a seller section's footer.
    void tapFooter(ConfirmOrderViewController& page, size_t section,
        std::shared_ptr<ui::Button> (ConfirmOrderFooterView::*button)() const)
    {
        auto footer = page.footerForSection(section);
        ASSERT_TRUE(footer);
        ((*footer).*button)()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
    }

    void chooseDelivery(ConfirmOrderViewController& page, size_t section, const std::string& name)
    {
        tapFooter(page, section, &ConfirmOrderFooterView::deliverMethodButton);
        ASSERT_EQ(stack->topViewController()->className(), "ExpressTypeViewController");
        ASSERT_TRUE(harness.tapText(name));
        settle();
    }

    void writeRemark(ConfirmOrderViewController& page, size_t section, const std::string& text)
    {
        tapFooter(page, section, &ConfirmOrderFooterView::remarkButton);
        auto remark = top<RemarkViewController>();
        ASSERT_TRUE(remark);
        remark->remarkTextView()->setText(text);
        remark->confirmBtn()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
    }

    // Pays with Alipay on the pay page and waits for the page after it.
    void payWithAlipay()
    {
        ASSERT_TRUE(top<PayMethodViewController>()) << stack->topViewController()->className();
        ASSERT_TRUE(harness.tapText("支付宝支付"));
        ASSERT_TRUE(harness.runUntil([&] { return top<CommitResultViewController>() != nullptr; }, 10s));
        settle(10s);
    }

    // The section of a seller's group on the page; the cart decides the order of the sellers.
    static size_t sectionOf(const ConfirmOrderViewController& page, const std::string& sellerId)
    {
        auto& groups = page.submitGoodsArray();
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].front()->sellerId() == sellerId)
                return i;
        }
        ADD_FAILURE() << "no group of " << sellerId;
        return 0;
    }

    std::vector<operatorstub::RecordedRequest> subOrdersSent()
    {
        auto requests = server.requestsTo(OrderSubmitService::kSubmitPath);
        std::sort(requests.begin(), requests.end(),
            [](auto& a, auto& b) { return a.param("sOrderNo").value_or("") < b.param("sOrderNo").value_or(""); });
        return requests;
    }

    std::vector<std::string> serverCart()
    {
        std::vector<std::string> lines;
        for (auto& each : services.module<operatorstub::CartService>().cartOf("1001"))
            lines.push_back(each.goodsId + "/" + each.style);
        return lines;
    }
    static std::vector<std::string> localCart()
    {
        std::vector<std::string> lines;
        for (auto& each : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0))
            lines.push_back(each->wsId().value_or("") + "/" + each->waresStyle().value_or(""));
        return lines;
    }

    // Picks one of the resident's coupons for a seller section in the coupon picker.
    void pickCoupon(ConfirmOrderViewController& page, size_t section, const std::string& cpId)
    {
        tapFooter(page, section, &ConfirmOrderFooterView::couponButton);
        auto picker = top<CouponSelectViewController>();
        ASSERT_TRUE(picker);
        auto& offered = picker->couponDataArray();
        auto found = std::find_if(offered.begin(), offered.end(), [&](auto& c) { return c->cpId() == cpId; });
        ASSERT_NE(found, offered.end()) << cpId;
        picker->selectCouponAtIndex(static_cast<size_t>(found - offered.begin()));
        picker->confirmBtnClickHandler();
        settle();
    }

    // The stand-in records each sub-order, but its reply never reaches the app.
    void loseSubmissionReplies()
    {
        server.handle(OrderSubmitService::kSubmitPath, [this](const operatorstub::RecordedRequest& request) {
            auto reply = services.module<OrderSubmitService>().uploadOrderDetailForGoodsModel(request);
            reply.status = 502;
            reply.body.clear();
            return reply;
        });
    }
    void deliverSubmissionReplies()
    {
        server.handle(OrderSubmitService::kSubmitPath, [this](const operatorstub::RecordedRequest& request) {
            return services.module<OrderSubmitService>().uploadOrderDetailForGoodsModel(request);
        });
    }

    // The rice (G1001, 5kg) settled and submitted while the replies are lost, so the app keeps the submission;
    // then the replies come through again, and the resident is back on the tab's first page.
    void keepASubmissionOfTheRice()
    {
        addFromDetail("G1001", "5kg");
        auto earlier = settleCart();
        ASSERT_TRUE(earlier);
        loseSubmissionReplies();
        earlier->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        ASSERT_EQ(DBOperation::Instance().pendingSubOrders("1001").size(), 1u);
        deliverSubmissionReplies();
        earlier.reset();
        stack->popToRootViewController(false);
        settle();
    }

    // The resident's goods orders on the stand-in.
    std::vector<OrderService::Order> ordersOfResident()
    {
        std::vector<OrderService::Order> found;
        for (auto& each : services.module<OrderService>().orders()) {
            if (each.owner == "1001" && !each.mainOrderNum.empty())
                found.push_back(each);
        }
        return found;
    }

    std::shared_ptr<ui::NavigationController> stack;
};

TEST_F(ConfirmOrderJourney, TwoSellersSettledWithDeliveryWelfareCouponAndRemarkPaidWithAlipay)
{
    addFromDetail("G1001", "5kg");
    addFromDetail("G1003", "标准");
    auto page = settleCart();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->submitGoodsArray().size(), 2u);

    auto fresh = sectionOf(*page, "S01");
    auto cleaning = sectionOf(*page, "S02");
    chooseDelivery(*page, fresh, "送货上门");
    tapFooter(*page, fresh, &ConfirmOrderFooterView::couponButton);
    auto picker = top<CouponSelectViewController>();
    ASSERT_TRUE(picker);
    auto& offered = picker->couponDataArray();
    auto welfare = std::find_if(offered.begin(), offered.end(), [](auto& c) { return c->cpId() == "CP105"; });
    ASSERT_NE(welfare, offered.end());
    picker->selectCouponAtIndex(static_cast<size_t>(welfare - offered.begin()));
    picker->confirmBtnClickHandler();
    settle();
    EXPECT_EQ(toastText(), "多余金额不退换");
    writeRemark(*page, cleaning, "请放门卫室");
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "合计¥59.80") << "39.90 + 5.00 - 5.00 + 19.90";
    harness.snapshot("journey-confirm-order");

    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto sent = subOrdersSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].params.size(), 20u);
    auto mainNo = sent[0].param("mOrderNo").value_or("");
    EXPECT_EQ(mainNo.rfind("M", 0), 0u);
    EXPECT_EQ(sent[1].param("mOrderNo"), mainNo);
    for (size_t i = 0; i < sent.size(); ++i) {
        auto subNo = sent[i].param("sOrderNo").value_or("");
        EXPECT_EQ(subNo.front(), 'S');
        EXPECT_EQ(subNo.back(), static_cast<char>('1' + i));
        EXPECT_EQ(sent[i].param("payClient"), "2");
    }
    EXPECT_EQ(sent[fresh].param("sellerId"), "S01");
    EXPECT_EQ(sent[fresh].param("couponsId"), "CP105");
    EXPECT_EQ(sent[fresh].param("couponsMoney"), "5.00");
    EXPECT_EQ(sent[fresh].param("payMoney"), "39.90");
    EXPECT_EQ(sent[cleaning].param("content"), "请放门卫室");
    EXPECT_TRUE(localCart().empty());
    EXPECT_TRUE(serverCart().empty());

    payWithAlipay();
    auto result = top<CommitResultViewController>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->resultTitle(), "支付成功");
    EXPECT_EQ(result->resultDesc(), "您已成功付款:￥59.80");
    EXPECT_TRUE(result->couponNoticeShown());
    harness.snapshot("journey-confirm-order-paid");
    for (auto& each : services.module<OrderSubmitService>().subOrders(mainNo))
        EXPECT_EQ(services.module<OrderService>().order(each.orderId)->fields.at("ifPay"), "1");
}

TEST_F(ConfirmOrderJourney, ARefusedSellerIsSubmittedAgainAndPaidAlone)
{
    addFromDetail("G1001", "5kg");
    addFromDetail("G1003", "标准");
    auto page = settleCart();
    ASSERT_TRUE(page);
    chooseDelivery(*page, sectionOf(*page, "S02"), "快递");
    writeRemark(*page, sectionOf(*page, "S02"), "周末送");
    services.module<OrderSubmitService>().refuseSeller("S02", "商家休息中");
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(toastText(), "1个订单提交不成功,请重新提交");
    ASSERT_EQ(page->submitGoodsArray().size(), 1u);
    EXPECT_EQ(localCart(), (std::vector<std::string> { "G1003/标准" }));
    EXPECT_EQ(serverCart(), (std::vector<std::string> { "G1003/标准" }));

    services.module<OrderSubmitService>().refuseSeller("S02", "");
    server.clearRequests();
    harness.runUntil([] { return false; }, 600ms); // the progress overlay lets taps through again
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto sent = subOrdersSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("sellerId"), "S02");
    EXPECT_EQ(sent[0].param("deliveryType"), "快递");
    EXPECT_EQ(sent[0].param("sendMoney"), "8.00");
    EXPECT_EQ(sent[0].param("content"), "周末送");
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->amountCents(), 1990 + 800);
    EXPECT_EQ(pay->orderId(), sent[0].param("mOrderNo"));

    payWithAlipay();
    EXPECT_EQ(top<CommitResultViewController>()->resultDesc(), "您已成功付款:￥27.90");
    EXPECT_TRUE(localCart().empty());
}

TEST_F(ConfirmOrderJourney, ASubmissionWhoseReplyWasLostIsSettledWhenTheAppStartsAgain)
{
    addFromDetail("G1001", "5kg");
    addFromDetail("G1001", "5kg");
    auto page = settleCart();
    ASSERT_TRUE(page);
    loseSubmissionReplies();
    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto sent = subOrdersSent();
    ASSERT_EQ(sent.size(), 1u);
    auto mainNo = sent[0].param("mOrderNo").value_or("");
    auto subNo = sent[0].param("sOrderNo").value_or("");
    ASSERT_EQ(ordersOfResident().size(), 1u) << "the stand-in made the order; the app never heard of it";
    EXPECT_FALSE(top<PayMethodViewController>());
    EXPECT_EQ(localCart(), (std::vector<std::string> { "G1001/5kg" })) << "kept until the order is known";

    // The app ends and starts again on the same home; this time the replies come through.
    page.reset();
    stack.reset();
    app.reset();
    DBOperation::Instance().close();
    deliverSubmissionReplies();
    server.clearRequests();
    launch();
    settle();
    settle();

    // The same submission was asked about again, under its own numbers, and nothing new was ordered.
    auto again = subOrdersSent();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].param("mOrderNo"), mainNo);
    EXPECT_EQ(again[0].param("sOrderNo"), subNo);
    EXPECT_EQ(ordersOfResident().size(), 1u);
    EXPECT_TRUE(localCart().empty());
    EXPECT_TRUE(serverCart().empty());
    EXPECT_TRUE(DBOperation::Instance().pendingSubOrders("1001").empty());

    // The resident lands on that order's payment.
    stack = std::dynamic_pointer_cast<ui::NavigationController>(shell()->selectedViewController());
    ASSERT_TRUE(stack);
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay) << stack->topViewController()->className();
    EXPECT_EQ(pay->orderId(), mainNo);
    EXPECT_EQ(pay->amountCents(), 2 * 3990);
    harness.snapshot("journey-confirm-order-settled-after-restart");
    payWithAlipay();
    auto result = top<CommitResultViewController>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->resultTitle(), "支付成功");
    EXPECT_EQ(result->resultDesc(), "您已成功付款:￥79.80");
    EXPECT_EQ(ordersOfResident().front().fields.at("ifPay"), "1");
}

TEST_F(ConfirmOrderJourney, ASubmissionWhoseReplyWasLostIsSentAgainUnderItsNumbers)
{
    addFromDetail("G1001", "5kg");
    addFromDetail("G1003", "标准");
    auto page = settleCart();
    ASSERT_TRUE(page);
    loseSubmissionReplies();
    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto first = subOrdersSent();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(toastText(), "订单提交不成功,请重新提交");
    EXPECT_EQ(page->submitGoodsArray().size(), 2u);
    EXPECT_EQ(ordersOfResident().size(), 2u);

    // Submitting again asks about the same two sub-orders: one submission is one order per seller.
    deliverSubmissionReplies();
    server.clearRequests();
    harness.runUntil([] { return false; }, 600ms); // the progress overlay lets taps through again
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto again = subOrdersSent();
    ASSERT_EQ(again.size(), 2u);
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].param("sOrderNo"), first[i].param("sOrderNo"));
        EXPECT_EQ(again[i].param("mOrderNo"), first[i].param("mOrderNo"));
    }
    EXPECT_EQ(ordersOfResident().size(), 2u);
    EXPECT_TRUE(page->submitGoodsArray().empty());
    EXPECT_TRUE(localCart().empty());
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->orderId(), first[0].param("mOrderNo"));
    EXPECT_EQ(pay->amountCents(), 3990 + 1990);
}

TEST_F(ConfirmOrderJourney, SettlingAKeptSubmissionSaysWhichGoodsWereOrderedAndWhichStayInTheCart)
{
    ASSERT_NO_FATAL_FAILURE(keepASubmissionOfTheRice());

    // Back in the cart, the resident adds another seller's goods and settles everything. The app has not heard
    // of the rice's order, so the rice is still in the cart and on the page beside the new goods.
    addFromDetail("G1003", "标准");
    auto page = settleCart();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->submitGoodsArray().size(), 2u);
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "合计¥59.80");
    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();

    // The kept sub-order went first under its own numbers; the other group was not sent, and the page says so
    // before the payment of what was ordered.
    auto sent = subOrdersSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("goodsIds").value_or("").rfind("G1001:", 0), 0u);
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(),
        "已先为您提交上次未完成的订单（有机大米）。厨房清洁套装尚未下单，仍在购物车中，请付款后再次提交。");
    EXPECT_FALSE(top<PayMethodViewController>());
    EXPECT_EQ(localCart(), (std::vector<std::string> { "G1003/标准" }));
    EXPECT_EQ(serverCart(), (std::vector<std::string> { "G1003/标准" }));
    harness.snapshot("journey-confirm-order-kept-settled-first");
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    settle();
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->orderId(), sent[0].param("mOrderNo"));
    EXPECT_EQ(pay->amountCents(), 3990);
}

// The operator's cart is the master copy, and the app takes an accepted order's lines out of it: a removal that
// did not reach it is kept and sent again before a cart page fills from it later, so the ordered goods do not
// come back.
TEST_F(ConfirmOrderJourney, OrderedGoodsDoNotComeBackIntoTheCartFromTheOperator)
{
    addFromDetail("G1001", "5kg");
    auto page = settleCart();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->submitGoodsArray().size(), 1u);
    // Meanwhile the resident put milk in the cart on their other phone: only the operator's copy has it.
    auto& cart = services.module<operatorstub::CartService>();
    auto lines = cart.cartOf("1001");
    ASSERT_EQ(lines.size(), 1u);
    auto milk = lines.front();
    milk.goodsId = "G1002";
    milk.style = "1L";
    milk.count = 1;
    lines.push_back(milk);
    cart.setCart("1001", lines);
    // The connection drops every cart change from now on: the app's own removal of the ordered line is lost.
    const std::string savePath = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
    server.handle(savePath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.status = 502;
        return reply;
    });
    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    ASSERT_TRUE(top<PayMethodViewController>());
    EXPECT_FALSE(server.requestsTo(savePath).empty()) << "the app tried to remove the line";
    EXPECT_TRUE(localCart().empty());

    // The resident leaves without paying and comes back to a fresh cart page, which fills from the operator.
    page.reset();
    stack->popToRootViewController(false);
    settle();
    server.handle(savePath, [this](const operatorstub::RecordedRequest& request) {
        return services.module<operatorstub::CartService>().saveShoppingCartOrder(request);
    });
    stack->pushViewController(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"), false);
    settle();
    ASSERT_TRUE(top<ShoppingCartViewController>());
    EXPECT_EQ(localCart(), (std::vector<std::string> { "G1002/1L" })) << "the ordered rice is not back";
    EXPECT_EQ(serverCart(), (std::vector<std::string> { "G1002/1L" }));
    harness.snapshot("journey-cart-after-order");
}

// Goods whose name holds an earlier one's ("洗衣液" in "婴儿洗衣液") are named too: each goods is named once, whole.
TEST_F(ConfirmOrderJourney, TheKeptSubmissionsNoticeNamesGoodsWhoseNameIsInsideAnothers)
{
    ASSERT_NO_FATAL_FAILURE(keepASubmissionOfTheRice());
    // The page lists the goods added last first: "婴儿洗衣液" comes before "洗衣液".
    addFromDetail("G1023", "2kg");
    addFromDetail("G1032", "1L");
    // The rice, whose order the app has not heard of, is still in the cart beside the two new goods.
    auto page = settleCart();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->submitGoodsArray().size(), 3u);
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();

    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(),
        "已先为您提交上次未完成的订单（有机大米）。婴儿洗衣液、洗衣液尚未下单，仍在购物车中，请付款后再次提交。");
}

TEST_F(ConfirmOrderJourney, TheStandInRefusesADiscountItDidNotWorkOutItself)
{
    for (int i = 0; i < 4; ++i)
        addFromDetail("G1001", "5kg");
    auto page = settleCart();
    ASSERT_TRUE(page);
    // The 30.00 coupon of 邻家生鲜 for orders from 100.00, claimed as 119.70.
    pickCoupon(*page, 0, "CP103");
    EXPECT_EQ(page->orderInfoArray()[0]->coupon(), "30.00");
    page->orderInfoArray()[0]->setCouponCents(11970);
    page->viewWillAppear(false);
    settle();
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "合计¥39.90");
    auto& coupons = services.module<operatorstub::CouponService>();
    auto usedBefore = coupons.couponsOf("1001", "2").size();
    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto refused = subOrdersSent();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].param("couponsMoney"), "119.70");
    EXPECT_TRUE(ordersOfResident().empty());
    EXPECT_FALSE(top<PayMethodViewController>());
    EXPECT_TRUE(server.requestsTo(OrderService::kPayByNumberPath).empty());
    EXPECT_EQ(localCart(), (std::vector<std::string> { "G1001/5kg" }));
    EXPECT_EQ(coupons.couponsOf("1001", "2").size(), usedBefore) << "nothing spent";

    // The coupon's own discount goes through, and that is what is paid.
    pickCoupon(*page, 0, "CP103");
    harness.runUntil([] { return false; }, 600ms);
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto orders = ordersOfResident();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].fields.at("couponsMoney"), "30.00");
    EXPECT_EQ(orders[0].fields.at("money"), "129.60");
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->amountCents(), 12960);
}

// The phone's storage is full when the cart is submitted: the sub-orders cannot be kept first, so none is sent; the
// resident reads that the storage is full and stays on the page with the cart as it was. Once space is freed the
// same tap submits them.
class ConfirmOrderOnAFullDisk : public ConfirmOrderJourney,
                                public testing::WithParamInterface<journeytest::FullStorage::Disk> { };

TEST_P(ConfirmOrderOnAFullDisk, NoSubOrderIsSentUntilTheyCanBeKept)
{
    addFromDetail("G1001", "5kg");
    addFromDetail("G1003", "标准");
    auto page = settleCart();
    ASSERT_TRUE(page);
    std::string why;
    auto storage = journeytest::FullStorage::fill(GetParam(), why);
    if (!storage)
        GTEST_SKIP() << why;
    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(toastText(), "手机存储空间已满，请清理后重试");
    EXPECT_TRUE(subOrdersSent().empty()) << "no order sent";
    EXPECT_EQ(top<ConfirmOrderViewController>(), page);
    EXPECT_EQ(page->submitGoodsArray().size(), 2u);
    EXPECT_TRUE(DBOperation::Instance().pendingSubOrders("1001").empty());

    storage->free();
    harness.runUntil([] { return false; }, 600ms); // the progress overlay lets taps through again
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(subOrdersSent().size(), 2u) << "sent once space is freed";
    EXPECT_TRUE(top<PayMethodViewController>());
}

INSTANTIATE_TEST_SUITE_P(Disks, ConfirmOrderOnAFullDisk,
    testing::Values(journeytest::FullStorage::Disk::WriteFaults, journeytest::FullStorage::Disk::SmallTmpfs),
    [](const testing::TestParamInfo<journeytest::FullStorage::Disk>& info) {
        return info.param == journeytest::FullStorage::Disk::WriteFaults ? std::string("WriteFaults")
                                                                         : std::string("SmallTmpfs");
    });
}

namespace {

// The cart page the resident comes back to after paying shows the cart as it is now: the ordered lines are gone
// (nothing of them can be settled a second time), the line left out stays as it was, unticked, and the total is
// that of the ticks left.
TEST_F(ConfirmOrderJourney, TheCartComingBackAfterAPaidOrderShowsOnlyTheLinesLeft)
{
    addFromDetail("G1001", "5kg");
    addFromDetail("G1002", "1L");
    addFromDetail("G1003", "标准");
    stack->pushViewController(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"), false);
    settle();
    auto cart = top<ShoppingCartViewController>();
    ASSERT_TRUE(cart);
    ASSERT_EQ(cart->cartGoodsArray().size(), 2u);
    // The fresh goods' seller is ticked by its header; the cleaning set is left out.
    for (size_t s = 0; s < cart->cartGoodsArray().size(); ++s) {
        if (cart->cartGoodsArray()[s].front()->sellerId() == "S01")
            cart->sectionCheckBoxClicked(static_cast<int>(s));
    }
    ASSERT_EQ(cart->selectedCount(), 2);
    cart->rightBtnClickHandler();
    settle();
    auto page = top<ConfirmOrderViewController>();
    ASSERT_TRUE(page);
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    payWithAlipay();
    ASSERT_TRUE(harness.tapText("我的订单"));
    settle();
    ASSERT_EQ(stack->topViewController()->className(), "PersonalCenterMyOrderViewController");
    // Back from the orders, as the resident does, until the cart shows again.
    for (int i = 0; i < 4 && !top<ShoppingCartViewController>(); ++i) {
        auto shown = std::dynamic_pointer_cast<BaseViewController>(stack->topViewController());
        ASSERT_TRUE(shown && shown->goBackByKey()) << stack->topViewController()->className();
        settle();
    }
    ASSERT_EQ(top<ShoppingCartViewController>(), cart);

    std::vector<std::string> shown;
    for (auto& section : cart->cartGoodsArray()) {
        for (auto& line : section)
            shown.push_back(line->wsId().value_or("") + "/" + (line->isSelected() ? "ticked" : "unticked"));
    }
    EXPECT_EQ(shown, (std::vector<std::string> { "G1003/unticked" }));
    EXPECT_EQ(cart->selectedCount(), 0);
    EXPECT_FALSE(cart->allCheckBox()->isSelected());
    EXPECT_EQ(cart->carBar()->leftLabel()->text(), "合计:￥0.00");
    harness.snapshot("journey-cart-back-after-paying");

    // Nothing ticked is left to settle; ticking everything settles the cleaning set alone.
    cart->rightBtnClickHandler();
    EXPECT_EQ(toastText(), "请选择商品");
    EXPECT_EQ(top<ShoppingCartViewController>(), cart);
    cart->allCheckBtnClickHandler();
    cart->rightBtnClickHandler();
    settle();
    auto again = top<ConfirmOrderViewController>();
    ASSERT_TRUE(again);
    ASSERT_EQ(again->cartArray().size(), 1u);
    EXPECT_EQ(again->cartArray().front()->wsId(), "G1003");
    EXPECT_DOUBLE_EQ(again->totalVal(), 19.90);
}

// The remark page is written through the window as a resident writes it: a click in the box that shows the prompt
// "请填写", then the keys. What was typed is the remark sent and the one the order's detail shows; the prompt,
// whether the box was clicked or not, is no remark.
TEST_F(ConfirmOrderJourney, ARemarkTypedAfterThePromptIsTheOrdersRemark)
{
    struct Case {
        const char* name;
        bool clickBox;
        std::optional<std::string> typed;
        std::string footerShows;
        std::string sent;
    };
    const Case cases[] = {
        { "typed after the prompt", true, "放门口 leave at door", "放门口 leave at door", "放门口 leave at door" },
        { "box clicked, nothing typed", true, std::nullopt, OrderAttachInfo::kNoRemark, "" },
        { "confirmed as it came", false, std::nullopt, OrderAttachInfo::kNoRemark, "" },
    };
    render::HostWindow host(app->window());
    auto click = [&](const ui::View& view) {
        auto placed = view.convertRectToView(view.bounds(), nullptr).intersection(app->window()->bounds());
        ASSERT_FALSE(placed.isEmpty()) << "shows in the window";
        host.pointerPressed({ placed.midX(), placed.midY() }, 1, app->window()->touchableFrom());
        host.pointerReleased({ placed.midX(), placed.midY() });
        settle();
        ui::View::finishAllAnimations();
        settle();
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        addFromDetail("G1003", "标准");
        auto page = settleCart();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->submitGoodsArray().size(), 1u);
        auto footer = page->footerForSection(0);
        ASSERT_TRUE(footer);
        EXPECT_EQ(footer->remarkLabel()->text(), OrderAttachInfo::kNoRemark);
        click(*footer->remarkButton());
        auto remark = top<RemarkViewController>();
        ASSERT_TRUE(remark);
        EXPECT_EQ(remark->remarkTextView()->text(), OrderAttachInfo::kNoRemark) << "the prompt shows until a click";
        if (c.clickBox) {
            click(*remark->remarkTextView());
            ASSERT_TRUE(remark->remarkTextView()->isEditing());
        }
        if (c.typed) {
            host.typeText(*c.typed);
            settle();
            EXPECT_EQ(remark->remarkTextView()->text(), *c.typed);
        }
        click(*remark->confirmBtn());
        ASSERT_EQ(top<ConfirmOrderViewController>(), page);
        EXPECT_EQ(footer->remarkLabel()->text(), c.footerShows);

        server.clearRequests();
        page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        auto sent = subOrdersSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].param("content"), c.sent);
        auto kept = services.module<OrderSubmitService>().subOrders(sent[0].param("mOrderNo").value_or(""));
        ASSERT_EQ(kept.size(), 1u);
        stack->popToRootViewController(false);
        settle();

        auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
        detail->setOrderId(kept[0].orderId, 0);
        stack->pushViewController(detail, false);
        settle();
        ASSERT_TRUE(detail->label("remark"));
        EXPECT_EQ(detail->label("remark")->text(), c.sent);
        if (c.typed)
            harness.snapshot("journey-remark-typed-after-the-prompt");
        stack->popToRootViewController(false);
        settle();
    }
}

}
