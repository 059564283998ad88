#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/BaseViewController.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "app/UserModel.h"
#include "mall/detail/WaresOrderSubmitting.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/CartService.h"
#include "server/GoodsService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace malltest {

using namespace std::chrono_literals;

inline const std::string kNetworkToast = "无法连接到网络，请检查网络后重试";
inline constexpr const char* kSavePath = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
inline constexpr const char* kDetailPath = "kvtapp/rest/goodsModuleInfo/getGoodsDetail";
inline constexpr const char* kCommentsPath = "kvtapp/rest/goodsModuleInfo/getEvaluations";

// A page of a higher layer that the makers hand out: it answers with the class it stands for and keeps
// what the goods detail page hands to the buy-now page.
class ProbeScreen : public BaseViewController, public WaresOrderSubmitting {
public:
    explicit ProbeScreen(std::string name)
        : m_name(std::move(name))
    {
    }
    std::string className() const override { return m_name; }
    void setWaresDetail(std::shared_ptr<WaresDetail> detail) override { waresDetail = std::move(detail); }
    void setPaymentTypes(std::vector<std::string> types) override { paymentTypes = std::move(types); }
    void setRemainCount(std::string count) override { remainCount = std::move(count); }

    std::shared_ptr<WaresDetail> waresDetail;
    std::vector<std::string> paymentTypes;
    std::string remainCount;

private:
    std::string m_name;
};

// A mall page in a navigation stack on a visible window, signed in as the demo resident 1001 in project 7,
// against the stand-in operator with the demo catalogue and every service module, on a fixed clock.
class MallPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        setClock("2026-12-13 10:00:00");
        std::filesystem::copy(BRELLISK_DEMO_DATA, dataDir, std::filesystem::copy_options::recursive);
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        server.setDataDirectory(dataDir);
        services->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        net::ImageLoader::install();
        LoginConfig::Instance().changeNetStatus(2);
        signIn();
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString("projectId", "7");
        defaults.setString("projectName", "阳光花园");
        auto& screens = Screens::shared();
        screens.shoppingCart = [] { return std::make_shared<ProbeScreen>("ShoppingCartViewController"); };
        screens.waresOrderSubmit = [] { return std::make_shared<ProbeScreen>("WaresOrderSubmitViewController"); };
        screens.grouponDetail = [](const std::string&) { return std::make_shared<ProbeScreen>("GrouponDetailViewController"); };
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        foundation::RunLoop::main().runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        app.reset();
        apptest::resetPlatform();
    }

    static void setClock(const std::string& text)
    {
        foundation::Clock::setNow(*foundation::DateFormat::parse(text, "yyyy-MM-dd HH:mm:ss"));
    }

    void signIn()
    {
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().clear();
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    void show(std::shared_ptr<ui::ViewController> page)
    {
        navigation = std::make_shared<ui::NavigationController>(std::move(page));
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settle();
    }

    void push(std::shared_ptr<ui::ViewController> page)
    {
        navigation->pushViewController(std::move(page), false);
        settle();
    }

    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        loop.runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        loop.drain();
        window->layoutIfNeeded();
    }

    operatorstub::GoodsService& goods() { return services->module<operatorstub::GoodsService>(); }
    operatorstub::CartService& cart() { return services->module<operatorstub::CartService>(); }

    std::shared_ptr<ui::ViewController> topScreen() const { return navigation->topViewController(); }
    std::string topClass() const { return topScreen() ? topScreen()->className() : std::string(); }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }
    static void clearToast() { AppToast::shareInstance()->removeFromSuperview(); }

    // The server's cart of the resident as "project/goods/style/count".
    std::vector<std::string> serverCart()
    {
        std::vector<std::string> lines;
        for (auto& line : cart().cartOf("1001"))
            lines.push_back(line.projectId + "/" + line.goodsId + "/" + line.style + "/" + std::to_string(line.count));
        return lines;
    }
    // The local cart lines of the project as "goods/style/count".
    static std::vector<std::string> localCart()
    {
        std::vector<std::string> lines;
        for (auto& line : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0))
            lines.push_back(line->wsId().value_or("") + "/" + line->waresStyle().value_or("") + "/"
                + std::to_string(line->count()));
        return lines;
    }

    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
