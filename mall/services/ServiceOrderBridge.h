#pragma once

#include "app/PayMethodViewDelegate.h"
#include "platform/web/ScriptBridge.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class BaseViewController;

namespace web {
class WebView;
}

// What the home-services web pages and the app say to each other about paying a service order. The page
// calls "clickOnIOSForOrderInfo"(order id, order number, amount) to pay; the app pushes the pay-method page
// (Alipay only), and after the payment tells the app server twice ("payOrder"), shows the result page and
// calls the page's own function with "1", the order number and the amount; every other outcome is said too. The
// function answers only a page
// of the operator's own host, with arguments it can pay: otherwise "0", and nothing is pushed.
class ServiceOrderBridge : public PayMethodViewDelegate, public std::enable_shared_from_this<ServiceOrderBridge> {
public:
    static constexpr const char* FunctionName = "clickOnIOSForOrderInfo";

    struct OrderInfo {
        std::string orderId;
        std::string orderNo;
        int64_t cents { 0 };
    };

    // The page that shows the web view and pushes the pay page; pageFunction is the page's function that
    // hears of a registered payment.
    ServiceOrderBridge(BaseViewController& page, std::string pageFunction);

    // Installs the function after a finished load of an operator page; removes it after any other.
    void webViewDidFinishLoad(web::WebView& webView);
    // The function itself.
    nlohmann::json clickOnIOSForOrderInfo(web::WebView& webView, const web::ScriptBridge::Arguments& arguments);

    // PayMethodViewDelegate: the two "payOrder" requests.
    using PayMethodViewDelegate::paymentOkTodo;
    void paymentOkTodo() override;
    // The wallet took nothing: the page says so, and the order stays to be paid.
    void paymentFailTodo() override;
    // Another home of the resident paid it: the page says the order is paid, and the web page hears it, with no
    // payment kept or told on this phone.
    void paidElsewhere() override;
    std::optional<PayableOrder> payableOrder() const override;
    void payOk();

    const std::optional<OrderInfo>& order() const { return m_order; }

    // Whether the address's scheme, host and port are those of the operator's web application.
    static bool isOperatorPage(const std::string& url);
    // The arguments as an order to pay, when they are one: a non-empty id, an order number of 1 to 64
    // letters, digits, "_" and "-", and an amount that is a finite number above 0 (a number or its text).
    static std::optional<OrderInfo> readArguments(const web::ScriptBridge::Arguments& arguments);
    static std::string yuanText(int64_t cents);
    static constexpr const char* kNotPaidText = "支付未成功，订单尚未付款";
    static constexpr const char* kPaidText = "该订单已支付";

private:
    BaseViewController& m_page;
    std::string m_pageFunction;
    std::weak_ptr<web::WebView> m_webView;
    std::optional<OrderInfo> m_order;
};
