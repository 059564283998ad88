/*
 * Shows one pass in a fixed six-row table whose titles and heights come from kTitles and kHeights
 * by row index. The QR image view and the footer's send button are built once, in viewDidLoad.
 * Tapping the picture pushes a full-screen page with the same address. The send button opens an
 * action sheet; the choice, matched by its title, either shares through ShareHelper or saves the
 * loaded picture. setModel must come before the view loads, because viewDidLoad starts the
 * picture's load from keyUrl.
 */
#include "access/visitors/VisitorDetailViewController.h"

#include "access/visitors/ShareHelper.h"
#include "access/visitors/TapQRcodeViewController.h"
#include "access/visitors/VisitorDetailTableViewCell.h"
#include "app/Common.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <array>

namespace {

constexpr std::array<const char*, 6> kTitles { "姓名", "来访人数", "来访目的", "是否驾车", "有效时间", "访客二维码" };
// Row 4 is 80 tall to fit two 35-point time labels at 5 and 40; row 5 is 120 tall for the
// 100-point picture placed at 10.
constexpr std::array<double, 6> kHeights { 50, 50, 50, 50, 80, 120 };

}

void VisitorDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("访客详情");
    setNavBarLeftItemAsBackArrow();
    auto screen = ui::Window::screenSize();
    m_tableView = ui::make<ui::TableView>(view()->bounds());
    auto page = std::static_pointer_cast<VisitorDetailViewController>(shared_from_this());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(page));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(page));
    view()->addSubview(m_tableView);

    // A 100-point square 10 in from the screen's right edge; it is placed into row 5's cell when
    // that row is drawn.
    m_qrView = ui::make<ui::ImageView>(ui::Rect { screen.width - 10 - 100, 10, 100, 100 });
    m_qrView->setBackgroundColor(ui::Color::whiteColor());
    m_qrView->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The tap and the button both capture weakly, so views the page owns never keep the page
    // alive.
    std::weak_ptr<VisitorDetailViewController> weak = page;
    tap->onAction = [weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->magnifyImage();
    };
    m_qrView->addGestureRecognizer(tap);
    // The image loader fetches http and https addresses only.
    m_qrView->setImageURL(m_model.keyUrl);

    // The footer's height, screen height less 400, is the same value heightForFooterInSection
    // returns; an 812 screen gives 412.
    m_footer = ui::make<ui::View>(ui::Rect { 0, 0, screen.width, screen.height - 400 });
    m_footer->setBackgroundColor(ui::Color::white(0.95));
    m_sendButton = ui::make<ui::Button>(ui::Rect { screen.width / 2 - 100, 30, 200, 50 });
    m_sendButton->setBackgroundColor(ui::Color::orange());
    m_sendButton->setTitle("发送给好友");
    m_sendButton->setTitleColor(ui::Color::whiteColor());
    m_sendButton->setCornerRadius(28);
    m_sendButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->sendToFriend();
    });
    m_footer->addSubview(m_sendButton);
}

void VisitorDetailViewController::sendToFriend()
{
    std::vector<std::string> buttons;
    // The WeChat choice is offered only when the system can open the weixin scheme; saving is
    // always offered.
    if (ui::Application::shared().canOpenURL("weixin://"))
        buttons.push_back("微信好友");
    buttons.push_back("保存到本地");
    // The page is the sheet's delegate, so the choice comes back through clickedButtonAtIndex.
    auto sheet = std::make_shared<ui::ActionSheet>("",
        std::static_pointer_cast<ui::ActionSheetDelegate>(
            std::static_pointer_cast<VisitorDetailViewController>(shared_from_this())),
        "取消", "", buttons);
    sheet->showInView(view());
}

void VisitorDetailViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // Choices are matched by title rather than index, because a missing WeChat button would shift
    // the rest; cancel and any other title do nothing.
    auto title = sheet.buttonTitleAtIndex(index);
    if (title == "微信好友") {
        ShareHelper::shareWithTitle(ShareHelper::kPassTitle, ShareHelper::kPassText, m_model.keyUrl,
            std::static_pointer_cast<ui::ViewController>(shared_from_this()));
    } else if (title == "保存到本地") {
        // Before the picture has come there is nothing to save; the album says so and nothing is shown.
        media::PhotoAlbum::save(m_qrView ? m_qrView->image() : ui::Image {}, [](const std::optional<std::string>& error) {
            // Only a successful save shows the toast; an error shows nothing.
            if (!error)
                Common::showBottomToast("已保存到本地相册");
        });
    }
}

void VisitorDetailViewController::magnifyImage()
{
    // The full-screen page is handed the address, not the loaded image, and loads the picture
    // itself.
    auto full = std::make_shared<TapQRcodeViewController>();
    full->setUrlStr(m_model.keyUrl);
    if (auto* navigation = navigationController())
        navigation->pushViewController(full, true);
}

std::shared_ptr<ui::TableViewCell> VisitorDetailViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath)
{
    // Six rows of their own, each with what only it shows; none is reused.
    auto row = static_cast<size_t>(indexPath.row);
    auto cell = std::make_shared<VisitorDetailTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // at() throws for a row past the sixth, and the switch below covers the same six rows.
    cell->leftlabel()->setText(kTitles.at(row));
    auto width = ui::Window::screenSize().width;
    switch (row) {
    case 0:
        cell->rightlabel()->setText(m_model.visitorName);
        break;
    case 1:
        cell->rightlabel()->setText(std::to_string(m_model.total));
        break;
    case 2:
        cell->rightlabel()->setText(m_model.target);
        break;
    case 3:
        // Any nonzero driveCar reads as yes.
        cell->rightlabel()->setText(m_model.driveCar != 0 ? "是" : "否");
        break;
    case 4: {
        auto timeLabel = [&](double top, const std::string& text) {
            // 190-wide labels 10 in from the screen's right edge, at the tops passed in: 5 and 40.
            auto label = ui::make<ui::Label>(ui::Rect { width - 10 - 190, top, 190, 35 });
            label->setTextColor(ui::Color::orange());
            label->setTextAlignment(ui::TextAlignment::Right);
            label->setFont(ui::Font::systemFont(13));
            label->setText(text);
            cell->contentView()->addSubview(label);
        };
        timeLabel(5, m_model.startTimeText());
        timeLabel(40, "至" + m_model.endTimeText());
        break;
    }
    case 5:
        // The page's single QR view is placed here, so the picture and its tap come with it into
        // this row.
        cell->contentView()->addSubview(m_qrView);
        break;
    default:
        break;
    }
    return cell;
}

double VisitorDetailViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    return kHeights.at(static_cast<size_t>(indexPath.row));
}

double VisitorDetailViewController::heightForFooterInSection(ui::TableView&, int)
{
    // Must match the footer view's height set in viewDidLoad, or the footer is clipped or leaves a
    // gap.
    return ui::Window::screenSize().height - 400;
}

std::shared_ptr<ui::View> VisitorDetailViewController::viewForFooterInSection(ui::TableView&, int) { return m_footer; }
