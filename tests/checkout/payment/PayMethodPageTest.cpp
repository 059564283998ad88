#include "checkout/payment/PaymentProductModel.h"
#include "checkout/payment/RSADataVerifier.h"
#include "platform/kits/AlipayClient.h"
#include "platform/kits/PaymentSignature.h"
#include "platform/net/Http.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/checkout/PaymentFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace paytest;
using kits::Outcome;
using kits::SimulatedWallet;

class PayMethodPage : public PaymentFixture { };

TEST_F(PayMethodPage, OffersAlipayAloneForAHomeServiceOrderAndShowsTheAmount)
{
    struct Case {
        std::optional<std::string> daojiaNo;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    const std::pair<std::string, std::string> alipay { "支付宝支付", "AlipayPayImg" };
    const std::pair<std::string, std::string> weChat { "微信支付", "WechatPayImg" };
    for (auto& c : std::vector<Case> {
             { std::nullopt, { alipay, weChat } },
             { std::string(), { alipay } },
             { std::string("S1"), { alipay } },
         }) {
        auto page = showPayPage(19.99, "B1", c.daojiaNo);
        EXPECT_EQ(page->payMethodArray(), c.rows);
        EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), static_cast<int>(c.rows.size()));
        EXPECT_EQ(page->title(), "选择支付方式");
        EXPECT_TRUE(harness.findByText("支付宝支付"));
        EXPECT_EQ(static_cast<bool>(harness.findByText("微信支付")), c.rows.size() == 2);
        EXPECT_EQ(page->amountLabel()->text(), "￥19.99");
        navigation->popToRootViewController(false);
    }
}

TEST_F(PayMethodPage, AmountsAreWholeCentsAndTheWeChatFeeIsAtLeastOne)
{
    struct Case {
        double yuan;
        int64_t cents;
        std::string text, fee;
    };
    for (auto& c : std::vector<Case> {
             { 19.99, 1999, "19.99", "1999" },
             { 25.5, 2550, "25.50", "2550" },
             { 0.004, 0, "0.00", "1" },
             { 0.015, 2, "0.02", "2" },
             { 1e9, 100000000000, "1000000000.00", "100000000000" },
             { std::nan(""), 0, "0.00", "1" },
         }) {
        PayMethodViewController page;
        page.setAmount(c.yuan);
        EXPECT_EQ(page.amountCents(), c.cents) << c.yuan;
        EXPECT_EQ(PayMethodViewController::yuanText(page.amountCents()), c.text) << c.yuan;
        EXPECT_EQ(PayMethodViewController::weChatFee(page.amountCents()), c.fee) << c.yuan;
    }
    // A product's price text is read exactly: as a float, 1234567.89 lost its last cent.
    for (auto [price, cents] : std::vector<std::pair<std::string, int64_t>> { { "25.5", 2550 }, { "0.29", 29 },
             { "1234567.89", 123456789 }, { "19.995", 2000 }, { "16777217", 1677721700 }, { "abc", 0 }, { "", 0 } }) {
        PayMethodViewController page;
        page.setPayInfo(PaymentProductModel { "保洁", "2小时", price });
        EXPECT_EQ(page.amountCents(), cents) << price;
    }
}

TEST_F(PayMethodPage, AlipayPaysTheSignedOrderAndTheVerifiedResultReachesTheDelegate)
{
    auto page = showPayPage(25.5, std::string("S1"));
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(waitForAnswers(2));
    ASSERT_EQ(kits::AlipayClient::shared().orders().size(), 1u);
    auto& order = kits::AlipayClient::shared().orders()[0];
    auto content = "partner=\"" + std::string(kPartner) + "\"&seller_id=\"" + kSeller
        + "\"&out_trade_no=\"S1\"&subject=\"栖邻汇\"&body=\"栖邻汇\"&total_fee=\"25.50\"&notify_url=\""
        + AppConfig::webAppBase()
        + "page/tazu/notify_url.jsp\"&service=\"mobile.securitypay.pay\"&payment_type=\"1\"&_input_charset=\"utf-8\"&"
          "it_b_pay=\"30m\"&show_url=\"m.alipay.com\"";
    ASSERT_TRUE(order.starts_with(content + "&sign=\"")) << order;
    ASSERT_TRUE(order.ends_with("\"&sign_type=\"RSA\""));
    auto signature = order.substr(content.size() + 7, order.size() - content.size() - 7 - 17);
    EXPECT_TRUE(RSADataVerifier(merchantKey().publicKey).verifyString(content, net::percentDecode(signature, false)));
    EXPECT_EQ(kits::AlipayClient::shared().calls()[0].arguments.at(1), "Brellisk");

    ASSERT_EQ(listener->answers.size(), 2u);
    EXPECT_EQ(listener->answers[0], "ok");
    EXPECT_TRUE(listener->answers[1].starts_with("ok:" + content + "&success=\"true\"&sign_type=\"RSA\"&sign=\""));
    EXPECT_FALSE(page->HUD().isShowing()) << "the overlay goes with the payment's outcome";
}

TEST_F(PayMethodPage, AlipayCancelFailureAndUnprovenResultsAreFailures)
{
    struct Case {
        const char* name;
        Outcome outcome;
        std::string standInKey; // what the stand-in Alipay signs results with
    };
    for (auto& c : std::vector<Case> {
             { "cancelled", Outcome::Cancel, alipayKey().privateKey },
             { "failed", Outcome::Failure, alipayKey().privateKey },
             { "signed by someone else", Outcome::Success, TestKeyPair::shared(2048, 2).privateKey },
         }) {
        SCOPED_TRACE(c.name);
        listener->answers.clear();
        foundation::Settings::shared().set("standin_alipay_private_key", c.standInKey);
        SimulatedWallet::shared().setOutcome(c.outcome);
        auto page = showPayPage(25.5, std::string("S1"));
        ASSERT_TRUE(harness.tapText("支付宝支付"));
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(listener->answers, std::vector<std::string> { "fail" });
        navigation->popToRootViewController(false);
    }
}

// A result signed by Alipay is still refused when it is for another order or amount.
TEST_F(PayMethodPage, AlipayResultForAnotherOrderOrAmountIsAFailure)
{
    auto page = showPayPage(25.5, std::string("S1"));
    auto signedResult = [](const std::string& fields) {
        auto paid = fields + "&success=\"true\"";
        return paid + "&sign_type=\"RSA\"&sign=\""
            + *kits::PaymentSignature::rsaSign(alipayKey().privateKey, paid) + "\"";
    };
    struct Case {
        std::string fields;
        bool paid;
    };
    for (auto& c : std::vector<Case> {
             { "out_trade_no=\"S1\"&total_fee=\"25.50\"", true },
             { "out_trade_no=\"S1\"&total_fee=\"0.01\"", false },
             { "out_trade_no=\"S2\"&total_fee=\"25.50\"", false },
         }) {
        listener->answers.clear();
        page->alipayResult({ { "resultStatus", "9000" }, { "result", signedResult(c.fields) } }, "S1");
        EXPECT_EQ(listener->answers.front(), c.paid ? "ok" : "fail") << c.fields;
    }
}

TEST_F(PayMethodPage, GeneratesARandomTradeNumberWithoutAnOrderNumber)
{
    for (std::optional<std::string> orderId : { std::optional<std::string>(), std::optional<std::string>("") }) {
        listener->answers.clear();
        showPayPage(1, orderId);
        ASSERT_TRUE(harness.tapText("支付宝支付"));
        ASSERT_TRUE(waitForAnswers(2));
        EXPECT_EQ(listener->answers[0], "ok");
        navigation->popToRootViewController(false);
    }
    auto& orders = kits::AlipayClient::shared().orders();
    ASSERT_EQ(orders.size(), 2u);
    auto tradeNo = [](const std::string& order) {
        auto start = order.find("out_trade_no=\"") + 14;
        return order.substr(start, order.find('"', start) - start);
    };
    EXPECT_EQ(tradeNo(orders[0]).size(), 15u);
    EXPECT_EQ(tradeNo(orders[1]).size(), 15u);
    EXPECT_NE(tradeNo(orders[0]), tradeNo(orders[1])) << "two payments in one second get different numbers";
}

TEST_F(PayMethodPage, AMissingMerchantSettingStopsThePaymentWithTheAlert)
{
    for (const char* setting : { "alipay_partner", "alipay_seller", "alipay_private_key", "alipay_public_key" }) {
        SCOPED_TRACE(setting);
        foundation::Settings::shared().set(setting, "");
        showPayPage(25.5, std::string("S1"));
        ASSERT_TRUE(harness.tapText("支付宝支付"));
        EXPECT_EQ(alertTexts(), std::vector<std::string> { "提示/缺少partner或者seller或者私钥。" });
        ASSERT_TRUE(harness.pressAlertButton("确定"));
        EXPECT_TRUE(kits::AlipayClient::shared().orders().empty());
        foundation::Settings::shared().set(setting, std::string(setting) == "alipay_partner" ? kPartner
                : std::string(setting) == "alipay_seller"                                  ? kSeller
                : std::string(setting) == "alipay_private_key" ? merchantKey().privateKey
                                                               : alipayKey().publicKey);
        navigation->popToRootViewController(false);
    }
    foundation::Settings::shared().set("wechat_pay_api_key", "");
    foundation::Settings::shared().set("can_open_schemes", "weixin");
    showPayPage(25.5, std::string("S1"));
    ASSERT_TRUE(harness.tapText("微信支付"));
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "提示/缺少partner或者seller或者私钥。" });
    EXPECT_TRUE(server.requestsTo("pay/unifiedorder").empty());
    EXPECT_TRUE(listener->answers.empty());
}

TEST_F(PayMethodPage, WithoutTheMerchantApiAddressWeChatPayIsRefusedAndNothingIsSent)
{
    // The operator's host answers unified orders in the demo, yet a signed order never goes there unasked.
    foundation::Settings::shared().set("wechat_pay_api_base", "");
    foundation::Settings::shared().set("can_open_schemes", "weixin");
    foundation::Settings::shared().set("wechat_installed", "true");
    showPayPage(25.5, std::string("S1"));
    ASSERT_TRUE(harness.tapText("微信支付"));
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "提示信息/没有设置微信支付的接口地址，暂不能使用微信支付" });
    EXPECT_TRUE(server.requestsTo("pay/unifiedorder").empty());
    EXPECT_TRUE(weChatPay().orders().empty());
    EXPECT_TRUE(kits::WeChatClient::shared().payRequests().empty());
    EXPECT_TRUE(listener->answers.empty());
}

TEST_F(PayMethodPage, WithoutNetworkATapOnlyShowsTheToast)
{
    LoginConfig::Instance().changeNetStatus(0);
    auto page = showPayPage(25.5, std::string("S1"));
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    EXPECT_TRUE(harness.findByText("无法连接到网络，请检查网络后重试"));
    EXPECT_TRUE(kits::AlipayClient::shared().orders().empty());
    EXPECT_FALSE(page->HUD().isShowing());
}

TEST_F(PayMethodPage, WeChatPayPlacesTheOrderAndTheResultComesBackThroughTheAppOnce)
{
    foundation::Settings::shared().set("can_open_schemes", "weixin");
    foundation::Settings::shared().set("wechat_installed", "true");
    struct Case {
        Outcome outcome;
        std::string answer;
    };
    for (auto& c : std::vector<Case> { { Outcome::Success, "ok" }, { Outcome::Cancel, "fail" } }) {
        listener->answers.clear();
        SimulatedWallet::shared().setOutcome(c.outcome);
        auto page = showPayPage(19.99, std::string("W1"));
        ASSERT_TRUE(harness.tapText("微信支付"));
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(listener->answers, std::vector<std::string> { c.answer });
        auto order = weChatPay().orders().back();
        EXPECT_EQ(order.outTradeNo, "W1");
        EXPECT_EQ(order.totalFee, "1999");
        auto& sent = kits::WeChatClient::shared().payRequests().back();
        EXPECT_EQ(sent.prepayId, order.prepayId);
        EXPECT_EQ(sent.partnerId, kMchId);
        EXPECT_FALSE(app->wxPayOKtoDo()) << "the result is taken once";
        navigation->popToRootViewController(false);
    }
    ASSERT_EQ(SimulatedWallet::shared().payments().size(), 2u) << "WeChat accepted both signed requests";
}

TEST_F(PayMethodPage, WeChatNotInstalledOrAFailedOrderShowsItsAlert)
{
    auto page = showPayPage(19.99, std::string("W1"));
    ASSERT_TRUE(harness.tapText("微信支付"));
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "提示/手机未安装微信，请安装微信" });
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    EXPECT_TRUE(server.requestsTo("pay/unifiedorder").empty());

    EXPECT_FALSE(page->HUD().isShowing()) << "no payment is under way: the page stays usable";

    foundation::Settings::shared().set("can_open_schemes", "weixin");
    for (auto mode : { operatorstub::WeChatPayService::Mode::ResultFail, operatorstub::WeChatPayService::Mode::BadSign }) {
        weChatPay().setMode(mode);
        navigation->popToRootViewController(false);
        showPayPage(19.99, std::string("W1"));
        ASSERT_TRUE(harness.tapText("微信支付"));
        // The order goes out in the background; the page answers when the merchant API has.
        ASSERT_TRUE(harness.runUntil([] { return !alertTexts().empty(); }));
        EXPECT_EQ(alertTexts(), std::vector<std::string> { "提示信息/微信支付异常，请重新尝试~" });
        ASSERT_TRUE(harness.pressAlertButton("OK"));
    }
    EXPECT_TRUE(kits::WeChatClient::shared().payRequests().empty());
    EXPECT_TRUE(listener->answers.empty());
}

TEST_F(PayMethodPage, BackLandsOnTheGoodsOrdersInPlaceOfTheOpener)
{
    struct Way {
        const char* name;
        std::function<void(PayMethodViewController&)> goBack;
    };
    const Way ways[] = {
        { "the back arrow", [](PayMethodViewController& page) { page.navBarLeftItemBackBtnClick(); } },
        // The desktop's Esc and Backspace.
        { "a back key", [](PayMethodViewController& page) { EXPECT_TRUE(page.goBackByKey()); } },
    };
    for (auto& way : ways) {
        SCOPED_TRACE(way.name);
        navigation->setViewControllers({ root }, false);
        auto page = showPayPage(1, std::string("S1"));
        way.goBack(*page);
        window->layoutIfNeeded();
        foundation::RunLoop::main().drain();
        auto stack = navigation->viewControllers();
        ASSERT_EQ(stack.size(), 2u);
        EXPECT_EQ(stack[0], root);
        auto orders = std::dynamic_pointer_cast<PageProbe>(stack[1]);
        ASSERT_TRUE(orders);
        EXPECT_EQ(orders->name, "PersonalCenterMyOrderViewController");
        EXPECT_EQ(orders->kind, 0);
    }

    // A pay page right above the root (a tab's first page) keeps the root: the orders go above it.
    auto pay = std::make_shared<PayMethodViewController>();
    navigation->setViewControllers({ root, pay }, false);
    window->layoutIfNeeded();
    pay->navBarLeftItemBackBtnClick();
    window->layoutIfNeeded();
    foundation::RunLoop::main().drain();
    auto stack = navigation->viewControllers();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], root);
    auto orders = std::dynamic_pointer_cast<PageProbe>(stack[1]);
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->name, "PersonalCenterMyOrderViewController");
}

}
