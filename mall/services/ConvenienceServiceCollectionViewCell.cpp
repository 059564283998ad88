/*
 * Builds and fills a more-services tile. The constructor makes the icon and a centred caption.
 * loadCellData shows the app's own picture and caption for a known service id, and otherwise the
 * service's logo and name from the record. loadCellDataForMore shows the fixed "更多" tile.
 * layoutSubviews sizes both views in proportion to the cell.
 */
#include "mall/services/ConvenienceServiceCollectionViewCell.h"

#include "app/Common.h"
#include "mall/services/ServiceList.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ConvenienceServiceCollectionViewCell::ConvenienceServiceCollectionViewCell()
{
    m_icon = ui::make<ui::ImageView>();
    m_title = ui::make<ui::Label>();
    m_title->setFont(ui::Font::systemFont(13));
    m_title->setTextColor(ui::Color::rgb255(51, 51, 51));
    m_title->setTextAlignment(ui::TextAlignment::Center);
    contentView()->addSubview(m_icon);
    contentView()->addSubview(m_title);
}

ConvenienceServiceCollectionViewCell::KnownKind ConvenienceServiceCollectionViewCell::knownKind(const std::string& serviceId)
{
    // Four ids have their own picture and caption; any other id, the empty one included, gives two
    // empty texts.
    if (serviceId == "64")
        return { "HouseRepairMoreImg", "房屋维修" };
    if (serviceId == "63")
        return { "PipeCleanMoreImg", "管道疏通" };
    if (serviceId == "65")
        return { "WaterElectricRepairMoreImg", "水电暖维修" };
    if (serviceId == "66")
        return { "HardWareFittingImg", "五金配件" };
    return {};
}

void ConvenienceServiceCollectionViewCell::loadCellData(const ServiceList& service)
{
    auto known = knownKind(service.serviceId.value_or(""));
    // A non-empty picture marks a known kind, and the record's own name and logo are then ignored.
    if (!known.picture.empty()) {
        m_icon->setImage(ui::Image::named(known.picture));
        m_title->setText(known.caption);
        return;
    }
    // The logo address goes through setCorrectURL, and DefaultImg is given as the fallback
    // picture.
    m_icon->setImageURL(Common::setCorrectURL(service.serviceLogoUrl), ui::Image::named("DefaultImg"));
    m_title->setText(service.serviceName.value_or(""));
}

void ConvenienceServiceCollectionViewCell::loadCellDataForMore()
{
    m_icon->setImage(ui::Image::named("MoreImg"));
    m_title->setText("更多");
}

void ConvenienceServiceCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The icon is a square 45% of the width with its top at 18% of the height. In a 100×100 cell
    // the side is 45 at x 27.5, y 18, and the title starts at y 69, 18 points high.
    double side = bounds.size.width * 0.45;
    m_icon->setFrame(ui::Rect((bounds.size.width - side) / 2, bounds.size.height * 0.18, side, side));
    m_title->setFrame(ui::Rect(0, bounds.size.height * 0.18 + side + 6, bounds.size.width, 18));
}
