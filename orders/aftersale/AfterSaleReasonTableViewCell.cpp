/*
 * Builds the reason row. make sets up a white cell with one 15pt dark label in the content view,
 * loadCellData puts the reason's name in it, and layoutSubviews stretches the label over the row.
 */
#include "orders/aftersale/AfterSaleReasonTableViewCell.h"

#include "orders/aftersale/AfterSalesReason.h"
#include "platform/ui/Label.h"

AfterSaleReasonTableViewCell::AfterSaleReasonTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, ReuseIdentifier)
{
}

std::shared_ptr<AfterSaleReasonTableViewCell> AfterSaleReasonTableViewCell::make()
{
    auto cell = std::make_shared<AfterSaleReasonTableViewCell>();
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->m_label = ui::make<ui::Label>();
    cell->m_label->setFont(ui::Font::systemFont(15));
    cell->m_label->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->contentView()->addSubview(cell->m_label);
    return cell;
}

void AfterSaleReasonTableViewCell::loadCellData(const AfterSalesReason& reason)
{
    m_label->setText(reason.afterSalesReasonName.value_or(""));
}

void AfterSaleReasonTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The label is inset 15pt on each side, so a 375pt wide content view gives a 345pt label.
    m_label->setFrame(ui::Rect(15, 0, bounds.width() - 30, bounds.height()));
}
