/*
 * Fixture and helpers for the shopping-cart tests. SetUp starts the local operator server on the
 * demo data, signs in resident 1001 in project "7" and shows a window. A test then sets the
 * server's cart through cart() and calls openCart, which pushes the cart page and settles.
 * serverCart, localCart and sectionIds turn the server's cart, the local database and the page's
 * sections into string lists that tests can compare. TearDown stops the server before anything
 * else is torn down.
 */
#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/CartService.h"
#include "server/CouponService.h"
#include "server/GoodsService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace carttest {

using namespace std::chrono_literals;

// Paths of the cart and goods endpoints on the operator server, for tests to use.
inline constexpr const char* kSavePath = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
inline constexpr const char* kDetailPath = "kvtapp/rest/goodsModuleInfo/getShoppingsDetail";
inline constexpr const char* kBySellerPath = "kvtapp/rest/goodsModuleInfo/getGoodsBySeller";
inline constexpr const char* kCouponsPath = "kvtapp/rest/goodsModuleInfo/getCouponsInfoForGoods";

// A cart line of the server for the demo resident in project 7.
inline operatorstub::CartService::Line line(const std::string& goodsId, const std::string& style, int64_t count)
{
    // Fields follow CartService::Line's order: project "7", goods id, style, count, and a
    // value-initialised last member.
    return { "7", goodsId, style, count, {} };
}

// Signed in as the demo resident 1001 in project 7 on a visible window, against the stand-in operator with
// every module and the demo catalogue. The server's cart is set by each test.
class CartPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears platform state left by a previous test before anything new is built.
        apptest::resetPlatform();
        services = std::make_unique<operatorstub::OperatorServices>(BRELLISK_DEMO_DATA);
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        // Modules are installed before start so their routes exist from the first request; if
        // start fails, the ASSERT returns from SetUp and gtest skips the test body.
        services->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        net::ImageLoader::install();
        LoginConfig::Instance().changeNetStatus(2);
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
        // Project "7" matches the project that line() gives server cart lines, so the page and the
        // server refer to the same project.
        foundation::UserDefaults::standard().setString("projectId", "7");
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        // Stopping comes first, then settle lets pending requests finish or fail while the window
        // and pages still exist. The root is cleared before the shared pointers are dropped, and
        // platform state is reset last.
        settle();
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        app.reset();
        apptest::resetPlatform();
    }

    void settle()
    {
        // Waits up to 5 s for no HTTP request and no image download to be pending, then drains the
        // remaining queued work. runUntil's result is ignored, so a timeout does not fail the test
        // by itself; the drain and layout still run.
        auto& loop = foundation::RunLoop::main();
        loop.runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        loop.drain();
        if (window)
            window->layoutIfNeeded();
    }

    // The cart page pushed from a goods page, once it has filled its list.
    std::shared_ptr<ShoppingCartViewController> openCart()
    {
        // A plain root page sits below the cart, so the cart is a pushed page rather than the
        // navigation root.
        auto root = std::make_shared<BaseViewController>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        cartPage = std::make_shared<ShoppingCartViewController>();
        cartPage->setEFromType(1);
        navigation->pushViewController(cartPage, false);
        // Settling after the push lets the page's requests finish, so the returned page has
        // already filled its list.
        settle();
        return cartPage;
    }

    // The references point into services and stay valid only while services exists.
    operatorstub::CartService& cart() { return services->module<operatorstub::CartService>(); }
    operatorstub::GoodsService& goods() { return services->module<operatorstub::GoodsService>(); }

    // The server's cart as "goods/style/count".
    std::vector<std::string> serverCart()
    {
        // Sorted so comparisons don't depend on the server's order; for example, goods "12" in
        // style "S" with count 3 reads "12/S/3".
        std::vector<std::string> lines;
        for (auto& each : cart().cartOf("1001"))
            lines.push_back(each.goodsId + "/" + each.style + "/" + std::to_string(each.count));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The local goods lines of the project as "goods/style/count".
    static std::vector<std::string> localCart()
    {
        std::vector<std::string> lines;
        // Type 0 selects the goods lines. A missing id or style becomes empty, so a line with
        // neither and count 1 reads "//1".
        for (auto& each : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0))
            lines.push_back(each->wsId().value_or("") + "/" + each->waresStyle().value_or("") + "/"
                + std::to_string(each->count()));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The page's sections as lists of goods ids.
    static std::vector<std::vector<std::string>> sectionIds(const ShoppingCartViewController& page)
    {
        // Unlike the other helpers this one is not sorted: it keeps the page's sections and their
        // order, so tests can check both the grouping and the order.
        std::vector<std::vector<std::string>> sections;
        for (auto& section : page.cartGoodsArray()) {
            sections.emplace_back();
            for (auto& each : section)
                sections.back().push_back(each->wsId().value_or(""));
        }
        return sections;
    }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        // Returns empty when the toast is not in a superview or has no label, so a toast removed
        // by clearToast reads as "".
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }
    static void clearToast() { AppToast::shareInstance()->removeFromSuperview(); }
    // The alert on screen, if any.
    static std::shared_ptr<ui::AlertView> shownAlert()
    {
        auto alerts = ui::AlertView::visibleAlerts();
        // Takes the last alert in visibleAlerts, or null when none is shown.
        return alerts.empty() ? nullptr : alerts.back();
    }
    std::string topClass() const
    {
        // Before openCart there is no navigation controller, so this returns "".
        auto top = navigation ? navigation->topViewController() : nullptr;
        return top ? top->className() : std::string();
    }

    // Members are destroyed in reverse order, so the server goes before the services whose
    // handlers it calls, and home is destroyed last.
    testsupport::TestHome home;
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ShoppingCartViewController> cartPage;
};

}
