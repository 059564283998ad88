/*
 * Builds the WeChat sign-in page and runs its two-step sign-in. viewDidLoad draws an avatar, a
 * greeting, a green WeChat button and a centred agreement row on a background view placed beneath
 * the base screen's own subviews. A tap checks the agreement box, logs a statistics event and asks
 * the social kit to authorize through WeChat. didAuthorize keeps the account's union id as the
 * openid, and wxXMPPLogin posts it to the server. didReceiveSignInReply then rebuilds the app
 * delegate's user list with login type 1 and re-roots the app once.
 */
#include "account/signin/PersonalWeinXinLoginViewController.h"

#include "account/AccountForm.h"
#include "account/signin/ProtocoViewController.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/SocialKit.h"
#include "platform/kits/Statistics.h"
#include "platform/kits/WeChatClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

// The module path of the server sign-in request below.
constexpr const char* kModule = "rest/crmServiceInfo";
}

void PersonalWeinXinLoginViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("登陆");

    auto root = view();
    double width = ui::Window::screenSize().width;
    m_backgroundView = ui::make<ui::View>(root->bounds());
    m_backgroundView->setBackgroundColor(ui::Color::rgb255(255, 244, 232));
    // Index 0 puts the background under every subview the base screen has already added.
    root->insertSubview(m_backgroundView, 0);

    // Centred horizontally: an 80-point image at (width - 80) / 2, so x 147.5 on a 375-wide
    // screen. A corner radius of half the side clips it to a circle.
    m_imageView = ui::make<ui::ImageView>(ui::Rect((width - 80) / 2, 60, 80, 80));
    m_imageView->setImage(ui::Image::named("head"));
    m_imageView->setCornerRadius(40);
    m_imageView->setClipsToBounds(true);
    m_backgroundView->addSubview(m_imageView);

    auto welcome = ui::make<ui::Label>(ui::Rect(0, 156, width, 26));
    welcome->setText("欢迎回家");
    welcome->setFont(ui::Font::boldSystemFont(20));
    welcome->setTextColor(ui::Color::rgb255(85, 85, 85));
    welcome->setTextAlignment(ui::TextAlignment::Center);
    m_backgroundView->addSubview(welcome);
    auto hint = ui::make<ui::Label>(ui::Rect(0, 186, width, 20));
    hint->setText("使用微信账号一键登录");
    hint->setFont(ui::Font::systemFont(14));
    hint->setTextColor(ui::Color::rgb255(140, 140, 140));
    hint->setTextAlignment(ui::TextAlignment::Center);
    m_backgroundView->addSubview(hint);

    std::weak_ptr<PersonalWeinXinLoginViewController> weak
        = std::static_pointer_cast<PersonalWeinXinLoginViewController>(shared_from_this());

    m_weiXinLoginButton = AccountForm::makePrimaryButton(ui::Rect(30, 250, width - 60, 46), "微信登录");
    m_weiXinLoginButton->setBackgroundColor(ui::Color::rgb255(1, 204, 0));
    m_weiXinLoginButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->weiXinLoginClick();
    });
    m_backgroundView->addSubview(m_weiXinLoginButton);

    // The agreement line under the button: box, note and link, centred as one.
    double rowY = 312;
    m_registerBooButton
        = AccountForm::makeCheckBox(ui::Rect(0, rowY, 24, 24), "weiXincheckBoxNO@2x", "weiXincheckBoxOK@2x");
    m_registerBooButton->setSelected(true);
    m_registerBooButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->registerBoolButtonClick();
    });
    // The note and the link start with zero width and are sized to their text, because the row's
    // centring needs their real widths.
    auto note = AccountForm::makeNote(ui::Rect(0, rowY, 0, 24), "我已阅读并同意");
    note->sizeToFit();
    m_protocolButton = AccountForm::makeLinkButton(ui::Rect(0, rowY, 0, 24), "《用户使用协议》");
    m_protocolButton->titleLabel()->sizeToFit();
    double linkWidth = m_protocolButton->titleLabel()->frame().width() + 4;
    double noteWidth = note->frame().width();
    // The three pieces are centred as one block. On a 375-wide screen, with a note 98 wide and a
    // link 110 wide (text plus 4), x = (375 - 232) / 2 = 71.5. The box then sits at 71.5, the note
    // at 95.5 and the link at 193.5.
    double x = (width - (24 + noteWidth + linkWidth)) / 2;
    m_registerBooButton->setFrame(ui::Rect(x, rowY, 24, 24));
    note->setFrame(ui::Rect(x + 24, rowY, noteWidth, 24));
    m_protocolButton->setFrame(ui::Rect(x + 24 + noteWidth, rowY, linkWidth, 24));
    m_protocolButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->userProtocolButton();
    });
    m_backgroundView->addSubview(m_registerBooButton);
    m_backgroundView->addSubview(note);
    m_backgroundView->addSubview(m_protocolButton);
}

void PersonalWeinXinLoginViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Shows the tab bar each time the page appears, when it sits in a tab bar controller.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}

void PersonalWeinXinLoginViewController::registerBoolButtonClick()
{
    m_registerBooButton->setSelected(!m_registerBooButton->isSelected());
}

void PersonalWeinXinLoginViewController::userProtocolButton()
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<ProtocoViewController>(), true);
}

void PersonalWeinXinLoginViewController::weiXinLoginClick()
{
    // With the box unticked, an alert with no delegate and no extra buttons shows. Neither the
    // statistics event nor the sign-in runs.
    if (!m_registerBooButton->isSelected()) {
        auto alert = std::make_shared<ui::AlertView>("温馨提醒", "请同意用户使用协议",
            std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
        alert->show();
        return;
    }
    kits::Statistics::shared().event("login_wechat");
    wxLogin();
}

void PersonalWeinXinLoginViewController::wxLogin()
{
    // The kit answers later; the page stays alive for it, as a block holding the page would.
    auto self = std::static_pointer_cast<PersonalWeinXinLoginViewController>(shared_from_this());
    kits::SocialKit::shared().authorize(kits::SocialPlatform::WeChatSession,
        [self](const kits::AuthorizeResult& result) { self->didAuthorize(result); });
}

void PersonalWeinXinLoginViewController::didAuthorize(const kits::AuthorizeResult& result)
{
    // Backing out of WeChat, or an error there, leaves the page as it was; a WeChat that is not there to ask is
    // said, or the tap would seem to do nothing.
    if (result.status != kits::AuthorizeResult::Status::Success) {
        if (result.status == kits::AuthorizeResult::Status::Failed && !kits::WeChatClient::shared().isInstalled()) {
            auto alert = std::make_shared<ui::AlertView>("提示", "手机未安装微信，请安装微信",
                std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
            alert->show();
        }
        return;
    }
    auto account = kits::SocialKit::shared().account(kits::SocialPlatform::WeChatSession);
    // No account, or an empty union id, ends with a toast and leaves any earlier openid untouched.
    if (!account || account->unionid.empty()) {
        Common::showBottomToast("error:登陆失败");
        return;
    }
    // The union id is what is stored as openid and sent to the server.
    m_openid = account->unionid;
    wxXMPPLogin();
}

void PersonalWeinXinLoginViewController::wxXMPPLogin()
{
    // value_or sends an empty openid if this runs before any authorization. Type "1" goes with
    // every request, and the project id only when one is stored.
    Parameters parameters { { "openid", m_openid.value_or("") }, { "type", "1" } };
    if (auto project = foundation::UserDefaults::standard().string("projectId"))
        parameters.emplace_back("projectId", *project);
    auto self = std::static_pointer_cast<PersonalWeinXinLoginViewController>(shared_from_this());
    getArrayFromServer(
        kModule, "registerOwnerByOpenid", std::string("POST"), parameters, "list",
        [self](const RecordList& list) { self->didReceiveSignInReply(list); }, RequestFailure::toast());
}

void PersonalWeinXinLoginViewController::didReceiveSignInReply(const RecordList& list)
{
    auto* app = Common::appDelegate();
    if (!app)
        return;
    // The user list is emptied before the reply is read. So an empty reply, or one whose first
    // item says "2", leaves the list empty.
    app->userArray().clear();
    bool signedIn = false;
    for (auto& item : list) {
        auto result = item.find("result");
        // Result "2" stops the loop at once. Users from earlier items stay, and the app is
        // re-rooted only if one was added. For a reply of ["1", "2"], the first user is kept and
        // the app re-rooted.
        if (result != item.end() && result->second == "2") {
            Common::showBottomToast("账号已被禁用");
            break;
        }
        // Result "1" only adds a toast. Any other value, or none, is still taken as a signed-in
        // user.
        if (result != item.end() && result->second == "1")
            Common::showBottomToast("注册并登陆");
        auto user = BaseModel::fromDictionary<UserModel>(item);
        user->setLoginType(1);
        app->userArray().push_back(user);
        LoginConfig::Instance().saveUserInfo(item, 1);
        signedIn = true;
    }
    // One new root for the whole reply, however many users it held: every re-rooting would build a new tab
    // shell (or project picker) and throw the previous one away.
    if (signedIn)
        app->loadSWRevealViewController();
}
