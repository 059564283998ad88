// The two ways to pay: Alipay's signed order text and WeChat Pay's unified order.
#include "checkout/payment/PayMethodViewController.h"

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "checkout/payment/AlipayResult.h"
#include "checkout/payment/Order.h"
#include "checkout/payment/RSADataSigner.h"
#include "checkout/payment/RSADataVerifier.h"
#include "checkout/payment/TradeNumber.h"
#include "checkout/payment/payRequsestHandler.h"
#include "platform/foundation/Log.h"
#include "platform/kits/WeChatClient.h"
#include "platform/ui/AlertView.h"

#include <charconv>

namespace {

// The resident left the Alipay client without paying; any other failure may be a trade paid already.
const char* const kAlipayCancelled = "6001";
const char* const kNoWeChatPayAddress = "没有设置微信支付的接口地址，暂不能使用微信支付";

}

void PayMethodViewController::payWithAlipay()
{
    auto partner = AppConfig::alipayPartner();
    auto seller = AppConfig::alipaySeller();
    auto privateKey = AppConfig::alipayPrivateKey();
    if (partner.empty() || seller.empty() || privateKey.empty() || AppConfig::alipayPublicKey().empty()) {
        showMissingAccountAlert();
        return;
    }
    Order order;
    order.partner = partner;
    order.seller = seller;
    order.tradeNO = m_orderId && !m_orderId->empty() ? *m_orderId : TradeNumber::generate();
    order.productName = ProductName;
    order.productDescription = ProductName;
    order.amount = yuanText(m_amountCents);
    order.notifyURL = AppConfig::webAppBase() + "page/tazu/notify_url.jsp";
    order.service = "mobile.securitypay.pay";
    order.paymentType = "1";
    order.inputCharset = "utf-8";
    order.itBPay = "30m";
    order.showUrl = AppConfig::alipayShowUrl();

    auto orderSpec = order.description();
    foundation::Log::info("orderSpec = " + orderSpec);
    auto signer = RSASignerWithPrivateKey(privateKey);
    auto signedString = signer->signString(orderSpec);
    if (!signedString)
        return;
    auto payText = orderSpec + "&sign=\"" + *signedString + "\"&sign_type=\"RSA\"";

    // Under way until the Alipay client answers.
    HUD().show(true);
    auto self = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    kits::AlipayClient::shared().payOrder(
        payText, AlipayScheme, [self, tradeNo = *order.tradeNO](const kits::AlipayClient::Result& result) {
            self->alipayResult(result, tradeNo);
        });
}

void PayMethodViewController::alipayResult(const kits::AlipayClient::Result& result, const std::string& tradeNo)
{
    auto value = [&result](const char* key) {
        auto found = result.find(key);
        return found == result.end() ? std::string() : found->second;
    };
    auto status = value("resultStatus");
    auto text = value("result");
    foundation::Log::info("reslut = {resultStatus = " + status + "; memo = " + value("memo") + "}");

    RSADataVerifier verifier(AppConfig::alipayPublicKey());
    bool paid = AlipayResult::isPaid(status, text, tradeNo, yuanText(m_amountCents), verifier);
    HUD().hide(true);
    // The wallet refuses a trade it paid already: for a payment kept unacknowledged that is the payment itself,
    // told again, never a failure.
    if (!paid && m_orderId == tradeNo && tellKeptPayment(true))
        return;
    if (paid)
        markPaid();
    auto delegate = this->delegate();
    if (!delegate)
        return;
    if (paid) {
        delegate->paymentOkTodo();
        delegate->paymentOkTodo(text);
        // Kept until the operator acknowledges it: said on the page, and told again while it stays on screen.
        showKept();
        scheduleRetell();
    } else if (status == kAlipayCancelled) {
        paymentTookNothing();
    } else {
        walletRefused();
    }
}

void PayMethodViewController::payWithWeChat()
{
    auto appId = AppConfig::weChatAppId();
    auto mchId = AppConfig::weChatPayMchId();
    auto apiKey = AppConfig::weChatPayApiKey();
    if (appId.empty() || mchId.empty() || apiKey.empty() || AppConfig::weChatPayBody().empty()) {
        showMissingAccountAlert();
        return;
    }
    auto handler = std::make_shared<payRequsestHandler>();
    if (!handler->init(appId, mchId)) {
        alert("提示信息", kNoWeChatPayAddress);
        return;
    }
    handler->setKey(apiKey);
    handler->setFee(weChatFee(m_amountCents), m_orderId);
    // Under way from the unified order until WeChat hands the result back (the app delegate's result block).
    HUD().show(true);
    // The page and the handler live until the merchant API has answered.
    auto page = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    handler->sendPay([page, handler](std::optional<payRequsestHandler::Dictionary> dict) {
        foundation::Log::debug(handler->getDebugifo() + "\n\n");
        page->sendWeChatPayRequest(dict, handler->errCode(), handler->errCodeDes());
    });
}

void PayMethodViewController::sendWeChatPayRequest(
    std::optional<payRequsestHandler::Dictionary> dict, const std::string& errCode, const std::string& errCodeDes)
{
    if (!dict) {
        HUD().hide(false);
        if (errCode == "ORDERPAID") {
            // WeChat Pay took a payment of this order already: the resident is told, and nothing is paid again.
            if (tellKeptPayment(true))
                return;
            markPaid();
            alert("提示信息", errCodeDes.empty() ? kOrderPaid : errCodeDes);
            return;
        }
        alert("提示信息", "微信支付异常，请重新尝试~");
        return;
    }
    kits::WeChatPayRequest request;
    request.appId = (*dict)["appid"];
    request.partnerId = (*dict)["partnerid"];
    request.prepayId = (*dict)["prepayid"];
    request.nonceStr = (*dict)["noncestr"];
    auto& stamp = (*dict)["timestamp"];
    std::from_chars(stamp.data(), stamp.data() + stamp.size(), request.timeStamp);
    request.package = (*dict)["package"];
    request.sign = (*dict)["sign"];
    // The result of this payment goes to this page, once.
    waitForWxPayResult();
    if (!kits::WeChatClient::shared().sendPayRequest(request)) {
        // No result will come back for a request WeChat did not take: the resident hears why nothing opened.
        foundation::Log::warning("WeChat took no payment request");
        HUD().hide(false);
        if (!kits::WeChatClient::shared().isInstalled()) {
            auto view = std::make_shared<ui::AlertView>("提示", "手机未安装微信，请安装微信",
                std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string> {});
            view->show();
            return;
        }
        alert("提示信息", "微信支付异常，请重新尝试~");
    }
}
