/*
 * Builds and fills one row of the resident's listing list. make() creates a thumbnail and four
 * labels once, loadCellData copies one HouseListModel into them, and layoutSubviews places the
 * labels against the row's current width. The thumbnail keeps the frame it was given in make().
 */
#include "neighbourhood/houses/publish/HousesServicesBuildingsTableViewCell.h"

#include "neighbourhood/houses/HouseListModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

HousesServicesBuildingsTableViewCell::HousesServicesBuildingsTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, ReuseIdentifier)
{
}

std::shared_ptr<HousesServicesBuildingsTableViewCell> HousesServicesBuildingsTableViewCell::make()
{
    std::shared_ptr<HousesServicesBuildingsTableViewCell> cell(new HousesServicesBuildingsTableViewCell);
    auto content = cell->contentView();
    // 8 points above and below a 64-high picture make up the 80-point row height. The labels start
    // at x 105, which is 10 points right of the picture.
    cell->m_thumbImageView = ui::make<ui::ImageView>(ui::Rect(10, 8, 85, 64));
    cell->m_thumbImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_thumbImageView->setClipsToBounds(true);
    cell->m_thumbImageView->setImage(ui::Image::named("DefaultImg"));
    content->addSubview(cell->m_thumbImageView);
    struct Style {
        std::shared_ptr<ui::Label>* slot;
        double size;
        ui::Color color;
    };
    // Each Style points at the member it fills, so one loop creates, styles and adds all four
    // labels.
    for (auto& style : { Style { &cell->m_nameLabel, 15, ui::Color::rgb255(57, 57, 57) },
             Style { &cell->m_areaLabel, 12, ui::Color::rgb255(120, 120, 120) },
             Style { &cell->m_amountLabel, 14, ui::Color::rgb255(236, 68, 17) },
             Style { &cell->m_certLabel, 11, ui::Color::rgb255(236, 68, 17) } }) {
        *style.slot = ui::make<ui::Label>();
        (*style.slot)->setFont(ui::Font::systemFont(style.size));
        (*style.slot)->setTextColor(style.color);
        content->addSubview(*style.slot);
    }
    // The certificate text is shown as a rounded, bordered badge.
    cell->m_certLabel->setTextAlignment(ui::TextAlignment::Center);
    cell->m_certLabel->setBorderWidth(0.5);
    cell->m_certLabel->setBorderColor(ui::Color::rgb255(236, 68, 17));
    cell->m_certLabel->setCornerRadius(4);
    cell->m_certLabel->setBackgroundColor(ui::Color::whiteColor());
    return cell;
}

void HousesServicesBuildingsTableViewCell::loadCellData(const HouseListModel& house)
{
    m_nameLabel->setText(house.projectName.value_or(""));
    m_areaLabel->setText(house.areaName.value_or(""));
    // The price is compared with the literal text "null", which counts as no price; a fixed
    // placeholder text is shown in that case. A missing price shows empty.
    m_amountLabel->setText(house.price == "null" ? "暂无报价" : house.price.value_or(""));
    // The resident's rows carry complete picture addresses.
    m_thumbImageView->setImageURL(house.picPath.value_or(""), ui::Image::named("DefaultImg"));
    auto cert = house.propertyInhandeName.value_or("");
    m_certLabel->setText(cert);
    // Without certificate text the badge is hidden, so no empty border is drawn. Every label is
    // set on each call, so reused cells show nothing from their previous row.
    m_certLabel->setHidden(cert.empty());
}

void HousesServicesBuildingsTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto width = contentView()->bounds().width();
    m_nameLabel->setFrame(ui::Rect(105, 10, width - 120, 20));
    m_areaLabel->setFrame(ui::Rect(105, 32, width - 120, 18));
    // With a width of 375, the price spans x 105 to 290 and the badge spans 295 to 363, so they
    // never overlap.
    m_amountLabel->setFrame(ui::Rect(105, 52, width - 190, 18));
    m_certLabel->setFrame(ui::Rect(width - 80, 52, 68, 18));
}
