#include "checkout/payment/payRequsestHandler.h"

#include "app/AppConfig.h"
#include "app/XmlLibrary.h"
#include "checkout/payment/CommonUtil.h"
#include "checkout/payment/TradeNumber.h"
#include "checkout/payment/WXUtil.h"
#include "checkout/payment/XMLHelper.h"
#include "platform/foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

std::string nowInSeconds()
{
    auto seconds
        = std::chrono::duration_cast<std::chrono::seconds>(foundation::Clock::now().time_since_epoch()).count();
    return std::to_string(seconds);
}

const xmlChar* xml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

}

bool payRequsestHandler::init(const std::string& appid, const std::string& mchid)
{
    auto base = AppConfig::weChatPayApiBase();
    m_payUrl = base.empty() ? std::string() : base + "pay/unifiedorder";
    m_debugInfo.clear();
    m_appid = appid;
    m_mchid = mchid;
    return !m_payUrl.empty();
}

void payRequsestHandler::setFee(std::optional<std::string> fee, std::optional<std::string> orderNo)
{
    m_totalFee = fee.value_or("1");
    m_orderNo = orderNo ? *orderNo : TradeNumber::generate();
}

std::string payRequsestHandler::getDebugifo()
{
    return std::exchange(m_debugInfo, std::string());
}

bool payRequsestHandler::naturalLess(const std::string& a, const std::string& b)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i { 0 };
    size_t j { 0 };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            auto runA = a.substr(i, endA - i);
            auto runB = b.substr(j, endB - j);
            runA.erase(0, std::min(runA.find_first_not_of('0'), runA.size()));
            runB.erase(0, std::min(runB.find_first_not_of('0'), runB.size()));
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (runA != runB)
                return runA < runB;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

std::string payRequsestHandler::createMd5Sign(const Parameters& parameters)
{
    Parameters sorted = parameters;
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return naturalLess(x.first, y.first); });
    std::string signedText;
    std::string shown;
    for (auto& [key, value] : sorted) {
        if (value.empty() || key == "sign" || key == "key")
            continue;
        signedText += key + "=" + value + "&";
    }
    shown = signedText + "key=********";
    signedText += "key=" + m_spkey;
    auto sign = WXUtil::md5(signedText);
    std::fill(signedText.begin(), signedText.end(), '\0');
    // The API key is the merchant's secret: the log shows where it goes, never its value.
    m_debugInfo += "MD5签名字符串：\n" + shown + "\n\n";
    return sign;
}

std::string payRequsestHandler::createMd5Sign(const Dictionary& parameters)
{
    return createMd5Sign(Parameters(parameters.begin(), parameters.end()));
}

std::string payRequsestHandler::genPackage(const Parameters& parameters)
{
    auto sign = createMd5Sign(parameters);
    const auto* libxml = XmlLibrary::load();
    if (!libxml)
        return {};
    std::unique_ptr<xmlBuffer, decltype(libxml->BufferFree)> buffer { libxml->BufferCreate(), libxml->BufferFree };
    if (!buffer)
        return {};
    std::unique_ptr<xmlTextWriter, decltype(libxml->FreeTextWriter)> writer {
        libxml->NewTextWriterMemory(buffer.get(), 0), libxml->FreeTextWriter
    };
    if (!writer)
        return {};
    bool ok = libxml->TextWriterStartElement(writer.get(), xml("xml")) >= 0
        && libxml->TextWriterWriteRaw(writer.get(), xml("\n")) >= 0;
    for (auto& [key, value] : parameters) {
        ok = ok && libxml->TextWriterWriteElement(writer.get(), xml(key), xml(value)) >= 0
            && libxml->TextWriterWriteRaw(writer.get(), xml("\n")) >= 0;
    }
    ok = ok && libxml->TextWriterWriteElement(writer.get(), xml("sign"), xml(sign)) >= 0
        && libxml->TextWriterWriteRaw(writer.get(), xml("\n")) >= 0 && libxml->TextWriterEndElement(writer.get()) >= 0;
    writer.reset();
    if (!ok)
        return {};
    return std::string(reinterpret_cast<const char*>(libxml->BufferContent(buffer.get())),
        static_cast<size_t>(libxml->BufferLength(buffer.get())));
}

void payRequsestHandler::sendPrepay(const Parameters& parameters, PrepayDone done)
{
    if (m_payUrl.empty()) {
        m_debugInfo += "没有设置微信支付接口地址\n";
        m_lastErrcode = ReplyNotSuccess;
        if (done)
            done(std::nullopt);
        return;
    }
    auto package = genPackage(parameters);
    m_debugInfo += "API链接:" + m_payUrl + "\n";
    m_debugInfo += "发送的xml:" + package + "\n";
    WXUtil::httpSend(
        m_payUrl, "POST", package,
        [this, done = std::move(done)](std::optional<std::string> reply) {
            auto prepayId = prepayIdFrom(reply);
            if (done)
                done(std::move(prepayId));
        },
        m_replyTimeout);
}

std::optional<std::string> payRequsestHandler::prepayIdFrom(const std::optional<std::string>& reply)
{
    m_debugInfo += "服务器返回：\n" + reply.value_or("") + "\n\n";
    m_errCode.clear();
    m_errCodeDes.clear();

    XMLHelper reader;
    reader.startParse(reply.value_or(""));
    auto dict = reader.getDict();
    if (dict["return_code"] != "SUCCESS") {
        m_lastErrcode = ReplyNotSuccess;
        m_debugInfo += "接口返回错误！！！\n";
        return std::nullopt;
    }
    auto expected = createMd5Sign(dict);
    if (expected != dict["sign"]) {
        m_lastErrcode = BadReplySign;
        m_debugInfo += "gen_sign=" + expected + "\n   _sign=" + dict["sign"] + "\n";
        m_debugInfo += "服务器返回签名验证错误！！！\n";
        return std::nullopt;
    }
    if (dict["result_code"] != "SUCCESS") {
        m_errCode = dict["err_code"];
        m_errCodeDes = dict["err_code_des"];
        return std::nullopt;
    }
    if (dict["prepay_id"].empty())
        return std::nullopt;
    m_debugInfo += "获取预支付交易标示成功！\n";
    return dict["prepay_id"];
}

void payRequsestHandler::sendPay(PayDone done)
{
    auto root = AppConfig::webAppBase();
    // The notify page lives on the web-app server's host, outside the web-app's own path.
    auto hostEnd = root.find('/', root.find("://") == std::string::npos ? 0 : root.find("://") + 3);
    auto host = root.substr(0, hostEnd);
    Parameters parameters {
        { "appid", m_appid },
        { "mch_id", m_mchid },
        { "device_info", "APP-001" },
        { "nonce_str", TradeNumber::nonce() },
        { "trade_type", "APP" },
        { "body", AppConfig::weChatPayBody() },
        { "notify_url", host + "/qpi/page/tazu/notify_url_wx.jsp" },
        { "out_trade_no", m_orderNo },
        { "spbill_create_ip", CommonUtil::getIPAddress(true) },
        { "total_fee", m_totalFee },
    };
    sendPrepay(parameters, [this, done = std::move(done)](std::optional<std::string> prepayId) {
        auto request = appRequest(prepayId);
        if (done)
            done(std::move(request));
    });
}

std::optional<payRequsestHandler::Dictionary> payRequsestHandler::appRequest(const std::optional<std::string>& prepayId)
{
    if (!prepayId) {
        m_debugInfo += "获取prepayid失败！\n";
        return std::nullopt;
    }
    auto timeStamp = nowInSeconds();
    Dictionary request {
        { "appid", m_appid },
        { "noncestr", WXUtil::md5(timeStamp) },
        { "package", "Sign=WXPay" },
        { "partnerid", m_mchid },
        { "prepayid", *prepayId },
        { "timestamp", timeStamp },
    };
    request["sign"] = createMd5Sign(request);
    m_debugInfo += "第二步签名成功，sign＝" + request["sign"] + "\n";
    return request;
}
