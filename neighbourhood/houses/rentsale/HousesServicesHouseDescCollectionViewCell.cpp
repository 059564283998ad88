/*
 * Builds a picture tile whose image view is scaled to fill and clipped; loadCellData keeps the
 * address and starts loading it.
 */
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescCollectionViewCell.h"

#include "platform/ui/ImageView.h"

std::shared_ptr<HousesServicesHouseDescCollectionViewCell> HousesServicesHouseDescCollectionViewCell::make()
{
    auto cell = std::make_shared<HousesServicesHouseDescCollectionViewCell>();
    cell->m_img = ui::make<ui::ImageView>();
    cell->m_img->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_img->setClipsToBounds(true);
    cell->contentView()->addSubview(cell->m_img);
    return cell;
}

void HousesServicesHouseDescCollectionViewCell::loadCellData(const std::string& address)
{
    m_address = address;
    m_img->setImageURL(address, ui::Image::named("DefaultImg"));
}

void HousesServicesHouseDescCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    // The image follows the content bounds on each layout, so the collection's item size sets the
    // picture size.
    m_img->setFrame(contentView()->bounds());
}
