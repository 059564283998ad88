/*
 * Builds and lays out the sub-type row: make() creates the title label and the bottom line once,
 * loadCellData sets the name, and layoutSubviews places both from the content view's bounds on
 * each pass.
 */
#include "home/repairs/SubCategoryTableViewCell.h"

#include "home/repairs/PostItRepairCategoryModel.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kMargin = 15;

}

SubCategoryTableViewCell::SubCategoryTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<SubCategoryTableViewCell> SubCategoryTableViewCell::make()
{
    auto cell = std::make_shared<SubCategoryTableViewCell>(ReuseIdentifier);
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(15));
    cell->m_title->setTextColor(ui::Color::white(57.0 / 255));
    cell->contentView()->addSubview(cell->m_title);
    cell->m_bottomLine = ui::make<ui::View>();
    cell->m_bottomLine->setBackgroundColor(ui::Color::white(220.0 / 255));
    cell->contentView()->addSubview(cell->m_bottomLine);
    return cell;
}

void SubCategoryTableViewCell::loadCellData(const PostItRepairCategoryModel& category)
{
    // A type without a name shows an empty title.
    m_title->setText(category.serviceName.value_or(""));
}

void SubCategoryTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The title is inset by kMargin on each side and floored at zero: a 20-point content view
    // gives 20 - 30 = -10, so a width of 0.
    m_title->setFrame(ui::Rect(kMargin, 0, std::max(0.0, bounds.width() - 2 * kMargin), bounds.height()));
    // A half-point line along the bottom edge.
    m_bottomLine->setFrame(ui::Rect(0, bounds.height() - 0.5, bounds.width(), 0.5));
}
