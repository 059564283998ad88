/*
 * The constructor registers the row under Identifier. make then builds the multi-line title label,
 * so only cells from make have one for loadCellData and layoutSubviews to use.
 */
#include "mall/services/DetailServiceTableViewCell.h"

#include "platform/ui/Label.h"

DetailServiceTableViewCell::DetailServiceTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, Identifier)
{
}

std::shared_ptr<DetailServiceTableViewCell> DetailServiceTableViewCell::make()
{
    std::shared_ptr<DetailServiceTableViewCell> cell(new DetailServiceTableViewCell);
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(14));
    cell->m_title->setTextColor(ui::Color::rgb255(51, 51, 51));
    cell->m_title->setNumberOfLines(0);
    cell->contentView()->addSubview(cell->m_title);
    return cell;
}

void DetailServiceTableViewCell::loadCellData(const std::string& text) { m_title->setText(text); }

void DetailServiceTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto area = contentView()->bounds();
    // Insets the title 15 points at each side and 5 at top and bottom; max keeps both sizes
    // non-negative when the bounds are under 30 wide or 10 high.
    m_title->setFrame(ui::Rect(15, 5, std::max(0.0, area.width() - 30), std::max(0.0, area.height() - 10)));
}
