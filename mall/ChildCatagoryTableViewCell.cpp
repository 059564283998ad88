/*
 * Builds a child-category row. make creates the cell and calls awakeFromNib itself to add a title
 * label and a thin bottom divider, loadCellData sets the title text, and layoutSubviews sizes both
 * views to the content view.
 */
#include "mall/ChildCatagoryTableViewCell.h"

#include "mall/GoodsCategoryModel.h"
#include "platform/ui/Label.h"

std::shared_ptr<ChildCatagoryTableViewCell> ChildCatagoryTableViewCell::make()
{
    auto cell = std::shared_ptr<ChildCatagoryTableViewCell>(new ChildCatagoryTableViewCell);
    // The subviews are created in awakeFromNib, so a cell must come from make to have them.
    cell->awakeFromNib();
    return cell;
}

void ChildCatagoryTableViewCell::awakeFromNib()
{
    m_title = ui::make<ui::Label>();
    m_title->setFont(ui::Font::systemFont(14));
    m_title->setTextColor(ui::Color::rgb255(48, 48, 48));
    contentView()->addSubview(m_title);
    m_bottomLine = ui::make<ui::View>();
    m_bottomLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    contentView()->addSubview(m_bottomLine);
}

void ChildCatagoryTableViewCell::loadCellData(const GoodsCategoryModel& category)
{
    m_title->setText(category.categoryName.value_or(""));
}

void ChildCatagoryTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The title starts 15 points in and ends 5 short of the right edge, clamped at zero width: a
    // content width of 10 gives a title width of 0, not -10. The divider fills the bottom half
    // point.
    m_title->setFrame(ui::Rect(15, 0, std::max(0.0, bounds.width() - 20), bounds.height()));
    m_bottomLine->setFrame(ui::Rect(0, bounds.height() - 0.5, bounds.width(), 0.5));
}
