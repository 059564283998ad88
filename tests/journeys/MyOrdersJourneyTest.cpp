#include "app/RequestFailure.h"
#include "app/Screens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/order/WaresOrderSubmitViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "mall/services/ServiceOrderViewController.h"
#include "money/WalletLedger.h"
#include "orders/PersonalCenterMyOrderFooterView.h"
#include "orders/PersonalCenterMyOrderTrackCell.h"
#include "orders/PersonalCenterMyOrderTrackViewController.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "orders/records/ServiceOrderModel.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/AlipayClient.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "server/Books.h"
#include "server/OrderService.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/WalletJourney.h"
#include "tests/support/RoadsMeet.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using operatorstub::OrderService;
using paytest::TestKeyPair;

// The demo resident opens "实物订单" from the personal centre and acts on the demo orders; Alipay pays through
// the simulated wallet, whose ledger the operator reads.
class MyOrdersJourney : public journeytest::WalletJourney {
protected:
    void SetUp() override
    {
        WalletJourney::SetUp();
        if (HasFatalFailure())
            return;
        launch();
        me = openMeTab();
        ASSERT_TRUE(me);
        ASSERT_TRUE(harness.tapText("实物订单"));
        settle();
        page = std::dynamic_pointer_cast<PersonalCenterMyOrderViewController>(me->topViewController());
        ASSERT_TRUE(page);
    }

    void TearDown() override
    {
        page.reset();
        me.reset();
        WalletJourney::TearDown();
    }

    void settleLong() { settle(10s); }

    // Taps a footer button of the order in a section, by its title.
    bool tapAction(int section, const std::string& title)
    {
        page->tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, section), ui::TableViewScrollPosition::Top, false);
        app->window()->layoutIfNeeded();
        auto footer = std::dynamic_pointer_cast<PersonalCenterMyOrderFooterView>(page->tableView()->footerViewForSection(section));
        if (!footer)
            return false;
        for (auto& button : footer->buttons()) {
            if (!button->isHidden() && button->title(ui::Normal) == title)
                return harness.tap(button);
        }
        return false;
    }

    int sectionOf(const std::string& orderId) const
    {
        auto& orders = page->orderArray();
        for (size_t i = 0; i < orders.size(); ++i) {
            auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&orders[i]);
            auto* service = std::get_if<std::shared_ptr<ServiceOrderModel>>(&orders[i]);
            if ((goods && (*goods)->orderBase.orderId == orderId)
                || (service && (*service)->orderBase.orderId == orderId))
                return static_cast<int>(i);
        }
        return -1;
    }

    std::string state(const std::string& orderId) { return services.module<OrderService>().order(orderId)->fields.at("state"); }

    // Orders one unit of a goods now with one coupon, and leaves it unpaid on the pay page; the buy-now page.
    std::shared_ptr<WaresOrderSubmitViewController> orderWithCoupon(const std::string& goodsId, const std::string& cpId)
    {
        me->pushViewController(
            Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", goodsId), false);
        settle();
        EXPECT_TRUE(harness.tapText("立即购买"));
        settle();
        auto order = std::dynamic_pointer_cast<WaresOrderSubmitViewController>(me->topViewController());
        if (!order) {
            ADD_FAILURE() << "no buy-now page";
            return nullptr;
        }
        EXPECT_TRUE(harness.tap(order->rowButton("coupon")));
        settle();
        pickCoupon(cpId);
        order->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<PayMethodViewController>(me->topViewController()));
        return order;
    }

    std::shared_ptr<ServiceOrderViewController> book(const std::string& serviceId, const std::string& cpId = {})
    {
        return bookService(*me, serviceId, cpId);
    }

    void pickCoupon(const std::string& cpId) { WalletJourney::pickCoupon(*me, cpId); }

    // The cpIds that "我的优惠券", opened from the personal centre, lists on the tab of a state.
    std::vector<std::string> myCoupons(const std::string& state)
    {
        me->popToRootViewController(false);
        settle();
        EXPECT_TRUE(harness.tapText("我的优惠券"));
        settle();
        auto mine = std::dynamic_pointer_cast<CouponViewController>(me->topViewController());
        std::vector<std::string> ids;
        if (!mine) {
            ADD_FAILURE() << "no coupon page";
            return ids;
        }
        EXPECT_TRUE(harness.tap(mine->tabButton(state)));
        settle();
        for (auto& coupon : mine->couponDataArray())
            ids.push_back(coupon->cpId().value_or(""));
        harness.snapshot("journey-my-coupons-" + state);
        return ids;
    }

    static bool holds(const std::vector<std::string>& ids, const std::string& id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // Cancels the order on the order list on top, answering the question with "确定": the order is closed, and
    // the coupon it spent is usable again in "我的优惠券".
    void cancelAndSeeTheCouponBack(const std::string& orderId, const std::string& cpId)
    {
        page = std::dynamic_pointer_cast<PersonalCenterMyOrderViewController>(me->topViewController());
        ASSERT_TRUE(page);
        auto section = sectionOf(orderId);
        ASSERT_GE(section, 0);
        ASSERT_TRUE(tapAction(section, "取消订单"));
        ASSERT_TRUE(harness.pressAlertButton("确定"));
        settle();
        EXPECT_EQ(state(orderId), "已关闭");
        EXPECT_TRUE(holds(myCoupons("1"), cpId));
        EXPECT_FALSE(holds(myCoupons("2"), cpId));
    }

    std::vector<std::string> refundLines() const
    {
        std::vector<std::string> lines;
        for (auto& line : money::WalletLedger::read(ledger)) {
            if (line && line->kind == money::LedgerLine::Kind::Refund)
                lines.push_back(line->text());
        }
        return lines;
    }

    // The texts of a track page's steps, as its rows show them.
    std::string trackRows(PersonalCenterMyOrderTrackViewController& track)
    {
        std::string shown;
        auto rows = static_cast<int>(track.orderTracks().size());
        for (int row = 0; row < rows; ++row) {
            track.tableView()->scrollToRowAtIndexPath(
                ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Top, false);
            app->window()->layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderTrackCell>(
                track.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
            EXPECT_TRUE(cell) << "row " << row;
            if (cell)
                shown += cell->service()->text() + "\n";
        }
        return shown;
    }

    std::shared_ptr<ui::NavigationController> me;
    std::shared_ptr<PersonalCenterMyOrderViewController> page;
};

TEST_F(MyOrdersJourney, PayAnOrderWithTheWalletThenConfirmItsReceipt)
{
    EXPECT_EQ(page->orderArray().size(), 10u);
    harness.snapshot("journey-my-orders");
    ASSERT_EQ(sectionOf("O3012"), 0);
    ASSERT_TRUE(tapAction(0, "去支付"));
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<PayMethodViewController>(me->topViewController()));
    EXPECT_TRUE(harness.findByText("￥36.80"));
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController()) != nullptr; }, 10s));
    settleLong();
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController());
    EXPECT_EQ(result->eFromViewID(), 2);
    EXPECT_TRUE(harness.findByText("支付成功"));
    EXPECT_TRUE(harness.findByText("订单编号:20261213090512001"));
    EXPECT_TRUE(result->couponNoticeShown()) << "the vouchers the payment handed out";
    EXPECT_EQ(server.lastRequestTo(OrderService::kPayByNumberPath)->param("orderNo"), "20261213090512001");
    EXPECT_EQ(state("O3012"), "待发货");
    harness.snapshot("journey-paid");

    // Back to the list: the shipped order waits for its receipt.
    me->popToViewController(page.get(), false);
    settle();
    EXPECT_EQ(state("O3011"), "待收货");
    auto shipped = sectionOf("O3011");
    ASSERT_GE(shipped, 0);
    ASSERT_TRUE(tapAction(shipped, "确认收货"));
    settle();
    EXPECT_EQ(state("O3011"), "已完成");
    shipped = sectionOf("O3011");
    ASSERT_GE(shipped, 0);
    EXPECT_FALSE(tapAction(shipped, "确认收货")) << "a completed order offers no receipt";
}

TEST_F(MyOrdersJourney, TheVouchersAPaymentAnnouncesAreInMyCouponsAndPayALaterOrder)
{
    ASSERT_EQ(sectionOf("O3012"), 0);
    ASSERT_TRUE(tapAction(0, "去支付"));
    settle();
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController()) != nullptr; }, 10s));
    settleLong();
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController());
    ASSERT_TRUE(result);
    EXPECT_NE(result->couponNoticeText().find("2张10.00元的代金券已入账"), std::string::npos) << result->couponNoticeText();

    // "我的优惠券" from the result page holds the two vouchers, usable.
    ASSERT_TRUE(harness.tapText("我的优惠券"));
    settle();
    auto mine = std::dynamic_pointer_cast<CouponViewController>(me->topViewController());
    ASSERT_TRUE(mine);
    std::vector<std::string> vouchers;
    for (auto& coupon : mine->couponDataArray()) {
        if (coupon->ticketsTypeName() == "代金券" && coupon->preferentialPrice() == "10" && !coupon->sellerName()->empty()
            && coupon->cpId()->starts_with("20261213090512001"))
            vouchers.push_back(*coupon->cpId());
    }
    ASSERT_EQ(vouchers.size(), 2u);
    harness.snapshot("journey-vouchers-in-my-coupons");

    // A later order of one goods at 4.50 takes one of them, which leaves nothing to pay.
    me->pushViewController(Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", std::string("G1010")), false);
    settle();
    ASSERT_TRUE(harness.tapText("立即购买"));
    settle();
    auto order = std::dynamic_pointer_cast<WaresOrderSubmitViewController>(me->topViewController());
    ASSERT_TRUE(order);
    ASSERT_TRUE(harness.tap(order->rowButton("coupon")));
    settle();
    auto picker = std::dynamic_pointer_cast<CouponSelectViewController>(me->topViewController());
    ASSERT_TRUE(picker);
    auto& offered = picker->couponDataArray();
    for (size_t i = 0; i < offered.size(); ++i) {
        if (offered[i]->cpId() == vouchers[0])
            picker->selectCouponAtIndex(i);
    }
    picker->confirmBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    ASSERT_EQ(me->topViewController(), order);
    EXPECT_EQ(order->allGoodsPriceLabel()->text(), "总计￥0.00");
    order->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settleLong();
    auto paid = std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController());
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->resultTitle(), "支付成功");
    EXPECT_EQ(server.lastRequestTo(OrderService::kPayByNumberPath)->param("orderNo"), order->mOrderNo());
}

TEST_F(MyOrdersJourney, AWalletFailureShowsTheFailureFormAndLeavesTheOrderUnpaid)
{
    kits::SimulatedWallet::shared().setOutcome(kits::Outcome::Failure);
    ASSERT_TRUE(tapAction(0, "去支付"));
    settle();
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController()) != nullptr; }, 10s));
    settleLong();
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController());
    EXPECT_EQ(result->eFromViewID(), 3);
    EXPECT_EQ(result->title(), "支付结果");
    EXPECT_TRUE(server.requestsTo(OrderService::kPayByNumberPath).empty());
    EXPECT_EQ(state("O3012"), "待付款");
}

// WeChat Pay turned down before any payment starts (an alert) leaves the pay page usable: no overlay, and
// Alipay then pays the order; back from the result, the pay page is no longer busy.
TEST_F(MyOrdersJourney, AWeChatAlertLeavesThePayPageUsableForAlipay)
{
    ASSERT_TRUE(tapAction(0, "去支付"));
    settle();
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(me->topViewController());
    ASSERT_TRUE(pay);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;
        std::string alert;
        std::string button;
    };
    for (auto& c : std::vector<Case> {
             { "WeChat not installed", {}, "提示/手机未安装微信，请安装微信", "确定" },
             { "no merchant API address",
                 { { "can_open_schemes", "weixin" }, { "wechat_installed", "true" }, { "wechat_pay_mch_id", "1900000109" },
                     { "wechat_pay_api_key", "k0k1k2k3k4k5k6k7k8k9kakbkckdkekf" }, { "wechat_pay_body", "阳光物业" },
                     { "wechat_pay_api_base", "" } },
                 "提示信息/没有设置微信支付的接口地址，暂不能使用微信支付", "OK" },
         }) {
        SCOPED_TRACE(c.name);
        for (auto& [key, value] : c.settings)
            foundation::Settings::shared().set(key, value);
        ASSERT_TRUE(harness.tapText("微信支付"));
        settle(); // the pay page asks the operator whether the order is still payable first
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title() + "/" + alerts[0]->message(), c.alert);
        ASSERT_TRUE(harness.pressAlertButton(c.button));
        settle();
        EXPECT_FALSE(pay->HUD().isShowing()) << "no payment is under way";
    }
    harness.snapshot("journey-pay-page-after-wechat-alert");

    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController()) != nullptr; }, 10s));
    settleLong();
    EXPECT_TRUE(harness.findByText("支付成功"));
    EXPECT_EQ(state("O3012"), "待发货");

    auto result = std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController());
    ASSERT_TRUE(harness.tap(result->viewNavBarLeftItem()));
    settle();
    ASSERT_EQ(me->topViewController(), pay);
    EXPECT_FALSE(pay->HUD().isShowing());
    EXPECT_TRUE(harness.tap(pay->viewNavBarLeftItem())) << "back from the pay page";
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterMyOrderViewController>(me->topViewController()));
}

TEST_F(MyOrdersJourney, CancelWithTheQuestionTrackAShippedOrderAndSwitchTabsQuickly)
{
    ASSERT_TRUE(tapAction(0, "取消订单"));
    auto question = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(question.empty());
    EXPECT_EQ(question.back()->message(), "是否确定取消订单");
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    settle();
    EXPECT_EQ(state("O3012"), "已关闭");
    EXPECT_TRUE(harness.findByText("已关闭"));

    auto shipped = sectionOf("O3011");
    ASSERT_TRUE(tapAction(shipped, "订单追踪"));
    settle();
    auto track = std::dynamic_pointer_cast<PersonalCenterMyOrderTrackViewController>(me->topViewController());
    ASSERT_TRUE(track);
    ASSERT_EQ(track->orderTracks().size(), 3u);
    auto table = track->tableView();
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 120);
    EXPECT_GT(table->rectForRowAtIndexPath(ui::IndexPath::forRow(2, 0)).height(), 90) << "three lines measured";
    harness.snapshot("journey-order-track");
    me->popToViewController(page.get(), false);
    settle();

    // The first tab answers slowly; tapping both tabs quickly leaves the second tab's orders only.
    server.handle(OrderService::kGoodsListPath, [this](const operatorstub::RecordedRequest& request) {
        auto reply = services.module<OrderService>().listPage(request, false);
        if (request.param("orderType") == "0")
            reply.delay = 300ms;
        return reply;
    });
    // The loading overlay takes touches once a load is under way: the presses come before it is up.
    ASSERT_TRUE(harness.tap(page->selBtn()));
    page->unselBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    page->selBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_TRUE(page->secondTabSelected());
    EXPECT_EQ(sectionOf("O3012"), -1) << "a closed, unpaid order of the first tab";
    EXPECT_EQ(page->orderArray().size(), 9u);
    harness.snapshot("journey-second-tab");
}

TEST_F(MyOrdersJourney, ACouponIsUsedOnlyWhenItTakesMoneyOffAndComesBackWithItsCancelledOrder)
{
    // 30.00 off from 100.00 spent, on 39.90: nothing off, and the coupon stays usable.
    auto order = orderWithCoupon("G1001", "CP103");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->couponLabel()->text(), "优惠:￥0.00");
    EXPECT_TRUE(holds(myCoupons("1"), "CP103"));
    EXPECT_FALSE(holds(myCoupons("2"), "CP103"));

    // The property's 5.00 welfare coupon takes 5.00 off, and is used while its order waits for payment.
    order = orderWithCoupon("G1001", "CP105");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->couponLabel()->text(), "优惠:￥5.00");
    EXPECT_TRUE(holds(myCoupons("2"), "CP105"));
    EXPECT_FALSE(holds(myCoupons("1"), "CP105"));

    // Cancelling that order in "实物订单" gives the coupon back.
    std::string orderId;
    for (auto& each : services.module<OrderService>().orders()) {
        if (each.mainOrderNum == order->mOrderNo())
            orderId = each.fields.at("orderId");
    }
    ASSERT_FALSE(orderId.empty());
    me->popToRootViewController(false);
    settle();
    ASSERT_TRUE(harness.tapText("实物订单"));
    settle();
    cancelAndSeeTheCouponBack(orderId, "CP105");
}

TEST_F(MyOrdersJourney, ACancelledUnpaidBookingGivesItsCouponBack)
{
    // The cleaning service (25.50, paid when booked) with the property's 5.00 welfare coupon, left on the pay page.
    auto booked = book("70", "CP105");
    ASSERT_TRUE(booked);
    EXPECT_EQ(booked->totalPrice()->text(), "￥20.50");
    ASSERT_TRUE(std::dynamic_pointer_cast<PayMethodViewController>(me->topViewController()));
    auto bookedId = booked->orderId();
    ASSERT_FALSE(bookedId.empty());
    EXPECT_TRUE(holds(myCoupons("2"), "CP105"));

    // A service paid afterwards leads to the service orders, where the unpaid booking is cancelled.
    me->popToRootViewController(false);
    settle();
    ASSERT_TRUE(book("71"));
    ASSERT_TRUE(harness.tapText("我的订单"));
    settle();
    auto serviceOrders = std::dynamic_pointer_cast<PersonalCenterMyOrderViewController>(me->topViewController());
    ASSERT_TRUE(serviceOrders);
    EXPECT_EQ(serviceOrders->orderType(), 1);
    cancelAndSeeTheCouponBack(bookedId, "CP105");
}

// The resident pays an order from "实物订单" and, while the app's acknowledgement of the payment is on its way, the
// order's track opens: the track finds the payment unused, and the acknowledgement pays the order with it before the
// track asks the roads whether any still holds its trade. The payment paid the order and nothing went back: the
// ledger holds no refund, and neither the track, the order nor the result page says anything was given back.
TEST_F(MyOrdersJourney, ATrackOpenedWhileThePaymentIsAcknowledgedNeverGivesItBack)
{
    const std::string number = "20261213090512001";
    auto& books = services.module<OrderService>().books();
    // The acknowledgement passes a point of its own as it comes in, where it waits until the track is inside.
    constexpr const char* kAcknowledged = "acknowledged";
    testsupport::RoadsMeet meet(books.stepPoints(), operatorstub::Books::kFoundUnused, kAcknowledged);
    server.handle(OrderService::kPayByNumberPath, [&](const operatorstub::RecordedRequest& request) {
        books.stepPoints().pass(kAcknowledged, request.param("orderNo").value_or(""));
        return services.module<OrderService>().payOrderByOrderNo(request);
    });

    ASSERT_EQ(sectionOf("O3012"), 0);
    ASSERT_TRUE(tapAction(0, "去支付"));
    settle();
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(me->topViewController());
    ASSERT_TRUE(pay);
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil([&] { return !money::WalletLedger::read(ledger).empty(); }, 10s)) << "the wallet paid";
    auto track = std::make_shared<PersonalCenterMyOrderTrackViewController>();
    track->initData("O3012", number, "待付款", 0);
    me->pushViewController(track, false);
    app->window()->layoutIfNeeded();
    ASSERT_TRUE(harness.runUntil([&] { return !meet.key().empty(); }, 10s)) << "the track looks for money owed back";
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController()) != nullptr; },
        10s));
    meet.secondDone();
    settleLong();

    EXPECT_EQ(meet.key(), number);
    EXPECT_EQ(state("O3012"), "待发货");
    std::vector<std::string> paidWith;
    for (auto& payment : books.payments()) {
        if (payment.tradeNo == number)
            paidWith.insert(paidWith.end(), payment.paidOrderIds.begin(), payment.paidOrderIds.end());
    }
    EXPECT_EQ(paidWith, std::vector<std::string> { "O3012" }) << "paid once";
    EXPECT_TRUE(refundLines().empty()) << "nothing given back";
    auto shown = trackRows(*track);
    EXPECT_EQ(shown.find("原路退回"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("没有用于任何订单"), std::string::npos) << shown;

    auto results = std::count_if(me->viewControllers().begin(), me->viewControllers().end(),
        [](auto& each) { return std::dynamic_pointer_cast<CommitResultViewController>(each) != nullptr; });
    EXPECT_EQ(results, 1) << "the pay page lands the resident once";
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->resultTitle(), "支付成功");
    EXPECT_EQ(result->resultDesc().find("退"), std::string::npos) << result->resultDesc();
    EXPECT_EQ(server.requestsTo(OrderService::kPayByNumberPath).size(), 1u);

    // The order's own track, from the list, says nothing went back either.
    me->popToViewController(page.get(), false);
    page->refreshList();
    settle();
    auto section = sectionOf("O3012");
    ASSERT_GE(section, 0);
    ASSERT_TRUE(tapAction(section, "订单追踪"));
    settle();
    auto again = std::dynamic_pointer_cast<PersonalCenterMyOrderTrackViewController>(me->topViewController());
    ASSERT_TRUE(again);
    shown = trackRows(*again);
    EXPECT_EQ(shown.find("原路退回"), std::string::npos) << shown;
}

// "实物订单" with the wallet's ledger on a small disk of its own, which the test fills and frees.
class MyOrdersFullLedgerJourney : public MyOrdersJourney {
protected:
    void SetUp() override
    {
        std::string why;
        disk = testsupport::SmallDisk::mount(home.path() / "ledger-disk", 64 * 1024, why);
        if (!disk)
            GTEST_SKIP() << why;
        ledger = disk->folder() / "wallet.ledger";
        MyOrdersJourney::SetUp();
    }

    void TearDown() override
    {
        if (disk)
            MyOrdersJourney::TearDown();
    }

    // Fills the disk, the ledger's last page first.
    void fill() { disk->fillAfter(ledger); }

    // The order's track page, opened from its "订单追踪" in the list: the texts of its steps, as its rows show them.
    std::string openTrack(const std::string& orderId)
    {
        me->popToViewController(page.get(), false);
        page->refreshList();
        settle();
        auto section = sectionOf(orderId);
        EXPECT_GE(section, 0);
        if (section < 0 || !tapAction(section, "订单追踪")) {
            ADD_FAILURE() << "no 订单追踪 on " << orderId;
            return {};
        }
        settle();
        auto track = std::dynamic_pointer_cast<PersonalCenterMyOrderTrackViewController>(me->topViewController());
        if (!track) {
            ADD_FAILURE() << "no track page";
            return {};
        }
        return trackRows(*track);
    }

    std::unique_ptr<testsupport::SmallDisk> disk;
};

// The resident pays an order with the wallet, and the trade is paid a second time (the resident's wallet on another
// phone, whose line goes to the ledger as every payment's does); the ledger's disk then has no room for the refund
// of that second payment. The order's track says it is on its way back, never that it went back, until the
// operator, with room again and no page asking, writes its refund: then the track says it went back.
TEST_F(MyOrdersFullLedgerJourney, TheTrackSaysASecondPaymentWentBackOnlyOnceItsRefundIsWritten)
{
    const std::string number = "20261213090512001";
    ASSERT_EQ(sectionOf("O3012"), 0);
    ASSERT_TRUE(tapAction(0, "去支付"));
    settle();
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<CommitResultViewController>(me->topViewController()) != nullptr; },
        10s));
    settleLong();
    ASSERT_TRUE(harness.findByText("支付成功"));
    ASSERT_EQ(state("O3012"), "待发货");

    auto lines = money::WalletLedger::read(ledger);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(lines[0] && lines[0]->isPayment("alipay", number));
    auto second = *lines[0];
    ASSERT_TRUE(money::WalletLedger::append(ledger, second)) << "the second payment";
    fill();

    const std::string words = "收到订单号 " + number + " 的付款 ¥36.80，没有用于任何订单，";
    auto waiting = openTrack("O3012");
    harness.snapshot("journey-order-track-refund-on-its-way");
    EXPECT_NE(waiting.find(words + "正在原路退回"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find("已原路退回"), std::string::npos) << waiting;
    EXPECT_TRUE(refundLines().empty());
    EXPECT_EQ(state("O3012"), "待发货");

    // With room again the operator writes the refund by itself, before any page asks.
    disk->free();
    EXPECT_EQ(services.module<OrderService>().books().giveBackUnwritten(), 0u);
    money::LedgerLine refund { money::LedgerLine::Kind::Refund, "alipay", number, std::nullopt, second.payer, 2 };
    EXPECT_EQ(refundLines(), std::vector<std::string> { refund.text() });

    auto written = openTrack("O3012");
    harness.snapshot("journey-order-track-refund-gone-back");
    EXPECT_NE(written.find(words + "已原路退回"), std::string::npos) << written;
    EXPECT_EQ(written.find("正在原路退回"), std::string::npos) << written;
    EXPECT_EQ(refundLines().size(), 1u);
}
}

namespace {

// A list the stand-in sends that cannot be read (another encoding, GBK here; an empty reply; XML nested past any
// reply's depth) is a failure: the page says the service answered wrongly, and does not call the list empty
// ("暂无数据"). Once a reply reads again, so does the list.
TEST_F(MyOrdersJourney, AReplyThatCannotBeReadIsAFailureNotAnEmptyList)
{
    ASSERT_EQ(page->orderArray().size(), 10u);
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<list>";
    deep += "<crmOrder><orderId>O3012</orderId></crmOrder>";
    for (int i = 0; i < 200000; ++i)
        deep += "</list>";
    struct Case {
        const char* name;
        operatorstub::Reply reply;
        const char* snapshot;
    };
    const Case cases[] = {
        { "GBK",
            { 200, "text/xml;charset=GBK",
                "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<list><crmOrder><orderId>O3012</orderId>"
                "<goodsName>\xb4\xf3\xc3\xd7</goodsName></crmOrder></list>\n" },
            "journey-my-orders-unreadable" },
        { "empty", { 200, "text/xml", "" }, "journey-my-orders-empty-reply" },
        { "nested 200,000 deep", { 200, "text/xml", deep }, "journey-my-orders-deep-reply" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> readable { false };
        server.handle(OrderService::kGoodsListPath, [&](const operatorstub::RecordedRequest& request) {
            if (readable)
                return services.module<OrderService>().listPage(request, false);
            return c.reply;
        });
        AppToast::shareInstance()->removeFromSuperview();
        page->refreshList();
        settle();
        EXPECT_EQ(toastText(), kServiceFailureText);
        EXPECT_TRUE(page->orderArray().empty());
        harness.snapshot(c.snapshot);

        readable = true;
        AppToast::shareInstance()->removeFromSuperview();
        page->refreshList();
        settle();
        EXPECT_EQ(page->orderArray().size(), 10u);
        EXPECT_EQ(toastText(), "");
    }
}

}
