/*
 * A table cell for one building project: a picture on the left, the name and a sale-status badge
 * on the top row, and the region, area and price below. make builds every view once with fixed
 * fonts and colours. loadCellData fills them from a BuildingSnapModel each time the cell is used,
 * and layoutSubviews places them against the content width.
 */
#include "neighbourhood/BuildingsServicesBuildingShowTableViewCell.h"

#include "app/Common.h"
#include "neighbourhood/BuildingSnapModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

BuildingsServicesBuildingShowTableViewCell::BuildingsServicesBuildingShowTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "BuildingsServicesBuildingShowTableViewCell")
{
}

std::shared_ptr<BuildingsServicesBuildingShowTableViewCell> BuildingsServicesBuildingShowTableViewCell::make()
{
    std::shared_ptr<BuildingsServicesBuildingShowTableViewCell> cell(new BuildingsServicesBuildingShowTableViewCell);
    auto content = cell->contentView();
    // The picture ends at x 78, and the text columns start 10 points to its right at 88.
    cell->m_buildingImg = ui::make<ui::ImageView>(ui::Rect(10, 7, 68, 51));
    cell->m_buildingImg->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_buildingImg->setClipsToBounds(true);
    // DefaultImg shows until a picture is set from a URL.
    cell->m_buildingImg->setImage(ui::Image::named("DefaultImg"));
    content->addSubview(cell->m_buildingImg);
    struct Style {
        std::shared_ptr<ui::Label>* slot;
        double size;
        ui::Color color;
    };
    // Each entry points at the member it fills, so one loop creates, styles and adds all five
    // labels. The name is larger and darker, and the price and status use the accent colour.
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

void BuildingsServicesBuildingShowTableViewCell::loadCellData(const BuildingSnapModel& project)
{
    // DefaultImg is passed as the image to show for this project's URL load.
    m_buildingImg->setImageURL(Common::setCorrectURL(project.pic), ui::Image::named("DefaultImg"));
    m_nameLabel->setText(project.projectName.value_or(""));
    m_regionLabel->setText(project.plate.value_or(""));
    m_areaLabel->setText(project.areaName.value_or(""));
    // A project without any price is shown as one with an empty price.
    auto price = project.averagePrice.value_or("");
    // An empty price shows the no-quote text instead of a bare currency sign; otherwise "12000"
    // shows as "￥12000".
    m_amountLabel->setText(price.empty() ? "暂无报价" : "￥" + price);
    auto status = project.salesStatusName.value_or("");
    // With no status the bordered badge is hidden rather than drawn as an empty box.
    m_statusLabel->setHidden(status.empty());
    m_statusLabel->setText(status);
}

void BuildingsServicesBuildingShowTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // All frames follow the content width. At 375 the name spans 88 to 273, the badge 315 to 363
    // and the price 255 to 363.
    auto width = contentView()->bounds().width();
    // Taking 190 off the width keeps the name clear of the status badge on the same row.
    m_nameLabel->setFrame(ui::Rect(88, 8, width - 190, 20));
    m_statusLabel->setFrame(ui::Rect(width - 60, 9, 48, 18));
    m_regionLabel->setFrame(ui::Rect(88, 36, 80, 18));
    m_areaLabel->setFrame(ui::Rect(170, 36, 80, 18));
    // The price is right-aligned and ends 12 points from the right edge, level with the region and
    // area.
    m_amountLabel->setFrame(ui::Rect(width - 120, 36, 108, 18));
}
