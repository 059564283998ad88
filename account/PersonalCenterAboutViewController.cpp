/*
 * Builds the about screen as a table with no rows, whose header shows the app name and version and
 * whose footer holds three tappable rows. viewDidLoad makes the table and calls buildHead and
 * buildFooter. viewWillAppear then sizes the header to the screen width and attaches both views,
 * so the header's size is final only once the screen is about to appear. Each footer row calls a
 * member function through a pointer held in a weakly captured closure: toSuggest pushes the
 * suggestion form, toUpdate shows an alert, and toTel loads a tel URL built from hotline().
 */
#include "account/PersonalCenterAboutViewController.h"

#include "account/AccountForm.h"
#include "account/PersonalCenterSuggestViewController.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

namespace {

constexpr double kFooterRowHeight = 50;
const ui::Color kHairline = ui::Color::rgb255(221, 221, 221);
const ui::Color kRowText = ui::Color::rgb255(51, 51, 51);
const ui::Color kDetailText = ui::Color::rgb255(140, 140, 140);

}

std::string PersonalCenterAboutViewController::hotline()
{
    // Reads the hotline from the shared settings and falls back to the built-in number when the
    // key is absent; the suggestion form's hint text also reads it through this method.
    return foundation::Settings::shared().get("customer_service_hotline", "4000000000");
}

void PersonalCenterAboutViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("关于我们");
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    m_table = ui::make<ui::TableView>(root->bounds());
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // Index 0 puts the table behind any view the root already holds.
    root->insertSubview(m_table, 0);

    buildHead();
    buildFooter();
    // Runs after buildHead, which creates m_versionLabel.
    m_versionLabel->setText("当前版本：V" + AppDelegate::shortVersionString());
}

void PersonalCenterAboutViewController::buildHead()
{
    // The 375 by 150 frame is provisional; viewWillAppear resizes it to the screen width.
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, 375, 150));
    m_tableHead->setBackgroundColor(ui::Color::rgb255(245, 164, 37));
    // The layout's picture; the header's orange and the app's name stand in for it.
    m_bgImg = ui::make<ui::ImageView>(ui::Rect(0, 0, 375, 150));
    m_tableHead->addSubview(m_bgImg);

    auto name = ui::make<ui::Label>();
    name->setText("Brellisk");
    name->setFont(ui::Font::boldSystemFont(20));
    name->setTextColor(ui::Color::whiteColor());
    name->setTextAlignment(ui::TextAlignment::Center);
    // Tag 1 is how viewWillAppear finds this label again to place it.
    name->setTag(1);
    m_tableHead->addSubview(name);

    m_versionLabel = ui::make<ui::Label>();
    m_versionLabel->setFont(ui::Font::systemFont(13));
    m_versionLabel->setTextColor(ui::Color::whiteColor());
    m_versionLabel->setTextAlignment(ui::TextAlignment::Center);
    m_tableHead->addSubview(m_versionLabel);
}

void PersonalCenterAboutViewController::buildFooter()
{
    double width = ui::Window::screenSize().width;
    // The height is a 10-point gap, three 50-point rows and another 10 points: 170 in all.
    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, 10 + 3 * kFooterRowHeight + 10));

    auto group = ui::make<ui::View>(ui::Rect(0, 10, width, 3 * kFooterRowHeight));
    group->setBackgroundColor(ui::Color::whiteColor());
    m_tableFooter->addSubview(group);

    // shared_from_this needs the controller to be owned by a std::shared_ptr before its view
    // loads; the closures keep only this weak pointer, so the buttons do not keep the controller
    // alive.
    std::weak_ptr<PersonalCenterAboutViewController> weak
        = std::static_pointer_cast<PersonalCenterAboutViewController>(shared_from_this());
    struct Row {
        const char* title;
        std::string detail;
        void (PersonalCenterAboutViewController::*action)();
    };
    const Row rows[] = {
        { "改进建议", "", &PersonalCenterAboutViewController::toSuggest },
        { "检查更新", "", &PersonalCenterAboutViewController::toUpdate },
        { "客服热线", hotline(), &PersonalCenterAboutViewController::toTel },
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Rows sit at y 0, 50 and 100 inside the group.
        double y = static_cast<double>(i) * kFooterRowHeight;
        auto button = ui::Button::make(ui::Rect(0, y, width, kFooterRowHeight));
        button->setBackgroundColor(ui::Color::whiteColor());
        auto action = rows[i].action;
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            // A tap that arrives after the controller is gone does nothing.
            if (auto self = weak.lock())
                ((*self).*action)();
        });
        auto title = ui::make<ui::Label>(ui::Rect(15, 0, 150, kFooterRowHeight));
        title->setText(rows[i].title);
        title->setFont(ui::Font::systemFont(15));
        title->setTextColor(kRowText);
        button->addSubview(title);
        // The detail label ends 30 points from the right edge, which leaves room for the chevron
        // placed at width - 25.
        auto detail = ui::make<ui::Label>(ui::Rect(width - 215, 0, 185, kFooterRowHeight));
        detail->setText(rows[i].detail);
        detail->setFont(ui::Font::systemFont(14));
        detail->setTextColor(kDetailText);
        detail->setTextAlignment(ui::TextAlignment::Right);
        button->addSubview(detail);
        auto chevron = ui::make<ui::Label>(ui::Rect(width - 25, 0, 12, kFooterRowHeight));
        chevron->setText("›");
        chevron->setFont(ui::Font::systemFont(20));
        chevron->setTextColor(kDetailText);
        button->addSubview(chevron);
        group->addSubview(button);
        // Hairlines go only between rows, at y 50 and 100, inset 15 points from the left.
        if (i > 0) {
            auto line = ui::make<ui::View>(ui::Rect(15, y, width - 15, 0.5));
            line->setBackgroundColor(kHairline);
            group->addSubview(line);
        }
    }
}

void PersonalCenterAboutViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    double width = ui::Window::screenSize().width;
    // The header is two fifths of the screen width: a 375-point screen gives 150, a 106-point
    // picture, the name at y 98 and the version at y 124.
    double height = width * 2 / 5;
    m_tableHead->setFrame(ui::Rect(0, 0, width, height));
    m_bgImg->setFrame(ui::Rect(0, 0, width, height - 44));
    if (auto name = m_tableHead->viewWithTag(1))
        name->setFrame(ui::Rect(0, height - 52, width, 24));
    m_versionLabel->setFrame(ui::Rect(0, height - 26, width, 18));
    // Set after the frames are changed, so the table lays out with the resized header.
    m_table->setTableHeaderView(m_tableHead);
    m_table->setTableFooterView(m_tableFooter);
}

void PersonalCenterAboutViewController::toSuggest()
{
    // Does nothing when the controller is not inside a navigation controller.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<PersonalCenterSuggestViewController>(), true);
}

void PersonalCenterAboutViewController::toUpdate()
{
    // There is no source for the latest published version, so the installed one is always the latest.
    auto alert = std::make_shared<ui::AlertView>(
        "检查更新", "当前已是最新版本", std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
    alert->show();
}

void PersonalCenterAboutViewController::toTel()
{
    // The web view is created on the first tap and reused by later ones.
    if (!m_telwebView)
        m_telwebView = ui::make<web::WebView>(ui::Rect());
    m_telwebView->loadRequest("tel://" + hotline());
}
