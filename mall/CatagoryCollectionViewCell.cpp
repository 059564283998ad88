/*
 * Builds the category tab cell and keeps it in step with its data and selection. make creates a
 * button under an icon and a name label; loadCellData fills the icon and name from a floor;
 * setSelected mirrors the selection onto the button and the name colour; layoutSubviews places all
 * three within the content bounds.
 */
#include "mall/CatagoryCollectionViewCell.h"

#include "app/Common.h"
#include "mall/GoodWaresList.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<CatagoryCollectionViewCell> CatagoryCollectionViewCell::make()
{
    std::shared_ptr<CatagoryCollectionViewCell> cell(new CatagoryCollectionViewCell);
    auto content = cell->contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    cell->m_catagoryBtn = ui::Button::make();
    // The button takes no taps; it only shows the cell's selected state.
    cell->m_catagoryBtn->setUserInteractionEnabled(false);
    content->addSubview(cell->m_catagoryBtn);
    cell->m_categoryImg = ui::make<ui::ImageView>();
    cell->m_categoryImg->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(cell->m_categoryImg);
    cell->m_categoryName = ui::make<ui::Label>();
    cell->m_categoryName->setFont(ui::Font::systemFont(14));
    cell->m_categoryName->setTextAlignment(ui::TextAlignment::Center);
    cell->m_categoryName->setTextColor(ui::Color::rgb255(72, 72, 72));
    content->addSubview(cell->m_categoryName);
    return cell;
}

void CatagoryCollectionViewCell::loadCellData(const GoodWaresList& floor)
{
    // The icon address goes through Common::setCorrectURL, and a bundled placeholder image is
    // passed along with it; a missing name shows as empty text.
    m_categoryImg->setImageURL(Common::setCorrectURL(floor.goodsUrl), ui::Image::named("CatagoryHouseGoodsNor"));
    m_categoryName->setText(floor.gcName.value_or(""));
}

void CatagoryCollectionViewCell::setSelected(bool selected)
{
    ui::CollectionViewCell::setSelected(selected);
    m_catagoryBtn->setSelected(selected);
    // The name turns orange while selected and returns to the same grey make sets when deselected.
    m_categoryName->setTextColor(selected ? ui::Color::rgb255(232, 127, 48) : ui::Color::rgb255(72, 72, 72));
}

void CatagoryCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    m_catagoryBtn->setFrame(bounds);
    // The icon is 32 by 32, centred and 8 points down; a width of 80 gives x = (80 - 32) / 2 = 24.
    // The name runs the full width from 44 to 64.
    m_categoryImg->setFrame(ui::Rect((bounds.width() - 32) / 2, 8, 32, 32));
    m_categoryName->setFrame(ui::Rect(0, 44, bounds.width(), 20));
}
