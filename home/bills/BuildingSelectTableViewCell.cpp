/*
 * Builds and lays out a row of the house picker: a label for the house text and a check-mark image
 * that shows only while the row is selected.
 */
#include "home/bills/BuildingSelectTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

BuildingSelectTableViewCell::BuildingSelectTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<BuildingSelectTableViewCell> BuildingSelectTableViewCell::make()
{
    // The constructor alone leaves both subviews null. make() is what creates them, and
    // layoutSubviews relies on them being there.
    auto cell = std::make_shared<BuildingSelectTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_text = ui::make<ui::Label>();
    cell->m_text->setFont(ui::Font::systemFont(15));
    cell->m_text->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_selImg = ui::make<ui::ImageView>();
    cell->m_selImg->setImage(ui::Image::named("CheckBoxSelImg"));
    cell->m_selImg->setHidden(true);
    cell->contentView()->addSubview(cell->m_text);
    cell->contentView()->addSubview(cell->m_selImg);
    return cell;
}

void BuildingSelectTableViewCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    // The null check covers a cell made by the constructor alone, which has no image yet.
    if (m_selImg)
        m_selImg->setHidden(!selected);
}

void BuildingSelectTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    double width = contentView()->bounds().width();
    // On a 375-wide content view the label spans x 15 to 330 and the 20×20 check sits at x 340, y
    // 15, centred in the 50-high row. max(0, …) keeps a narrow width from going negative.
    m_text->setFrame(ui::Rect(15, 0, std::max(0.0, width - 60), Height));
    m_selImg->setFrame(ui::Rect(std::max(0.0, width - 35), (Height - 20) / 2, 20, 20));
}
