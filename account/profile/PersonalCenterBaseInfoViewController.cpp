/*
 * Builds the profile screen by hand from fixed-height rows stacked down the view: the avatar row,
 * then the base info, security, points and address rows with separator lines, and a sign-out
 * button after a gap. Each row's tap reaches a page method through a weak pointer, and most of
 * these push a new page onto the navigation controller. The security row is relabelled on each
 * appearance from the stored login type and the bound phone. Sign-out clears the user data, makes
 * the sign-in page the root and warns when the sign-out could not be saved.
 */
#include "account/profile/PersonalCenterBaseInfoViewController.h"

#include "account/addresses/RoadAddressManageViewController.h"
#include "account/profile/PersonalCenterIntegralViewController.h"
#include "account/profile/PersonalCenterModBaseInfoViewController.h"
#include "account/signin/PersonalCenterBindTelViewController.h"
#include "account/signin/PersonalCenterModPwdViewController.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/FullStorageNotice.h"
#include "app/LoginConfig.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

using Page = PersonalCenterBaseInfoViewController;

// The avatar row starts 10 points down and is 80 high; every other row is 50 high, and the
// sign-out button sits 20 below the last row.
constexpr double kAvatarRowY = 10;
constexpr double kAvatarRowHeight = 80;
constexpr double kAvatarSize = 60;
constexpr double kRowHeight = 50;
constexpr double kGroupGap = 20;

ui::Color textColor() { return ui::Color::rgb255(51, 51, 51); }
ui::Color detailColor() { return ui::Color::rgb255(140, 140, 140); }

// A grey chevron 30 points from the right edge and 15 wide, taking the full row height so it is
// centred vertically.
std::shared_ptr<ui::Label> makeArrow(double width, double height)
{
    auto arrow = ui::make<ui::Label>(ui::Rect(width - 30, 0, 15, height));
    arrow->setText("›");
    arrow->setFont(ui::Font::systemFont(24));
    arrow->setTextColor(ui::Color::rgb255(190, 190, 190));
    return arrow;
}

// A row's title and detail texts sit left of the arrow.
std::shared_ptr<ui::Label> makeDetail(double width, const std::string& text)
{
    // Right-aligned in the right half and ending 35 from the edge to clear the arrow; on a
    // 375-point screen it spans x 187.5 to 340.
    auto label = ui::make<ui::Label>(ui::Rect(width / 2, 0, width / 2 - 35, kRowHeight));
    label->setText(text);
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(detailColor());
    label->setTextAlignment(ui::TextAlignment::Right);
    return label;
}

}

std::shared_ptr<PersonalCenterBaseInfoViewController> PersonalCenterBaseInfoViewController::self()
{
    return std::static_pointer_cast<PersonalCenterBaseInfoViewController>(shared_from_this());
}

// One-based lookup into the separator lines; 0, negative numbers or numbers past the stored lines
// give null.
std::shared_ptr<ui::View> PersonalCenterBaseInfoViewController::hLine(int number) const
{
    if (number < 1 || number > static_cast<int>(m_hLines.size()))
        return nullptr;
    return m_hLines[static_cast<size_t>(number - 1)];
}

// Makes a full-width white row at y, with an optional 22-point icon, the title (moved to x 47 when
// there is an icon) and the arrow, and adds it to the view. The tap runs action on this page
// through a weak pointer, so it does nothing once the page is gone.
std::shared_ptr<ui::Button> PersonalCenterBaseInfoViewController::makeRow(
    double y, const std::string& icon, const std::string& title, void (Page::*action)())
{
    // The width comes from the screen, not from the view's bounds.
    auto width = ui::Window::screenSize().width;
    auto row = ui::Button::make(ui::Rect(0, y, width, kRowHeight));
    row->setBackgroundColor(ui::Color::whiteColor());
    std::weak_ptr<Page> weak = self();
    row->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
        if (auto page = weak.lock())
            ((*page).*action)();
    });
    if (!icon.empty()) {
        auto image = ui::make<ui::ImageView>(ui::Rect(15, (kRowHeight - 22) / 2, 22, 22));
        image->setImage(ui::Image::named(icon));
        row->addSubview(image);
    }
    auto label = ui::make<ui::Label>(ui::Rect(icon.empty() ? 15 : 47, 0, width / 2, kRowHeight));
    label->setText(title);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(textColor());
    row->addSubview(label);
    row->addSubview(makeArrow(width, kRowHeight));
    view()->addSubview(row);
    return row;
}

std::shared_ptr<ui::View> PersonalCenterBaseInfoViewController::makeLine(double y)
{
    auto width = ui::Window::screenSize().width;
    // Drawn half a point above y, on the bottom edge of the row above, and indented 15 points on
    // the left.
    auto line = ui::make<ui::View>(ui::Rect(15, y - 0.5, width - 15, 0.5));
    line->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    view()->addSubview(line);
    return line;
}

void PersonalCenterBaseInfoViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("个人资料");
    setNavBarLeftItemAsBackArrow();
    // The login type is read once; showSecurityRow and toModPassword both compare against this
    // copy.
    m_loginType = LoginConfig::Instance().loginType();

    auto width = ui::Window::screenSize().width;
    std::weak_ptr<Page> weak = self();

    m_headIcon = ui::Button::make(ui::Rect(0, kAvatarRowY, width, kAvatarRowHeight));
    m_headIcon->setBackgroundColor(ui::Color::whiteColor());
    m_headIcon->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickHeadSel();
    });
    auto avatarTitle = ui::make<ui::Label>(ui::Rect(15, 0, width / 2, kAvatarRowHeight));
    avatarTitle->setText("头像");
    avatarTitle->setFont(ui::Font::systemFont(15));
    avatarTitle->setTextColor(textColor());
    m_headIcon->addSubview(avatarTitle);
    m_myAvatar = ui::make<ui::ImageView>(
        ui::Rect(width - 35 - kAvatarSize, (kAvatarRowHeight - kAvatarSize) / 2, kAvatarSize, kAvatarSize));
    m_myAvatar->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_myAvatar->setCornerRadius(kAvatarSize / 2);
    m_myAvatar->setClipsToBounds(true);
    m_headIcon->addSubview(m_myAvatar);
    m_headIcon->addSubview(makeArrow(width, kAvatarRowHeight));
    view()->addSubview(m_headIcon);

    // y runs down the page: 90 after the avatar row, 140 after base info, 190 after security, 240
    // after points, then 290 + 20 = 310 for sign-out.
    double y = kAvatarRowY + kAvatarRowHeight;
    m_hLines[0] = makeLine(y);
    makeRow(y, "BaseInfoIcon", "基本信息", &Page::toModBaseInfo);
    y += kRowHeight;
    m_hLines[1] = makeLine(y);

    // The security row: the password change, or for WeChat and phone sign-ins the phone binding
    // (showSecurityRow, on every appearance).
    m_secRow = ui::Button::make(ui::Rect(0, y, width, kRowHeight));
    m_secRow->setBackgroundColor(ui::Color::whiteColor());
    m_secRow->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->toModPassword();
    });
    m_secIcon = ui::make<ui::ImageView>(ui::Rect(15, (kRowHeight - 22) / 2, 22, 22));
    m_secIcon->setImage(ui::Image::named("ModPwdIcon"));
    m_secRow->addSubview(m_secIcon);
    m_secLabel = ui::make<ui::Label>(ui::Rect(47, 0, width / 2 - 47, kRowHeight));
    m_secLabel->setText("修改密码");
    m_secLabel->setFont(ui::Font::systemFont(15));
    m_secLabel->setTextColor(textColor());
    m_secRow->addSubview(m_secLabel);
    m_telLabel = makeDetail(width, "");
    // The number reaches 15 points from the edge, into the arrow's place, because the arrow is
    // hidden whenever a phone is bound.
    m_telLabel->setFrame(ui::Rect(width / 2, 0, width / 2 - 15, kRowHeight));
    m_telLabel->setHidden(true);
    m_secRow->addSubview(m_telLabel);
    m_telStatueLabel = makeDetail(width, "未绑定");
    m_telStatueLabel->setHidden(true);
    m_secRow->addSubview(m_telStatueLabel);
    m_secRightIcon = makeArrow(width, kRowHeight);
    m_secRow->addSubview(m_secRightIcon);
    view()->addSubview(m_secRow);
    y += kRowHeight;
    m_hLines[2] = makeLine(y);

    makeRow(y, "IntegralIcon", "我的积分", &Page::toIntegral);
    y += kRowHeight;
    m_hLines[3] = makeLine(y);
    makeRow(y, "AddressIcon", "地址管理", &Page::toAddress);
    y += kRowHeight + kGroupGap;

    auto logout = ui::Button::make(ui::Rect(0, y, width, kRowHeight));
    logout->setBackgroundColor(ui::Color::whiteColor());
    logout->setTitle("退出登录");
    logout->setTitleColor(ui::Color::rgb255(230, 67, 64));
    logout->titleLabel()->setFont(ui::Font::systemFont(16));
    logout->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->loginOut();
    });
    view()->addSubview(logout);

    // The opener's picture when it has one, else the stored avatar address.
    auto placeholder = ui::Image::named("head");
    // A non-empty image given by the opener wins, and no address is loaded.
    if (!m_myAvatarImg.isEmpty()) {
        m_myAvatar->setImage(m_myAvatarImg);
        return;
    }
    auto icon = LoginConfig::Instance().userIcon();
    if (!icon || icon->empty()) {
        m_myAvatar->setImage(placeholder);
        return;
    }
    // An absolute http or https address is used as it is; anything else goes through
    // Common::setCorrectURL first.
    auto url = icon->starts_with("http://") || icon->starts_with("https://") ? *icon : Common::setCorrectURL(icon);
    m_myAvatar->setImageURL(url, placeholder);
}

void PersonalCenterBaseInfoViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    showSecurityRow();
}

void PersonalCenterBaseInfoViewController::showSecurityRow()
{
    // Other login types keep the password row built in viewDidLoad.
    if (m_loginType != 1 && m_loginType != 2)
        return;
    m_secLabel->setText("手机绑定");
    m_secIcon->setImage(ui::Image::named("TelBind"));
    auto phone = LoginConfig::Instance().getBindPhone();
    // A missing or empty phone counts as unbound: the status text and arrow show and the number
    // hides. A bound phone shows only the number.
    bool bound = phone && !phone->empty();
    m_telLabel->setText(bound ? *phone : std::string());
    m_telLabel->setHidden(!bound);
    m_telStatueLabel->setHidden(bound);
    m_secRightIcon->setHidden(bound);
}

void PersonalCenterBaseInfoViewController::push(std::shared_ptr<ui::ViewController> page)
{
    // Without a navigation controller nothing is pushed.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::move(page), true);
}

void PersonalCenterBaseInfoViewController::toModBaseInfo()
{
    push(std::make_shared<PersonalCenterModBaseInfoViewController>());
}

void PersonalCenterBaseInfoViewController::toModPassword()
{
    // Login types other than 1 and 2 go to the password change page.
    if (m_loginType != 1 && m_loginType != 2) {
        push(std::make_shared<PersonalCenterModPwdViewController>());
        return;
    }
    // A bound phone stays bound: the row only shows it.
    auto phone = LoginConfig::Instance().getBindPhone();
    if (phone && !phone->empty())
        return;
    auto bind = std::make_shared<PersonalCenterBindTelViewController>();
    bind->setIsFirstLogin(false);
    push(bind);
}

void PersonalCenterBaseInfoViewController::toIntegral()
{
    auto points = std::make_shared<PersonalCenterIntegralViewController>();
    // The points page gets the avatar image handed to this page, which may be empty.
    points->setMyAvatar(m_myAvatarImg);
    push(points);
}

void PersonalCenterBaseInfoViewController::toAddress()
{
    // The contact addresses, to manage rather than to pick from.
    auto addresses = std::make_shared<RoadAddressManageViewController>();
    addresses->setShowType(0);
    addresses->setIsAddressSel(0);
    push(addresses);
}

void PersonalCenterBaseInfoViewController::loginOut()
{
    // The event is logged before any user state is cleared.
    kits::Statistics::shared().event("login_exit");
    if (auto* app = Common::appDelegate())
        app->userArray().clear();
    // The result is read only after the sign-in page is shown, so the root changes whether or not
    // the save worked.
    bool saved = LoginConfig::Instance().userLogout();
    // The sign-in page becomes the window's root; this page goes with the old one.
    Common::weiXinLoginOrIphoneLogin();
    // The sign-out holds (the next start is signed out) and is written once a save works; the resident hears that
    // it is not written yet, rather than of settings in general.
    if (!saved) {
        // lacksSpace separates a full-storage failure from other save errors; this decides both
        // whether the storage notice appears and which toast text is shown.
        bool full = foundation::UserDefaults::lacksSpace(foundation::UserDefaults::standard().saveError());
        if (full)
            FullStorageNotice::tell();
        Common::showBottomToast(full ? "手机存储空间已满，退出登录尚未保存" : "退出登录尚未保存，稍后将自动保存");
    }
}
