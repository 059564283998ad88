/*
 * Builds and fills the floor-plan tile of the detail page. make creates a rounded, grey-bordered
 * picture over a centred caption. loadCellData points them at one plan, and layoutSubviews places
 * both from the content bounds on each layout pass.
 */
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoLayoutCollectionViewCell.h"

#include "app/Common.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<BuildingsServicesBuildingInfoLayoutCollectionViewCell> BuildingsServicesBuildingInfoLayoutCollectionViewCell::make()
{
    auto cell = std::make_shared<BuildingsServicesBuildingInfoLayoutCollectionViewCell>();
    cell->m_img = ui::make<ui::ImageView>();
    cell->m_img->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_img->setClipsToBounds(true);
    cell->m_img->setCornerRadius(3);
    cell->m_img->setBorderWidth(0.5);
    cell->m_img->setBorderColor(ui::Color::rgb255(212, 212, 212));
    // The grey background matches the border, so the tile shows a grey box until an image is
    // drawn.
    cell->m_img->setBackgroundColor(ui::Color::rgb255(212, 212, 212));
    cell->contentView()->addSubview(cell->m_img);
    cell->m_text = ui::make<ui::Label>();
    cell->m_text->setFont(ui::Font::systemFont(12));
    cell->m_text->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_text->setTextAlignment(ui::TextAlignment::Center);
    cell->contentView()->addSubview(cell->m_text);
    return cell;
}

void BuildingsServicesBuildingInfoLayoutCollectionViewCell::loadCellData(
    const std::string& picturePath, const std::string& apartmentName)
{
    // The path is first corrected by Common::setCorrectURL; DefaultImg is passed along with it as
    // the placeholder.
    m_img->setImageURL(Common::setCorrectURL(picturePath), ui::Image::named("DefaultImg"));
    m_text->setText(apartmentName);
}

void BuildingsServicesBuildingInfoLayoutCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // With the 115 by 120 tiles the detail page asks for, the picture is 105 by 90 at a 5-point
    // inset, ending at y 95, and the caption runs from y 96 to 116.
    m_img->setFrame(ui::Rect(5, 5, bounds.width() - 10, bounds.height() - 30));
    m_text->setFrame(ui::Rect(0, bounds.height() - 24, bounds.width(), 20));
}
