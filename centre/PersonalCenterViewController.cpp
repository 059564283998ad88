/*
 * Drives the page's lifecycle. Loading builds the sign-in view and the personal-centre view once,
 * and every appearance calls initView, which places exactly one of them beneath the page's other
 * subviews. Sign-in state is read afresh each time from the app delegate's user list, so a sign-in
 * or sign-out made on another page shows when this one reappears. The code button's countdown is
 * stopped whenever the sign-in view is shown, and when the page leaves while nobody is signed in.
 */
#include "centre/PersonalCenterViewController.h"

#include "account/AccountForm.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kTabBarHeight = 49;
constexpr double kTopBarsHeight = 64;

}

std::shared_ptr<PersonalCenterViewController> PersonalCenterViewController::self()
{
    // Needs the page to be owned by a shared pointer, as the registered factory makes it;
    // shared_from_this throws std::bad_weak_ptr otherwise.
    return std::static_pointer_cast<PersonalCenterViewController>(shared_from_this());
}

bool PersonalCenterViewController::isSignedIn() const
{
    // A missing delegate counts as signed out.
    auto* app = Common::appDelegate();
    return app && !app->userArray().empty();
}

void PersonalCenterViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我");
    setHidesBottomBarWhenPushed(false);

    // Both views are built here, once, because initView on each appearance only moves them in and
    // out of the view tree.
    buildUserInfoView();
    buildLoginView();
    ui::EndEditingTapGestureRecognizer::addTo(*view());

    m_checkBox->setSelected(true);
    // The demo's test account is filled in to start with, so that the demo signs in with one tap; its code
    // proves only its number.
    auto testPhone = AppConfig::testAccountPhone();
    auto testCode = AppConfig::testAccountCode();
    if (!testPhone.empty() && !testCode.empty()) {
        m_loginUserName->setText(testPhone);
        m_code->setText(testCode);
        m_randString.issue(testCode, testPhone);
    }

    auto& defaults = foundation::UserDefaults::standard();
    // Missing keys give empty ids; they are read only here, so a change to either key reaches the
    // module-entry log only once the page is loaded again.
    m_logUserId = defaults.string("User_UserId_Key").value_or("");
    m_logProjectId = defaults.string("projectId").value_or("");
}

void PersonalCenterViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Runs on every appearance, so the tab bar is shown again whenever this page comes back on
    // top.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}

void PersonalCenterViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // The state is chosen after every appearance, so returning from a pushed page picks up a
    // sign-in or sign-out made there.
    initView();
}

void PersonalCenterViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // While signed out the code countdown does not run on with the page away; while signed in it
    // is left alone.
    if (!isSignedIn())
        stopTiming();
}

void PersonalCenterViewController::initView()
{
    // Only the two state views come and go: the base screen's overlay and keyboard bar stay.
    m_loginView->removeFromSuperview();
    // Removing both first keeps a single state view in place even when the state has flipped since
    // the last appearance.
    m_userInfoView->removeFromSuperview();

    auto screen = ui::Window::screenSize();
    // The space between the bars: on a 667-point-high screen the height is 667 − 49 − 64 = 554.
    ui::Rect frame(0, 0, screen.width, screen.height - kTabBarHeight - kTopBarsHeight);
    if (!isSignedIn()) {
        m_loginView->setFrame(frame);
        // What the resident typed stays: coming back from the agreement page must not wipe it.
        view()->insertSubview(m_loginView, 0);
        stopTiming();
        navigationItem().title = "登录";
        return;
    }

    navigationItem().title = "我";
    m_userInfoView->setFrame(frame);
    m_table->setFrame(m_userInfoView->bounds());
    view()->insertSubview(m_userInfoView, 0);
    // An avatar handed back by the profile page wins over the stored address.
    if (m_myAvatar)
        m_headIcon->setImage(*m_myAvatar);
    else
        loadAvatar(LoginConfig::Instance().userIcon());
    // Houses are fetched only when the login record also says signed in, a second check beside the
    // delegate's user list.
    if (LoginConfig::Instance().userLogged())
        getAddressInfo();
    // The menu rows depend on isSignedIn, so the table is reloaded after every switch.
    m_table->reloadData();
}
