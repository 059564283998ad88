/*
 * A drop-down option row. make builds its single label with a fixed font and colour, loadCellData
 * sets the text, and layoutSubviews stretches the label across the content view.
 */
#include "neighbourhood/CommonFilterDataTableViewCell.h"

#include "platform/ui/Label.h"

CommonFilterDataTableViewCell::CommonFilterDataTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "CommonFilterDataTableViewCell")
{
}

std::shared_ptr<CommonFilterDataTableViewCell> CommonFilterDataTableViewCell::make()
{
    std::shared_ptr<CommonFilterDataTableViewCell> cell(new CommonFilterDataTableViewCell);
    cell->m_label = ui::make<ui::Label>();
    cell->m_label->setFont(ui::Font::systemFont(15));
    cell->m_label->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->contentView()->addSubview(cell->m_label);
    return cell;
}

void CommonFilterDataTableViewCell::loadCellData(const std::string& text) { m_label->setText(text); }

void CommonFilterDataTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // Full height centres one line vertically; subtracting 30 leaves a 15-point margin on each
    // side.
    m_label->setFrame(ui::Rect(15, 0, bounds.width() - 30, bounds.height()));
}
