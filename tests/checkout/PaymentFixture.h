/*
 * Shared fixture for the checkout and payment tests. SetUp starts the local operator server on the
 * demo data, registers a WeChat Pay merchant, writes the payment settings with two key pairs, then
 * creates the app, registers the checkout screens and shows a window with a navigation stack.
 * showPayPage pushes a pay page whose delegate is the PaymentListener, and waitForAnswers waits
 * until that listener has heard enough callbacks. TearDown stops the server first, waits for
 * pending network work, dismisses any alerts and resets Screens, so nothing carries over into the
 * next test.
 */
#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/PayMethodViewDelegate.h"
#include "app/Screens.h"
#include "checkout/CheckoutScreens.h"
#include "checkout/payment/PayMethodViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/AppSwitch.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/kits/WeChatClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "server/WeChatPayService.h"
#include "tests/app/AppTestSupport.h"
#include "tests/checkout/TestKeys.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace paytest {

using namespace std::chrono_literals;

// The same merchant constants are given to the server's WeChat Pay module and to the app's
// settings, so both sides agree on app id, merchant id and key.
inline constexpr const char* kWeChatAppId = "wx1234567890abcdef";
inline constexpr const char* kMchId = "1900000109";
inline constexpr const char* kApiKey = "k0k8j7l0j2p9q0t7z5m4conidvahdrap";
inline constexpr const char* kPartner = "2088101122136241";
inline constexpr const char* kSeller = "pay@brellisk.example";

// What a paying page hears.
class PaymentListener : public PayMethodViewDelegate {
public:
    // Each callback appends one entry, so answers keeps the calls in order; for example, a success
    // with result "R" followed by a failure gives {"ok:R", "fail"}.
    void paymentOkTodo() override { answers.push_back("ok"); }
    void paymentOkTodo(const std::string& result) override { answers.push_back("ok:" + result); }
    void paymentFailTodo() override { answers.push_back("fail"); }
    std::vector<std::string> answers;
};

// A page that stands in for one the checkout opens, named after it.
class PageProbe : public BaseViewController {
public:
    // className returns the given name, so code and tests that compare class names see the page
    // this probe replaces. kind keeps the number passed to the maker.
    PageProbe(std::string name, int kind)
        : name(std::move(name))
        , kind(kind)
    {
    }
    std::string className() const override { return name; }
    std::string name;
    int kind;
};

// The app delegate with its URL routing, a visible window with a navigation stack, the stand-in operator with
// every module (the merchant of this test known to its WeChat Pay API), the merchant's settings with a key
// pair made for the run (key 0) and the stand-in Alipay's own key pair (key 1).
class PaymentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        services = std::make_unique<operatorstub::OperatorServices>(BRELLISK_DEMO_DATA);
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        services->install(server);
        // The merchant is added before start, so the server knows it from the first request.
        weChatPay().addMerchant(kWeChatAppId, kMchId, kApiKey);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        auto& settings = foundation::Settings::shared();
        // The keys are split across the two sides: the app gets the merchant's private key and
        // Alipay's public key, and the server gets the opposite halves, so each side signs with
        // its own private key and checks with the other's public key. wechat_pay_api_base points
        // at the local server.
        for (auto& [key, value] : std::vector<std::pair<std::string, std::string>> {
                 { "alipay_partner", kPartner },
                 { "alipay_seller", kSeller },
                 { "alipay_private_key", merchantKey().privateKey },
                 { "alipay_public_key", alipayKey().publicKey },
                 { "standin_alipay_merchant_public_key", merchantKey().publicKey },
                 { "standin_alipay_private_key", alipayKey().privateKey },
                 { "wechat_app_id", kWeChatAppId },
                 { "wechat_pay_mch_id", kMchId },
                 { "wechat_pay_api_key", kApiKey },
                 { "wechat_pay_api_base", server.baseURL() },
                 { "wechat_pay_body", "阳光物业" },
             })
            settings.set(key, value);
        // The settings are written before the app delegate is made, so they are in place when
        // initializePlat runs.
        app = std::make_shared<AppDelegate>();
        app->initializePlat();
        kits::WeChatClient::shared().registerApp(kWeChatAppId);
        LoginConfig::Instance().changeNetStatus(2);
        registerCheckoutScreens();
        // This is set after registerCheckoutScreens so it overrides that registration, and the
        // order type is kept in the probe's kind.
        Screens::shared().myOrders = [](int type) { return std::make_shared<PageProbe>("PersonalCenterMyOrderViewController", type); };
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        // A plain root page at the bottom means each pushed page has something to pop back to.
        root = std::make_shared<BaseViewController>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        foundation::RunLoop::main().runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        foundation::RunLoop::main().drain();
        // Visible alerts are dismissed with button 0 and no animation, so none carry into the next
        // test.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        app.reset();
        // Assigning a default Screens drops every maker set by SetUp or by a test.
        Screens::shared() = Screens {};
        apptest::resetPlatform();
    }

    // Index 0 is the merchant's pair and index 1 is Alipay's, matching how SetUp splits them
    // across the settings.
    static const TestKeyPair& merchantKey() { return TestKeyPair::shared(2048, 0); }
    static const TestKeyPair& alipayKey() { return TestKeyPair::shared(2048, 1); }
    operatorstub::WeChatPayService& weChatPay() { return services->module<operatorstub::WeChatPayService>(); }

    // The pay page for an order, pushed above the opener.
    std::shared_ptr<PayMethodViewController> showPayPage(double amount, std::optional<std::string> orderId,
        std::optional<std::string> daojiaNo = std::nullopt)
    {
        // The opener is pushed under the pay page and kept in a member, so tests can check what
        // happens to the page the payment returns to.
        opener = std::make_shared<BaseViewController>();
        navigation->pushViewController(opener, false);
        auto page = std::make_shared<PayMethodViewController>();
        page->setAmount(amount);
        page->setOrderId(std::move(orderId));
        page->setDaojiaNo(std::move(daojiaNo));
        page->setDelegate(listener);
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        // Draining after layout runs the work the page queued as it appeared, before the test
        // continues.
        foundation::RunLoop::main().drain();
        return page;
    }

    bool waitForAnswers(size_t count, std::chrono::milliseconds bound = 10s)
    {
        // Returns false if fewer than count answers arrive within the bound (10 s by default).
        // Using >= means extra answers still count as success.
        return harness.runUntil([&] { return listener->answers.size() >= count; }, bound);
    }

    static std::vector<std::string> alertTexts()
    {
        std::vector<std::string> texts;
        // Each visible alert becomes "title/message"; for example, title "T" with message "M"
        // gives "T/M".
        for (auto& alert : ui::AlertView::visibleAlerts())
            texts.push_back(alert->title() + "/" + alert->message());
        return texts;
    }

    // Members are destroyed in reverse order, so the harness and listener go first, the server is
    // destroyed before the services its handlers use, and home is destroyed last.
    testsupport::TestHome home;
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BaseViewController> root;
    std::shared_ptr<BaseViewController> opener;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<PaymentListener> listener { std::make_shared<PaymentListener>() };
    testsupport::UiHarness harness;
};

}
