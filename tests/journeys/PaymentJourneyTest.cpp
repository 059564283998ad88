#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/PaymentKeeper.h"
#include "boot/RegisterScreens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "mall/services/DoorToDoorServiceViewController.h"
#include "mall/services/MoreServicesViewController.h"
#include "mall/services/ServiceOrderBridge.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/AlipayClient.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/kits/WeChatClient.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "server/HomeServicesService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/OrderDetailService.h"
#include "server/OrderService.h"
#include "server/PlatformNotices.h"
#include "server/StandInServer.h"
#include "server/WeChatPayService.h"
#include "tests/app/AppTestSupport.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/journeys/WalletJourney.h"
#include "tests/support/HeldPath.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using paytest::TestKeyPair;

using paytest::kWeChatPayApiKey;

// The WeChat Pay merchant API's unified order, on the stand-in.
constexpr const char* kUnifiedOrderPath = "pay/unifiedorder";

class Listener : public PayMethodViewDelegate {
public:
    using PayMethodViewDelegate::paymentOkTodo;
    void paymentOkTodo() override { answers.push_back("ok"); }
    void paymentFailTodo() override { answers.push_back("fail"); }
    std::vector<std::string> answers;
};

// The whole app signed in as resident 1001 of project 7, against the stand-in operator with every module,
// the merchant's payment settings and the stand-in Alipay's own key.
class PaymentJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        auto appId = AppConfig::weChatAppId();
        services.module<operatorstub::WeChatPayService>().addMerchant(appId, "1900000109", kWeChatPayApiKey);
        auto& settings = foundation::Settings::shared();
        journeytest::useStandInAlipay();
        for (auto& [key, value] : std::vector<std::pair<std::string, std::string>> {
                 { "wechat_pay_mch_id", "1900000109" },
                 { "wechat_pay_api_key", kWeChatPayApiKey },
                 { "wechat_pay_api_base", server.baseURL() },
                 { "wechat_pay_body", "阳光物业" },
                 { "wallet_ledger", ledger.string() },
             })
            settings.set(key, value);
        // The operator takes a payment only on the word of the wallet's ledger.
        services.module<operatorstub::OrderService>().setWalletLedger(ledger);
        services.module<operatorstub::PlatformNotices>().setWalletLedger(ledger);
        launch();
        LoginConfig::Instance().changeNetStatus(2);
        app->window()->layoutIfNeeded();
        shell = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
        ASSERT_TRUE(shell);
    }

    void TearDown() override
    {
        if (held)
            held->open();
        foundation::Settings::shared().set("wallet_ledger", "");
        settle();
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        shell.reset();
        SignedInJourney::TearDown();
    }

    Record signedInUser() const override { return { { "userId", "1001" } }; }

    // The payment stand-ins may take longer than a page's replies.
    void settle() { StandInJourney::settle(std::chrono::seconds(10)); }

    std::shared_ptr<ui::NavigationController> stack(size_t tab) const
    {
        return std::dynamic_pointer_cast<ui::NavigationController>(shell->viewControllers().at(tab));
    }

    // The home-services tab with its page loaded.
    std::shared_ptr<DoorToDoorServiceViewController> openTab()
    {
        EXPECT_TRUE(harness.tap(shell->tabBar()->itemButton(3)));
        settle();
        auto tab = std::dynamic_pointer_cast<DoorToDoorServiceViewController>(stack(3)->topViewController());
        EXPECT_TRUE(tab);
        if (tab) {
            EXPECT_TRUE(
                harness.runUntil([&] { return !tab->webVC()->isLoading() && !tab->webVC()->text().empty(); }, 5s));
        }
        return tab;
    }

    void snapshot(const std::string& name) const
    {
        EXPECT_TRUE(std::filesystem::exists(harness.snapshot(name))) << name;
    }

    std::vector<std::string> alertTexts() const
    {
        std::vector<std::string> texts;
        for (auto& alert : ui::AlertView::visibleAlerts())
            texts.push_back(alert->title() + "/" + alert->message());
        return texts;
    }

    // The page's progress overlay is up (it covers the page and takes its taps).
    // From now on the answers to the path wait until the returned hold is opened.
    std::shared_ptr<testsupport::HeldPath> hold(const std::string& path)
    {
        if (held)
            held->open();
        held = std::make_shared<testsupport::HeldPath>(path);
        server.setRequestObserver(
            [held = held](const operatorstub::RecordedRequest& request) { held->onRequest(request); });
        return held;
    }

    // With the clock fixed (the pay page's turns come only as the test moves it), the tab's page asks to pay its web
    // order S1: the tab, and the pay page it opened.
    std::pair<std::shared_ptr<DoorToDoorServiceViewController>, std::shared_ptr<PayMethodViewController>>
    payWebOrderWithTheClockFixed()
    {
        foundation::Clock::setNow(foundation::Clock::now());
        auto tab = openTab();
        if (!tab)
            return {};
        EXPECT_EQ(
            *tab->webVC()->scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, { "17", "S1", 25.5 }), "1");
        settle();
        return { tab, std::dynamic_pointer_cast<PayMethodViewController>(stack(3)->topViewController()) };
    }

    static bool overlayShows(BaseViewController& page) { return page.hudView() && page.hudView()->isShowing(); }

    // What the wallet paid, a line a payment.
    std::vector<std::string> ledgerLines() const
    {
        std::ifstream file(ledger);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    std::shared_ptr<MainViewController> shell;
    std::shared_ptr<testsupport::HeldPath> held;
    std::filesystem::path ledger { home.path() / "wallet.ledger" };
};

TEST_F(PaymentJourney, HomeServiceOrderPaidWithAlipayShowsTheResultAndTellsThePage)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    snapshot("home-services-tab");
    auto answer = tab->webVC()->scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, { "17", "S1", 25.5 });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "1");
    settle();
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(stack(3)->topViewController());
    ASSERT_TRUE(pay);
    EXPECT_FALSE(harness.findByText("微信支付")) << "a home-service order pays with Alipay only";
    EXPECT_TRUE(harness.findByText("￥25.50"));
    snapshot("pay-method-alipay-only");

    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<CommitResultViewController>(stack(3)->topViewController()) != nullptr; },
        10s));
    settle();
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(stack(3)->topViewController());
    EXPECT_EQ(result->eFromViewID(), 4);
    EXPECT_TRUE(harness.findByText("支付成功"));
    EXPECT_TRUE(harness.findByText("订单编号:S1"));
    snapshot("commit-result-home-service");

    EXPECT_EQ(server.requestsTo("kvtapp/rest/goodsModuleInfo/payOrder").size(), 2u);
    EXPECT_TRUE(services.module<operatorstub::HomeServicesService>().order("17")->paid);
    auto& calls = tab->webVC()->scriptBridge().pageCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "alipayinfoIOS");
    EXPECT_EQ(calls[0].arguments, (web::ScriptBridge::Arguments { "1", "S1", "25.50" }));
    EXPECT_TRUE(std::filesystem::exists(foundation::AppHome::documents())
        && !std::filesystem::exists(foundation::AppHome::documents() / "AlixPay-RSAPrivateKey"))
        << "the key never reaches a file";
}

TEST_F(PaymentJourney, AHomeServiceOrderIsPaidOnceAndThenBothPagesShowItPaid)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    const std::string payS1 = "javascript:clickOnIOSForOrderInfo('17','S1',25.50)";
    auto offers = [](web::WebView& page, const std::string& href) {
        auto& links = page.links();
        return std::any_of(links.begin(), links.end(), [&](auto& link) { return link.href == href; });
    };
    ASSERT_TRUE(offers(*tab->webVC(), payS1));
    tab->webVC()->tapLink(payS1);
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<PayMethodViewController>(stack(3)->topViewController()));
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<CommitResultViewController>(stack(3)->topViewController()) != nullptr; },
        10s));
    settle();
    // The wallet names the signed-in resident as its payer.
    EXPECT_EQ(ledgerLines(), std::vector<std::string> { "alipay S1 25.50 payer=1001" });

    // Back on the tab the page is made again: S1 is paid, with no pay button; S2 can still be paid.
    stack(3)->popToRootViewController(false);
    settle();
    ASSERT_TRUE(harness.runUntil([&] { return !tab->webVC()->isLoading(); }, 5s));
    EXPECT_FALSE(offers(*tab->webVC(), payS1));
    EXPECT_NE(tab->webVC()->text().find("已支付 ￥25.50"), std::string::npos) << tab->webVC()->text();
    EXPECT_TRUE(offers(*tab->webVC(), "javascript:clickOnIOSForOrderInfo('18','S2-20261210',60.00)"));
    snapshot("home-services-tab-paid");

    // So is the service-order page.
    auto orders = std::make_shared<ServiceOrderWebViewController>();
    stack(3)->pushViewController(orders, false);
    settle();
    ASSERT_TRUE(
        harness.runUntil([&] { return !orders->webView()->isLoading() && !orders->webView()->text().empty(); }, 5s));
    EXPECT_FALSE(offers(*orders->webView(), payS1));
    EXPECT_NE(orders->webView()->text().find("已支付 ￥25.50"), std::string::npos) << orders->webView()->text();
    snapshot("service-orders-paid");

    // A page shown before the payment offers it again: the pay page asks the operator, which says the order is
    // paid, so the wallet is not asked at all, and the operator hears of no second payment.
    auto notices = server.requestsTo("kvtapp/rest/goodsModuleInfo/payOrder").size();
    ASSERT_EQ(
        *orders->webView()->scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, { "17", "S1", 25.5 }), "1");
    settle();
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(stack(3)->topViewController());
    ASSERT_TRUE(pay);
    auto tries = kits::AlipayClient::shared().orders().size();
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    settle();
    EXPECT_EQ(kits::AlipayClient::shared().orders().size(), tries);
    EXPECT_EQ(toastText(), "该订单已支付，无需再次付款");
    EXPECT_EQ(ledgerLines(), std::vector<std::string> { "alipay S1 25.50 payer=1001" });
    EXPECT_EQ(server.requestsTo("kvtapp/rest/goodsModuleInfo/payOrder").size(), notices);
    EXPECT_FALSE(std::dynamic_pointer_cast<CommitResultViewController>(stack(3)->topViewController()));
}

TEST_F(PaymentJourney, CancelledOrUnprovenAlipayPaymentsReportNothing)
{
    struct Case {
        const char* name;
        kits::Outcome outcome;
        std::string standInKey;
    };
    for (auto& c : std::vector<Case> {
             { "cancel (6001)", kits::Outcome::Cancel, TestKeyPair::shared(2048, 1).privateKey },
             { "result not signed by Alipay", kits::Outcome::Success, TestKeyPair::shared(2048, 2).privateKey },
         }) {
        SCOPED_TRACE(c.name);
        kits::SimulatedWallet::shared().setOutcome(c.outcome);
        foundation::Settings::shared().set("standin_alipay_private_key", c.standInKey);
        auto tab = openTab();
        ASSERT_TRUE(tab);
        ASSERT_EQ(
            *tab->webVC()->scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, { "17", "S1", 25.5 }), "1");
        settle();
        auto pay = stack(3)->topViewController();
        auto orders = kits::AlipayClient::shared().orders().size();
        ASSERT_TRUE(harness.tapText("支付宝支付"));
        ASSERT_TRUE(harness.runUntil([&] { return kits::AlipayClient::shared().orders().size() > orders; }, 5s));
        settle();
        EXPECT_EQ(stack(3)->topViewController(), pay);
        EXPECT_EQ(toastText(), "支付未成功，订单尚未付款") << "the page says the payment did not go through";
        EXPECT_TRUE(server.requestsTo("kvtapp/rest/goodsModuleInfo/payOrder").empty());
        EXPECT_FALSE(services.module<operatorstub::HomeServicesService>().order("17")->paid);
        stack(3)->popToRootViewController(false);
        settle();
    }
}

TEST_F(PaymentJourney, WeChatPayRoadsFromThePayPage)
{
    auto home = stack(0);
    auto listener = std::make_shared<Listener>();
    auto pushPay = [&] {
        auto pay = std::make_shared<PayMethodViewController>();
        pay->setAmount(19.99);
        pay->setOrderId(std::string("W1"));
        pay->setDelegate(listener);
        home->pushViewController(pay, false);
        settle();
        return pay;
    };

    // Not installed.
    pushPay();
    snapshot("pay-method");
    ASSERT_TRUE(harness.tapText("微信支付"));
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "提示/手机未安装微信，请安装微信" });
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    home->popToRootViewController(false);

    // Paid, then cancelled: each result reaches the page that waits for it.
    foundation::Settings::shared().set("can_open_schemes", "weixin");
    foundation::Settings::shared().set("wechat_installed", "true");
    for (auto [outcome, answer] :
        { std::pair { kits::Outcome::Success, "ok" }, std::pair { kits::Outcome::Cancel, "fail" } }) {
        listener->answers.clear();
        kits::SimulatedWallet::shared().setOutcome(outcome);
        pushPay();
        ASSERT_TRUE(harness.tapText("微信支付"));
        ASSERT_TRUE(harness.runUntil([&] { return !listener->answers.empty(); }, 10s));
        EXPECT_EQ(listener->answers, std::vector<std::string> { answer });
        home->popToRootViewController(false);
    }
    // Asked again for the same trade while its prepay id is valid: one unified order, one prepay id.
    EXPECT_EQ(services.module<operatorstub::WeChatPayService>().orders().size(), 1u);

    // A unified order that takes 6 seconds is given up after 5.
    listener->answers.clear();
    services.module<operatorstub::WeChatPayService>().setMode(operatorstub::WeChatPayService::Mode::Delay, 6s);
    pushPay();
    ASSERT_TRUE(harness.tapText("微信支付"));
    EXPECT_TRUE(alertTexts().empty()) << "the tap does not wait for the merchant API";
    ASSERT_TRUE(harness.runUntil([this] { return !alertTexts().empty(); }, 10s));
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "提示信息/微信支付异常，请重新尝试~" });
    EXPECT_TRUE(listener->answers.empty());
}

TEST_F(PaymentJourney, AnOrderPaidOnceIsNeverHandedToAWalletAgain)
{
    auto& weChat = services.module<operatorstub::WeChatPayService>();
    weChat.setWalletLedger(ledger);
    foundation::Settings::shared().set("can_open_schemes", "weixin");
    foundation::Settings::shared().set("wechat_installed", "true");
    auto home = stack(0);
    auto listener = std::make_shared<Listener>();
    auto pushPay = [&](const std::string& orderId) {
        auto pay = std::make_shared<PayMethodViewController>();
        pay->setAmount(39.90);
        pay->setOrderId(orderId);
        pay->setDelegate(listener);
        home->pushViewController(pay, false);
        settle();
        return pay;
    };
    auto walletPaid = [] {
        auto& payments = kits::SimulatedWallet::shared().payments();
        return std::count_if(
            payments.begin(), payments.end(), [](auto& each) { return each.outcome == kits::Outcome::Success; });
    };

    for (auto [orderId, road] : { std::pair { "OS6", "微信支付" }, std::pair { "OS7", "支付宝支付" } }) {
        SCOPED_TRACE(road);
        listener->answers.clear();
        auto pay = pushPay(orderId);
        ASSERT_TRUE(harness.tapText(road));
        ASSERT_TRUE(harness.runUntil([&] { return !listener->answers.empty(); }, 10s));
        settle();
        ASSERT_EQ(listener->answers, std::vector<std::string> { "ok" });
        EXPECT_TRUE(pay->isPaid());

        // The page stays, and its rows say the order is paid: a tap on either pays nothing.
        auto paid = walletPaid();
        auto placed = weChat.orders().size();
        for (auto* row : { "支付宝支付（已支付）", "微信支付（已支付）" }) {
            ASSERT_TRUE(harness.tapText(row)) << row;
            settle();
            EXPECT_EQ(toastText(), "该订单已支付");
        }
        EXPECT_TRUE(alertTexts().empty());
        EXPECT_EQ(walletPaid(), paid);
        EXPECT_EQ(weChat.orders().size(), placed) << "no unified order placed";
        EXPECT_EQ(listener->answers, std::vector<std::string> { "ok" });
        home->popToRootViewController(false);
    }

    // Another pay page for the order WeChat Pay took a payment of: the merchant API refuses it as paid, and
    // the page shows its answer.
    listener->answers.clear();
    auto paid = walletPaid();
    auto pay = pushPay("OS6");
    ASSERT_TRUE(harness.tapText("微信支付"));
    ASSERT_TRUE(harness.runUntil([this] { return !alertTexts().empty(); }, 10s));
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "提示信息/该订单已支付" });
    EXPECT_FALSE(pay->HUD().isShowing());
    EXPECT_TRUE(pay->isPaid());
    EXPECT_EQ(walletPaid(), paid);
    EXPECT_TRUE(listener->answers.empty());
}

TEST_F(PaymentJourney, MoreServicesAndServiceDetailOpenFromTheTab)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(harness.tapText("更多服务"));
    settle();
    auto more = std::dynamic_pointer_cast<MoreServicesViewController>(stack(3)->topViewController());
    ASSERT_TRUE(more);
    EXPECT_EQ(more->serviceArray().size(), 5u);
    snapshot("more-services");
    ASSERT_TRUE(harness.tapText("家庭保洁"));
    settle();
    auto detail = std::dynamic_pointer_cast<DetailServiceViewController>(stack(3)->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_TRUE(harness.findByText("￥25.50"));
    snapshot("service-detail");
}

TEST_F(PaymentJourney, BackFromAPaidHomeServiceOrderLeadsThroughTheGoodsOrdersToTheTab)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_EQ(*tab->webVC()->scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, { "17", "S1", 25.5 }), "1");
    settle();
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(stack(3)->topViewController());
    ASSERT_TRUE(pay);
    ASSERT_EQ(stack(3)->viewControllers().size(), 2u) << "the pay page right above the tab's first page";
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<CommitResultViewController>(stack(3)->topViewController()) != nullptr; },
        10s));
    settle();
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(stack(3)->topViewController());
    EXPECT_TRUE(harness.findByText("支付成功"));

    // Back from the result: the pay page, its payment over.
    ASSERT_TRUE(harness.tap(result->viewNavBarLeftItem()));
    settle();
    ASSERT_EQ(stack(3)->topViewController(), pay);
    EXPECT_FALSE(overlayShows(*pay));
    EXPECT_TRUE(harness.findByText("支付宝支付（已支付）"));
    snapshot("pay-method-after-result");

    // Back from the pay page: the goods orders, above the tab's first page.
    ASSERT_TRUE(harness.tap(pay->viewNavBarLeftItem()));
    settle();
    auto screens = stack(3)->viewControllers();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], tab) << "the tab keeps its first page";
    auto orders = std::dynamic_pointer_cast<BaseViewController>(screens[1]);
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->className(), "PersonalCenterMyOrderViewController");
    EXPECT_FALSE(shell->tabBarShows());
    snapshot("goods-orders-above-home-services");

    // Their back arrow leads to 到家 with the tab bar.
    ASSERT_TRUE(orders->viewNavBarLeftItem());
    ASSERT_TRUE(harness.tap(orders->viewNavBarLeftItem()));
    settle();
    EXPECT_EQ(stack(3)->topViewController(), tab);
    EXPECT_EQ(stack(3)->viewControllers().size(), 1u);
    EXPECT_TRUE(shell->tabBarShows());
    EXPECT_TRUE(harness.tap(shell->tabBar()->itemButton(0))) << "the tab bar takes taps again";
    snapshot("home-after-paid-home-service");
}

// The overlay is up only while a payment is under way: an alert instead of a payment leaves the page usable,
// and every outcome takes the overlay away.
TEST_F(PaymentJourney, TheOverlayShowsOnlyWhileAPaymentIsUnderWay)
{
    auto home = stack(0);
    auto listener = std::make_shared<Listener>();
    // Each payment is of an order of its own: the wallet pays a trade number once.
    int orders = 0;
    auto pushPay = [&] {
        auto pay = std::make_shared<PayMethodViewController>();
        pay->setAmount(19.99);
        pay->setOrderId("W2-" + std::to_string(++orders));
        pay->setDelegate(listener);
        home->pushViewController(pay, false);
        settle();
        return pay;
    };
    auto& settings = foundation::Settings::shared();

    struct AlertCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;
        std::string alert;
        std::string button;
    };
    for (auto& c : std::vector<AlertCase> {
             { "WeChat not installed", {}, "提示/手机未安装微信，请安装微信", "确定" },
             { "the WeChat scheme present, WeChat not installed",
                 { { "can_open_schemes", "weixin" }, { "wechat_installed", "false" },
                     { "wechat_pay_api_base", server.baseURL() } },
                 "提示/手机未安装微信，请安装微信", "确定" },
             { "no merchant API address",
                 { { "can_open_schemes", "weixin" }, { "wechat_installed", "true" }, { "wechat_pay_api_base", "" } },
                 "提示信息/没有设置微信支付的接口地址，暂不能使用微信支付", "OK" },
             { "unified order refused",
                 { { "can_open_schemes", "weixin" }, { "wechat_installed", "true" },
                     { "wechat_pay_api_base", server.baseURL() },
                     { "wechat_pay_api_key", "00000000000000000000000000000000" } },
                 "提示信息/微信支付异常，请重新尝试~", "OK" },
         }) {
        SCOPED_TRACE(c.name);
        for (auto& [key, value] : c.settings)
            settings.set(key, value);
        listener->answers.clear();
        auto pay = pushPay();
        EXPECT_FALSE(overlayShows(*pay));
        ASSERT_TRUE(harness.tapText("微信支付"));
        ASSERT_TRUE(harness.runUntil([this] { return !alertTexts().empty(); }, 10s));
        EXPECT_EQ(alertTexts(), std::vector<std::string> { c.alert });
        ASSERT_TRUE(harness.pressAlertButton(c.button));
        settle();
        EXPECT_FALSE(overlayShows(*pay));
        // The page still takes taps: Alipay pays.
        kits::SimulatedWallet::shared().setOutcome(kits::Outcome::Success);
        ASSERT_TRUE(harness.tapText("支付宝支付"));
        ASSERT_TRUE(harness.runUntil([&] { return !listener->answers.empty(); }, 10s));
        settle();
        EXPECT_EQ(listener->answers, std::vector<std::string> { "ok" });
        EXPECT_FALSE(overlayShows(*pay));
        home->popToRootViewController(false);
        settle();
    }

    // Paid or cancelled in WeChat: up while WeChat has the payment, gone with its answer.
    settings.set("wechat_pay_api_key", kWeChatPayApiKey);
    for (auto [outcome, answer] :
        { std::pair { kits::Outcome::Success, "ok" }, std::pair { kits::Outcome::Cancel, "fail" } }) {
        listener->answers.clear();
        kits::SimulatedWallet::shared().setOutcome(outcome);
        auto pay = pushPay();
        // The merchant API keeps its answer back until the overlay has been looked at.
        auto held = hold(kUnifiedOrderPath);
        auto sent = server.requestsTo(kUnifiedOrderPath).size();
        ASSERT_TRUE(harness.tapText("微信支付"));
        ASSERT_TRUE(harness.runUntil([&] { return server.requestsTo(kUnifiedOrderPath).size() > sent; }, 10s));
        EXPECT_TRUE(overlayShows(*pay)) << "the unified order is under way";
        held->open();
        ASSERT_TRUE(harness.runUntil([&] { return !listener->answers.empty(); }, 10s));
        settle();
        EXPECT_EQ(listener->answers, std::vector<std::string> { answer });
        EXPECT_FALSE(overlayShows(*pay));
        EXPECT_TRUE(harness.findByText(answer == std::string("ok") ? "微信支付（已支付）" : "微信支付"));
        home->popToRootViewController(false);
        settle();
    }

    // Cancelled in the Alipay client.
    listener->answers.clear();
    kits::SimulatedWallet::shared().setOutcome(kits::Outcome::Cancel);
    auto pay = pushPay();
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil([&] { return !listener->answers.empty(); }, 10s));
    settle();
    EXPECT_EQ(listener->answers, std::vector<std::string> { "fail" });
    EXPECT_FALSE(overlayShows(*pay));
    snapshot("pay-method-after-cancel");
}

// The service's picture is square, in three bands (red, green, blue from the top). The header is three
// times as wide as high: filled at the picture's own proportions it shows the middle band only, cut at the
// header's edges; stretched it would show all three bands squeezed.
TEST_F(PaymentJourney, TheServicePictureFillsTheDetailHeaderAtItsOwnProportions)
{
    auto bands = ui::make<ui::View>(ui::Rect(0, 0, 90, 90));
    for (auto [y, colour] : { std::pair { 0, ui::Color::rgb255(255, 0, 0) },
             std::pair { 30, ui::Color::rgb255(0, 255, 0) }, std::pair { 60, ui::Color::rgb255(0, 0, 255) } }) {
        auto band = ui::make<ui::View>(ui::Rect(0, y, 90, 30));
        band->setBackgroundColor(colour);
        bands->addSubview(band);
    }
    // The file server answers the service's picture path from the uploads before its drawn demo picture.
    auto file = home.path() / "uploads" / "goods" / "cleaning.jpg";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(render::writePNG(*bands, file, 1));

    auto tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(harness.tapText("更多服务"));
    settle();
    ASSERT_TRUE(harness.tapText("家庭保洁"));
    settle();
    auto detail = std::dynamic_pointer_cast<DetailServiceViewController>(stack(3)->topViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(harness.runUntil([&] { return detail->servicePicture()->image().pixelWidth() == 90; }, 5s));
    app->window()->layoutIfNeeded();
    snapshot("service-detail-picture");

    auto header = detail->headerView();
    auto frame = header->convertRectToView(header->bounds(), nullptr);
    ASSERT_GT(frame.width(), 2 * frame.height());
    auto shot = render::snapshot(*app->window(), 1);
    auto colourAt = [&](double x, double y) {
        auto pixel = shot.pixels().at(static_cast<size_t>(std::lround(y)) * static_cast<size_t>(shot.pixelWidth())
            + static_cast<size_t>(std::lround(x)));
        return std::array<int, 3> { static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF) };
    };
    auto green = std::array<int, 3> { 0, 255, 0 };
    for (double x : { frame.minX() + 3, frame.midX(), frame.maxX() - 3 }) {
        SCOPED_TRACE(x);
        EXPECT_EQ(colourAt(x, frame.minY() + 3), green) << "top of the header";
        EXPECT_EQ(colourAt(x, frame.midY()), green);
        EXPECT_EQ(colourAt(x, frame.maxY() - 3), green) << "bottom of the header";
    }
    auto blue = std::array<int, 3> { 0, 0, 255 };
    EXPECT_NE(colourAt(frame.midX(), frame.maxY() + 3), blue) << "nothing of the picture below the header";
}

// A 到家 web order's pay page open in one home while another home of the resident pays the order: a tap asks the
// operator first, says the order is paid, marks the rows and hands nothing to the wallet.
TEST_F(PaymentJourney, AWebOrderPaidInAnotherHomeIsSaidPaidAndNotHandedToTheWallet)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_EQ(*tab->webVC()->scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, { "17", "S1", 25.5 }), "1");
    settle();
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(stack(3)->topViewController());
    ASSERT_TRUE(pay);

    // The other home: its wallet pays S1 and its app tells the operator, twice, as the web road does.
    std::ofstream(ledger, std::ios::app) << "alipay S1 25.50\n";
    operatorstub::RecordedRequest notice;
    notice.method = "POST";
    notice.params = { { "orderId", "17" } };
    for (int told = 0; told < operatorstub::HomeServicesService::kNoticesPerPayment; ++told)
        services.module<operatorstub::OrderService>().payOrder(notice);
    ASSERT_TRUE(services.module<operatorstub::HomeServicesService>().order("17")->paid);
    auto notices = server.requestsTo("kvtapp/rest/goodsModuleInfo/payOrder").size();

    auto tries = kits::AlipayClient::shared().orders().size();
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    settle();
    EXPECT_EQ(toastText(), "该订单已支付，无需再次付款");
    EXPECT_EQ(pay->stateText(), "该订单已支付，无需再次付款");
    EXPECT_TRUE(harness.findByText("支付宝支付（已支付）"));
    ASSERT_TRUE(harness.tapText("支付宝支付（已支付）"));
    settle();
    EXPECT_EQ(kits::AlipayClient::shared().orders().size(), tries) << "nothing handed to the wallet";
    EXPECT_EQ(ledgerLines(), std::vector<std::string> { "alipay S1 25.50" });
    EXPECT_EQ(server.requestsTo("kvtapp/rest/goodsModuleInfo/payOrder").size(), notices);
    EXPECT_EQ(stack(3)->topViewController(), pay);
    snapshot("pay-page-web-order-paid-elsewhere");
}
}

// Two homes of the resident pay the same web order at once by Alipay: both pay pages were told it is still to be
// paid; the other home's wallet paid and its app told the operator, and this home's wallet refuses the trade as paid
// already. The order is said paid on the operator's word and the web page hears it; this phone keeps no payment of
// it and shows none refused.
TEST_F(PaymentJourney, AWebOrderPaidByAnotherHomeWhileThisWalletWasAskedIsSaidPaidWithoutARefusal)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_EQ(*tab->webVC()->scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, { "17", "S1", 25.5 }), "1");
    settle();
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(stack(3)->topViewController());
    ASSERT_TRUE(pay);
    auto asked = std::make_shared<std::atomic<int>>(0);
    server.handle(
        operatorstub::OrderDetailService::kDetailPath, [this, asked](const operatorstub::RecordedRequest& request) {
            auto reply = services.module<operatorstub::OrderDetailService>().getOrderDetail(request);
            // The other home was answered alike; its wallet paid S1 and its app told the operator before this home's
            // wallet was asked.
            if (++*asked == 1) {
                std::ofstream(ledger, std::ios::app) << "alipay S1 25.50 payer=1001\n";
                operatorstub::RecordedRequest notice;
                notice.method = "POST";
                notice.params = { { "orderId", "17" } };
                for (int told = 0; told < operatorstub::HomeServicesService::kNoticesPerPayment; ++told)
                    services.module<operatorstub::OrderService>().payOrder(notice);
            }
            return reply;
        });
    auto walletAsked = kits::AlipayClient::shared().orders().size();
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    settle();
    ASSERT_EQ(kits::AlipayClient::shared().orders().size(), walletAsked + 1) << "this home's wallet was asked";
    EXPECT_EQ(ledgerLines().size(), 1u) << "and refused the trade paid already";
    EXPECT_GE(asked->load(), 2) << "the operator was asked again after the wallet's refusal";
    EXPECT_EQ(alertTexts(), std::vector<std::string> {}) << "no payment of this phone is said unconfirmed";
    EXPECT_EQ(toastText(), "该订单已支付");
    EXPECT_TRUE(pay->isPaid());
    EXPECT_FALSE(PaymentKeeper::kept(std::string("S1"))) << "this phone made no payment, and keeps none";
    auto& calls = tab->webVC()->scriptBridge().pageCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, (web::ScriptBridge::Arguments { "1", "S1", "25.50" }));
    snapshot("pay-page-web-order-paid-by-another-home-at-once");
}

// The app was killed right after its wallet paid a web order: the ledger line is all that is left. The platform
// tells the operator from its side, and the order is paid: its page says so and hands nothing to the wallet again.
TEST_F(PaymentJourney, AWebOrderWhoseAppDiedAfterTheWalletIsPaidByThePlatformsNotice)
{
    std::ofstream(ledger, std::ios::app) << "alipay S1 25.50 payer=1001\n";
    auto& platforms = services.module<operatorstub::PlatformNotices>();
    platforms.tell();
    ASSERT_TRUE(platforms.waitForNotices(std::chrono::seconds(20)));
    EXPECT_TRUE(services.module<operatorstub::HomeServicesService>().order("17")->paid);

    auto tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_EQ(*tab->webVC()->scriptBridge().callFromPage(ServiceOrderBridge::FunctionName, { "17", "S1", 25.5 }), "1");
    settle();
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(stack(3)->topViewController());
    ASSERT_TRUE(pay);
    auto tries = kits::AlipayClient::shared().orders().size();
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    settle();
    EXPECT_EQ(toastText(), "该订单已支付，无需再次付款");
    EXPECT_TRUE(harness.findByText("支付宝支付（已支付）"));
    EXPECT_EQ(kits::AlipayClient::shared().orders().size(), tries) << "nothing handed to the wallet";
    EXPECT_EQ(ledgerLines(), std::vector<std::string> { "alipay S1 25.50 payer=1001" });
    EXPECT_TRUE(services.module<operatorstub::OrderService>().books().owedBack().empty()) << "nothing to give back";
}

// A web order paid while the operator holds back its answers to the page's two notices: the pay page's next turn,
// with those answers still on their way, tells the operator nothing more, and once they come the page lands once on
// 支付成功 and the web page hears of the payment once.
TEST_F(PaymentJourney, AWebOrderWhoseNoticesAreOnTheirWayIsNotToldAgainAndLandsOnce)
{
    auto [tab, pay] = payWebOrderWithTheClockFixed();
    ASSERT_TRUE(pay);
    auto notices = [this] { return server.requestsTo(operatorstub::OrderService::kPayPath).size(); };
    auto onHold = hold(operatorstub::OrderService::kPayPath);
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    auto perPayment = static_cast<size_t>(operatorstub::HomeServicesService::kNoticesPerPayment);
    ASSERT_TRUE(harness.runUntil([&] { return notices() == perPayment; }, 10s)) << "the notices are on their way";

    foundation::Clock::advance(PayMethodViewController::kFirstRetell);
    foundation::RunLoop::main().drain();
    onHold->open();
    settle();
    EXPECT_EQ(notices(), perPayment) << "told once";
    auto pages = stack(3)->viewControllers();
    EXPECT_EQ(std::count_if(pages.begin(), pages.end(),
                  [](auto& page) { return std::dynamic_pointer_cast<CommitResultViewController>(page) != nullptr; }),
        1)
        << "landed once";
    EXPECT_EQ(tab->webVC()->scriptBridge().pageCalls().size(), 1u) << "the web page heard it once";
    EXPECT_FALSE(PaymentKeeper::kept(std::string("S1")));
    EXPECT_EQ(alertTexts(), std::vector<std::string> {});
    EXPECT_EQ(ledgerLines().size(), 1u) << "one payment";
}

// A web order paid while the operator's answers to the page's two notices are lost: the operator took them and
// paid the order, the app heard nothing and keeps the payment. Its next turn tells the payment again; the operator
// answers the repeat as it answered the first notices, and the page lands on 支付成功 with nothing said refused.
TEST_F(PaymentJourney, AWebOrderWhoseNoticeAnswersWereLostLandsWhenToldAgain)
{
    auto [tab, pay] = payWebOrderWithTheClockFixed();
    ASSERT_TRUE(pay);

    auto real = [this](const operatorstub::RecordedRequest& request) {
        return services.module<operatorstub::OrderService>().payOrder(request);
    };
    server.handle(operatorstub::OrderService::kPayPath, [real](const operatorstub::RecordedRequest& request) {
        auto reply = real(request);
        reply.status = 502;
        return reply;
    });
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    settle();
    auto notices = server.requestsTo(operatorstub::OrderService::kPayPath).size();
    ASSERT_EQ(notices, static_cast<size_t>(operatorstub::HomeServicesService::kNoticesPerPayment));
    ASSERT_TRUE(services.module<operatorstub::HomeServicesService>().order("17")->paid) << "the operator took them";
    ASSERT_TRUE(PaymentKeeper::kept(std::string("S1"))) << "the app heard no answer";
    EXPECT_EQ(stack(3)->topViewController(), pay);

    // The answers come through again: the page's next turn tells the payment again.
    server.handle(operatorstub::OrderService::kPayPath, real);
    foundation::Clock::advance(PayMethodViewController::kFirstRetell);
    settle();
    EXPECT_GT(server.requestsTo(operatorstub::OrderService::kPayPath).size(), notices) << "told again";
    EXPECT_EQ(alertTexts(), std::vector<std::string> {}) << "no payment said unconfirmed";
    auto kept = PaymentKeeper::kept(std::string("S1"));
    EXPECT_FALSE(kept) << "acknowledged, no longer kept" << (kept && kept->refused ? " (kept refused)" : "");
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(stack(3)->topViewController());
    ASSERT_TRUE(result);
    EXPECT_TRUE(harness.findByText("支付成功"));
    EXPECT_TRUE(harness.findByText("订单编号:S1"));
    auto& calls = tab->webVC()->scriptBridge().pageCalls();
    ASSERT_FALSE(calls.empty()) << "the web page hears of the payment";
    EXPECT_EQ(calls.back().arguments, (web::ScriptBridge::Arguments { "1", "S1", "25.50" }));
    EXPECT_EQ(ledgerLines().size(), 1u) << "one payment";
    EXPECT_TRUE(services.module<operatorstub::OrderService>().books().owedBack().empty()) << "nothing to give back";
    snapshot("commit-result-web-order-told-again");
}
