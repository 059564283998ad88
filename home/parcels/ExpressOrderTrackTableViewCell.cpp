/*
 * Builds and fills a tracking-step row: make creates the cell with its two labels and hairline,
 * loadCellData puts a step's description and time in them, and layoutSubviews places them by the
 * row's height, which the tracking page picks for each step.
 */
#include "home/parcels/ExpressOrderTrackTableViewCell.h"

#include "app/OrderTrackModel.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kMargin = 10;
constexpr double kTimeHeight = 20;

}

ExpressOrderTrackTableViewCell::ExpressOrderTrackTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<ExpressOrderTrackTableViewCell> ExpressOrderTrackTableViewCell::make()
{
    auto cell = std::make_shared<ExpressOrderTrackTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->m_descLabel = ui::make<ui::Label>();
    cell->m_descLabel->setFont(ui::Font::systemFont(15));
    cell->m_descLabel->setTextColor(ui::Color::rgb255(57, 57, 57));
    // Zero lines lets the description wrap over all the height layoutSubviews gives it.
    cell->m_descLabel->setNumberOfLines(0);
    cell->m_timeLabel = ui::make<ui::Label>();
    cell->m_timeLabel->setFont(ui::Font::systemFont(13));
    cell->m_timeLabel->setTextColor(ui::Color::rgb255(150, 150, 150));
    cell->m_hLine = ui::make<ui::View>();
    cell->m_hLine->setBackgroundColor(ui::Color::rgb255(210, 210, 210));
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             cell->m_descLabel, cell->m_timeLabel, cell->m_hLine })
        cell->contentView()->addSubview(view);
    return cell;
}

void ExpressOrderTrackTableViewCell::loadCellData(const OrderTrackModel& step)
{
    // An absent field gives the empty text, so a reused row keeps nothing of its last step.
    m_descLabel->setText(step.trackDesc.value_or(""));
    m_timeLabel->setText(step.submitDate.value_or(""));
}

void ExpressOrderTrackTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = std::max(0.0, bounds.width() - 2 * kMargin);
    // A 100-point-high row gives the description 100 − 20 − 20 − 5 = 55 points, puts the time from
    // y 70 to 90 and the hairline at y 99.5.
    double descHeight = std::max(0.0, bounds.height() - 2 * kMargin - kTimeHeight - 5);
    m_descLabel->setFrame(ui::Rect(kMargin, kMargin, width, descHeight));
    m_timeLabel->setFrame(ui::Rect(kMargin, kMargin + descHeight + 5, width, kTimeHeight));
    m_hLine->setFrame(ui::Rect(kMargin, std::max(0.0, bounds.height() - 0.5), width, 0.5));
}
