/*
 * Shared setup for the profile-editor tests. It writes XML seed files under a per-test data
 * directory, runs the operator's service modules over them on a local server, points the app at
 * that server, and gives it a visible window with a navigation stack. ProfileFixture's helpers
 * sign a user into both places the app reads (the LoginConfig record and the live user list), push
 * pages, wait for requests and the main loop to finish, and read the toast and alerts. The seeds
 * must exist before the services object is built over the directory, and TearDown stops the server
 * before anything else is released.
 */
#pragma once

#include "account/profile/PersonalCenterCustomerClassTableViewCell.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/BaseViewController.h"
#include "app/LoginConfig.h"
#include "app/RequestFailure.h"
#include "app/UserModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/OperatorServices.h"
#include "server/OwnerProfileService.h"
#include "server/RegionService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace profiletest {

using namespace std::chrono_literals;

// Request paths relative to the operator's base URL; tests filter recorded requests by them and
// swap their handlers.
inline constexpr const char* kCityListPath = "kvtapp/rest/cityInfo/cityList";
inline constexpr const char* kOwnerListPath = "kvtapp/rest/projectSettingInfo/getOwnerList";
inline constexpr const char* kClassPath = "kvtapp/rest/crmServiceInfo/customProperty";
inline constexpr const char* kEditPath = "kvtapp/rest/crmServiceInfo/editOwnerInfo";

// Creates missing parent directories, then truncates and writes the file in binary mode so the
// bytes land unchanged; the stream closes at the end of the statement.
inline void writeFile(const std::filesystem::path& file, const std::string& contents)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
}

// Two provinces with their cities, one resident with a region, and the customer classes (one of them
// without a name).
inline void writeSeeds(const std::filesystem::path& dataDir)
{
    // Provinces use the same cityId and cityName tags as their cities; picking 浙江省 and then 杭州市
    // resolves to 330000 and 330100, the ids the save test expects.
    writeFile(dataDir / "seed" / "regions.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><regions>"
        "<province><cityId>330000</cityId><cityName>浙江省</cityName>"
        "<city><cityId>330100</cityId><cityName>杭州市</cityName></city>"
        "<city><cityId>330200</cityId><cityName>宁波市</cityName></city></province>"
        "<province><cityId>440000</cityId><cityName>广东省</cityName>"
        "<city><cityId>440300</cityId><cityName>深圳市</cityName></city></province>"
        "</regions>");
    // Owner 1001 matches demoUser's id, name and phone; its region ids 440000 and 440300 are the
    // second province and its one city.
    writeFile(dataDir / "seed" / "owners.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><owners><ownerInfo><userId>1001</userId>"
        "<ownerName>韩梅</ownerName><sex>1</sex><ownerPhone>13911112222</ownerPhone>"
        "<customPropert>业主</customPropert><priviceId>440000</priviceId><cityId>440300</cityId>"
        "</ownerInfo></owners>");
    // Sits under the data directory at kClassPath plus .xml; P9 has no propertyName, so the class
    // page shows only P1 and P3.
    writeFile(dataDir / "kvtapp" / "rest" / "crmServiceInfo" / "customProperty.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
        "<result><propertyId>P1</propertyId><propertyName>业主</propertyName></result>"
        "<result><propertyId>P9</propertyId></result>"
        "<result><propertyId>P3</propertyId><propertyName>租户</propertyName></result>"
        "</list>");
}

// The texts of the rows a table shows, top to bottom.
inline std::vector<std::string> shownRows(const ui::TableView& table)
{
    // Cells are sorted by their top edge so the result reads top to bottom whatever order
    // visibleCells returns.
    auto cells = table.visibleCells();
    std::sort(cells.begin(), cells.end(), [](auto& a, auto& b) { return a->frame().minY() < b->frame().minY(); });
    std::vector<std::string> texts;
    for (auto& cell : cells) {
        // Cells of other types are skipped, not counted as empty rows.
        if (auto row = std::dynamic_pointer_cast<PersonalCenterCustomerClassTableViewCell>(cell))
            texts.push_back(row->getText());
    }
    return texts;
}

// The stand-in operator with every service module over the seeds above, an app delegate for the signed-in
// user, and a window whose navigation stack starts at a plain page.
class ProfileFixture : public ::testing::Test {
protected:
    // The platform is reset first so nothing from an earlier test carries over. Seeds are written
    // before OperatorServices is built over dataDir, modules are installed before the server
    // starts, a failed start ends the test here, and the app is pointed at the server before
    // AppDelegate exists.
    void SetUp() override
    {
        apptest::resetPlatform();
        writeSeeds(dataDir);
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        server.setDataDirectory(dataDir);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        window->makeKeyAndVisible();
        // The stack starts at a plain page, so popToRootViewController leaves a page on the window
        // between cases.
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        // Runs what is left on the main loop while the window and app still exist.
        settle();
        // The window lets go of the stack before navigation and app are released; the platform
        // reset comes last.
        window->setRootViewController(nullptr);
        navigation.reset();
        app.reset();
        apptest::resetPlatform();
    }

    // The sign-in record and the live user, as a phone sign-in leaves them.
    void signIn(const Record& user)
    {
        // The editor checks both the saved record and the live user list, so both are filled, with
        // login type 2 in each.
        LoginConfig::Instance().saveUserInfo(user, 2);
        auto model = BaseModel::fromDictionary<UserModel>(user);
        model->setLoginType(2);
        app->userArray().push_back(model);
    }

    // Same id, name, sex and phone as the seeded owner 1001; area has one blank between the names.
    static Record demoUser()
    {
        return { { "userId", "1001" }, { "userName", "韩梅" }, { "sex", "1" }, { "ownerPhone", "13911112222" },
            { "propertyId", "P1" }, { "propertyName", "业主" }, { "area", "广东省 深圳市" } };
    }

    template<class Page>
    std::shared_ptr<Page> push(std::shared_ptr<Page> page)
    {
        // Not animated and laid out at once, so the page is on top and has frames when this
        // returns.
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        return page;
    }

    // Runs until no request is under way and the main loop has handed every answer to its screen.
    void settle()
    {
        // Waits until no HTTP request is in flight, then drains the main loop a few rounds so work
        // posted by drained work also runs, and lays the window out again.
        harness.runUntil([] { return net::HttpClient::inFlight() == 0; });
        for (int i = 0; i < 4; ++i)
            foundation::RunLoop::main().drain();
        window->layoutIfNeeded();
    }

    bool waitForRequests(const std::string& path, size_t count)
    {
        // Five-second limit; settles even on a timeout and reports whether the count was reached.
        bool arrived = harness.runUntil([&] { return server.requestsTo(path).size() >= count; }, 5s);
        settle();
        return arrived;
    }

    std::shared_ptr<ui::ViewController> top() const { return navigation->topViewController(); }

    // The toast is a single shared view that counts as shown only while it has a superview;
    // otherwise this returns an empty string.
    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() ? toast->textLabel()->text() : "";
    }

    static void hideToast() { AppToast::shareInstance()->removeFromSuperview(); }

    // Messages of the alerts on screen, in visibleAlerts order.
    static std::vector<std::string> alertMessages()
    {
        std::vector<std::string> shown;
        for (auto& alert : ui::AlertView::visibleAlerts())
            shown.push_back(alert->message());
        return shown;
    }

    static void dismissAlerts()
    {
        // Presses button 0 of each without animation.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    }

    // Typed access to the installed modules, for seeding and reading server-side records.
    operatorstub::RegionService& regions() { return services->module<operatorstub::RegionService>(); }
    operatorstub::OwnerProfileService& owners() { return services->module<operatorstub::OwnerProfileService>(); }

    // Members are built in this order and destroyed in reverse: home comes first because dataDir
    // is built from its path, and it outlives the server and services that use the directory.
    testsupport::TestHome home;
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667)) };
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
