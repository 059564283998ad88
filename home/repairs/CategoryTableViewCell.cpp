/*
 * Builds and styles one row of the left-hand category list. make adds a title, a hidden check box
 * and a thin bottom line on a light grey background. loadCellData sets the type's name.
 * setSelected swaps the grey background and dark text for white and orange and shows the check box
 * while the row is selected. layoutSubviews puts the check box at the left, the title after it and
 * the line along the bottom.
 */
#include "home/repairs/CategoryTableViewCell.h"

#include "home/repairs/PostItRepairCategoryModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// The gap at the left before the check box and at the right after the title.
constexpr double kMargin = 12;
constexpr double kCheckSize = 18;

}

CategoryTableViewCell::CategoryTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<CategoryTableViewCell> CategoryTableViewCell::make()
{
    // The constructor has no default identifier, so the factory passes ReuseIdentifier itself.
    auto cell = std::make_shared<CategoryTableViewCell>(ReuseIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::white(245.0 / 255));
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(15));
    cell->m_title->setTextColor(ui::Color::white(57.0 / 255));
    cell->contentView()->addSubview(cell->m_title);
    cell->m_checkBox = ui::make<ui::ImageView>();
    cell->m_checkBox->setImage(ui::Image::named("checkBoxOK"));
    cell->m_checkBox->setHidden(true);
    cell->contentView()->addSubview(cell->m_checkBox);
    cell->m_bottomLine = ui::make<ui::View>();
    cell->m_bottomLine->setBackgroundColor(ui::Color::white(220.0 / 255));
    cell->contentView()->addSubview(cell->m_bottomLine);
    return cell;
}

void CategoryTableViewCell::loadCellData(const PostItRepairCategoryModel& category)
{
    m_title->setText(category.serviceName.value_or(""));
}

void CategoryTableViewCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    // Every part of the selected look is set in both directions, so calling this with false on a
    // reused cell fully restores the plain look.
    m_checkBox->setHidden(!selected);
    setBackgroundColor(selected ? ui::Color::whiteColor() : ui::Color::white(245.0 / 255));
    m_title->setTextColor(selected ? ui::Color::rgb255(246, 131, 29) : ui::Color::white(57.0 / 255));
}

void CategoryTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The check box is centred vertically: a 48-high row puts it at y 15.
    m_checkBox->setFrame(ui::Rect(kMargin, (bounds.height() - kCheckSize) / 2, kCheckSize, kCheckSize));
    // The title starts 12 + 18 + 8 = 38 from the left and stops 12 short of the right edge.
    double textX = kMargin + kCheckSize + 8;
    m_title->setFrame(ui::Rect(textX, 0, std::max(0.0, bounds.width() - textX - kMargin), bounds.height()));
    // A half-point line drawn across the very bottom of the row.
    m_bottomLine->setFrame(ui::Rect(0, bounds.height() - 0.5, bounds.width(), 0.5));
}
