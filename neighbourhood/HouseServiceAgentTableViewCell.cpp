/*
 * A table cell for one house listing. It shows a picture on the left, the project name and a
 * sale-or-rent badge on top, the area, then room type with size beside the price. make builds the
 * views once with fixed fonts and colours, loadCellData fills them from a HouseListModel, and
 * layoutSubviews places them against the content width.
 */
#include "neighbourhood/HouseServiceAgentTableViewCell.h"

#include "app/Common.h"
#include "neighbourhood/HouseListModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

HouseServiceAgentTableViewCell::HouseServiceAgentTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "HouseServiceAgentTableViewCell")
{
}

std::shared_ptr<HouseServiceAgentTableViewCell> HouseServiceAgentTableViewCell::make()
{
    std::shared_ptr<HouseServiceAgentTableViewCell> cell(new HouseServiceAgentTableViewCell);
    auto content = cell->contentView();
    // The picture ends at x 95, and the text columns start at 105.
    cell->m_buildingImg = ui::make<ui::ImageView>(ui::Rect(10, 8, 85, 64));
    cell->m_buildingImg->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_buildingImg->setClipsToBounds(true);
    cell->m_buildingImg->setImage(ui::Image::named("DefaultImg"));
    content->addSubview(cell->m_buildingImg);
    struct Style {
        std::shared_ptr<ui::Label>* slot;
        double size;
        ui::Color color;
    };
    for (auto& style : { Style { &cell->m_nameLabel, 15, ui::Color::rgb255(57, 57, 57) },
             Style { &cell->m_regionLabel, 12, ui::Color::rgb255(120, 120, 120) },
             Style { &cell->m_areaLabel, 12, ui::Color::rgb255(120, 120, 120) },
             Style { &cell->m_amountLabel, 14, ui::Color::rgb255(236, 68, 17) },
             Style { &cell->m_statusLabel, 11, ui::Color::rgb255(236, 68, 17) } }) {
        *style.slot = ui::make<ui::Label>();
        (*style.slot)->setFont(ui::Font::systemFont(style.size));
        (*style.slot)->setTextColor(style.color);
        content->addSubview(*style.slot);
    }
    cell->m_amountLabel->setTextAlignment(ui::TextAlignment::Right);
    cell->m_statusLabel->setTextAlignment(ui::TextAlignment::Center);
    cell->m_statusLabel->setBorderWidth(0.5);
    cell->m_statusLabel->setBorderColor(ui::Color::rgb255(236, 68, 17));
    cell->m_statusLabel->setCornerRadius(4);
    cell->m_statusLabel->setBackgroundColor(ui::Color::whiteColor());
    return cell;
}

void HouseServiceAgentTableViewCell::loadCellData(const HouseListModel& house)
{
    // Absent fields become empty text, so a house with only houseSize 89 shows " 89㎡".
    auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    m_nameLabel->setText(text(house.projectName));
    m_areaLabel->setText(text(house.roomTypeName) + " " + text(house.houseSize) + "㎡");
    m_regionLabel->setText(text(house.areaName));
    auto price = "￥" + text(house.price);
    // recordType "2" picks the per-square-metre unit and the 在售 badge. Any other value prices per
    // month when priceType is "2" and per day otherwise, so price "3500" with priceType "2" shows
    // "￥3500元/月".
    if (house.recordType == "2")
        m_amountLabel->setText(price + "元/㎡");
    else if (house.priceType == "2")
        m_amountLabel->setText(price + "元/月");
    else
        m_amountLabel->setText(price + "元/天");
    // The badge follows the same recordType test as the price unit.
    m_statusLabel->setText(house.recordType == "2" ? "在售" : "租房");
    // DefaultImg is passed as the image to show for this listing's URL load.
    m_buildingImg->setImageURL(Common::setCorrectURL(house.picPath), ui::Image::named("DefaultImg"));
}

void HouseServiceAgentTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto width = contentView()->bounds().width();
    // At 375 points the name spans 105 to 305, leaving room for the badge at 317 to 363.
    m_nameLabel->setFrame(ui::Rect(105, 10, width - 175, 20));
    m_statusLabel->setFrame(ui::Rect(width - 58, 11, 46, 18));
    m_regionLabel->setFrame(ui::Rect(105, 32, width - 120, 18));
    m_areaLabel->setFrame(ui::Rect(105, 52, width - 230, 18));
    // The price is right-aligned on the bottom row and ends 12 points from the right edge.
    m_amountLabel->setFrame(ui::Rect(width - 130, 52, 118, 18));
}
