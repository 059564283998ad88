/*
 * Lets the operator's web page start a payment in the app. After each finished load, the bridge
 * exposes FunctionName only to pages of the operator's origin. A call is checked against that
 * origin again, its arguments are read into an order, and the pay-method page is pushed with the
 * bridge as its delegate. The chosen order is kept in m_order, which every later callback needs. A
 * successful payment is reported through the payment keeper and then through payOrder, and the
 * page function named at construction is told the order number and amount. The bridge holds its
 * page by reference and the web view weakly.
 */
#include "mall/services/ServiceOrderBridge.h"

#include "app/AppConfig.h"
#include "app/BaseViewController.h"
#include "app/Common.h"
#include "app/PaymentKeeper.h"
#include "app/Screens.h"
#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// "scheme://host:port" in lower case, the port written out; empty when the address has no host.
std::string originOf(const std::string& url)
{
    auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return {};
    std::string scheme = url.substr(0, schemeEnd);
    auto start = schemeEnd + 3;
    auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty host, or one carrying user information ('@'), gives no origin, so such an address
    // never matches.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return {};
    std::string lower;
    for (char c : scheme + "://" + authority)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool hasPort = authority.back() != ']' && authority.find(':') != std::string::npos;
    if (!hasPort)
        lower += scheme == "https" ? ":443" : ":80";
    return lower;
}

std::optional<std::string> textOf(const nlohmann::json& value)
{
    // Strings and whole numbers become text; e.g. 1234.0 gives "1234", while 12.5, infinities,
    // magnitudes of 1e15 or more, booleans and null give nullopt.
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<int64_t>());
    if (value.is_number_unsigned())
        return std::to_string(value.get<uint64_t>());
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<int64_t>(number));
    }
    return std::nullopt;
}

std::optional<double> numberOf(const nlohmann::json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    auto text = value.get<std::string>();
    // Empty strings and strings longer than 32 characters are refused before parsing.
    if (text.empty() || text.size() > 32)
        return std::nullopt;
    char* end { nullptr };
    double number = std::strtod(text.c_str(), &end);
    // The whole text must parse; "12.5abc" leaves end short of the text and is refused.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return number;
}

}

ServiceOrderBridge::ServiceOrderBridge(BaseViewController& page, std::string pageFunction)
    : m_page(page)
    , m_pageFunction(std::move(pageFunction))
{
}

bool ServiceOrderBridge::isOperatorPage(const std::string& url)
{
    auto origin = originOf(url);
    return !origin.empty() && origin == originOf(AppConfig::webAppBase());
}

std::optional<ServiceOrderBridge::OrderInfo> ServiceOrderBridge::readArguments(
    const web::ScriptBridge::Arguments& arguments)
{
    // The order id, order number and amount come in that order; extra arguments are ignored.
    if (arguments.size() < 3)
        return std::nullopt;
    auto orderId = textOf(arguments[0]);
    auto orderNo = textOf(arguments[1]);
    auto money = numberOf(arguments[2]);
    if (!orderId || orderId->empty() || !orderNo || orderNo->empty() || orderNo->size() > 64 || !money)
        return std::nullopt;
    bool plainNumber = std::all_of(
        orderNo->begin(), orderNo->end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
    // Beyond the checks above, the order number may hold only letters, digits, '_' and '-', and
    // the amount must be positive, finite and at most 1e12.
    if (!plainNumber || !std::isfinite(*money) || *money <= 0 || *money > 1e12)
        return std::nullopt;
    auto cents = std::llround(*money * 100);
    // Rounding to whole cents can reach zero; e.g. an amount of 0.004 gives 0 cents and is
    // refused.
    if (cents < 1)
        return std::nullopt;
    return OrderInfo { *orderId, *orderNo, cents };
}

std::string ServiceOrderBridge::yuanText(int64_t cents)
{
    char text[32];
    // e.g. 1235 cents gives "12.35", and 5 cents gives "0.05"; readArguments lets no count below 1
    // through.
    std::snprintf(text, sizeof text, "%" PRId64 ".%02" PRId64, cents / 100, cents % 100);
    return text;
}

void ServiceOrderBridge::webViewDidFinishLoad(web::WebView& webView)
{
    auto& bridge = webView.scriptBridge();
    // On any other origin the function is removed, so after navigating away from the operator's
    // site nothing stays callable.
    if (!isOperatorPage(webView.url())) {
        bridge.removeFunction(FunctionName);
        return;
    }
    // Stored so that paidElsewhere and payOk can call back into this view later.
    m_webView = std::static_pointer_cast<web::WebView>(webView.shared_from_this());
    // The page's function holds the bridge without owning it: the bridge lives as long as its page.
    std::weak_ptr<ServiceOrderBridge> weak = shared_from_this();
    std::weak_ptr<web::WebView> weakView = m_webView;
    bridge.setFunction(FunctionName, [weak, weakView](const web::ScriptBridge::Arguments& arguments) -> nlohmann::json {
        auto self = weak.lock();
        auto view = weakView.lock();
        // "0" tells the page its call was refused, and "1" that the pay page opened.
        if (!self || !view)
            return "0";
        return self->clickOnIOSForOrderInfo(*view, arguments);
    });
}

nlohmann::json ServiceOrderBridge::clickOnIOSForOrderInfo(
    web::WebView& webView, const web::ScriptBridge::Arguments& arguments)
{
    // Checked again at call time against the view's current address, not the one seen at load.
    if (!isOperatorPage(webView.url())) {
        foundation::Log::warning("a page of another host asked to pay; refused");
        return "0";
    }
    auto order = readArguments(arguments);
    if (!order) {
        foundation::Log::warning("the page asked to pay an order it did not describe; refused");
        return "0";
    }
    auto* navigation = m_page.navigationController();
    if (!navigation)
        return "0";
    // The amount goes in as cents over 100, and the order number fills both optional slots.
    auto pay = Screens::make(Screens::shared().payMethod, "PayMethodViewController",
        static_cast<double>(order->cents) / 100, std::optional<std::string>(order->orderNo),
        std::optional<std::string>(order->orderNo), std::weak_ptr<PayMethodViewDelegate>(shared_from_this()));
    if (!pay)
        return "0";
    // Set only after the pay page was made, so a refused call leaves any earlier order in place.
    m_order = order;
    navigation->pushViewController(pay, true);
    return "1";
}

void ServiceOrderBridge::paymentOkTodo()
{
    if (!m_order)
        return;
    // Copied, so the callback keeps this order even if m_order changes later.
    auto order = *m_order;
    std::weak_ptr<ServiceOrderBridge> weak = shared_from_this();
    bool onItsWay = false;
    // The web page road of the payment keeper: the payment stays kept until the operator records it.
    PaymentKeeper::report(
        m_page, PaymentKeeper::webPagePayment(order.orderNo, order.orderId, order.cents),
        [weak, order](const KeptPayment&, const PaymentKeeper::Answer& answer) {
            auto self = weak.lock();
            if (!self)
                return;
            Common::showBottomToast("提交订单成功");
            auto* navigation = self->m_page.navigationController();
            // Coupons are read from the first answer record, and are empty text when that record
            // has none.
            auto coupons = answer.records.front().find("coupons");
            auto result = Screens::make(Screens::shared().commitResultWithCoupons, "CommitResultViewController", 4,
                std::string("支付成功"), "订单编号:" + order.orderNo,
                coupons == answer.records.front().end() ? std::string() : coupons->second);
            if (navigation && result)
                navigation->pushViewController(result, true);
        },
        nullptr,
        // Told by another road already, whose answer lands the resident: the booking road is not told again either.
        [&onItsWay](const KeptPayment&) { onItsWay = true; }, RequestFailure::toast());
    // payOrder is sent only when the keeper did not report the payment as already on its way by
    // another road.
    if (!onItsWay)
        payOk();
}

void ServiceOrderBridge::paymentFailTodo()
{
    // The toast shows only while an order is pending.
    if (m_order)
        Common::showBottomToast(kNotPaidText);
}

void ServiceOrderBridge::paidElsewhere()
{
    if (!m_order)
        return;
    Common::showBottomToast(kPaidText);
    // The page gets "1", the order number and the amount as yuan text, e.g. "12.35" for 1235
    // cents.
    if (auto view = m_webView.lock())
        view->scriptBridge().callPageFunction(m_pageFunction, { "1", m_order->orderNo, yuanText(m_order->cents) });
}

std::optional<PayMethodViewDelegate::PayableOrder> ServiceOrderBridge::payableOrder() const
{
    if (!m_order)
        return std::nullopt;
    // The pending order is offered on the web-page road under its order id.
    return PayableOrder { KeptPayment::Road::WebPage, m_order->orderId };
}

void ServiceOrderBridge::payOk()
{
    if (!m_order)
        return;
    auto order = *m_order;
    std::weak_ptr<ServiceOrderBridge> weak = shared_from_this();
    m_page.getStringFromServer(
        "rest/goodsModuleInfo", "payOrder", Parameters { { "orderId", order.orderId } },
        [weak, order](std::optional<std::string> text) {
            auto self = weak.lock();
            // Only an answer of exactly "0" counts as success; any other text, or none, leaves the
            // page untold.
            if (!self || text != "0")
                return;
            Common::showBottomToast("提交订单成功");
            if (auto view = self->m_webView.lock())
                view->scriptBridge().callPageFunction(
                    self->m_pageFunction, { "1", order.orderNo, yuanText(order.cents) });
        },
        RequestFailure::toast());
}
