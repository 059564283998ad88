#pragma once

#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/RequestFailure.h"
#include "app/UserModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/AddressBookService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace addressbooktest {

// The module prefix that requestsTo puts before an operation name.
inline const std::string kModule = "kvtapp/rest/crmServiceInfo/";

// A screen below the page under test, so that the page has somewhere to go back to.
class OpenerScreen : public BaseViewController {
public:
    // Gives the opener its own class name in place of the base class's.
    std::string className() const override { return "OpenerScreen"; }
};

// The stand-in operator with the address book module on loopback, an app delegate that is not launched
// with a signed-in resident in its user list, and a navigation stack on a visible window.
class AddressBookFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        // An empty store with no user and no records is seeded before the server starts.
        seed("", {});
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        signIn("1001");
        // A fixed window size gives the page the same layout in every test.
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<OpenerScreen>());
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        // Runs after the server stops, so requests still in flight end and their callbacks run
        // before the window and stack are taken down.
        settle();
        // The root is cleared before the stack and window are released.
        window->setRootViewController(nullptr);
        navigation.reset();
        window.reset();
        app.reset();
        apptest::resetPlatform();
    }

    // A fresh store whose demo user is userId, holding records (houses are those with a buildingId), in order.
    void seed(const std::string& userId, const std::vector<Record>& records)
    {
        // The store files go in a folder named after the module path, under dataDir.
        auto folder = dataDir / "kvtapp/rest/crmServiceInfo";
        std::string houses, all;
        for (auto& record : records) {
            std::string item = "<buildingLocation>";
            for (auto& [key, value] : record)
                item += "<" + key + ">" + value + "</" + key + ">";
            item += "</buildingLocation>";
            all += item;
            // Only a record with a non-empty buildingId counts as a house. For example, seed(u,
            // {house("1", "1"), contact("2")}) puts relateId 1 in getBuildLocation and both
            // records, in order, in crmBuildLocation.
            if (record.contains("buildingId") && !record.at("buildingId").empty())
                houses += item;
        }
        write(folder / "registerOwnerByOpenid.xml", "<root><list><userId>" + userId + "</userId></list></root>");
        write(folder / "getBuildLocation.xml", "<list>" + houses + "</list>");
        write(folder / "crmBuildLocation.xml", "<list>" + all + "</list>");
        // Replaces any earlier module, which reads the files just written, and installs its
        // handlers on the server again.
        book = std::make_unique<operatorstub::AddressBookService>(dataDir);
        book->install(server);
    }

    static Record house(
        const std::string& relateId, const std::string& authen, const std::string& projectName = "阳光花园")
    {
        // The buildingId "B-" + relateId makes the record a house for seed; isDefault is fixed at
        // "2".
        return { { "relateId", relateId }, { "projectId", "7" }, { "projectName", projectName },
            { "buildingId", "B-" + relateId }, { "address", "3栋 " + relateId }, { "authen", authen },
            { "isDefault", "2" }, { "contactName", "李雷" }, { "contactTel", "13800138000" } };
    }

    static Record contact(const std::string& relateId, const std::string& isDefault = "2")
    {
        // An empty buildingId keeps a contact out of the houses list.
        return { { "relateId", relateId }, { "projectId", "" }, { "projectName", "" }, { "buildingId", "" },
            { "address", "南门 " + relateId }, { "authen", "" }, { "isDefault", isDefault },
            { "contactName", "韩梅梅" }, { "contactTel", "13900139000" } };
    }

    void signIn(const std::string& userId)
    {
        // The account is "1380013" followed by the id, so 1001 gives 13800131001.
        Record user { { "userId", userId }, { "userAccount", "1380013" + userId } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        // The app's user list is cleared so that it holds just the newly signed-in user.
        app->userArray().clear();
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    }

    std::shared_ptr<RoadAddressManageViewController> openBook(int64_t showType, int32_t isAddressSel = 0)
    {
        auto page = std::make_shared<RoadAddressManageViewController>();
        // Both settings are made before the page is pushed.
        page->setShowType(showType);
        page->setIsAddressSel(isAddressSel);
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        settle();
        return page;
    }

    // Runs the loop until every request has been answered and its callback has run.
    void settle()
    {
        // The result is not checked; if the wait times out, the drain and layout still run.
        harness.runUntil([] { return net::HttpClient::inFlight() == 0; });
        foundation::RunLoop::main().drain();
        if (window)
            window->layoutIfNeeded();
    }

    static std::vector<std::string> relateIds(const RoadAddressManageViewController& page)
    {
        std::vector<std::string> ids;
        // Kept in the page's own order.
        for (auto& record : page.roadDataArray())
            ids.push_back(record->relateId());
        return ids;
    }

    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() ? toast->textLabel()->text() : std::string();
    }

    static void hideToast() { AppToast::shareInstance()->removeFromSuperview(); }

    static std::vector<std::string> alerts()
    {
        std::vector<std::string> shown;
        for (auto& alert : ui::AlertView::visibleAlerts())
            shown.push_back(alert->title() + "|" + alert->message());
        return shown;
    }

    static foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

    size_t requestsTo(const std::string& operation) const { return server.requestsTo(kModule + operation).size(); }

    static void write(const std::filesystem::path& file, const std::string& body)
    {
        std::filesystem::create_directories(file.parent_path());
        // The XML declaration is put before every body, and binary mode writes the bytes
        // unchanged.
        std::ofstream(file, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << body;
    }

    testsupport::TestHome home;
    // Built from home, so it is declared after home.
    std::filesystem::path dataDir { home.path() / "data" };
    std::unique_ptr<operatorstub::AddressBookService> book;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

}
