/*
 * Fills and lays out one house row. make builds the picture and five labels through HouseRowViews
 * and keeps pointers to them, loadCellData writes one HouseListModel into them, and layoutSubviews
 * places the labels against the current content width.
 */
#include "neighbourhood/houses/rentsale/HouseServiceAgentTableViewCell.h"

#include "app/Common.h"
#include "neighbourhood/houses/HouseListModel.h"
#include "neighbourhood/houses/HouseRowViews.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

HouseServiceAgentTableViewCell::HouseServiceAgentTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "HouseServiceAgentTableViewCell")
{
}

std::shared_ptr<HouseServiceAgentTableViewCell> HouseServiceAgentTableViewCell::make()
{
    std::shared_ptr<HouseServiceAgentTableViewCell> cell(new HouseServiceAgentTableViewCell);
    auto row = HouseRowViews::addTo(*cell->contentView(), ui::Rect(10, 8, 85, 64));
    cell->m_buildingImg = row.image;
    cell->m_nameLabel = row.name;
    cell->m_regionLabel = row.region;
    cell->m_areaLabel = row.area;
    cell->m_amountLabel = row.amount;
    cell->m_statusLabel = row.status;
    return cell;
}

// Each absent field shows as empty text, so a house with no layout or area still shows the space
// and the ㎡ sign.
void HouseServiceAgentTableViewCell::loadCellData(const HouseListModel& house)
{
    auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    m_nameLabel->setText(text(house.projectName));
    m_areaLabel->setText(text(house.roomTypeName) + " " + text(house.houseSize) + "㎡");
    m_regionLabel->setText(text(house.areaName));
    // The kind is checked first: a row with recordType "2" takes 万 whatever its priceType;
    // otherwise priceType "2" gives 元/月, and any other value, absent included, gives 元/天.
    auto price = "￥" + text(house.price);
    // A sale price is given in ten thousands of yuan (the publishing form takes it so) and shows in that unit.
    if (house.recordType == "2")
        m_amountLabel->setText(price + "万");
    else if (house.priceType == "2")
        m_amountLabel->setText(price + "元/月");
    else
        m_amountLabel->setText(price + "元/天");
    // The badge has only two texts: "在售" for recordType "2" and "租房" for every other value.
    m_statusLabel->setText(house.recordType == "2" ? "在售" : "租房");
    m_buildingImg->setImageURL(Common::setCorrectURL(house.picPath), ui::Image::named("DefaultImg"));
}

void HouseServiceAgentTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto width = contentView()->bounds().width();
    // Widths are measured from the right edge. On a 320-point content width the name gets 145
    // points from x 105, which leaves room for the status badge at x 262.
    m_nameLabel->setFrame(ui::Rect(105, 10, width - 175, 20));
    m_statusLabel->setFrame(ui::Rect(width - 58, 11, 46, 18));
    m_regionLabel->setFrame(ui::Rect(105, 32, width - 120, 18));
    m_areaLabel->setFrame(ui::Rect(105, 52, width - 230, 18));
    // The amount is 118 points wide and ends 12 points from the right edge whatever the width.
    m_amountLabel->setFrame(ui::Rect(width - 130, 52, 118, 18));
}
