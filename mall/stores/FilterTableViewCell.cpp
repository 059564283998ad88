/*
 * A filter-page row holding one label with a category name. make() builds the label once, and
 * loadCellData only swaps its text, so a reused row just changes its text. layoutSubviews
 * stretches the label across the row, less 15 points on each side.
 */
#include "mall/stores/FilterTableViewCell.h"

#include "platform/ui/Label.h"

FilterTableViewCell::FilterTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "FilterTableViewCell")
{
}

std::shared_ptr<FilterTableViewCell> FilterTableViewCell::make()
{
    // Built with new because the constructor is private.
    std::shared_ptr<FilterTableViewCell> cell(new FilterTableViewCell);
    cell->m_filterType = ui::make<ui::Label>();
    cell->m_filterType->setFont(ui::Font::systemFont(15));
    cell->m_filterType->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->contentView()->addSubview(cell->m_filterType);
    return cell;
}

void FilterTableViewCell::loadCellData(const std::string& filter) { m_filterType->setText(filter); }

void FilterTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    m_filterType->setFrame(ui::Rect(15, 0, bounds.width() - 30, bounds.height()));
}
