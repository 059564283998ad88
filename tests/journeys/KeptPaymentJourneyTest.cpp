#include "app/AppConfig.h"
#include "app/DBOperation.h"
#include "app/KeptPayment.h"
#include "app/LoginConfig.h"
#include "app/NetworkHelper.h"
#include "app/Screens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "checkout/order/WaresOrderSubmitViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "groupbuy/GrouponPurchaseSuccessViewController.h"
#include "home/bills/PayBillViewController.h"
#include "home/bills/PrepayBillViewController.h"
#include "home/tab/HomeViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "mall/services/ServiceOrderViewController.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/PersonalCenterMyOrderFooterView.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "orders/records/GrouponTicket.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "server/Books.h"
#include "server/CartService.h"
#include "server/ChargeRecordService.h"
#include "server/GroupBuyService.h"
#include "server/OrderDetailService.h"
#include "server/OrderService.h"
#include "server/OrderSubmitService.h"
#include "server/WeChatPayService.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/WalletJourney.h"
#include "tests/support/HeldPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>

namespace {

using namespace std::chrono_literals;

constexpr const char* kTicketsPath = "kvtapp/rest/goodsModuleInfo/generateTicketsForGroupBuy";

// The demo resident pays group-buys and service bookings with either wallet (the simulated Alipay and WeChat,
// whose ledger the operator reads) while the operator cannot be reached, refuses, or comes back.
class KeptPaymentJourney : public journeytest::GroupBuyWalletJourney {
protected:
    // The demo resident's cart starts empty: the cart orders are of the goods the journey puts in it.
    void prepareServices() override { services.module<operatorstub::CartService>().setCart("1001", {}); }

    // The owner's phone comes with the sign-in: the house's payment records are listed by it.
    Record signedInUser() const override
    {
        auto user = GroupBuyWalletJourney::signedInUser();
        user["ownerPhone"] = "13800138000";
        return user;
    }

    std::shared_ptr<ui::NavigationController> stack() const
    {
        auto tabs = shell();
        return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
    }

    // The operator stops (its port answers nothing), then starts again on the same port with what it holds.
    void stopOperator()
    {
        m_port = server.port();
        server.stop();
    }
    void startOperator() { ASSERT_TRUE(server.start(m_port)); }

    // The operator does the work of a request but its answer never reaches the app (paused past the app's
    // patience, then resumed); then answers come through again.
    void loseAnswers(
        const std::string& path, std::function<operatorstub::Reply(const operatorstub::RecordedRequest&)> real)
    {
        server.handle(path, [real](const operatorstub::RecordedRequest& request) {
            auto reply = real(request);
            reply.status = 502;
            return reply;
        });
    }
    void answerAgain(
        const std::string& path, std::function<operatorstub::Reply(const operatorstub::RecordedRequest&)> real)
    {
        server.handle(path, std::move(real));
    }
    std::function<operatorstub::Reply(const operatorstub::RecordedRequest&)> realTickets()
    {
        return [this](const operatorstub::RecordedRequest& request) {
            return services.module<operatorstub::GroupBuyService>().generateTicketsForGroupBuy(request);
        };
    }

    // How many payments the wallets took, whatever their road.
    static size_t walletPaid()
    {
        auto& payments = kits::SimulatedWallet::shared().payments();
        return static_cast<size_t>(std::count_if(
            payments.begin(), payments.end(), [](auto& each) { return each.outcome == kits::Outcome::Success; }));
    }

    // The app ends and starts again on the same home; by default once what it asked as it started was answered.
    void restartApp(bool settled = true)
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        app.reset();
        DBOperation::Instance().close();
        launch();
        if (settled)
            settle();
    }

    std::vector<std::string> alertTexts() const
    {
        std::vector<std::string> texts;
        for (auto& alert : ui::AlertView::visibleAlerts())
            texts.push_back(alert->title() + "/" + alert->message());
        return texts;
    }

    // How many pages of that kind the shown tab's stack holds.
    template<class Page>
    size_t onStack() const
    {
        auto pages = stack()->viewControllers();
        return static_cast<size_t>(std::count_if(
            pages.begin(), pages.end(), [](auto& page) { return std::dynamic_pointer_cast<Page>(page) != nullptr; }));
    }

    // The last page of that kind on the shown tab's stack.
    template<class Page>
    std::shared_ptr<Page> lastOnStack() const
    {
        std::shared_ptr<Page> found;
        for (auto& page : stack()->viewControllers()) {
            if (auto each = std::dynamic_pointer_cast<Page>(page))
                found = each;
        }
        return found;
    }

    // Taps 去支付 of the order of this id in a list of my orders.
    void tapToPay(PersonalCenterMyOrderViewController& list, const std::string& orderId)
    {
        auto& shown = list.orderArray();
        int section = -1;
        for (size_t i = 0; i < shown.size(); ++i) {
            auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&shown[i]);
            if (goods && (*goods)->orderBase.orderId == orderId)
                section = static_cast<int>(i);
        }
        ASSERT_GE(section, 0) << "the order is listed";
        list.tableView()->scrollToRowAtIndexPath(
            ui::IndexPath::forRow(0, section), ui::TableViewScrollPosition::Top, false);
        app->window()->layoutIfNeeded();
        auto footer = std::dynamic_pointer_cast<PersonalCenterMyOrderFooterView>(
            list.tableView()->footerViewForSection(section));
        ASSERT_TRUE(footer);
        for (auto& button : footer->buttons()) {
            if (!button->isHidden() && button->title(ui::Normal) == "去支付") {
                ASSERT_TRUE(harness.tap(button));
                return;
            }
        }
        FAIL() << "no 去支付";
    }

    // From the home tab's first page: the group-buy deal of its banner, one ticket submitted: its pay page.
    std::shared_ptr<PayMethodViewController> submitGroupBuy()
    {
        stack()->popToRootViewController(false);
        settle();
        auto pay = GroupBuyWalletJourney::submitGroupBuy();
        EXPECT_TRUE(pay);
        return pay;
    }

    // The resident lands on the purchase success page with the order's one ticket.
    void expectTicketsShown(const std::string& orderNum)
    {
        auto success = top<GrouponPurchaseSuccessViewController>();
        ASSERT_TRUE(success) << "the purchase success page is shown";
        ASSERT_TRUE(success->grouponTicket());
        EXPECT_EQ(success->grouponTicket()->orderNum, orderNum);
        EXPECT_EQ(success->grouponTicket()->ticketsList.size(), 1u);
        EXPECT_TRUE(harness.findByText("团购券1"));
        EXPECT_TRUE(DBOperation::Instance().keptPayments(LoginConfig::Instance().userID()).empty())
            << "the payment is forgotten once the tickets came";
    }

    // A bill of the resident's default house (the bill page) or a prepayment for it (the prepay page), of the
    // amount typed and confirmed: its pay page, open for the record's serial number.
    enum class BillRoad { Bill, Prepay };
    static constexpr const char* kHouse = "B7-3-1202";
    std::shared_ptr<PayMethodViewController> registerBill(BillRoad road, const std::string& amount)
    {
        auto shown = stack();
        shown->popToRootViewController(false);
        settle();
        std::shared_ptr<ui::TextField> field;
        const char* confirm = nullptr;
        if (road == BillRoad::Bill) {
            auto page = std::make_shared<PayBillViewController>();
            page->setBuildingId(kHouse);
            shown->pushViewController(page, false);
            settle();
            field = page->payValue();
            confirm = "确认缴费";
        } else {
            auto page = std::make_shared<PrepayBillViewController>();
            page->setBuildingId(kHouse);
            shown->pushViewController(page, false);
            settle();
            field = page->prepayValue();
            confirm = "确认预交";
        }
        EXPECT_TRUE(harness.tap(field));
        EXPECT_TRUE(harness.type(amount));
        EXPECT_TRUE(harness.tapText(confirm));
        settle();
        auto pay = top<PayMethodViewController>();
        EXPECT_TRUE(pay) << "the record was registered and the pay page opened";
        return pay;
    }

    // The operator's payment records of a serial number.
    std::vector<operatorstub::ChargeRecordService::Payment> records(const std::string& paySerNo)
    {
        std::vector<operatorstub::ChargeRecordService::Payment> found;
        for (auto& each : services.module<operatorstub::ChargeRecordService>().payments()) {
            if (each.paySerNo == paySerNo)
                found.push_back(each);
        }
        return found;
    }

    // The payments the books took of a trade, and which of them paid something.
    std::vector<std::vector<std::string>> booksPaid(const std::string& tradeNo)
    {
        std::vector<std::vector<std::string>> paid;
        for (auto& each : services.module<operatorstub::OrderService>().books().payments()) {
            if (each.tradeNo == tradeNo)
                paid.push_back(each.paidOrderIds);
        }
        return paid;
    }

    // The resident taps a wallet's row and the wallet pays; the operator stops right then, before it hears of the
    // payment (it answered the pay page's question whether the order is still payable).
    // The stop comes in the wallet's own step (it asks whose account pays as it writes the payment down), so the app
    // cannot tell the operator before it stops, however quickly the machine runs the app's next steps.
    void payThenStopOperator(const char* row)
    {
        auto paidBefore = walletPaid();
        auto& wallet = kits::SimulatedWallet::shared();
        auto stopped = std::make_shared<bool>(false);
        wallet.setAccount([this, stopped] {
            if (!*stopped) {
                *stopped = true;
                stopOperator();
            }
            return LoginConfig::Instance().userID();
        });
        struct Restore {
            ~Restore()
            {
                kits::SimulatedWallet::shared().setAccount([] { return LoginConfig::Instance().userID(); });
            }
        } restore;
        ASSERT_TRUE(harness.tapText(row)) << row;
        ASSERT_TRUE(harness.runUntil([&] { return walletPaid() > paidBefore; }, 10s)) << "the wallet paid";
        EXPECT_TRUE(*stopped) << "stopped as the wallet paid";
    }

    // A booking of the demo service "70", submitted: its pay page and the order's id.
    std::pair<std::shared_ptr<PayMethodViewController>, std::string> submitBooking()
    {
        stack()->popToRootViewController(false);
        auto detail = std::make_shared<DetailServiceViewController>();
        detail->setServiceId("70");
        stack()->pushViewController(detail, false);
        settle();
        EXPECT_TRUE(harness.tapText("立即预约"));
        settle();
        auto form = top<ServiceOrderViewController>();
        EXPECT_TRUE(form);
        if (!form)
            return {};
        EXPECT_TRUE(harness.tap(form->dateImm()));
        form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        auto pay = top<PayMethodViewController>();
        EXPECT_TRUE(pay);
        return { pay, form->orderId() };
    }

    // A goods of the demo mall put in the cart from its detail page, in a style.
    void addToCart(const std::string& goodsId, const std::string& style)
    {
        stack()->pushViewController(
            Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", goodsId), false);
        settle();
        ASSERT_TRUE(top<WaresDetailViewController>());
        ASSERT_TRUE(harness.tapText(style));
        ASSERT_TRUE(harness.tapText("加入购物车"));
        settle();
        stack()->popViewController(false);
        settle();
    }

    // Goods of two sellers ordered from the cart (提交订单): the pay page opened straight after, and the ids of
    // the sub-orders it pays.
    std::pair<std::shared_ptr<PayMethodViewController>, std::vector<std::string>> submitCartOrder()
    {
        stack()->popToRootViewController(false);
        settle();
        addToCart("G1001", "5kg");
        addToCart("G1003", "标准");
        stack()->pushViewController(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"), false);
        settle();
        auto cart = top<ShoppingCartViewController>();
        EXPECT_TRUE(cart);
        if (!cart)
            return {};
        cart->allCheckBtnClickHandler();
        cart->rightBtnClickHandler();
        settle();
        auto confirm = top<ConfirmOrderViewController>();
        EXPECT_TRUE(confirm);
        if (!confirm)
            return {};
        confirm->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        auto pay = top<PayMethodViewController>();
        EXPECT_TRUE(pay);
        std::vector<std::string> orderIds;
        for (auto& each :
            services.module<operatorstub::OrderSubmitService>().subOrders(pay ? pay->orderId().value_or("") : ""))
            orderIds.push_back(each.orderId);
        EXPECT_EQ(orderIds.size(), 2u);
        return { pay, orderIds };
    }

    // The goods G1001 bought at once (立即购买, 提交订单): the pay page opened straight after, for its main number.
    std::shared_ptr<PayMethodViewController> buyNow()
    {
        stack()->popToRootViewController(false);
        stack()->pushViewController(
            Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", std::string("G1001")), false);
        settle();
        EXPECT_TRUE(harness.tapText("立即购买"));
        settle();
        auto page = top<WaresOrderSubmitViewController>();
        EXPECT_TRUE(page);
        if (!page)
            return nullptr;
        page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        auto pay = top<PayMethodViewController>();
        EXPECT_TRUE(pay);
        return pay;
    }

    // What the house owes now, as the operator holds its lines.
    static std::string owedBy(const operatorstub::ChargeRecordService::Building& house)
    {
        long long cents = 0;
        for (auto& bill : house.bills) {
            if (bill.billType != "1")
                cents += operatorstub::ChargeRecordService::centsOfTwoDecimals(bill.receivable).value_or(0);
        }
        return operatorstub::ChargeRecordService::yuanText(cents);
    }

    // Another home of the same resident pays a trade: its wallet pays, and its app tells the operator.
    void payElsewhere(const std::string& tradeNo, const std::string& amount, const std::function<void()>& tell)
    {
        std::ofstream(ledger, std::ios::app) << "alipay " << tradeNo << " " << amount << "\n";
        tell();
    }

    static operatorstub::RecordedRequest requestOf(operatorstub::Fields params)
    {
        operatorstub::RecordedRequest request;
        request.method = "POST";
        request.params = std::move(params);
        return request;
    }

    int m_port { 0 };
};

// A group-buy paid while the operator could not be reached (stopped, or its answer lost on the way) is told
// again on every road back, paid once across both wallets, and its tickets are shown.
TEST_F(KeptPaymentJourney, AGroupBuyPaidWhileTheOperatorIsUnreachableIsPaidOnceAndShowsItsTickets)
{
    struct Case {
        const char* name;
        bool stopped; // stopped; otherwise the tickets are made but their answer is lost
        std::function<void(const std::shared_ptr<PayMethodViewController>&)> again;
    };
    auto fromTheOrdersPay = [&](const std::shared_ptr<PayMethodViewController>& pay) {
        // The resident leaves, finds the order and taps 去支付 there: a fresh pay page, then WeChat.
        auto orderId = orderOfNumber(pay->orderId().value_or(""));
        ASSERT_TRUE(orderId);
        stack()->popToRootViewController(false);
        auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
        detail->setOrderId(orderId->fields.at("orderId"), 2);
        stack()->pushViewController(detail, false);
        settle();
        detail->clickApplyRefund();
        settle();
        auto fresh = top<PayMethodViewController>();
        if (!fresh) // the fresh page told the kept payment as it came, and the tickets came at once
            return;
        ASSERT_TRUE(harness.tapText("微信支付（已支付）"));
        settle();
    };
    for (auto& c : std::vector<Case> {
             { "stopped, then WeChat on the same page", true,
                 [&](auto&) { ASSERT_TRUE(harness.tapText("微信支付（已支付）")); } },
             { "stopped, then Alipay again on the same page", true,
                 [&](auto&) { ASSERT_TRUE(harness.tapText("支付宝支付（已支付）")); } },
             { "answer lost, then the page comes back", false,
                 [&](auto&) {
                     stack()->pushViewController(std::make_shared<ui::ViewController>(), false);
                     settle();
                     stack()->popViewController(false);
                 } },
             { "stopped, then a fresh pay page from the order's 去支付", true, fromTheOrdersPay },
             { "stopped, then the app starts again", true, [&](auto&) { restartApp(); } },
         }) {
        SCOPED_TRACE(c.name);
        auto pay = submitGroupBuy();
        ASSERT_TRUE(pay);
        auto orderNum = pay->orderId().value_or("");
        auto paidBefore = walletPaid();
        if (c.stopped) {
            // The operator stops once it has said that the order is still to be paid and the wallet has paid.
            payThenStopOperator("支付宝支付");
        } else {
            loseAnswers(kTicketsPath, realTickets());
            ASSERT_TRUE(harness.tapText("支付宝支付"));
        }
        settle();
        EXPECT_EQ(walletPaid(), paidBefore + 1) << "the wallet paid";
        EXPECT_EQ(top<PayMethodViewController>(), pay);
        // The network's text when the operator was stopped, the service's when its answer was no answer.
        EXPECT_EQ(toastText(), c.stopped ? kNoNetworkText : kServiceFailureText);
        if (c.stopped)
            startOperator();
        else
            answerAgain(kTicketsPath, realTickets());
        harness.runUntil([] { return false; }, 600ms); // the progress overlay lets taps through again

        c.again(pay);
        settle();
        EXPECT_EQ(walletPaid(), paidBefore + 1) << "one payment";
        expectTicketsShown(orderNum);
        auto order = orderOfNumber(orderNum);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->fields.at("ifPay"), "1");
    }
}

// A kept group-buy payment that the operator refuses (it makes no tickets) is not told again and again: the
// resident reads that the wallet took the money and the operator has not accepted it, with the trade number;
// nothing is charged again, the page can be left, and the next start sends nothing.
TEST_F(KeptPaymentJourney, APaymentTheOperatorRefusesIsToldPlainlyAndNeverPaidAgain)
{
    auto pay = submitGroupBuy();
    ASSERT_TRUE(pay);
    auto orderNum = pay->orderId().value_or("");
    auto paidBefore = walletPaid();
    // The operator makes no tickets for it (its books disagree with the wallet's, say).
    server.handle(kTicketsPath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = "<root></root>";
        return reply;
    });
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    settle();
    EXPECT_EQ(walletPaid(), paidBefore + 1);
    auto refusal = "付款未被确认/"
                   "您已通过钱包付款￥99.00，但平台尚未确认收到这笔款项，请勿重复支付。请联系客服处理，并出示交易号："
        + orderNum;
    EXPECT_EQ(alertTexts(), std::vector<std::string> { refusal });
    harness.snapshot("journey-kept-payment-refused");
    auto asked = server.requestsTo(kTicketsPath).size();
    for (auto* row : { "微信支付（已支付）", "支付宝支付（已支付）" }) {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        ASSERT_TRUE(harness.tapText(row)) << row;
        settle();
        EXPECT_EQ(alertTexts(), std::vector<std::string> { refusal }) << row;
    }
    EXPECT_EQ(walletPaid(), paidBefore + 1) << "nothing charged again";
    EXPECT_EQ(server.requestsTo(kTicketsPath).size(), asked) << "a refusal is not asked again at each tap";
    auto kept = DBOperation::Instance().keptPayments(LoginConfig::Instance().userID());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept.front().refused);
    EXPECT_EQ(kept.front().road, KeptPayment::Road::GroupBuy);

    // The page is no loop: back leaves it for the orders.
    for (auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    pay->navBarLeftItemBackBtnClick();
    settle();
    EXPECT_TRUE(top<PersonalCenterMyOrderViewController>());

    // The next start does not ask again either.
    answerAgain(kTicketsPath, realTickets());
    restartApp();
    EXPECT_EQ(server.requestsTo(kTicketsPath).size(), asked);
    EXPECT_TRUE(alertTexts().empty());
}

// A service booking paid while the operator is stopped: its "payOrder" is told again, by the other wallet's tap
// or at the next start, and the order is paid once.
TEST_F(KeptPaymentJourney, AServiceBookingPaidWhileTheOperatorIsStoppedIsToldAgainAndPaidOnce)
{
    struct Case {
        const char* name;
        std::function<void()> again;
        std::function<bool()> landed;
    };
    for (auto& c : std::vector<Case> {
             { "WeChat on the same page", [&] { ASSERT_TRUE(harness.tapText("微信支付（已支付）")); },
                 [&] { return top<PersonalCenterMyOrderViewController>() != nullptr; } },
             { "the app starts again", [&] { restartApp(); },
                 [&] {
                     auto result = top<CommitResultViewController>();
                     return result && result->resultTitle() == "支付成功";
                 } },
         }) {
        SCOPED_TRACE(c.name);
        stack()->popToRootViewController(false);
        auto detail = std::make_shared<DetailServiceViewController>();
        detail->setServiceId("70");
        stack()->pushViewController(detail, false);
        settle();
        ASSERT_TRUE(harness.tapText("立即预约"));
        settle();
        auto form = top<ServiceOrderViewController>();
        ASSERT_TRUE(form);
        ASSERT_TRUE(harness.tap(form->dateImm()));
        form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        ASSERT_TRUE(top<PayMethodViewController>());
        auto orderId = form->orderId();
        auto paidBefore = walletPaid();
        payThenStopOperator("支付宝支付");
        settle();
        EXPECT_EQ(walletPaid(), paidBefore + 1);
        startOperator();
        harness.runUntil([] { return false; }, 600ms);
        c.again();
        settle();
        EXPECT_TRUE(c.landed());
        EXPECT_EQ(walletPaid(), paidBefore + 1) << "one payment";
        auto order = services.module<operatorstub::OrderService>().order(orderId);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->fields.at("ifPay"), "1");
        EXPECT_TRUE(DBOperation::Instance().keptPayments(LoginConfig::Instance().userID()).empty());
    }
}

// A bill or a prepayment paid while the operator is stopped is kept, told again with the record it registered at
// the next tap, when the pay page comes back or at the next start, paid once by the wallet and confirmed once from
// the operator's books.
TEST_F(KeptPaymentJourney, ABillPaidWhileTheOperatorIsStoppedIsToldAgainAndConfirmedOnce)
{
    struct Case {
        const char* name;
        BillRoad road;
        std::function<void()> again;
    };
    auto pageComesBack = [&] {
        stack()->pushViewController(std::make_shared<ui::ViewController>(), false);
        settle();
        stack()->popViewController(false);
    };
    for (auto& c : std::vector<Case> {
             { "bill, then WeChat on the same page", BillRoad::Bill,
                 [&] { ASSERT_TRUE(harness.tapText("微信支付（已支付）")); } },
             { "bill, then Alipay again", BillRoad::Bill,
                 [&] { ASSERT_TRUE(harness.tapText("支付宝支付（已支付）")); } },
             { "bill, then the pay page comes back", BillRoad::Bill, pageComesBack },
             { "bill, then the app starts again", BillRoad::Bill, [&] { restartApp(); } },
             { "prepayment, then WeChat on the same page", BillRoad::Prepay,
                 [&] { ASSERT_TRUE(harness.tapText("微信支付（已支付）")); } },
             { "prepayment, then the app starts again", BillRoad::Prepay, [&] { restartApp(); } },
         }) {
        SCOPED_TRACE(c.name);
        auto pay = registerBill(c.road, "12.5");
        ASSERT_TRUE(pay);
        auto serial = pay->orderId().value_or("");
        ASSERT_EQ(records(serial).size(), 1u);
        auto paidBefore = walletPaid();
        // The pay page asks the operator about the record before the wallet: it stops once the wallet paid.
        payThenStopOperator("支付宝支付");
        settle();
        EXPECT_EQ(walletPaid(), paidBefore + 1) << "the wallet paid";
        EXPECT_EQ(toastText(), "无法连接到网络，请检查网络后重试") << "no success before the operator took it";
        auto kept = DBOperation::Instance().keptPayments(LoginConfig::Instance().userID());
        ASSERT_EQ(kept.size(), 1u) << "the payment is kept";
        EXPECT_EQ(kept.front().tradeNo, serial);
        EXPECT_EQ(kept.front().road, c.road == BillRoad::Bill ? KeptPayment::Road::Bill : KeptPayment::Road::Prepay);
        EXPECT_EQ(kept.front().amountCents, 1250);
        EXPECT_EQ(records(serial).front().state, operatorstub::ChargeRecordService::kUnconfirmed);
        startOperator();
        harness.runUntil([] { return false; }, 600ms);

        c.again();
        settle();
        EXPECT_EQ(toastText(), "缴费成功");
        EXPECT_EQ(walletPaid(), paidBefore + 1) << "one payment";
        auto held = records(serial);
        ASSERT_EQ(held.size(), 1u) << "one record";
        EXPECT_EQ(held.front().state, operatorstub::ChargeRecordService::kConfirmed);
        EXPECT_EQ(held.front().payMentAmount, "12.50");
        EXPECT_EQ(booksPaid(serial), std::vector<std::vector<std::string>> { { "bill-" + serial } })
            << "one ledger line, used once";
        EXPECT_TRUE(DBOperation::Instance().keptPayments(LoginConfig::Instance().userID()).empty());
        AppToast::shareInstance()->removeFromSuperview();
    }
}

// Each confirmation is a payment of its own: a fresh bill page pays a new bill under a new serial number, within
// the same second too, and the first is not paid again.
TEST_F(KeptPaymentJourney, AFreshBillPagePaysANewBillUnderItsOwnSerial)
{
    std::vector<std::string> serials;
    auto paidBefore = walletPaid();
    for (auto road : { BillRoad::Bill, BillRoad::Bill, BillRoad::Prepay }) {
        auto pay = registerBill(road, "12.5");
        ASSERT_TRUE(pay);
        serials.push_back(pay->orderId().value_or(""));
        ASSERT_TRUE(harness.tapText("支付宝支付"));
        settle();
        EXPECT_EQ(toastText(), "缴费成功");
        // The operator took it: the pay page, still on screen, no longer says that it waits for the confirmation.
        EXPECT_EQ(top<PayMethodViewController>(), pay);
        EXPECT_EQ(pay->stateText(), "该订单已支付，无需再次付款");
        AppToast::shareInstance()->removeFromSuperview();
    }
    EXPECT_EQ(walletPaid(), paidBefore + 3);
    for (auto& serial : serials) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(std::count(serials.begin(), serials.end(), serial), 1) << "a serial of its own";
        auto held = records(serial);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held.front().state, operatorstub::ChargeRecordService::kConfirmed);
        EXPECT_EQ(booksPaid(serial).size(), 1u);
    }
    EXPECT_TRUE(services.module<operatorstub::OrderService>().books().owedBack().empty()) << "nothing paid twice";
}

// A kept bill payment whose record the operator refuses (the stored record no longer matches the one registered):
// the resident reads that the wallet took the money, with the serial number; nothing is charged again or sent again
// at each tap, and the page can be left.
TEST_F(KeptPaymentJourney, ABillPaymentWhoseRecordIsRefusedIsToldPlainlyAndNeverPaidAgain)
{
    auto pay = registerBill(BillRoad::Bill, "12.5");
    ASSERT_TRUE(pay);
    auto serial = pay->orderId().value_or("");
    auto paidBefore = walletPaid();
    // The pay page asks the operator about the record before the wallet: it stops once the wallet paid.
    payThenStopOperator("支付宝支付");
    settle();
    EXPECT_EQ(walletPaid(), paidBefore + 1);
    auto kept = DBOperation::Instance().keptPayments(LoginConfig::Instance().userID());
    ASSERT_EQ(kept.size(), 1u);
    // The stored record is changed: the operator holds another one under that serial.
    for (auto& [key, value] : kept.front().parameters) {
        if (key == "paymentAmount")
            value = "99.00";
    }
    ASSERT_TRUE(DBOperation::Instance().keepPayment(kept.front()));
    startOperator();
    harness.runUntil([] { return false; }, 600ms);
    server.clearRequests();

    ASSERT_TRUE(harness.tapText("微信支付（已支付）"));
    settle();
    auto refusal = "付款未被确认/"
                   "您已通过钱包付款￥12.50，但平台尚未确认收到这笔款项，请勿重复支付。请联系客服处理，并出示交易号："
        + serial;
    EXPECT_EQ(alertTexts(), std::vector<std::string> { refusal });
    EXPECT_NE(toastText(), "缴费成功");
    harness.snapshot("journey-kept-bill-refused");
    auto asked = server.requestsTo(operatorstub::ChargeRecordService::kUploadPaymentRecordPath).size();
    EXPECT_EQ(asked, 1u);
    for (auto* row : { "支付宝支付（已支付）", "微信支付（已支付）" }) {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        ASSERT_TRUE(harness.tapText(row)) << row;
        settle();
        EXPECT_EQ(alertTexts(), std::vector<std::string> { refusal }) << row;
    }
    EXPECT_EQ(walletPaid(), paidBefore + 1) << "nothing charged again";
    EXPECT_EQ(server.requestsTo(operatorstub::ChargeRecordService::kUploadPaymentRecordPath).size(), asked);
    kept = DBOperation::Instance().keptPayments(LoginConfig::Instance().userID());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept.front().refused);
    auto held = records(serial);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held.front().payMentAmount, "12.50");
    EXPECT_EQ(held.front().state, operatorstub::ChargeRecordService::kUnconfirmed);

    for (auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    pay->navBarLeftItemBackBtnClick();
    settle();
    EXPECT_TRUE(top<PersonalCenterMyOrderViewController>()) << "back lands on the orders";
}

}

namespace {

// A group-buy paid while the operator is stopped: the pay page says in words that the money is taken and the
// confirmation is on its way, with the trade number; while it stays on screen it tells the payment again by itself,
// each wait twice the last, and once the operator acknowledges it the resident lands on 购买成功 with the tickets,
// without a tap.
TEST_F(KeptPaymentJourney, AKeptPaymentIsSaidOnThePayPageAndToldAgainByItselfUntilItLands)
{
    using operatorstub::OrderService;
    auto pay = submitGroupBuy();
    ASSERT_TRUE(pay);
    auto orderNum = pay->orderId().value_or("");
    auto paidBefore = walletPaid();
    payThenStopOperator("支付宝支付");
    settle();
    EXPECT_EQ(top<PayMethodViewController>(), pay);
    auto words = "您已付款￥99.00，钱包已扣款，正在等待平台确认，确认后将自动跳转，请勿重复支付。交易号：" + orderNum;
    EXPECT_EQ(pay->stateText(), words);
    EXPECT_TRUE(harness.findByText(words)) << "the words are on the page";
    EXPECT_TRUE(harness.findByText("支付宝支付（已支付）"));
    harness.snapshot("journey-pay-page-kept-payment");

    // The operator is back, but its answers are still lost on the way: each retelling waits twice the last.
    startOperator();
    loseAnswers(kTicketsPath, realTickets());
    server.clearRequests();
    auto told = [&] { return server.requestsTo(kTicketsPath).size(); };
    struct Step {
        std::chrono::milliseconds advance;
        size_t toldSoFar;
    };
    for (auto [advance, toldSoFar] :
        std::vector<Step> { { 1900ms, 0 }, { 200ms, 1 }, { 3800ms, 1 }, { 200ms, 2 }, { 7800ms, 2 }, { 200ms, 3 } }) {
        foundation::Clock::advance(advance);
        settle();
        EXPECT_EQ(told(), toldSoFar) << "after " << advance.count() << " ms more";
    }
    EXPECT_EQ(top<PayMethodViewController>(), pay);
    EXPECT_EQ(pay->stateText(), words) << "still kept";

    // Its answers come through again: the next retelling lands on the purchase success page.
    answerAgain(kTicketsPath, realTickets());
    foundation::Clock::advance(16s);
    settle();
    EXPECT_EQ(walletPaid(), paidBefore + 1) << "one payment";
    expectTicketsShown(orderNum);

    // A page off screen tells nothing by itself.
    auto asked = told();
    foundation::Clock::advance(10min);
    settle();
    EXPECT_EQ(told(), asked);
}

// A group-buy paid while the network was lost: the pay page tells the payment again as soon as the network is back,
// without waiting for its next turn, and lands on 购买成功 with the tickets.
TEST_F(KeptPaymentJourney, AKeptPaymentIsToldAgainAtOnceWhenTheNetworkComesBack)
{
    auto pay = submitGroupBuy();
    ASSERT_TRUE(pay);
    auto orderNum = pay->orderId().value_or("");
    payThenStopOperator("支付宝支付");
    settle();
    auto& network = net::Reachability::shared();
    network.setStatus(net::Reachability::NotReachable);
    settle();
    startOperator();
    server.clearRequests();
    EXPECT_EQ(top<PayMethodViewController>(), pay);
    EXPECT_TRUE(server.requestsTo(kTicketsPath).empty()) << "nothing told while the network is away";

    // Well before the page's own next turn (two seconds after the payment): the clock does not move.
    network.setStatus(net::Reachability::ViaWiFi);
    settle();
    EXPECT_EQ(server.requestsTo(kTicketsPath).size(), 1u);
    expectTicketsShown(orderNum);
}

// One payment told by two roads: while the operator's answer to the first road's acknowledgement is still on its way,
// a second road reports the same payment (the pay page's next turn after a booking's payment; a payment kept at a
// restart, whose start told it already, then its pay page from the group-buy order or from the goods orders; a
// group-buy told from its order's pay page, then by its submission page). The keeper sends nothing for the second
// road, which hears so and is not left busy; the operator is told once, and the resident lands once on the road's page.
TEST_F(KeptPaymentJourney, APaymentToldAgainWhileItsAcknowledgementIsOnItsWayIsToldOnceAndLandsOnce)
{
    struct Case {
        const char* name;
        std::string path; // the road's acknowledgement
        // Pays, and has the first road send its acknowledgement once the operator holds its answers back: the
        // order number.
        std::function<std::string()> first;
        std::function<void(const std::string& orderNum)> second;
        // Whether the second road's page waits for a report of its own (none where the second road is the pay page
        // of the first road's own page).
        std::function<bool()> secondBusy;
        // How many of the road's landing pages the stack holds.
        std::function<size_t()> landings;
    };
    auto held = std::make_shared<testsupport::HeldPath>("");
    auto hold = [&](const std::string& path) {
        held = std::make_shared<testsupport::HeldPath>(path);
        server.setRequestObserver([held](const operatorstub::RecordedRequest& request) { held->onRequest(request); });
    };
    struct Open {
        std::shared_ptr<testsupport::HeldPath>& held;
        ~Open() { held->open(); }
    } open { held };
    auto bookingPaid = [&] {
        auto [pay, orderId] = submitBooking();
        if (!pay)
            return std::string();
        hold(operatorstub::OrderService::kPayPath);
        EXPECT_TRUE(harness.tapText("支付宝支付"));
        return pay->orderId().value_or("");
    };
    auto thePayPagesNextTurn = [&](const std::string&) {
        foundation::Clock::advance(PayMethodViewController::kFirstRetell);
        foundation::RunLoop::main().drain();
    };
    // Paid while the operator was stopped; the app starts again with the operator back, holding the answers to the
    // acknowledgement that the start sends.
    auto keptAtARestart = [&](std::shared_ptr<PayMethodViewController> pay, const std::string& path) {
        if (!pay)
            return std::string();
        auto orderNum = pay->orderId().value_or("");
        payThenStopOperator("支付宝支付");
        settle();
        startOperator();
        hold(path);
        restartApp(false);
        return orderNum;
    };
    std::shared_ptr<PersonalCenterMyOrderDetailViewController> detail;
    auto payPageFromTheOrder = [&](const std::string& orderNum) {
        auto order = orderOfNumber(orderNum);
        ASSERT_TRUE(order);
        detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
        detail->setOrderId(order->fields.at("orderId"), 2);
        stack()->pushViewController(detail, false);
        ASSERT_TRUE(harness.runUntil([&] { return !detail->orderDetail().empty(); }, 10s));
        detail->clickApplyRefund();
        ASSERT_TRUE(harness.runUntil(
            [&] {
                auto pay = top<PayMethodViewController>();
                return pay && pay->isPaid();
            },
            10s))
            << "the pay page came, and found the payment kept";
    };
    std::shared_ptr<PersonalCenterMyOrderViewController> goodsOrders;
    auto payPageFromTheGoodsOrders = [&](const std::string& mainNo) {
        auto subOrders = services.module<operatorstub::OrderSubmitService>().subOrders(mainNo);
        ASSERT_EQ(subOrders.size(), 1u);
        goodsOrders = std::dynamic_pointer_cast<PersonalCenterMyOrderViewController>(
            Screens::make(Screens::shared().myOrders, "PersonalCenterMyOrderViewController", 0));
        ASSERT_TRUE(goodsOrders);
        stack()->pushViewController(goodsOrders, false);
        ASSERT_TRUE(harness.runUntil([&] { return !goodsOrders->orderArray().empty(); }, 10s));
        tapToPay(*goodsOrders, subOrders.front().orderId);
        ASSERT_TRUE(harness.runUntil(
            [&] {
                auto pay = top<PayMethodViewController>();
                return pay && pay->isPaid();
            },
            10s))
            << "the pay page came, and found the payment kept";
    };
    std::shared_ptr<GrouponOrderSubmitViewController> submission;
    auto groupBuyToldFromItsOrder = [&] {
        auto pay = submitGroupBuy();
        if (!pay)
            return std::string();
        submission = lastOnStack<GrouponOrderSubmitViewController>();
        auto orderNum = pay->orderId().value_or("");
        payThenStopOperator("支付宝支付");
        settle();
        startOperator();
        hold(kTicketsPath);
        payPageFromTheOrder(orderNum);
        return orderNum;
    };
    // As its own pay page tells it when it comes back on screen.
    auto theSubmissionReportsIt = [&](const std::string&) {
        ASSERT_TRUE(submission);
        submission->paymentOkTodo();
    };
    for (auto& c : std::vector<Case> {
             { "a booking, then the pay page's next turn", operatorstub::OrderService::kPayPath, bookingPaid,
                 thePayPagesNextTurn, nullptr, [&] { return onStack<PersonalCenterMyOrderViewController>(); } },
             { "a group-buy kept at a restart, then its pay page from the order", kTicketsPath,
                 [&] { return keptAtARestart(submitGroupBuy(), kTicketsPath); }, payPageFromTheOrder,
                 [&] { return detail->isAskingTickets(); },
                 [&] { return onStack<GrouponPurchaseSuccessViewController>(); } },
             { "a goods order kept at a restart, then its pay page from the goods orders",
                 operatorstub::OrderService::kPayByNumberPath,
                 [&] { return keptAtARestart(buyNow(), operatorstub::OrderService::kPayByNumberPath); },
                 payPageFromTheGoodsOrders, [&] { return goodsOrders->isReportingPayment(); },
                 [&] { return onStack<CommitResultViewController>(); } },
             { "a group-buy told from its order's pay page, then by its submission page", kTicketsPath,
                 groupBuyToldFromItsOrder, theSubmissionReportsIt,
                 [&] { return submission->isGenerating() || submission->isSubmitting(); },
                 [&] { return onStack<GrouponPurchaseSuccessViewController>(); } },
         }) {
        SCOPED_TRACE(c.name);
        stack()->popToRootViewController(false);
        auto told = server.requestsTo(c.path).size();
        auto paidBefore = walletPaid();
        auto orderNum = c.first();
        ASSERT_FALSE(orderNum.empty());
        ASSERT_TRUE(harness.runUntil([&] { return server.requestsTo(c.path).size() > told; }, 10s))
            << "the first road's acknowledgement is on its way";
        c.second(orderNum);
        if (c.secondBusy) {
            EXPECT_FALSE(c.secondBusy()) << "the second road heard that the payment is on its way";
        }
        held->open();
        settle();
        server.setRequestObserver({});
        EXPECT_EQ(server.requestsTo(c.path).size(), told + 1) << "told once";
        EXPECT_EQ(c.landings(), 1u) << "landed once";
        if (c.secondBusy) {
            EXPECT_FALSE(c.secondBusy()) << "nor once the first road's answer landed";
        }
        EXPECT_EQ(walletPaid(), paidBefore + 1) << "one payment";
        EXPECT_TRUE(alertTexts().empty()) << "nothing said unconfirmed";
        EXPECT_TRUE(DBOperation::Instance().keptPayments(LoginConfig::Instance().userID()).empty());
        AppToast::shareInstance()->removeFromSuperview();
    }
}

// An order that was paid or closed since its pay page opened (in another home of the resident, say) is not paid:
// the pay page asks the operator first, says why, marks its rows, and hands nothing to a wallet, whichever row.
TEST_F(KeptPaymentJourney, AnOrderPaidOrClosedElsewhereIsSaidSoAndNothingIsPaid)
{
    using operatorstub::OrderService;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<PayMethodViewController>()> open;
        const char* words;
        const char* mark;
    };
    auto groupBuyPaidElsewhere = [&] {
        auto pay = submitGroupBuy();
        if (!pay)
            return pay;
        auto order = orderOfNumber(pay->orderId().value_or(""));
        EXPECT_TRUE(order);
        payElsewhere(pay->orderId().value_or(""), "99.00", [&] {
            services.module<operatorstub::GroupBuyService>().generateTicketsForGroupBuy(
                requestOf({ { "orderId", order->fields.at("orderId") } }));
        });
        EXPECT_EQ(orderOfNumber(pay->orderId().value_or(""))->fields.at("ifPay"), "1");
        return pay;
    };
    auto bookingCancelledElsewhere = [&] {
        auto [pay, orderId] = submitBooking();
        auto answer = services.module<OrderService>().cancelOrder(
            requestOf({ { "orderId", orderId }, { "userId", LoginConfig::Instance().userID() } }));
        EXPECT_NE(answer.body.find(">1<"), std::string::npos) << answer.body;
        return pay;
    };
    auto bookingPaidElsewhere = [&] {
        auto [pay, orderId] = submitBooking();
        if (!pay)
            return pay;
        payElsewhere(
            pay->orderId().value_or(""), PayMethodViewController::yuanText(pay->amountCents()), [&, orderId = orderId] {
                services.module<OrderService>().payOrder(requestOf({ { "orderId", orderId } }));
            });
        EXPECT_EQ(services.module<OrderService>().order(orderId)->fields.at("ifPay"), "1");
        return pay;
    };
    auto userId = LoginConfig::Instance().userID();
    // A fresh order's pay page, opened straight after 提交订单: one of its two sub-orders is cancelled elsewhere.
    auto cartOrderCancelledElsewhere = [&] {
        auto [pay, orderIds] = submitCartOrder();
        if (!pay || orderIds.size() != 2)
            return std::shared_ptr<PayMethodViewController>();
        auto answer = services.module<OrderService>().cancelOrder(
            requestOf({ { "orderId", orderIds.back() }, { "userId", userId } }));
        EXPECT_NE(answer.body.find(">1<"), std::string::npos) << answer.body;
        return pay;
    };
    auto boughtAtOncePaidElsewhere = [&] {
        auto pay = buyNow();
        if (!pay)
            return pay;
        auto mainNo = pay->orderId().value_or("");
        payElsewhere(mainNo, PayMethodViewController::yuanText(pay->amountCents()), [&] {
            services.module<OrderService>().payOrderByOrderNo(requestOf({ { "orderNo", mainNo } }));
        });
        for (auto& each : services.module<operatorstub::OrderSubmitService>().subOrders(mainNo))
            EXPECT_EQ(services.module<OrderService>().order(each.orderId)->fields.at("ifPay"), "1");
        return pay;
    };
    // A bill's payment record is registered; another home pays what the house owes under a record of its own.
    auto billPaidElsewhere = [&] {
        auto pay = registerBill(BillRoad::Bill, "537");
        auto& charges = services.module<operatorstub::ChargeRecordService>();
        auto house = charges.building(kHouse);
        if (!pay || !house)
            return std::shared_ptr<PayMethodViewController>();
        auto owed = owedBy(*house);
        EXPECT_EQ(owed, "537.00");
        payElsewhere("P-ELSEWHERE-1", owed, [&] {
            auto answer = charges.uploadPaymentRecord(requestOf({ { "buildingId", kHouse }, { "paymentAmount", owed },
                { "ownerId", userId }, { "paymentDate", "2027-01-18 21:00:00" }, { "paymentType", "409" },
                { "paySerNo", "P-ELSEWHERE-1" } }));
            EXPECT_NE(answer.body.find(">1<"), std::string::npos) << answer.body;
        });
        EXPECT_EQ(owedBy(*charges.building(kHouse)), "0.00");
        return pay;
    };
    // A prepayment's record is confirmed by the wallet's notice of its serial number before the resident taps.
    auto prepaymentConfirmedElsewhere = [&] {
        auto pay = registerBill(BillRoad::Prepay, "20");
        if (!pay)
            return pay;
        auto serial = pay->orderId().value_or("");
        payElsewhere(serial, "20.00", [&] {
            services.module<OrderService>().books().alipayNotice(requestOf(
                { { "out_trade_no", serial }, { "trade_status", "TRADE_SUCCESS" }, { "total_fee", "20.00" } }));
        });
        auto held = records(serial);
        EXPECT_TRUE(held.size() == 1 && held.front().state == operatorstub::ChargeRecordService::kConfirmed);
        return pay;
    };
    for (auto& c : std::vector<Case> {
             { "a cart order cancelled in another home", cartOrderCancelledElsewhere, "该订单已关闭，不能再付款",
                 "（已关闭）" },
             { "a goods bought at once paid in another home", boughtAtOncePaidElsewhere, "该订单已支付，无需再次付款",
                 "（已支付）" },
             { "a bill paid in another home", billPaidElsewhere, "该订单已支付，无需再次付款", "（已支付）" },
             { "a prepayment confirmed elsewhere", prepaymentConfirmedElsewhere, "该订单已支付，无需再次付款",
                 "（已支付）" },
             { "a group-buy paid in another home", groupBuyPaidElsewhere, "该订单已支付，无需再次付款", "（已支付）" },
             { "a booking cancelled in another home", bookingCancelledElsewhere, "该订单已关闭，不能再付款",
                 "（已关闭）" },
             { "a booking paid in another home", bookingPaidElsewhere, "该订单已支付，无需再次付款", "（已支付）" },
         }) {
        SCOPED_TRACE(c.name);
        auto pay = c.open();
        ASSERT_TRUE(pay);
        auto paidBefore = walletPaid();
        auto walletAsked = kits::SimulatedWallet::shared().payments().size();
        ASSERT_TRUE(harness.tapText("支付宝支付"));
        settle();
        EXPECT_EQ(toastText(), c.words);
        EXPECT_EQ(pay->stateText(), c.words);
        EXPECT_EQ(top<PayMethodViewController>(), pay);
        for (auto* row : { "支付宝支付", "微信支付" }) {
            auto marked = std::string(row) + c.mark;
            ASSERT_TRUE(harness.tapText(marked)) << marked;
            settle();
        }
        harness.snapshot(
            std::string("journey-pay-page-unpayable-") + (c.mark == std::string("（已关闭）") ? "closed" : "paid"));
        EXPECT_EQ(kits::SimulatedWallet::shared().payments().size(), walletAsked) << "no wallet was asked";
        EXPECT_EQ(walletPaid(), paidBefore);
        EXPECT_TRUE(DBOperation::Instance().keptPayments(LoginConfig::Instance().userID()).empty());
        EXPECT_TRUE(alertTexts().empty());
        AppToast::shareInstance()->removeFromSuperview();
    }
}

// A cart order of two sellers, one of whose sub-orders another home paid: the pay page says which is paid and which
// is not, hands nothing to a wallet, and offers the goods orders (实物订单), where the open one is paid on its own;
// the wallet is never asked for the paid one again.
TEST_F(KeptPaymentJourney, ACartOrderPartlyPaidElsewhereSaysWhichAndPaysTheRestFromTheGoodsOrders)
{
    using operatorstub::OrderService;
    auto& orders = services.module<OrderService>();
    auto submitted = submitCartOrder();
    auto pay = submitted.first;
    auto orderIds = submitted.second;
    ASSERT_TRUE(pay);
    ASSERT_EQ(orderIds.size(), 2u);
    auto mainNo = pay->orderId().value_or("");
    auto paidOne = *orders.order(orderIds.front());
    auto openOne = *orders.order(orderIds.back());
    auto numberOf = [](const OrderService::Order& order) { return order.fields.at("orderNum"); };
    payElsewhere(numberOf(paidOne), paidOne.fields.at("money"), [&] {
        orders.payOrderByOrderNo(requestOf({ { "orderNo", numberOf(paidOne) } }));
    });
    ASSERT_EQ(orders.order(orderIds.front())->fields.at("ifPay"), "1");
    auto paidBefore = walletPaid();
    auto walletAsked = kits::SimulatedWallet::shared().payments().size();

    ASSERT_TRUE(harness.tapText("支付宝支付"));
    settle();
    auto words = "该订单已部分支付：订单" + numberOf(paidOne) + "已支付，订单" + numberOf(openOne)
        + "尚未支付，请到实物订单中支付";
    EXPECT_EQ(pay->stateText(), words);
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "提示/" + words });
    harness.snapshot("journey-pay-page-partly-paid");
    for (auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    ASSERT_TRUE(harness.tapText("微信支付（部分已支付）")) << "the rows say so";
    settle();
    EXPECT_EQ(kits::SimulatedWallet::shared().payments().size(), walletAsked) << "no wallet was asked";
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u) << "a tap offers the goods orders again";

    // 去实物订单: the goods orders, where the open sub-order is paid on its own.
    ASSERT_TRUE(harness.tapText("去实物订单"));
    settle();
    auto list = top<PersonalCenterMyOrderViewController>();
    ASSERT_TRUE(list);
    auto& shown = list->orderArray();
    int section = -1;
    for (size_t i = 0; i < shown.size(); ++i) {
        auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&shown[i]);
        if (goods && (*goods)->orderBase.orderId == orderIds.back())
            section = static_cast<int>(i);
    }
    ASSERT_GE(section, 0) << "the open sub-order is listed";
    list->tableView()->scrollToRowAtIndexPath(
        ui::IndexPath::forRow(0, section), ui::TableViewScrollPosition::Top, false);
    app->window()->layoutIfNeeded();
    auto footer
        = std::dynamic_pointer_cast<PersonalCenterMyOrderFooterView>(list->tableView()->footerViewForSection(section));
    ASSERT_TRUE(footer);
    std::shared_ptr<ui::Button> toPay;
    for (auto& button : footer->buttons()) {
        if (!button->isHidden() && button->title(ui::Normal) == "去支付")
            toPay = button;
    }
    ASSERT_TRUE(toPay);
    ASSERT_TRUE(harness.tap(toPay));
    settle();
    auto rest = top<PayMethodViewController>();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->orderId(), numberOf(openOne));
    EXPECT_EQ(PayMethodViewController::yuanText(rest->amountCents()), openOne.fields.at("money"));
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil([&] { return top<CommitResultViewController>() != nullptr; }, 10s));
    settle();
    EXPECT_EQ(walletPaid(), paidBefore + 1) << "the open sub-order alone was paid";
    EXPECT_EQ(orders.order(orderIds.back())->fields.at("ifPay"), "1");
    auto trades = orders.payments();
    EXPECT_EQ(std::count_if(trades.begin(), trades.end(),
                  [&](auto& each) { return each.tradeNo == numberOf(paidOne) || each.tradeNo == mainNo; }),
        1)
        << "the paid sub-order was paid once, by the other home";
}

// The same goods order open on the pay page in two homes of the resident, both tapped while the operator was held:
// both were told it is still to be paid, one home's wallet paid it, and this home's wallet refuses the trade it paid
// already. The operator is asked again: the order is said paid and lands where a payment lands, never on "支付失败".
TEST_F(KeptPaymentJourney, AWalletRefusingATradePaidInAnotherHomeIsSaidAsPaid)
{
    auto pay = buyNow();
    ASSERT_TRUE(pay);
    auto mainNo = pay->orderId().value_or("");
    auto amount = PayMethodViewController::yuanText(pay->amountCents());
    auto asked = std::make_shared<std::atomic<int>>(0);
    server.handle(operatorstub::OrderDetailService::kDetailPath,
        [this, asked, mainNo, amount](const operatorstub::RecordedRequest& request) {
            auto reply = services.module<operatorstub::OrderDetailService>().getOrderDetail(request);
            // The other home was answered alike; its wallet paid the trade before this home's wallet was asked.
            if (++*asked == 1)
                payElsewhere(mainNo, amount, [&] {
                    services.module<operatorstub::OrderService>().payOrderByOrderNo(
                        requestOf({ { "orderNo", mainNo } }));
                });
            return reply;
        });
    auto walletAsked = kits::SimulatedWallet::shared().payments().size();
    auto paidBefore = walletPaid();
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    settle();
    ASSERT_EQ(kits::SimulatedWallet::shared().payments().size(), walletAsked + 1) << "this home's wallet was asked";
    EXPECT_EQ(walletPaid(), paidBefore) << "and refused the trade it paid already";
    EXPECT_GE(asked->load(), 2) << "the operator was asked again after the wallet's refusal";
    auto result = top<CommitResultViewController>();
    ASSERT_TRUE(result) << "the resident lands where a payment lands";
    EXPECT_TRUE(harness.findByText("支付成功"));
    EXPECT_FALSE(harness.findByText("支付失败"));
    EXPECT_TRUE(pay->isPaid());
    harness.snapshot("journey-pay-page-paid-in-another-home");
}
}

namespace {

// The wallet's ledger is on a full disk: the wallet cannot write its payment down, so it did not pay, and says so
// as a failed payment. The pay page says nothing was taken, keeps nothing, tells the operator nothing, and the
// order stays payable from this home: once the disk has room the same row pays it.
TEST_F(KeptPaymentJourney, AWalletThatCannotWriteItsLedgerTakesNothingAndTheOrderStaysPayable)
{
    struct Case {
        const char* row;
        const char* snapshot;
    };
    for (auto& c : { Case { "支付宝支付", "journey-wallet-ledger-full-alipay" },
             Case { "微信支付", "journey-wallet-ledger-full-wechat" } }) {
        SCOPED_TRACE(c.row);
        auto pay = submitGroupBuy();
        ASSERT_TRUE(pay);
        auto orderNum = pay->orderId().value_or("");
        auto asked = kits::SimulatedWallet::shared().payments().size();
        auto paidBefore = walletPaid();
        auto ledgerSize = [this] { return std::filesystem::exists(ledger) ? std::filesystem::file_size(ledger) : 0; };
        auto ledgerBefore = ledgerSize();
        auto toldBefore = server.requestsTo(kTicketsPath).size();
        foundation::Settings::shared().set("wallet_ledger", "/dev/full");
        ASSERT_TRUE(harness.tapText(c.row));
        settle();
        ASSERT_EQ(kits::SimulatedWallet::shared().payments().size(), asked + 1) << "the wallet was asked";
        EXPECT_EQ(walletPaid(), paidBefore) << "and took nothing";
        EXPECT_EQ(ledgerSize(), ledgerBefore);
        EXPECT_TRUE(alertTexts().empty()) << "no payment waits for the operator's word";
        EXPECT_TRUE(DBOperation::Instance().keptPayments(LoginConfig::Instance().userID()).empty());
        EXPECT_EQ(server.requestsTo(kTicketsPath).size(), toldBefore) << "nothing told to the operator";
        ASSERT_TRUE(top<CommitResultViewController>()) << "the payment failed";
        EXPECT_TRUE(harness.findByText("支付失败"));
        harness.snapshot(c.snapshot);

        // Back on the pay page: it says nothing was taken, and its rows pay.
        stack()->popViewController(false);
        settle();
        ASSERT_EQ(top<PayMethodViewController>(), pay);
        EXPECT_EQ(pay->stateText(), PayMethodViewController::kNothingTaken);
        EXPECT_FALSE(pay->isPaid());
        EXPECT_FALSE(harness.findByText(std::string(c.row) + "（已支付）"));
        harness.snapshot(std::string(c.snapshot) + "-pay-page");
        foundation::Settings::shared().set("wallet_ledger", ledger.string());
        ASSERT_TRUE(harness.tapText(c.row));
        settle();
        EXPECT_EQ(walletPaid(), paidBefore + 1);
        expectTicketsShown(orderNum);
        auto order = orderOfNumber(orderNum);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->fields.at("ifPay"), "1");
    }
}

}
