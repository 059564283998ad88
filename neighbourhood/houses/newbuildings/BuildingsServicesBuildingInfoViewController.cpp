/*
 * Runs the detail page of one new-building project. viewDidLoad builds a table whose header holds
 * a paging picture strip with name, price and status labels, and whose footer holds a horizontal
 * floor-plan strip. It then asks the server for the project. The reply's record becomes
 * m_buildingDetail, and freshPage copies its fields into the two fact sections and reloads the
 * table and both strips. The controller is data source and delegate for the table and both
 * collection views, telling the strips apart by comparing the view with m_imgCollection.
 */
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoViewController.h"

#include "app/Common.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoLayoutCollectionViewCell.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoTableViewCell.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescCollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// Leaves room below the 130-high picture strip for the name at +10, the status at +12 and the
// price at +38, which ends at +58, so at y 188.
constexpr double kHeadHeight { 200 };
// Added to the strip height for the footer: the strip starts at y 40, so with the default 120 it
// ends at 160 inside a 205-high footer.
constexpr double kFooterExtra { 85 };
constexpr double kApartmentWidth { 115 };
// Equal to the strip's default height of 120, so one row of tiles fills the floor-plan strip.
constexpr double kApartmentHeight { 120 };

// freshPage fills these rows by position from a value vector in the same order, so reordering one
// without the other puts values under the wrong titles.
const std::vector<std::string> kSection1Titles { "户型面积", "优惠折扣", "开盘时间", "交房时间", "楼盘地址" };
// Matched by position in the same way; rows 7 and 12 get their texts with a unit suffix in
// freshPage.
const std::vector<std::string> kSection2Titles { "建筑类型", "物业类型", "装修标准", "产权年限", "环线配置", "容积率",
    "绿化率", "规划用户", "楼层状况", "占地面积", "建筑面积", "工程进度", "物业费", "物业公司", "开发商", "投资商",
    "售楼地址" };

// Keeps empty pieces: "a,,b" gives "a", "", "b" and "a," gives "a", "".
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    // Empty text gives no parts rather than one empty part, so an unset path string yields no
    // pictures or plans.
    if (text.empty())
        return parts;
    size_t start { 0 };
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// One row per title with an empty text, so the table can list every title before the reply
// arrives.
std::vector<BuildingsServicesBuildingInfoViewController::Row> rows(const std::vector<std::string>& titles)
{
    std::vector<BuildingsServicesBuildingInfoViewController::Row> made;
    for (auto& title : titles)
        made.push_back({ { "title", title }, { "text", "" } });
    return made;
}

std::shared_ptr<ui::Label> label(double size, const ui::Color& color)
{
    auto made = ui::make<ui::Label>();
    made->setFont(ui::Font::systemFont(size));
    made->setTextColor(color);
    return made;
}

// Full screen width with no spacing between items, so the picture strip's screen-wide items line
// up with its pages.
std::shared_ptr<ui::CollectionView> strip(double y, double height)
{
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    return ui::make<ui::CollectionView>(ui::Rect(0, y, ui::Window::screenSize().width, height), layout);
}

}

void BuildingsServicesBuildingInfoViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("楼盘展示");
    setNavBarLeftItemAsBackArrow();
    // Rows are filled before the table exists, because the table asks for them as soon as it is
    // its data source.
    m_tableSection1Data = rows(kSection1Titles);
    m_tableSection2Data = rows(kSection2Titles);
    // shared_from_this needs the controller to be owned by a shared_ptr already when its view
    // loads.
    auto self = std::static_pointer_cast<BuildingsServicesBuildingInfoViewController>(shared_from_this());
    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_table->registerCell(
        "BuildingsServicesBuildingInfoTableViewCell", [] { return BuildingsServicesBuildingInfoTableViewCell::make(); });
    m_table->setAllowsSelection(false);
    view()->insertSubview(m_table, 0);
    // buildHead creates m_state, so its styling below must come after this call.
    buildHead();
    buildFooter();
    m_state->setCornerRadius(3);
    m_state->setBorderWidth(0.5);
    m_state->setBorderColor(ui::Color::rgb255(199, 21, 85));
    // Only the header is attached now; the footer is attached in freshPage once its height is
    // settled, so a page with no reply shows no footer.
    m_table->setTableHeaderView(m_tableHead);
    getBuildingDetailFromServer();
}

void BuildingsServicesBuildingInfoViewController::buildHead()
{
    auto width = ui::Window::screenSize().width;
    auto self = std::static_pointer_cast<BuildingsServicesBuildingInfoViewController>(shared_from_this());
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, kHeadHeight));
    m_tableHead->setBackgroundColor(ui::Color::whiteColor());
    m_defaultBg = ui::make<ui::ImageView>(ui::Rect(0, 0, width, kPictureHeight));
    m_defaultBg->setImage(ui::Image::named("DefaultImg"));
    m_defaultBg->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    // Shown by freshPage only when the project has no pictures.
    m_defaultBg->setHidden(true);
    m_tableHead->addSubview(m_defaultBg);
    // Added after the placeholder image, so the strip draws over it.
    m_imgCollection = strip(0, kPictureHeight);
    m_imgCollection->setPagingEnabled(true);
    m_imgCollection->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    m_imgCollection->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegateFlowLayout>(self));
    m_imgCollection->registerCell(
        "HousesServicesHouseDescCollectionViewCell", [] { return HousesServicesHouseDescCollectionViewCell::make(); });
    m_tableHead->addSubview(m_imgCollection);
    m_projectName = label(16, ui::Color::rgb255(57, 57, 57));
    m_projectName->setFrame(ui::Rect(15, kPictureHeight + 10, width - 90, 22));
    m_tableHead->addSubview(m_projectName);
    m_state = label(12, ui::Color::rgb255(199, 21, 85));
    m_state->setTextAlignment(ui::TextAlignment::Center);
    m_state->setFrame(ui::Rect(width - 65, kPictureHeight + 12, 50, 18));
    // Stays hidden until a non-empty status arrives.
    m_state->setHidden(true);
    m_tableHead->addSubview(m_state);
    m_price = label(15, ui::Color::rgb255(236, 68, 17));
    m_price->setFrame(ui::Rect(15, kPictureHeight + 38, width - 30, 20));
    m_tableHead->addSubview(m_price);
    m_tel = label(13, ui::Color::rgb255(120, 120, 120));
    m_tableHead->addSubview(m_tel);
}

void BuildingsServicesBuildingInfoViewController::buildFooter()
{
    auto width = ui::Window::screenSize().width;
    auto self = std::static_pointer_cast<BuildingsServicesBuildingInfoViewController>(shared_from_this());
    // Sized from m_collectionHeight at build time: 120 + 85 = 205; freshPage shrinks it when there
    // are no floor plans.
    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, m_collectionHeight + kFooterExtra));
    m_tableFooter->setBackgroundColor(ui::Color::whiteColor());
    auto caption = label(15, ui::Color::rgb255(57, 57, 57));
    caption->setText("户型图");
    caption->setFrame(ui::Rect(15, 10, 200, 20));
    m_tableFooter->addSubview(caption);
    m_collection = strip(40, m_collectionHeight);
    m_collection->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    m_collection->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegateFlowLayout>(self));
    m_collection->registerCell("BuildingsServicesBuildingInfoLayoutCollectionViewCell",
        [] { return BuildingsServicesBuildingInfoLayoutCollectionViewCell::make(); });
    m_tableFooter->addSubview(m_collection);
}

void BuildingsServicesBuildingInfoViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Skips resizing while the table has not been made.
    if (m_table)
        m_table->setFrame(view()->bounds());
}

void BuildingsServicesBuildingInfoViewController::getBuildingDetailFromServer()
{
    // The callbacks hold the page strongly, keeping it alive until the request ends.
    auto page = std::static_pointer_cast<BuildingsServicesBuildingInfoViewController>(shared_from_this());
    getArrayFromServer(
        "rest/projectInfo", "projectShowDetail", std::string("GET"), Parameters { { "projectId", m_projectId } },
        "project",
        [page](RecordList records) {
            // Each record replaces the previous one, so the last one wins.
            for (auto& record : records)
                page->m_buildingDetail = BuildingDetailModel(record);
            // With no records nothing is refreshed and the record is not marked loaded.
            if (!records.empty()) {
                page->freshPage();
                page->m_record.loaded();
            }
        },
        RequestFailure::toast([page](const RequestError& error) {
            // Passes this method along, so asking again repeats the same request.
            page->m_record.failed(page->m_table, failureText(error), page,
                &BuildingsServicesBuildingInfoViewController::getBuildingDetailFromServer);
        }));
}

void BuildingsServicesBuildingInfoViewController::freshPage()
{
    // Expects m_buildingDetail to be set, as the reply handler does before calling.
    auto& detail = *m_buildingDetail;
    auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    auto formatted = [&](const std::optional<std::string>& value, const std::string& format) {
        auto shown = text(value);
        // An unset or empty value stays empty instead of becoming a bare unit.
        return shown.empty() ? shown : shown + format;
    };
    m_projectName->setText(text(detail.projectName));
    auto average = text(detail.averagePrice);
    // An averagePrice of "12000" shows between the price prefix and unit; an empty one clears the
    // label.
    m_price->setText(average.empty() ? std::string() : "均价" + average + "元/㎡");
    if (!text(detail.salesStatusName).empty()) {
        m_state->setText(*detail.salesStatusName);
        m_state->setHidden(false);
    }
    std::vector<std::optional<std::string>> first { detail.houseSize, detail.discount, detail.openTime,
        detail.tradeTime, detail.address };
    // The two nullopt slots are positions 7 and 12, whose texts are set with a unit below instead.
    std::vector<std::optional<std::string>> second { detail.buildingType, detail.propertyType,
        detail.decorationStandard, detail.propertyRight, detail.aroundConfig, detail.floorAreaRatio,
        detail.greeningRate, std::nullopt, detail.floorCondition, detail.landArea, detail.buildCountArea,
        detail.projectSchedule, std::nullopt, detail.propertyEnterprise, detail.projectDeveloper,
        detail.projectInvestors, detail.salesAddr };
    // The value vectors hold 5 and 17 entries, as many as the title lists, and must stay that long
    // because they index the rows directly.
    for (size_t i = 0; i < first.size(); ++i)
        m_tableSection1Data[i]["text"] = text(first[i]);
    for (size_t i = 0; i < second.size(); ++i)
        m_tableSection2Data[i]["text"] = text(second[i]);
    // A planningUsers of "300" becomes "300" with the unit appended; unset gives "".
    m_tableSection2Data[7]["text"] = formatted(detail.planningUsers, "户");
    m_tableSection2Data[12]["text"] = formatted(detail.propertyCost, "元/平米/月");
    m_table->reloadData();
    m_imgCollection->reloadData();
    // The placeholder image shows only when the picture strip is empty.
    m_defaultBg->setHidden(!pictures().empty());
    auto width = ui::Window::screenSize().width;
    // Without floor plans the strip drops to 20 high and the footer to 20 + 85 = 105.
    if (apartments().empty()) {
        m_collectionHeight = 20;
        m_collection->setFrame(ui::Rect(0, 40, width, m_collectionHeight));
        m_tableFooter->setFrame(ui::Rect(0, 0, width, 105));
    }
    // Attached after the footer's frame is final, so the table takes its current height.
    m_table->setTableFooterView(m_tableFooter);
    m_collection->reloadData();
}

// Parses picPath again on each call; an empty piece, as from a trailing comma, still counts as a
// picture.
std::vector<std::string> BuildingsServicesBuildingInfoViewController::pictures() const
{
    if (!m_buildingDetail)
        return {};
    return split(m_buildingDetail->picPath.value_or(""), ',');
}

// Splits each entry at its first "|": "p/1.jpg|A" gives path "p/1.jpg" and name "A", and any later
// "|" stays in the name.
std::vector<std::pair<std::string, std::string>> BuildingsServicesBuildingInfoViewController::apartments() const
{
    std::vector<std::pair<std::string, std::string>> plans;
    if (!m_buildingDetail)
        return plans;
    for (auto& entry : split(m_buildingDetail->apartments.value_or(""), ',')) {
        auto bar = entry.find('|');
        plans.emplace_back(entry.substr(0, bar), bar == std::string::npos ? std::string() : entry.substr(bar + 1));
    }
    return plans;
}

int BuildingsServicesBuildingInfoViewController::numberOfRowsInSection(ui::TableView&, int index)
{
    // Any section index other than 0 reads the second section.
    return static_cast<int>(section(index).size());
}

std::shared_ptr<ui::TableViewCell> BuildingsServicesBuildingInfoViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<BuildingsServicesBuildingInfoTableViewCell>(
        table.dequeueReusableCellWithIdentifier("BuildingsServicesBuildingInfoTableViewCell"));
    cell->loadCellData(section(indexPath.section).at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double BuildingsServicesBuildingInfoViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto& row = section(indexPath.section).at(static_cast<size_t>(indexPath.row));
    // Every row made by rows() has a "text" key, so at() finds it.
    auto height = BuildingsServicesBuildingInfoTableViewCell::textHeight(row.at("text"))
        + 2 * BuildingsServicesBuildingInfoTableViewCell::textHeightOrgin();
    // A text measured at 18 gives 18 + 10 = 28, raised to 44; this floor is the controller's,
    // unlike the cell's own title-height floor.
    return std::max(height, kMinimumRowHeight);
}

std::shared_ptr<ui::View> BuildingsServicesBuildingInfoViewController::viewForHeaderInSection(ui::TableView& table, int)
{
    auto header = ui::make<ui::View>(ui::Rect(0, 0, table.bounds().width(), 1));
    header->setBackgroundColor(ui::Color::whiteColor());
    return header;
}

std::shared_ptr<ui::View> BuildingsServicesBuildingInfoViewController::viewForFooterInSection(ui::TableView& table, int)
{
    auto width = table.bounds().width();
    // Matches the footer height of 10: a grey band with a 1-point line at its top and bottom.
    auto footer = ui::make<ui::View>(ui::Rect(0, 0, width, 10));
    footer->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    for (double y : { 0.0, 9.0 }) {
        auto line = ui::make<ui::View>(ui::Rect(0, y, width, 1));
        line->setBackgroundColor(ui::Color::rgb255(212, 212, 212));
        footer->addSubview(line);
    }
    return footer;
}

int BuildingsServicesBuildingInfoViewController::numberOfItemsInSection(ui::CollectionView& view, int)
{
    // Any collection view other than the picture strip is counted as the floor-plan strip.
    return static_cast<int>(&view == m_imgCollection.get() ? pictures().size() : apartments().size());
}

std::shared_ptr<ui::CollectionViewCell> BuildingsServicesBuildingInfoViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    auto item = static_cast<size_t>(indexPath.item());
    if (&view == m_imgCollection.get()) {
        auto cell = std::static_pointer_cast<HousesServicesHouseDescCollectionViewCell>(
            view.dequeueReusableCell("HousesServicesHouseDescCollectionViewCell", indexPath));
        cell->loadCellData(pictures().at(item));
        return cell;
    }
    auto cell = std::static_pointer_cast<BuildingsServicesBuildingInfoLayoutCollectionViewCell>(
        view.dequeueReusableCell("BuildingsServicesBuildingInfoLayoutCollectionViewCell", indexPath));
    auto plan = apartments().at(item);
    cell->loadCellData(plan.first, plan.second);
    return cell;
}

ui::Size BuildingsServicesBuildingInfoViewController::sizeForItemAtIndexPath(
    ui::CollectionView& view, ui::CollectionViewFlowLayout&, const ui::IndexPath&)
{
    // One picture per screen width, which with paging shows one picture per page.
    if (&view == m_imgCollection.get())
        return ui::Size { ui::Window::screenSize().width, kPictureHeight };
    return ui::Size { kApartmentWidth, kApartmentHeight };
}
