#pragma once

#include "app/BaseViewController.h"
#include "app/PaymentKeeper.h"
#include "checkout/payment/PayMethodViewDelegate.h"
#include "checkout/payment/payRequsestHandler.h"
#include "platform/kits/AlipayClient.h"
#include "platform/ui/TableView.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ChangeWatch;
class PaymentProductModel;

namespace foundation {
class Timer;
}

namespace ui {
class Label;
}

// The payment page shared by every ordering page: the amount and one row per way to pay, Alipay (the
// order signed here and paid through the Alipay client) and WeChat Pay (the unified order placed here, the
// signed request paid through the WeChat client, whose result comes back through the app delegate). A
// home-service web order (daojiaNo set) pays with Alipay only. The outcome goes to the delegate, which the
// page does not own. Amounts are kept in cents.
//
// A trade is paid at most once from here: once a payment of the order succeeded, the rows say the order is paid
// and a tap hands nothing to the wallet. A payment of any road that the operator has not acknowledged yet is
// kept (app/PaymentKeeper.h); for such a trade the page tells the delegate it was paid, which tells the operator
// again, each time the page comes on screen and at each tap, and the wallet's "paid already" is a payment; while an
// acknowledgement of it is on its way, from any road, the keeper sends nothing again and that answer lands the
// resident. A
// kept payment the operator refused is never told again from here: the page says what happened instead.
//
// Before a wallet is handed anything the page makes sure of two things: that the local store can keep the payment
// (on a full storage nothing is paid, and the resident is told), and, for a delegate that names its order, that the
// operator still takes a payment of it (a paid or closed order is said so on the page and its rows marked; for
// sub-orders of which some are paid, the page says which, and offers the goods orders, where each of the others is
// paid on its own). While a
// payment is kept unacknowledged the page says so in words, with the trade number, and tells it again by itself
// while it stays on screen, each wait twice the last, and at once when the network comes back (the waits then
// start again from the first), until the acknowledgement lands the resident on the road's page.
class PayMethodViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    // The Alipay result's own signature names this app as the return scheme.
    static constexpr const char* AlipayScheme = "Brellisk";
    static constexpr const char* ProductName = "栖邻汇";

    PayMethodViewController();
    ~PayMethodViewController() override;

    std::string className() const override { return "PayMethodViewController"; }

    static constexpr const char* kOrderPaid = "该订单已支付";
    // Said on the page when a wallet came back without paying (cancelled, or failed): this payment took nothing.
    static constexpr const char* kNothingTaken = "本次付款没有完成，钱包没有扣款，订单仍可支付。";
    // Sub-orders partly paid: the alert that says which are paid offers the goods orders, where the others are paid.
    static constexpr const char* kToGoodsOrders = "去实物订单";
    static constexpr int GoodsOrdersAlertTag = 7301;
    static constexpr const char* kPartlyPaidMark = "（部分已支付）";

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void navBarLeftItemBackBtnClick() override;
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // The amount in yuan as callers hold it; kept as whole cents, rounded half away from zero once here.
    void setAmount(double yuan);
    double amount() const { return static_cast<double>(m_amountCents) / 100; }
    int64_t amountCents() const { return m_amountCents; }
    const std::optional<std::string>& orderId() const { return m_orderId; }
    void setOrderId(std::optional<std::string> orderId) { m_orderId = std::move(orderId); }
    const std::optional<std::string>& daojiaNo() const { return m_daojiaNo; }
    void setDaojiaNo(std::optional<std::string> daojiaNo) { m_daojiaNo = std::move(daojiaNo); }
    void setPayInfo(const PaymentProductModel& product);
    int payment() const { return m_payment; }
    // Whether a payment of this order succeeded (or was found kept): the rows then pay nothing.
    bool isPaid() const { return m_paid; }

    std::shared_ptr<PayMethodViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PayMethodViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Sets the app delegate's WeChat payment-result block to this page. The block answers one result and
    // keeps the page alive until then, so the page calls this again before each WeChat payment it starts.
    void waitForWxPayResult();

    // The rows: (title, picture name).
    const std::vector<std::pair<std::string, std::string>>& payMethodArray() const { return m_payMethodArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Label> amountLabel() const { return m_amountLabel; }
    // What the page says of the order beyond its amount: a payment kept for the operator's acknowledgement, an
    // order that cannot be paid, or a payment that took nothing; empty when there is nothing to say.
    std::string stateText() const;

    // The first wait before a kept payment is told again by the page itself, and the longest.
    static constexpr std::chrono::seconds kFirstRetell { 2 };
    static constexpr std::chrono::seconds kLongestRetell { 64 };

    // A system alert with the one button "OK".
    void alert(const std::string& title, const std::string& message);

    // The two roads, as a row tap starts them.
    void payWithAlipay();
    void payWithWeChat();
    // Hands the signed app-side request of a placed order to WeChat, or tells the resident it failed; the
    // merchant API's refusal code, when it gave one, says why ("ORDERPAID": the order is paid already).
    void sendWeChatPayRequest(std::optional<payRequsestHandler::Dictionary> dict, const std::string& errCode = {},
        const std::string& errCodeDes = {});
    // The Alipay client's answer for the order of this trade number.
    void alipayResult(const kits::AlipayClient::Result& result, const std::string& tradeNo);

    // "%.2f" of an amount in cents, and the WeChat fee (cents, at least 1).
    static std::string yuanText(int64_t cents);
    static std::string weChatFee(int64_t cents);
    // Whole cents of an amount in yuan, rounded; 0 for an amount that is not finite or too large.
    static int64_t centsOf(double yuan);
    // The product's price text read as yuan (its leading number, 0 without one) in cents.
    static int64_t priceCents(const PaymentProductModel& product);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    void showMissingAccountAlert();
    // The order was paid: the rows say so from now on.
    void markPaid();
    // The order cannot be paid (the operator says it is paid or closed): the rows say so, and the page why.
    void markUnpayable(const std::string& rowMark, const std::string& why);
    void sayUnpayable(PaymentKeeper::Payability payability, const std::string& why);
    // The wallet took nothing: the page says so, its rows stay as they were, and the delegate hears of a failure.
    void paymentTookNothing();
    // Says which sub-orders are paid, and offers the goods orders (实物订单) to pay the others there.
    void offerTheGoodsOrders(const std::string& why);
    // The words about a kept payment, if any, under the amount; false when none is kept.
    bool showKept();
    void setStateText(const std::string& text);
    // Asks the operator whether the delegate's order is still payable, then pays with the row's wallet.
    void payAfterChecks(int row);
    void pay(int row);
    // The wallet did not pay: asks the operator whether the order was paid meanwhile (the wallet refuses a trade it
    // paid already), then lands as a payment, says why it cannot be paid, or tells the delegate it failed.
    void walletRefused();
    // Tells a kept payment again after a wait, each wait twice the last, while the page is on screen.
    void scheduleRetell();
    void stopRetelling();
    // Tells a kept payment again when the network comes back, while the page is on screen.
    void listenForNetwork(bool listen);
    // Tells the delegate again of a payment kept unacknowledged for this trade (the keeper itself, without a
    // delegate); for one the operator refused, sends nothing and tells the resident, always at a tap and once
    // as the page comes. False when none is kept.
    bool tellKeptPayment(bool tapped);

    int64_t m_amountCents { 0 };
    int m_payment { 0 };
    bool m_paid { false };
    bool m_refusalShown { false };
    bool m_checking { false };
    std::string m_rowMark;
    std::shared_ptr<foundation::Timer> m_retellTimer;
    uint64_t m_networkToken { 0 };
    // A payment acknowledged through the road's page changes the words at once (the road may stay on this page).
    std::unique_ptr<ChangeWatch> m_orderChanges;
    std::chrono::seconds m_retellWait { kFirstRetell };
    std::shared_ptr<ui::View> m_header;
    std::shared_ptr<ui::Label> m_stateLabel;
    std::optional<std::string> m_orderId;
    std::optional<std::string> m_daojiaNo;
    std::weak_ptr<PayMethodViewDelegate> m_delegate;
    std::vector<std::pair<std::string, std::string>> m_payMethodArray;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Label> m_amountLabel;
};
