#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/BaseModel.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/PayMethodViewDelegate.h"
#include "app/Screens.h"
#include "app/UserModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/HomeServicesService.h"
#include "server/OperatorServices.h"
#include "server/OrderService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace homeservices {

using namespace std::chrono_literals;

// The pay-method page as the checkout registers it, standing in with what it was made with.
class PayProbe : public BaseViewController {
public:
    std::string className() const override { return "PayMethodViewController"; }
    double amount { 0 };
    std::optional<std::string> orderId, daojiaNo;
    std::weak_ptr<PayMethodViewDelegate> delegate;
};

// The result page as the checkout registers it.
class ResultProbe : public BaseViewController {
public:
    std::string className() const override { return "CommitResultViewController"; }
    int origin { -1 };
    std::string title, desc, coupons;
};

// A visible window with a navigation stack, the app delegate, the resident 1001 of project 7 signed in, and
// the stand-in operator with the demo data and every module.
class HomeServicesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        services = std::make_unique<operatorstub::OperatorServices>(BRELLISK_DEMO_DATA);
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        services->install(server);
        // The operator takes a payment of a home-service order only on the word of the wallet's ledger.
        services->module<operatorstub::OrderService>().setWalletLedger(ledger);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        Record user { { "userId", "1001" }, { "userName", "李雷" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
        foundation::UserDefaults::standard().setString("projectId", "7");
        auto& screens = Screens::shared();
        screens.payMethod = [](double amount, const std::optional<std::string>& orderId,
                                const std::optional<std::string>& daojiaNo, std::weak_ptr<PayMethodViewDelegate> delegate) {
            auto page = std::make_shared<PayProbe>();
            page->amount = amount;
            page->orderId = orderId;
            page->daojiaNo = daojiaNo;
            page->delegate = std::move(delegate);
            return page;
        };
        screens.commitResultWithCoupons = [](int origin, const std::string& title, const std::string& desc,
                                              const std::string& coupons) {
            auto page = std::make_shared<ResultProbe>();
            page->origin = origin;
            page->title = title;
            page->desc = desc;
            page->coupons = coupons;
            return page;
        };
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
        window->setRootViewController(navigation);
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        settle();
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        app.reset();
        Screens::shared() = Screens {};
        apptest::resetPlatform();
    }

    void settle()
    {
        // Pictures are not waited for: the pages' texts and requests are what these tests look at.
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, 10s);
        foundation::RunLoop::main().drain();
        if (window)
            window->layoutIfNeeded();
    }

    template<class Page> std::shared_ptr<Page> show(std::shared_ptr<Page> page)
    {
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        settle();
        return page;
    }

    std::shared_ptr<ui::ViewController> top() const { return navigation->topViewController(); }
    operatorstub::HomeServicesService& homeServices() { return services->module<operatorstub::HomeServicesService>(); }

    // The simulated wallet's record of a payment, as the real pay page would leave it.
    void walletPaid(const std::string& orderNo) { std::ofstream(ledger, std::ios::app) << "alipay " << orderNo << "\n"; }

    testsupport::TestHome home;
    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
