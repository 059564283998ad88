#pragma once

#include "tests/support/ResidentPageFixture.h"

#include "app/RequestFailure.h"

#include "server/FleaMarketService.h"
#include "server/SuggestionService.h"

namespace fleatest {

using namespace std::chrono_literals;
using Flea = operatorstub::FleaMarketService;

inline constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";
inline constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";

// A flea-market page in a navigation stack on a visible window, above a plain root, signed in as the demo
// resident 1001 of project 7 (阳光花园), against the stand-in operator with the demo data and every module.
class FleaMarketFixture : public testsupport::ResidentPageFixture {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        net::ImageLoader::install();
        server.setUploadDirectory(home.path() / "uploads");
        startOperator(BRELLISK_DEMO_DATA);
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        signIn();
        chooseDemoProject();
        openWindow();
        stackOverPlainRoot();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        waitForRequests();
        foundation::RunLoop::main().drain();
        closeApp();
        apptest::resetPlatform();
    }

    void signIn()
    {
        signInAs({ { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" },
            { "ownerPhone", "13800138000" } });
    }

    void signOut()
    {
        LoginConfig::Instance().userLogout();
        app->userArray().clear();
    }

    Flea& flea() { return services->module<Flea>(); }

    // An item of resident 1001 in project 7, published and approved or pending as asked.
    Flea::Item item(const std::string& stId, const std::string& title, const std::string& state = "1",
        const std::string& personId = "1001", const std::string& projectId = "7")
    {
        Flea::Item made;
        made.stId = stId;
        made.title = title;
        made.price = "10.00";
        made.degree = "全新";
        made.person = "李雷";
        made.phone = "13800138000";
        made.personId = personId;
        made.projectId = projectId;
        made.gcId = "511";
        made.state = state;
        made.createTime = "2026-12-01 10:00:00";
        return made;
    }

    template<class Page>
    std::shared_ptr<Page> show(std::shared_ptr<Page> page)
    {
        return pushAndAnswer(std::move(page));
    }

    void settle() { settleRequests(); }
};
}
