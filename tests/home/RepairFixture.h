#pragma once

#include "tests/support/ResidentPageFixture.h"

#include "app/Screens.h"
#include "platform/foundation/Settings.h"
#include "platform/media/ImagePickerController.h"
#include "server/RepairService.h"
#include "server/SuggestionService.h"

namespace repairtest {

using namespace std::chrono_literals;

inline const std::string kNetworkToast = "无法连接到网络，请检查网络后重试";
inline constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";
inline constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";
using Repairs = operatorstub::RepairService;

// The result page as the checkout registers it, standing in with what it was made with.
class ResultProbe : public BaseViewController {
public:
    ResultProbe(int origin, std::string title, std::string desc)
        : origin(origin)
        , title(std::move(title))
        , desc(std::move(desc))
    {
    }
    std::string className() const override { return "CommitResultViewController"; }
    int origin;
    std::string title, desc;
};

// A page of the repair posts in a navigation stack on a visible window, above a plain root, signed in as the
// demo resident 1001 of project 7, against the stand-in operator with the demo data and every module.
class RepairFixture : public testsupport::ResidentPageFixture {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        server.setUploadDirectory(home.path() / "uploads");
        startOperator(BRELLISK_DEMO_DATA);
        app = std::make_shared<AppDelegate>();
        LoginConfig::Instance().changeNetStatus(2);
        signIn();
        chooseDemoProject();
        Screens::shared().commitResult = [](int origin, const std::string& title, const std::string& desc) {
            return std::make_shared<ResultProbe>(origin, title, desc);
        };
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

    void signIn() { signInAs({ { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" } }); }

    void signOut()
    {
        LoginConfig::Instance().userLogout();
        app->userArray().clear();
    }

    Repairs& repairs() { return services->module<Repairs>(); }

    // Pushes the page and waits until its first loads are answered.
    template<class Page>
    std::shared_ptr<Page> show(std::shared_ptr<Page> page)
    {
        return pushAndAnswer(std::move(page));
    }

    void settle() { settleRequests(); }
};
}
