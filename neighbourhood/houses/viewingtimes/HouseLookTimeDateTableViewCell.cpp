/*
 * Builds the weekday row once in make: a label and a tick image that starts hidden. loadCellData
 * and setChosen update them when the cell is reused, and layoutSubviews places both by the content
 * view's size.
 */
#include "neighbourhood/houses/viewingtimes/HouseLookTimeDateTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

HouseLookTimeDateTableViewCell::HouseLookTimeDateTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, ReuseIdentifier)
{
}

std::shared_ptr<HouseLookTimeDateTableViewCell> HouseLookTimeDateTableViewCell::make()
{
    // The constructor is private, so the cell is made with new rather than make_shared.
    std::shared_ptr<HouseLookTimeDateTableViewCell> cell(new HouseLookTimeDateTableViewCell);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_text = ui::make<ui::Label>();
    cell->m_text->setFont(ui::Font::systemFont(15));
    cell->m_text->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->contentView()->addSubview(cell->m_text);
    cell->m_selImg = ui::make<ui::ImageView>();
    cell->m_selImg->setImage(ui::Image::named("checkBoxOK"));
    // The tick stays hidden until setChosen(true).
    cell->m_selImg->setHidden(true);
    cell->contentView()->addSubview(cell->m_selImg);
    return cell;
}

void HouseLookTimeDateTableViewCell::loadCellData(const std::string& text) { m_text->setText(text); }

void HouseLookTimeDateTableViewCell::setChosen(bool chosen) { m_selImg->setHidden(!chosen); }

void HouseLookTimeDateTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The label leaves 60 points on the right. The 18×18 tick sits 33 from the right edge and is
    // centred vertically: at 375×44 it is at x 342, y 13.
    m_text->setFrame(ui::Rect(15, 0, bounds.width() - 60, bounds.height()));
    m_selImg->setFrame(ui::Rect(bounds.width() - 33, (bounds.height() - 18) / 2, 18, 18));
}
