#pragma once

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "app/SurroundBusinessModel.h"
#include "app/UserModel.h"
#include "home/tab/CommunityMessageCollectionViewCell.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "server/HomeService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace homepage {

using namespace std::chrono_literals;
using Item = operatorstub::HomeService::Item;

inline const std::string kNetworkToast = "无法连接到网络，请检查网络后重试";
inline constexpr const char* kSlidePath = "kvtapp/rest/goodsSlideInfo/slideList";
inline constexpr const char* kWorkSlidePath = "kvtapp/rest/goodsSlideInfo/getSlideListByWork";
inline constexpr const char* kSellerPath = "kvtapp/rest/crmManageSellerInfo/manageSellerList";
inline constexpr const char* kNoticePath = "kvtapp/rest/goodsModuleInfo/getMsgPushDetail";
inline constexpr const char* kCartPath = "kvtapp/rest/goodsModuleInfo/getShoppingsDetail";
inline constexpr const char* kEntryLogPath = "kvtapp/rest/userInfo/saveHvrLoginLog";

// A screen that other layers' makers hand out in the tests: it answers with the class it stands for and
// keeps what it was made with.
class ProbeScreen : public BaseViewController {
public:
    ProbeScreen(std::string name, std::string argument)
        : m_name(std::move(name))
        , m_argument(std::move(argument))
    {
    }
    std::string className() const override { return m_name; }
    const std::string& argument() const { return m_argument; }

private:
    std::string m_name;
    std::string m_argument;
};

inline Item notice(const std::string& id, const std::string& type, const std::string& title,
    const std::string& msgType = "文字")
{
    return { { "msgId", id }, { "newsType", type }, { "titlel", title }, { "msgType", msgType } };
}

// The home page of project 7 in a navigation stack on a visible window, signed in as the demo resident 1001,
// against the stand-in operator with the demo data and every service module, on a fixed clock. The
// first-login coupon is never due. Tests set the project's data before showPage().
class HomePageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
        std::filesystem::copy(BRELLISK_DEMO_DATA, dataDir, std::filesystem::copy_options::recursive);
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->module<operatorstub::MarketingService>().scriptReply(
            operatorstub::MarketingService::kCheckPath, R"({"code":"0","subCode":"20"})");
        server.setDataDirectory(dataDir);
        services->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        foundation::Settings::shared().set("test_account_phone", "15802469357");
        signIn();
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString("projectId", "7");
        defaults.setString("projectName", "阳光花园");
        registerMakers();
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        // Pictures the cells asked for finish against this test's server, not a later one's.
        foundation::RunLoop::main().runUntil(
            [] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
        if (window)
            window->setRootViewController(nullptr);
        navigation.reset();
        page.reset();
        window.reset();
        app.reset();
        apptest::resetPlatform();
    }

    void signIn(const std::string& bindPhone = "")
    {
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        if (!bindPhone.empty())
            user["ownerCall"] = bindPhone;
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().clear();
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    void registerMakers()
    {
        auto& screens = Screens::shared();
        auto probe = [](const char* name) {
            return [name] { return std::make_shared<ProbeScreen>(name, ""); };
        };
        auto probeWithId = [](const char* name) {
            return [name](const std::string& id) { return std::make_shared<ProbeScreen>(name, id); };
        };
        screens.goodsList = probe("GoodsListViewController");
        screens.limitBuy = probe("LimitBuyViewController");
        screens.fleaMarketList = probe("FleaMarketListViewController");
        screens.surroundBusiness = probe("SurroundBusinessViewController");
        screens.personalCenter = probe("PersonalCenterViewController");
        screens.waresDetail = probeWithId("WaresDetailViewController");
        screens.grouponDetail = probeWithId("GrouponDetailViewController");
        screens.businessDetail = [](const SurroundBusinessModel& business) {
            return std::make_shared<ProbeScreen>("BusinessDetailViewController", business.businessId.value_or(""));
        };
    }

    operatorstub::HomeService& homeService() { return services->module<operatorstub::HomeService>(); }

    void setProject(const std::string& id, operatorstub::HomeService::Project project)
    {
        homeService().setProject(id, std::move(project));
    }

    // Shows the page and waits until its loads have been answered; the requests so far are then forgotten.
    void showPage()
    {
        page = std::make_shared<HomeViewController>();
        navigation = std::make_shared<ui::NavigationController>(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settle();
        server.clearRequests();
    }

    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        // What the loop runs can start further loads (a page pushed by a link loads its own): wait until a
        // drained loop leaves none in flight.
        for (int round = 0; round < 10; ++round) {
            loop.runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
            loop.drain();
            if (net::HttpClient::inFlight() == 0)
                break;
        }
        window->layoutIfNeeded();
    }

    size_t requestsTo(const char* path) const { return server.requestsTo(path).size(); }

    // Brings the page back on screen from a page pushed over it.
    void popBack()
    {
        navigation->popViewController(false);
        settle();
    }

    std::shared_ptr<ui::ViewController> topScreen() const { return navigation->topViewController(); }
    std::string topClass() const { return topScreen() ? topScreen()->className() : std::string(); }

    std::shared_ptr<ui::ScrollView> ticker() const
    {
        auto cell = page->cell();
        return cell ? cell->scrollview() : nullptr;
    }

    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    static std::vector<std::string> params(const operatorstub::RecordedRequest& request)
    {
        std::vector<std::string> pairs;
        for (auto& [key, value] : request.params)
            pairs.push_back(key + "=" + value);
        return pairs;
    }

    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<HomeViewController> page;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
