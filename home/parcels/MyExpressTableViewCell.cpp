/*
 * Builds, fills and lays out a parcel card. make creates a white bordered card holding the labels,
 * a divider and two buttons, whose taps reach the handlers through a weak pointer to the cell.
 * LoadCellData shows one order and picks the left button's title and visibility from its state
 * code. Taps go out through the three block members, which the list page sets for each row; a
 * block that is unset makes its tap do nothing.
 */
#include "home/parcels/MyExpressTableViewCell.h"

#include "app/Common.h"
#include "home/parcels/ExpressOrderModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kMargin = 10;
constexpr double kButtonWidth = 76;
constexpr double kButtonHeight = 28;
const ui::Color kBorderGrey = ui::Color::rgb255(210, 210, 210);
const ui::Color kTextDark = ui::Color::rgb255(57, 57, 57);
const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);

// Labels get a system font of the given size and a colour; callers set any alignment themselves.
std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& colour)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

// Builds a card button: the same title when pressed as when not, dark 13-point text on white, and
// a thin grey rounded border.
std::shared_ptr<ui::Button> makeButton(const std::string& title)
{
    auto button = ui::Button::make();
    button->setTitle(title, ui::Normal);
    button->setTitle(title, ui::Highlighted);
    button->setTitleColor(kTextDark, ui::Normal);
    button->titleLabel()->setFont(ui::Font::systemFont(13));
    button->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*button, 0.5, 3, kBorderGrey);
    return button;
}

}

MyExpressTableViewCell::MyExpressTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<MyExpressTableViewCell> MyExpressTableViewCell::make()
{
    auto cell = std::make_shared<MyExpressTableViewCell>();
    // The clear background lets the table show through the 10-point margins around the bordered
    // card.
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);

    cell->m_borderView = ui::make<ui::View>();
    cell->m_borderView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*cell->m_borderView, 0.5, 3, kBorderGrey);
    cell->contentView()->addSubview(cell->m_borderView);

    cell->m_timeLabel = makeLabel(13, ui::Color::rgb255(120, 120, 120));
    cell->m_statusLabel = makeLabel(14, kOrange);
    cell->m_statusLabel->setTextAlignment(ui::TextAlignment::Right);
    cell->m_expressInfoLabel = makeLabel(15, kTextDark);
    cell->m_line = ui::make<ui::View>();
    cell->m_line->setBackgroundColor(kBorderGrey);
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             cell->m_timeLabel, cell->m_statusLabel, cell->m_line, cell->m_expressInfoLabel })
        cell->m_borderView->addSubview(view);

    // The button actions hold the cell weakly, since the cell keeps its buttons and a strong hold
    // would keep both alive.
    std::weak_ptr<MyExpressTableViewCell> weak = cell;
    // Hidden and untitled until LoadCellData gives it a state.
    cell->m_leftBtn = makeButton({});
    cell->m_leftBtn->setHidden(true);
    cell->m_leftBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->leftBtnClickHandler();
    });
    cell->m_orderTrackBtn = makeButton("物流跟踪");
    cell->m_orderTrackBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->orderTrackBtnClickHandler();
    });
    cell->m_borderView->addSubview(cell->m_leftBtn);
    cell->m_borderView->addSubview(cell->m_orderTrackBtn);
    return cell;
}

void MyExpressTableViewCell::LoadCellData(const ExpressOrderModel& model)
{
    // A reused card shows nothing of the parcel it showed before.
    m_timeLabel->setText(model.createDate.value_or(""));
    m_statusId = -1;
    m_statusLabel->setText({});
    if (model.stateId)
        setOrderStatus(*model.stateId);
    m_expressInfoLabel->setText(model.expressName.value_or("") + model.expressNo.value_or(""));

    // The button follows the exact code text, while a tap goes by m_statusId: "1" shows 二维码, "2"
    // shows 查询快递, and any other text hides it.
    auto code = model.stateId.value_or("");
    if (code == "2") {
        m_leftBtn->setHidden(false);
        m_leftBtn->setTitle("查询快递", ui::Normal);
        m_leftBtn->setTitle("查询快递", ui::Highlighted);
    } else if (code == "1") {
        m_leftBtn->setHidden(false);
        m_leftBtn->setTitle("二维码", ui::Normal);
        m_leftBtn->setTitle("二维码", ui::Highlighted);
    } else {
        m_leftBtn->setHidden(true);
    }
}

void MyExpressTableViewCell::setOrderStatus(const std::string& code)
{
    m_statusId = ExpressOrderModel::stateNumber(code);
    m_statusLabel->setText(ExpressOrderModel::stateText(code));
}

void MyExpressTableViewCell::orderTrackBtnClickHandler()
{
    if (orderTrackBlock)
        orderTrackBlock();
}

void MyExpressTableViewCell::leftBtnClickHandler()
{
    // Sends the tap by the remembered state: 1 calls barcodeBlock, 2 calls expressSearchBlock, and
    // any other state does nothing.
    if (m_statusId == 1 && barcodeBlock)
        barcodeBlock();
    else if (m_statusId == 2 && expressSearchBlock)
        expressSearchBlock();
}

void MyExpressTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = std::max(0.0, bounds.width() - 2 * kMargin);
    // Only the top margin is taken from the height, so on a 110-high row the card is 100 high and
    // cards sit 10 apart.
    double height = std::max(0.0, bounds.height() - kMargin);
    m_borderView->setFrame(ui::Rect(kMargin, kMargin, width, height));
    double inner = std::max(0.0, width - 2 * kMargin);
    m_timeLabel->setFrame(ui::Rect(kMargin, 6, inner * 0.65, 22));
    m_statusLabel->setFrame(ui::Rect(kMargin + inner * 0.65, 6, inner * 0.35, 22));
    m_line->setFrame(ui::Rect(kMargin, 32, inner, 0.5));
    m_expressInfoLabel->setFrame(ui::Rect(kMargin, 38, inner, 22));
    // On a 375-wide row the card is 355 by 100, the buttons sit at y 64, the tracking button at x
    // 269 and the left one at x 183, 10 points to its left.
    double buttonY = std::max(0.0, height - kButtonHeight - 8);
    m_orderTrackBtn->setFrame(ui::Rect(width - kMargin - kButtonWidth, buttonY, kButtonWidth, kButtonHeight));
    m_leftBtn->setFrame(ui::Rect(width - 2 * kMargin - 2 * kButtonWidth, buttonY, kButtonWidth, kButtonHeight));
}
