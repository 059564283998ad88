/*
 * Builds and lays out the phone book row. make creates the cell with three labels, a round dial
 * button and a bottom rule. loadCellData fills the labels from one entry, and layoutSubviews
 * places everything from the content view's bounds. A tap on the button reaches clickCallHotLine
 * through a weak reference, and that method runs whatever dial callback the list has set.
 */
#include "home/butler/UserfulTelNoCellTableViewCell.h"

#include "home/butler/ConnectMode.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// The inset at the left, between the labels and the button, and at the right.
constexpr double kMargin = 15;
// The button's width and height; a corner radius of half of this makes it round.
constexpr double kDialSize = 44;

}

UserfulTelNoCellTableViewCell::UserfulTelNoCellTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<UserfulTelNoCellTableViewCell> UserfulTelNoCellTableViewCell::make()
{
    auto cell = std::make_shared<UserfulTelNoCellTableViewCell>(ReuseIdentifier);
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_addressLabel = ui::make<ui::Label>();
    cell->m_addressLabel->setFont(ui::Font::boldSystemFont(15));
    cell->m_addressLabel->setTextColor(ui::Color::white(57.0 / 255));
    cell->m_telNoLabel = ui::make<ui::Label>();
    cell->m_telNoLabel->setFont(ui::Font::systemFont(14));
    cell->m_telNoLabel->setTextColor(ui::Color::rgb255(246, 131, 29));
    cell->m_detailAddressLabel = ui::make<ui::Label>();
    cell->m_detailAddressLabel->setFont(ui::Font::systemFont(13));
    cell->m_detailAddressLabel->setTextColor(ui::Color::white(140.0 / 255));
    for (auto& label : { cell->m_addressLabel, cell->m_telNoLabel, cell->m_detailAddressLabel })
        cell->contentView()->addSubview(label);

    cell->m_dialButton = ui::Button::make();
    cell->m_dialButton->setTitle("拨打", ui::Normal);
    cell->m_dialButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    cell->m_dialButton->titleLabel()->setFont(ui::Font::systemFont(13));
    cell->m_dialButton->setBackgroundColor(ui::Color::rgb255(92, 184, 92));
    cell->m_dialButton->setCornerRadius(kDialSize / 2);
    // Weak because the cell owns the button, which owns this closure; a strong capture would keep
    // the cell alive through itself.
    std::weak_ptr<UserfulTelNoCellTableViewCell> weak = cell;
    cell->m_dialButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->clickCallHotLine();
    });
    cell->contentView()->addSubview(cell->m_dialButton);
    cell->m_bottomLine = ui::make<ui::View>();
    cell->m_bottomLine->setBackgroundColor(ui::Color::white(220.0 / 255));
    cell->contentView()->addSubview(cell->m_bottomLine);
    return cell;
}

void UserfulTelNoCellTableViewCell::loadCellData(const ConnectMode& entry)
{
    // Missing values show as empty text; the street address goes through
    // ConnectMode::shownAddress.
    m_addressLabel->setText(entry.address.value_or(""));
    m_telNoLabel->setText(entry.telNo.value_or(""));
    m_detailAddressLabel->setText(ConnectMode::shownAddress(entry.detailAddress));
}

void UserfulTelNoCellTableViewCell::clickCallHotLine()
{
    if (m_dialCallHotLine)
        m_dialCallHotLine();
}

void UserfulTelNoCellTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // Leaves three margins and the button: a content view 375 wide gives 375 − 45 − 44 = 286, and
    // very narrow bounds clamp the width to 0.
    double width = std::max(0.0, bounds.width() - 3 * kMargin - kDialSize);
    m_addressLabel->setFrame(ui::Rect(kMargin, 8, width, 22));
    m_telNoLabel->setFrame(ui::Rect(kMargin, 32, width, 20));
    m_detailAddressLabel->setFrame(ui::Rect(kMargin, 54, width, 18));
    m_dialButton->setFrame(
        ui::Rect(bounds.width() - kMargin - kDialSize, (bounds.height() - kDialSize) / 2, kDialSize, kDialSize));
    // A half-point rule along the bottom, inset by the margin on the left only.
    m_bottomLine->setFrame(ui::Rect(kMargin, bounds.height() - 0.5, std::max(0.0, bounds.width() - kMargin), 0.5));
}
