/*
 * Lays out one step of an order's tracking: a wrapping description over its time and a bottom
 * rule. make builds the labels and the rule, and setCellText fills them from an OrderTrackModel,
 * using empty text for a missing field. layoutSubviews gives the description all the height the
 * row leaves over, so the row height, not the cell, decides how much text shows.
 */
#include "orders/PersonalCenterMyOrderTrackCell.h"

#include "app/OrderTrackModel.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kMargin = 10;
constexpr double kTimeHeight = 20;

}

PersonalCenterMyOrderTrackCell::PersonalCenterMyOrderTrackCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<PersonalCenterMyOrderTrackCell> PersonalCenterMyOrderTrackCell::make()
{
    auto cell = std::make_shared<PersonalCenterMyOrderTrackCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->m_service = ui::make<ui::Label>();
    cell->m_service->setFont(ui::Font::systemFont(15));
    cell->m_service->setTextColor(ui::Color::rgb255(57, 57, 57));
    // Zero lines lets the description wrap as far as its frame allows.
    cell->m_service->setNumberOfLines(0);
    cell->m_time = ui::make<ui::Label>();
    cell->m_time->setFont(ui::Font::systemFont(13));
    cell->m_time->setTextColor(ui::Color::rgb255(150, 150, 150));
    cell->m_line = ui::make<ui::View>();
    cell->m_line->setBackgroundColor(ui::Color::rgb255(210, 210, 210));
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> { cell->m_service, cell->m_time, cell->m_line })
        cell->contentView()->addSubview(view);
    return cell;
}

void PersonalCenterMyOrderTrackCell::setCellText(const OrderTrackModel& step)
{
    m_service->setText(step.trackDesc.value_or(""));
    m_time->setText(step.submitDate.value_or(""));
}

void PersonalCenterMyOrderTrackCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = std::max(0.0, bounds.width() - 2 * kMargin);
    // Example with a 120-point row: text height is 120 − 20 − 20 − 5 = 75, the time sits at y 90
    // and ends at 110, and the rule is at 119.5.
    double textHeight = std::max(0.0, bounds.height() - 2 * kMargin - kTimeHeight - 5);
    m_service->setFrame(ui::Rect(kMargin, kMargin, width, textHeight));
    m_time->setFrame(ui::Rect(kMargin, kMargin + textHeight + 5, width, kTimeHeight));
    m_line->setFrame(ui::Rect(kMargin, std::max(0.0, bounds.height() - 0.5), width, 0.5));
}
