/*
 * Builds the points page: an accent-coloured header with the avatar, the "LV." member level and
 * the current points, and a white row below it that opens the points rules. Every value comes from
 * the stored sign-in user and LoginConfig, read once in viewDidLoad, so the page shows what was
 * stored when it loaded. The avatar uses the image the opener passed through setMyAvatar if there
 * is one, and otherwise loads from the stored icon address. The rule row's action holds the page
 * weakly, so the button never keeps the page alive.
 */
#include "account/profile/PersonalCenterIntegralViewController.h"

#include "account/profile/PersonalCenterIntegralRuleViewController.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kHeadHeight = 170;
constexpr double kAvatarSize = 72;
constexpr double kRowHeight = 46;
const ui::Color kAccent = ui::Color::rgb255(245, 164, 37);
const ui::Color kRowText = ui::Color::rgb255(51, 51, 51);
const ui::Color kDetailText = ui::Color::rgb255(140, 140, 140);

// A stored avatar is a file-server path, or an address when it came from WeChat.
std::string avatarURL(const std::optional<std::string>& icon)
{
    if (icon && (icon->starts_with("http://") || icon->starts_with("https://")))
        return *icon;
    return Common::setCorrectURL(icon);
}

}

void PersonalCenterIntegralViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("积分");
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    double width = root->bounds().width();

    // The header spans the full view width; it is inserted at index 0 and the rule row at index 1,
    // so both sit beneath any other subviews of the view.
    auto head = ui::make<ui::View>(ui::Rect(0, 0, width, kHeadHeight));
    head->setBackgroundColor(kAccent);
    root->insertSubview(head, 0);

    // Centred horizontally: on a 375-wide view x is (375 - 72) / 2 = 151.5, 20 from the header's
    // top.
    m_headIcon = ui::make<ui::ImageView>(ui::Rect((width - kAvatarSize) / 2, 20, kAvatarSize, kAvatarSize));
    m_headIcon->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_headIcon->setCornerRadius(kAvatarSize / 2);
    m_headIcon->setClipsToBounds(true);
    m_headIcon->setBorderWidth(2);
    m_headIcon->setBorderColor(ui::Color::whiteColor());
    head->addSubview(m_headIcon);

    // Placed 10 below the avatar, at y = 20 + 72 + 10 = 102.
    m_membersLevel = ui::make<ui::Label>(ui::Rect(0, 20 + kAvatarSize + 10, width, 20));
    m_membersLevel->setFont(ui::Font::boldSystemFont(15));
    m_membersLevel->setTextColor(ui::Color::whiteColor());
    m_membersLevel->setTextAlignment(ui::TextAlignment::Center);
    head->addSubview(m_membersLevel);

    auto caption = ui::make<ui::Label>(ui::Rect(0, kHeadHeight - 40, width / 2 - 4, 24));
    caption->setText("当前积分");
    caption->setFont(ui::Font::systemFont(14));
    caption->setTextColor(ui::Color::whiteColor());
    caption->setTextAlignment(ui::TextAlignment::Right);
    head->addSubview(caption);
    m_currentIntegral = ui::make<ui::Label>(ui::Rect(width / 2 + 4, kHeadHeight - 40, width / 2 - 4, 24));
    m_currentIntegral->setFont(ui::Font::boldSystemFont(18));
    m_currentIntegral->setTextColor(ui::Color::whiteColor());
    head->addSubview(m_currentIntegral);

    // Starts 10 below the header, at y = 180, and is one row tall.
    m_ruleButton = ui::Button::make(ui::Rect(0, kHeadHeight + 10, width, kRowHeight));
    m_ruleButton->setBackgroundColor(ui::Color::whiteColor());
    auto ruleTitle = ui::make<ui::Label>(ui::Rect(15, 0, width - 60, kRowHeight));
    ruleTitle->setText("积分规则");
    ruleTitle->setFont(ui::Font::systemFont(15));
    ruleTitle->setTextColor(kRowText);
    m_ruleButton->addSubview(ruleTitle);
    auto chevron = ui::make<ui::Label>(ui::Rect(width - 25, 0, 12, kRowHeight));
    chevron->setText("›");
    chevron->setFont(ui::Font::systemFont(20));
    chevron->setTextColor(kDetailText);
    m_ruleButton->addSubview(chevron);
    // The action captures a weak pointer. The button belongs to the page's view, so a strong
    // capture would make the page own itself.
    std::weak_ptr<PersonalCenterIntegralViewController> weak
        = std::static_pointer_cast<PersonalCenterIntegralViewController>(shared_from_this());
    m_ruleButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->toIntegralRule();
    });
    root->insertSubview(m_ruleButton, 1);

    // What the last sign-in reply said; the page asks the server for nothing.
    auto user = LoginConfig::Instance().getUserInfo();
    auto level = user ? user->membersLevel() : std::nullopt;
    // A level of "3" shows as "LV.3". A missing user, a missing level or an empty level all leave
    // the label blank rather than showing a bare "LV.".
    m_membersLevel->setText(level && !level->empty() ? "LV." + *level : std::string());
    // The points are shown as the stored string, and are blank when either the user or the value
    // is missing.
    m_currentIntegral->setText(user ? user->currentIntegral().value_or("") : std::string());

    // An image from the opener wins. Otherwise the address is loaded, with the bundled "head"
    // image shown as the placeholder.
    if (!m_myAvatar.isEmpty())
        m_headIcon->setImage(m_myAvatar);
    else
        m_headIcon->setImageURL(avatarURL(LoginConfig::Instance().userIcon()), ui::Image::named("head"));
}

void PersonalCenterIntegralViewController::toIntegralRule()
{
    // With no navigation controller the tap does nothing.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<PersonalCenterIntegralRuleViewController>(), true);
}
