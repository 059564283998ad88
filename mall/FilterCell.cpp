/*
 * Builds the sort drop-down's row: make has awakeFromNib add a name label and a tick image,
 * starting unticked. setCellSelected keeps the two in step, showing the tick and colouring the
 * label orange only while chosen. loadCellData sets the name and then goes through
 * setCellSelected.
 */
#include "mall/FilterCell.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<FilterCell> FilterCell::make()
{
    auto cell = std::shared_ptr<FilterCell>(new FilterCell);
    cell->awakeFromNib();
    return cell;
}

void FilterCell::awakeFromNib()
{
    m_filterNameLabel = ui::make<ui::Label>();
    m_filterNameLabel->setFont(ui::Font::systemFont(14));
    contentView()->addSubview(m_filterNameLabel);
    m_filterSelectedImageView = ui::make<ui::ImageView>();
    m_filterSelectedImageView->setImage(ui::Image::named("checkBoxOK"));
    contentView()->addSubview(m_filterSelectedImageView);
    setCellSelected(false);
}

void FilterCell::loadCellData(const std::string& name, bool isSelected)
{
    m_filterNameLabel->setText(name);
    setCellSelected(isSelected);
}

void FilterCell::setCellSelected(bool selected)
{
    m_filterSelectedImageView->setHidden(!selected);
    m_filterNameLabel->setTextColor(selected ? ui::Color::rgb255(246, 131, 29) : ui::Color::rgb255(48, 48, 48));
}

void FilterCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // Leaves 60 points on the right for the tick; the max keeps a narrow cell from getting a
    // negative width.
    m_filterNameLabel->setFrame(ui::Rect(15, 0, std::max(0.0, bounds.width() - 60), bounds.height()));
    // The tick is 16x16 and centred vertically, so a 44-high row puts it at y 14.
    m_filterSelectedImageView->setFrame(ui::Rect(bounds.width() - 35, (bounds.height() - 16) / 2, 16, 16));
}
