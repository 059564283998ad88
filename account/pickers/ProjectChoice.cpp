/*
 * Carries a choice out of either picker. The user defaults are written key by key with each
 * earlier value kept aside, so a failed synchronise puts all three back, and the sign-in record is
 * sealed after the write and again after a restore. The server hears of the choice only for a
 * signed-in resident, and leaving either pops the picker or makes a new tab shell the window's
 * root.
 */
#include "account/pickers/ProjectChoice.h"

#include "app/AppDelegate.h"
#include "app/BaseViewController.h"
#include "app/Common.h"
#include "app/FullStorageNotice.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/UserAgent.h"
#include "app/UserModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <utility>
#include <vector>

namespace {

// An absent value removes the key, so a later reader finds no value rather than an empty string.
void setOrRemove(foundation::UserDefaults& defaults, const char* key, const std::optional<std::string>& value)
{
    if (value)
        defaults.setString(key, *value);
    else
        defaults.remove(key);
}

}

bool ProjectChoice::store(const std::optional<std::string>& projectId, const std::optional<std::string>& projectName,
    const std::optional<std::string>& qrCode)
{
    auto& defaults = foundation::UserDefaults::standard();
    const std::pair<const char*, const std::optional<std::string>&> chosen[] = {
        { "projectId", projectId },
        { "projectName", projectName },
        { "qrCode", qrCode },
    };
    // Each key's stored value, of whatever type, is read before it is overwritten; an absent one
    // is kept as absent, so the restore below removes that key again.
    std::vector<std::pair<const char*, std::optional<foundation::Value>>> earlier;
    for (auto& [key, value] : chosen) {
        earlier.emplace_back(key, defaults.object(key));
        setOrRemove(defaults, key, value);
    }
    // The sign-in record holds the choice to its check from now on.
    LoginConfig::sealProjectChoice();
    // The choice's own toast tells this failure, so the store does not post it as well.
    if (defaults.synchronize(foundation::UserDefaults::FailureNotice::ByCaller))
        return true;
    for (auto& [key, value] : earlier) {
        if (value)
            defaults.set(key, *value);
        else
            defaults.remove(key);
    }
    // Called again after the restore, so the sign-in record is sealed on the values put back
    // rather than on those that failed to save.
    LoginConfig::sealProjectChoice();
    // The save error picks the wording: a full device also gets the storage notice, and any other
    // failure asks the resident to try later.
    bool full = foundation::UserDefaults::lacksSpace(defaults.saveError());
    if (full)
        FullStorageNotice::tell();
    Common::showBottomToast(full ? "手机存储空间已满，所选小区未能保存" : "所选小区未能保存，请稍后重试");
    return false;
}

void ProjectChoice::syncProjectInfoToServer(BaseViewController& road, const std::string& projectId)
{
    const auto& record = LoginConfig::Instance();
    if (!record.userLogged())
        return;
    // The reply handler is empty: the request is sent only for what it records on the server.
    road.getArrayFromServer(
        "rest/crmServiceInfo", "serviceTypeList", std::string("GET"),
        Parameters { { "projectId", projectId }, { "userId", record.userID() } }, "serviceType", [](RecordList) {},
        // The estate's services follow the choice only once the operator has it: the resident is told.
        RequestFailure::toast());
}

void ProjectChoice::leave(BaseViewController& picker, bool isRootVC)
{
    if (isRootVC) {
        showTabShell();
        return;
    }
    if (auto* navigation = picker.navigationController())
        navigation->popViewController(true);
}

void ProjectChoice::showTabShell()
{
    auto* app = Common::appDelegate();
    // The app delegate's window is preferred; the key window serves when there is no delegate or
    // it has no window.
    auto* window = app && app->window() ? app->window().get() : ui::Window::keyWindow();
    if (!window) {
        foundation::Log::warning("no window to show the tab shell in");
        return;
    }
    const auto& record = LoginConfig::Instance();
    if (app && app->userArray().empty() && record.userLogged()) {
        auto user = record.getUserInfo();
        if (user->isLogin())
            app->userArray().push_back(user);
    }
    // The presenter of the bottom presentation dismisses it without animation before the root
    // changes, so no presented page stays above the new shell.
    if (!window->presentedStack().empty()) {
        auto bottom = window->presentedStack().front();
        if (auto* presenter = bottom->presentingViewController())
            presenter->dismissViewController(false);
    }
    window->setRootViewController(std::make_shared<MainViewController>());
}

void ProjectChoice::showTabShellAfterSignIn()
{
    UserAgent::UserAgentMenthd();
    showTabShell();
}
