#include "app/AppConfig.h"
#include "checkout/payment/CommonUtil.h"
#include "checkout/payment/WXUtil.h"
#include "checkout/payment/XMLHelper.h"
#include "checkout/payment/payRequsestHandler.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/PaymentSignature.h"
#include "server/StandInServer.h"
#include "server/WeChatPayService.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>

namespace {

using Mode = operatorstub::WeChatPayService::Mode;

constexpr const char* kAppId = "wx1234567890abcdef";
constexpr const char* kMchId = "1900000109";
constexpr const char* kApiKey = "k0k1k2k3k4k5k6k7k8k9kakbkckdkekf";

TEST(WeChatPaySign, SortsKeysLeavesOutEmptyValuesAndAppendsTheKey)
{
    payRequsestHandler handler;
    handler.init(kAppId, kMchId);
    handler.setKey("192006250b4c09247ec02edce69f6a2d");
    payRequsestHandler::Parameters parameters { { "mch_id", "10000100" }, { "appid", "wxd930ea5d5a258f4f" },
        { "device_info", "1000" }, { "body", "test" }, { "nonce_str", "ibuaiVcKdpRxkhJA" }, { "attach", "" },
        { "sign", "X" } };
    EXPECT_EQ(handler.createMd5Sign(parameters),
        WXUtil::md5("appid=wxd930ea5d5a258f4f&body=test&device_info=1000&mch_id=10000100&nonce_str=ibuaiVcKdpRxkhJA"
                    "&key=192006250b4c09247ec02edce69f6a2d"));
    EXPECT_EQ(handler.createMd5Sign(parameters), "9A0A8659F005D6984697E2CA0A9CF3B7");
    auto log = handler.getDebugifo();
    EXPECT_NE(log.find("MD5签名字符串：\nappid=wxd930ea5d5a258f4f&body=test"), std::string::npos);
    EXPECT_EQ(log.find("192006250b4c09247ec02edce69f6a2d"), std::string::npos) << "the API key never reaches the log";
    EXPECT_EQ(handler.getDebugifo(), "") << "answered once";
}

TEST(WeChatPaySign, KeysCompareDigitRunsByValue)
{
    struct Case {
        std::string a, b;
        bool less;
    };
    for (auto& c : std::vector<Case> {
             { "a2", "a10", true },
             { "a10", "a2", false },
             { "appid", "body", true },
             { "mch_id", "mch_id", false },
             { "nonce", "nonce_str", true },
             { "x09", "x10", true },
         })
        EXPECT_EQ(payRequsestHandler::naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(WeChatPayXml, RequestEscapesValuesWhileTheSignatureCoversTheRawOnes)
{
    payRequsestHandler handler;
    handler.setKey(kApiKey);
    payRequsestHandler::Parameters parameters { { "body", "Tom & Jerry <物业>" }, { "total_fee", "1" },
        { "attach", "" } };
    auto xml = handler.genPackage(parameters);
    EXPECT_EQ(xml,
        "<xml>\n<body>Tom &amp; Jerry &lt;物业&gt;</body>\n<total_fee>1</total_fee>\n<attach></attach>\n<sign>"
            + handler.createMd5Sign(parameters) + "</sign>\n</xml>");
    XMLHelper reader;
    reader.startParse(xml);
    EXPECT_EQ(reader.getDict().at("body"), "Tom & Jerry <物业>");
    EXPECT_EQ(reader.getDict().at("attach"), "") << "an empty value is written though it is not signed";
}

TEST(WeChatPayXml, ReplyReaderTakesEachChildOfTheRootWhateverTheLayout)
{
    struct Case {
        const char* name;
        std::string xml;
        std::map<std::string, std::string> dict;
    };
    for (auto& c : std::vector<Case> {
             { "compact", "<xml><a>1</a><b><![CDATA[x&y]]></b></xml>", { { "a", "1" }, { "b", "x&y" } } },
             { "lines", "<xml>\n<a>1</a>\n<b>2</b>\n</xml>", { { "a", "1" }, { "b", "2" } } },
             { "root text", "<xml>ab<a>1</a>cd</xml>", { { "a", "1" } } },
             { "repeated", "<xml><a>1</a><a>2</a></xml>", { { "a", "2" } } },
             { "nested", "<xml><a><b>1</b>2</a></xml>", { { "a", "12" } } },
             { "not xml", "return_code=SUCCESS", {} },
             { "empty", "", {} },
             { "document type", "<!DOCTYPE x [<!ENTITY e \"SUCCESS\">]><xml><return_code>&e;</return_code></xml>", {} },
         }) {
        XMLHelper reader;
        reader.startParse(c.xml);
        EXPECT_EQ(reader.getDict(), c.dict) << c.name;
    }
}

TEST(WeChatPayHttp, SendsOnlyOverTlsOrToTheLoopbackStandIn)
{
    struct Case {
        std::string url;
        bool allowed;
    };
    for (auto& c : std::vector<Case> {
             { "https://api.mch.weixin.example/pay/unifiedorder", true },
             { "http://127.0.0.1:8090/pay/unifiedorder", true },
             { "http://localhost:1/pay", true },
             { "http://[::1]:80/pay", true },
             { "http://api.mch.weixin.example/pay/unifiedorder", false },
             { "http://127.0.0.1.evil.example/pay", false },
             { "http://user@127.0.0.1@evil.example/pay", false },
             { "ftp://127.0.0.1/pay", false },
             { "https://", false },
         })
        EXPECT_EQ(WXUtil::isAllowedAddress(c.url), c.allowed) << c.url;
}

TEST(WeChatPayDigests, OneDigestInLowerCaseAndTheSignaturesCapitals)
{
    struct Case {
        std::string text, md5, sha1;
    };
    const Case cases[] {
        { "", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        // The text's UTF-8 bytes, not some other encoding.
        { "物业缴费", "b5e751aba747ed687bcc0b124049d559", "bf74a14fc6e70574405203277b18834c5f5bb599" },
    };
    for (auto& c : cases) {
        EXPECT_EQ(CommonUtil::md5(c.text), c.md5) << c.text;
        EXPECT_EQ(CommonUtil::sha1(c.text), c.sha1) << c.text;
        auto upper = c.md5;
        for (auto& each : upper)
            each = static_cast<char>(std::toupper(static_cast<unsigned char>(each)));
        EXPECT_EQ(WXUtil::md5(c.text), upper) << c.text;
        EXPECT_EQ(WXUtil::sha1(c.text), c.sha1) << c.text;
    }
}

TEST(WeChatPayAddress, PrefersWiFiThenMobileInTheAskedFamily)
{
    std::map<std::string, std::string> both { { "en0/ipv4", "192.168.1.5" }, { "en0/ipv6", "fe80::1" },
        { "pdp_ip0/ipv4", "10.0.0.7" } };
    EXPECT_EQ(CommonUtil::getIPAddress(true, both), "192.168.1.5");
    EXPECT_EQ(CommonUtil::getIPAddress(false, both), "fe80::1");
    EXPECT_EQ(CommonUtil::getIPAddress(true, std::map<std::string, std::string> { { "pdp_ip0/ipv4", "10.0.0.7" } }),
        "10.0.0.7");
    EXPECT_EQ(CommonUtil::getIPAddress(true, std::nullopt), "0.0.0.0");
}

// The unified order against the stand-in merchant API on loopback.
class UnifiedOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.addMerchant(kAppId, kMchId, kApiKey);
        service.install(server);
        ASSERT_TRUE(server.start());
        auto& settings = foundation::Settings::shared();
        settings.set("wechat_pay_api_base", server.baseURL());
        settings.set("wechat_pay_body", "阳光物业 & 服务");
        settings.set("app_server_base", server.baseURL() + "kvtapp/");
    }

    std::optional<payRequsestHandler::Dictionary> pay(const std::string& key = kApiKey)
    {
        handler.init(kAppId, kMchId);
        handler.setKey(key);
        handler.setFee("2550", std::string("S1"));
        return sendPay();
    }

    // Places the order and runs the main loop until its answer has come.
    std::optional<payRequsestHandler::Dictionary> sendPay()
    {
        std::optional<std::optional<payRequsestHandler::Dictionary>> answer;
        handler.sendPay([&answer](std::optional<payRequsestHandler::Dictionary> request) { answer = request; });
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&answer] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    }

    testsupport::TestHome home;
    operatorstub::WeChatPayService service { "/nonexistent" };
    operatorstub::StandInServer server;
    payRequsestHandler handler;
};

TEST_F(UnifiedOrderTest, SignedOrderGivesASignedAppRequestForItsPrepayId)
{
    auto request = pay();
    ASSERT_TRUE(request) << handler.getDebugifo();
    ASSERT_EQ(service.orders().size(), 1u);
    auto order = service.orders()[0];
    EXPECT_EQ(order.outTradeNo, "S1");
    EXPECT_EQ(order.totalFee, "2550");
    EXPECT_EQ(order.body, "阳光物业 & 服务");
    EXPECT_EQ(handler.getLasterrCode(), 0);

    auto& dict = *request;
    EXPECT_EQ(dict["appid"], kAppId);
    EXPECT_EQ(dict["partnerid"], kMchId);
    EXPECT_EQ(dict["prepayid"], order.prepayId);
    EXPECT_EQ(dict["package"], "Sign=WXPay");
    EXPECT_EQ(dict["noncestr"], WXUtil::md5(dict["timestamp"]));
    EXPECT_EQ(dict["sign"], kits::PaymentSignature::weChatSign(dict, kApiKey));

    auto sent = server.lastRequestTo("pay/unifiedorder");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->header("charset"), "UTF-8");
    EXPECT_NE(sent->body.find("<body>阳光物业 &amp; 服务</body>"), std::string::npos);
    EXPECT_NE(sent->body.find("<notify_url>" + server.baseURL() + "qpi/page/tazu/notify_url_wx.jsp</notify_url>"),
        std::string::npos);
    EXPECT_EQ(handler.getDebugifo().find(kApiKey), std::string::npos);
}

TEST_F(UnifiedOrderTest, EveryRefusedOrUnprovenReplyGivesNoRequest)
{
    struct Case {
        const char* name;
        Mode mode;
        std::string key;
        int64_t errcode;
    };
    for (auto& c : std::vector<Case> {
             { "return FAIL", Mode::ReturnFail, kApiKey, payRequsestHandler::ReplyNotSuccess },
             { "reply signed wrongly", Mode::BadSign, kApiKey, payRequsestHandler::BadReplySign },
             { "result FAIL", Mode::ResultFail, kApiKey, payRequsestHandler::None },
             { "empty body", Mode::EmptyBody, kApiKey, payRequsestHandler::ReplyNotSuccess },
             { "order signed with another key", Mode::Normal, std::string(32, 'z'), payRequsestHandler::ReplyNotSuccess },
         }) {
        payRequsestHandler fresh;
        handler = fresh;
        service.setMode(c.mode);
        EXPECT_FALSE(pay(c.key)) << c.name;
        EXPECT_EQ(handler.getLasterrCode(), c.errcode) << c.name;
        EXPECT_NE(handler.getDebugifo().find("获取prepayid失败！"), std::string::npos) << c.name;
    }
    EXPECT_TRUE(service.orders().empty() || service.orders().size() == 1u);
}

TEST_F(UnifiedOrderTest, TradeNumbersOfPaymentsWithoutAnOrderNumberDiffer)
{
    std::set<std::string> numbers;
    for (int i = 0; i < 3; ++i) {
        handler.init(kAppId, kMchId);
        handler.setKey(kApiKey);
        handler.setFee(std::nullopt, std::nullopt);
        ASSERT_TRUE(sendPay());
        numbers.insert(service.orders().back().outTradeNo);
        EXPECT_EQ(service.orders().back().totalFee, "1");
    }
    EXPECT_EQ(numbers.size(), 3u) << "not the time in seconds";
}

// The merchant API has five seconds; the test shortens the wait rather than sleep through it.
TEST_F(UnifiedOrderTest, NoAnswerWithinTheTimeOutIsAFailure)
{
    EXPECT_EQ(payRequsestHandler().replyTimeout(), std::chrono::seconds(5));
    service.setMode(Mode::Delay, std::chrono::seconds(6));
    handler.setReplyTimeout(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pay());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the time-out set was used";
    EXPECT_EQ(handler.getLasterrCode(), payRequsestHandler::ReplyNotSuccess);
}

TEST_F(UnifiedOrderTest, PlainHttpToAnotherHostIsNeverSent)
{
    foundation::Settings::shared().set("wechat_pay_api_base", "http://api.mch.weixin.example/");
    EXPECT_FALSE(pay());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UnifiedOrderTest, WithoutTheMerchantApiAddressNothingIsSentToTheOperator)
{
    auto& settings = foundation::Settings::shared();
    settings.set("wechat_pay_api_base", "");
    settings.set("operator_base", server.baseURL());
    EXPECT_FALSE(handler.init(kAppId, kMchId));
    handler.setKey(kApiKey);
    handler.setFee("2550", std::string("S1"));
    bool answered = false;
    std::optional<payRequsestHandler::Dictionary> answer;
    handler.sendPay([&](std::optional<payRequsestHandler::Dictionary> request) {
        answered = true;
        answer = request;
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(server.requests().empty());
    settings.set("wechat_pay_api_base", server.baseURL());
    EXPECT_TRUE(handler.init(kAppId, kMchId));
}
}
