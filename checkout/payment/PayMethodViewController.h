#pragma once

#include "app/BaseViewController.h"
#include "checkout/payment/PayMethodViewDelegate.h"
#include "platform/kits/AlipayClient.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class PaymentProductModel;

namespace ui {
class Label;
}

// The payment page shared by every ordering page: the amount and one row per way to pay, Alipay (the
// order signed here and paid through the Alipay client) and WeChat Pay (the unified order placed here, the
// signed request paid through the WeChat client, whose result comes back through the app delegate). A
// home-service web order (daojiaNo set) pays with Alipay only. The outcome goes to the delegate, which the
// page does not own. Amounts are kept in cents.
class PayMethodViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    // The Alipay result's own signature names this app as the return scheme.
    static constexpr const char* AlipayScheme = "Brellisk";
    static constexpr const char* ProductName = "栖邻汇";

    std::string className() const override { return "PayMethodViewController"; }

    void viewDidLoad() override;
    void navBarLeftItemBackBtnClick() override;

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

    std::shared_ptr<PayMethodViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PayMethodViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Sets the app delegate's WeChat payment-result block to this page. The block answers one result and
    // keeps the page alive until then, so the page calls this again before each WeChat payment it starts.
    void waitForWxPayResult();

    // The rows: (title, picture name).
    const std::vector<std::pair<std::string, std::string>>& payMethodArray() const { return m_payMethodArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Label> amountLabel() const { return m_amountLabel; }

    // A system alert with the one button "OK".
    void alert(const std::string& title, const std::string& message);

    // The two roads, as a row tap starts them.
    void payWithAlipay();
    void payWithWeChat();
    // The Alipay client's answer for the order of this trade number.
    void alipayResult(const kits::AlipayClient::Result& result, const std::string& tradeNo);

    // "%.2f" of an amount in cents, and the WeChat fee (cents, at least 1).
    static std::string yuanText(int64_t cents);
    static std::string weChatFee(int64_t cents);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    void showMissingAccountAlert();

    int64_t m_amountCents { 0 };
    int m_payment { 0 };
    std::optional<std::string> m_orderId;
    std::optional<std::string> m_daojiaNo;
    std::weak_ptr<PayMethodViewDelegate> m_delegate;
    std::vector<std::pair<std::string, std::string>> m_payMethodArray;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Label> m_amountLabel;
};
