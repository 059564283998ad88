/*
 * A comment row of the detail page, built entirely in make: a grey hairline over a two-line text
 * label. loadCellData fills the label from a comment's text, and layoutSubviews fits both views to
 * the content view.
 */
#include "mall/detail/WaresDetailTableViewCell.h"

#include "mall/detail/GoodsComment.h"
#include "platform/ui/Label.h"

WaresDetailTableViewCell::WaresDetailTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "WaresDetailTableViewCell")
{
}

std::shared_ptr<WaresDetailTableViewCell> WaresDetailTableViewCell::make()
{
    std::shared_ptr<WaresDetailTableViewCell> cell(new WaresDetailTableViewCell);
    cell->m_line = ui::make<ui::View>();
    cell->m_line->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    cell->contentView()->addSubview(cell->m_line);
    cell->m_descLabel = ui::make<ui::Label>();
    cell->m_descLabel->setFont(ui::Font::systemFont(13));
    cell->m_descLabel->setTextColor(ui::Color::rgb255(87, 87, 87));
    cell->m_descLabel->setNumberOfLines(2);
    cell->contentView()->addSubview(cell->m_descLabel);
    return cell;
}

void WaresDetailTableViewCell::loadCellData(const GoodsComment& comment)
{
    m_descLabel->setText(comment.desc.value_or(""));
}

void WaresDetailTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The hairline is 0.5 points high at the top edge, starting 15 points in from the left and
    // running to the right edge, so it separates this row from the one above.
    m_line->setFrame(ui::Rect(15, 0, bounds.width() - 15, 0.5));
    // The label is inset 6 points top and bottom, so a content view of the 56-point row height
    // leaves it 44 points for its two lines.
    m_descLabel->setFrame(ui::Rect(15, 6, bounds.width() - 30, bounds.height() - 12));
}
