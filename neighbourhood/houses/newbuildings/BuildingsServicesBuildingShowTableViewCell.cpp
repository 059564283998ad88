/*
 * Builds and fills one row of the showcase list. make takes the picture and five labels from
 * HouseRowViews::addTo, and loadCellData writes one BuildingSnapModel into them. layoutSubviews
 * places the labels against the content width, leaving the picture where addTo put it.
 */
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingShowTableViewCell.h"

#include "app/Common.h"
#include "neighbourhood/houses/newbuildings/BuildingSnapModel.h"
#include "neighbourhood/houses/HouseRowViews.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

BuildingsServicesBuildingShowTableViewCell::BuildingsServicesBuildingShowTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "BuildingsServicesBuildingShowTableViewCell")
{
}

std::shared_ptr<BuildingsServicesBuildingShowTableViewCell> BuildingsServicesBuildingShowTableViewCell::make()
{
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<BuildingsServicesBuildingShowTableViewCell> cell(new BuildingsServicesBuildingShowTableViewCell);
    // The picture at y 7, 51 high, ends at 58 inside the 65-high row.
    auto row = HouseRowViews::addTo(*cell->contentView(), ui::Rect(10, 7, 68, 51));
    cell->m_buildingImg = row.image;
    cell->m_nameLabel = row.name;
    cell->m_regionLabel = row.region;
    cell->m_areaLabel = row.area;
    cell->m_amountLabel = row.amount;
    cell->m_statusLabel = row.status;
    return cell;
}

void BuildingsServicesBuildingShowTableViewCell::loadCellData(const BuildingSnapModel& project)
{
    // The pic path is corrected by Common::setCorrectURL, with DefaultImg given as the
    // placeholder.
    m_buildingImg->setImageURL(Common::setCorrectURL(project.pic), ui::Image::named("DefaultImg"));
    m_nameLabel->setText(project.projectName.value_or(""));
    m_regionLabel->setText(project.plate.value_or(""));
    m_areaLabel->setText(project.areaName.value_or(""));
    // A project without any price is shown as one with an empty price.
    auto price = project.averagePrice.value_or("");
    m_amountLabel->setText(price.empty() ? "暂无报价" : "￥" + price);
    auto status = project.salesStatusName.value_or("");
    // An empty status hides the badge rather than showing an empty frame.
    m_statusLabel->setHidden(status.empty());
    m_statusLabel->setText(status);
}

void BuildingsServicesBuildingShowTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto width = contentView()->bounds().width();
    // On a 375-wide row the name is 185 wide, and the status (315 to 363) and the price (255 to
    // 363) share a right edge 12 points from the border.
    m_nameLabel->setFrame(ui::Rect(88, 8, width - 190, 20));
    m_statusLabel->setFrame(ui::Rect(width - 60, 9, 48, 18));
    m_regionLabel->setFrame(ui::Rect(88, 36, 80, 18));
    m_areaLabel->setFrame(ui::Rect(170, 36, 80, 18));
    m_amountLabel->setFrame(ui::Rect(width - 120, 36, 108, 18));
}
