/*
 * Shows one house listing: a paged strip of pictures and a header of name, kind, price and dates
 * above the fact and description sections. viewDidLoad fills both arrays with empty values, builds
 * the table and the header, then asks for the orientation names. That request, done or failed,
 * leads to the house detail request, whose reply goes through freshPage to refill the labels and
 * arrays and reload both views. A failed detail request hands a retry to m_record, and coming back
 * on screen after a listing change loads the detail again.
 */
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescViewController.h"

#include "app/Common.h"
#include "neighbourhood/MapPageViewController.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoTableViewCell.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescCollectionViewCell.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescTableViewCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// Height of the table header view; its lowest item, the map button, ends at y 240.
constexpr double kHeadHeight { 250 };

// Makes an unframed label with a system font of the given size and the given text color; callers
// set the frame.
std::shared_ptr<ui::Label> label(double size, const ui::Color& color)
{
    auto made = ui::make<ui::Label>();
    made->setFont(ui::Font::systemFont(size));
    made->setTextColor(color);
    return made;
}

// Splits at every separator and keeps empty parts, so the result always has at least one element:
// "a,,b" gives "a", "" and "b", and "" gives one empty string.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start { 0 };
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// A light-grey gap with hairlines at its top and bottom.
std::shared_ptr<ui::View> gap(double width, double height)
{
    auto view = ui::make<ui::View>(ui::Rect(0, 0, width, height));
    view->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    // Hairlines go at y 0 and at height − 1, so a 5-point gap has them at 0 and 4.
    for (double y : { 0.0, height - 1 }) {
        auto line = ui::make<ui::View>(ui::Rect(0, y, width, 1));
        line->setBackgroundColor(ui::Color::rgb255(212, 212, 212));
        view->addSubview(line);
    }
    return view;
}

}

void HousesServicesHouseDescViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("房屋租售");
    setNavBarLeftItemAsBackArrow();
    // The rows start with empty values, so the table has its full row count before the detail
    // arrives; freshPage replaces both arrays with the same shape.
    m_array1 = { { { "户型", "" }, { "面积", "" } }, { { "朝向", "" }, { "楼层", "" } }, { { "楼型", "" }, { "年代", "" } },
        { { "地址", "" } } };
    m_array2 = { { "情况描述", "" }, { "采光情况", "" }, { "装修情况", "" }, { "学区情况", "" }, { "特别优势", "" } };
    // The table and the collection keep this controller as data source and delegate, so it must
    // already be owned by a shared_ptr.
    auto self = std::static_pointer_cast<HousesServicesHouseDescViewController>(shared_from_this());
    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_table->registerCell("HousesServicesHouseDescTableViewCell", [] { return HousesServicesHouseDescTableViewCell::make(); });
    m_table->registerCell(
        "BuildingsServicesBuildingInfoTableViewCell", [] { return BuildingsServicesBuildingInfoTableViewCell::make(); });
    m_table->setAllowsSelection(false);
    view()->insertSubview(m_table, 0);
    // buildHeader runs after m_table exists because it sets the table's header and footer views,
    // and it creates m_state, which is styled only after that.
    buildHeader();
    m_state->setCornerRadius(3);
    m_state->setBorderWidth(0.5);
    m_state->setBorderColor(ui::Color::rgb255(215, 155, 168));
    m_record.holdActions({ m_mapButton });
    getOrientationFromServer();
}

void HousesServicesHouseDescViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // take() is called first, so a pending change is consumed even when no detail has loaded yet;
    // the detail is requested again only if one was already shown.
    if (m_listingChanges.take() && m_houseDetail)
        getHouseDesFromServer();
}

void HousesServicesHouseDescViewController::buildHeader()
{
    // Header widths come from the screen width, not the view's bounds, and are fixed when the
    // header is built.
    auto width = ui::Window::screenSize().width;
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, kHeadHeight));
    m_tableHead->setBackgroundColor(ui::Color::whiteColor());
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    // The picture strip scrolls horizontally, is paged and has no spacing between items.
    m_collection = ui::make<ui::CollectionView>(ui::Rect(0, 0, width, kPictureHeight), layout);
    m_collection->setPagingEnabled(true);
    m_collection->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    auto self = std::static_pointer_cast<HousesServicesHouseDescViewController>(shared_from_this());
    m_collection->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    m_collection->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegateFlowLayout>(self));
    m_collection->registerCell(
        "HousesServicesHouseDescCollectionViewCell", [] { return HousesServicesHouseDescCollectionViewCell::make(); });
    m_tableHead->addSubview(m_collection);
    m_projectName = label(16, ui::Color::rgb255(57, 57, 57));
    m_projectName->setFrame(ui::Rect(15, 143, width - 90, 22));
    m_projectName->setText("小区名称");
    m_tableHead->addSubview(m_projectName);
    m_state = label(12, ui::Color::rgb255(199, 21, 85));
    m_state->setTextAlignment(ui::TextAlignment::Center);
    m_state->setFrame(ui::Rect(width - 65, 145, 50, 18));
    m_tableHead->addSubview(m_state);
    m_price = label(16, ui::Color::rgb255(236, 68, 17));
    m_price->setFrame(ui::Rect(15, 169, width - 30, 22));
    m_price->setText("￥0元");
    m_tableHead->addSubview(m_price);
    m_releaseTime = label(12, ui::Color::rgb255(120, 120, 120));
    m_releaseTime->setFrame(ui::Rect(15, 195, width - 30, 18));
    m_releaseTime->setText("发布时间:");
    m_tableHead->addSubview(m_releaseTime);
    m_visitTime = label(12, ui::Color::rgb255(120, 120, 120));
    m_visitTime->setFrame(ui::Rect(15, 217, width - 110, 18));
    m_visitTime->setText("看房时间");
    m_tableHead->addSubview(m_visitTime);
    m_mapButton = ui::Button::make(ui::Rect(width - 90, 212, 75, 28));
    m_mapButton->setTitle("查看地图");
    m_mapButton->setTitleColor(ui::Color::rgb255(246, 131, 29));
    m_mapButton->titleLabel()->setFont(ui::Font::systemFont(13));
    m_mapButton->setBorderWidth(0.5);
    m_mapButton->setBorderColor(ui::Color::rgb255(246, 131, 29));
    m_mapButton->setCornerRadius(4);
    // The action holds the controller weakly, so the button, owned through the header, does not
    // keep the controller alive.
    std::weak_ptr<HousesServicesHouseDescViewController> weak = self;
    m_mapButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickMap();
    });
    m_tableHead->addSubview(m_mapButton);
    m_table->setTableHeaderView(m_tableHead);
    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, 20));
    m_table->setTableFooterView(m_tableFooter);
}

void HousesServicesHouseDescViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_table)
        m_table->setFrame(view()->bounds());
}

void HousesServicesHouseDescViewController::getOrientationFromServer()
{
    auto page = std::static_pointer_cast<HousesServicesHouseDescViewController>(shared_from_this());
    getArrayFromServer(
        "rest/houseInfo", "houseSelector", std::string("GET"), Parameters {}, "orientation",
        [page](RecordList records) {
            // The list is cleared before it is refilled, so a repeated request adds no duplicates.
            page->m_orientationTypeArray.clear();
            for (auto& record : records)
                page->m_orientationTypeArray.emplace_back(record);
            // The detail is requested only after the orientation names arrive, because freshPage
            // turns the orientation id into a name through this list.
            page->getHouseDesFromServer();
        },
        // The house still shows without the orientation's name.
        RequestFailure::toast([page](const RequestError&) { page->getHouseDesFromServer(); }));
}

void HousesServicesHouseDescViewController::getHouseDesFromServer()
{
    auto page = std::static_pointer_cast<HousesServicesHouseDescViewController>(shared_from_this());
    getArrayFromServer(
        "rest/houseInfo", "houseDetail", std::string("GET"), Parameters { { "recordId", m_recordId } }, "house",
        [page](RecordList records) {
            // With several records the last one wins; an empty reply leaves the page as it was and
            // does not mark it loaded.
            for (auto& record : records)
                page->m_houseDetail = HouseDetailModel(record);
            if (!records.empty()) {
                page->freshPage();
                page->m_record.loaded();
            }
        },
        RequestFailure::toast([page](const RequestError& error) {
            std::weak_ptr<HousesServicesHouseDescViewController> weak = page;
            // The retry closure holds the controller weakly, while the failure callback holds it
            // strongly through page.
            page->m_record.failed(page->m_table, failureText(error), [weak] {
                auto again = weak.lock();
                if (!again)
                    return;
                // The orientation names come first when they did not come either.
                if (again->m_orientationTypeArray.empty())
                    again->getOrientationFromServer();
                else
                    again->getHouseDesFromServer();
            });
        }));
}

// Searches the options one by one; an id with no match, or an empty list, gives an empty name.
std::string HousesServicesHouseDescViewController::getHouseTypeName(const std::optional<std::string>& orientationId) const
{
    for (auto& option : m_orientationTypeArray) {
        if (option.detailId == orientationId)
            return option.detailName.value_or("");
    }
    return "";
}

void HousesServicesHouseDescViewController::freshPage()
{
    // Runs only after a detail has been stored, since it dereferences m_houseDetail.
    auto& detail = *m_houseDetail;
    auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    m_projectName->setText(text(detail.projectName));
    // The service sends the listing's kind code here; the badge names the kind, and shows any other text as given.
    auto kind = text(detail.recordTypeName);
    // For example "1" shows "短租", and an empty kind shows an empty badge.
    m_state->setText(kind == "0" ? "租房" : kind == "1" ? "短租" : kind == "2" ? "出售" : kind);
    auto price = text(detail.price);
    // A sale price is given in ten thousands of yuan, as the publishing form takes it.
    if (detail.recordTypeName == "2")
        m_price->setText("￥" + price + "万");
    else if (detail.recordTypeName == "1")
        m_price->setText("￥" + price + "元/天");
    else if (detail.recordTypeName == "0")
        m_price->setText("￥" + price + "元/月");
    // The release text keeps its prefix, while the visit time replaces the "看房时间" placeholder
    // outright.
    m_releaseTime->setText("发布时间:" + text(detail.raleaseTime));
    m_visitTime->setText(text(detail.lookTime));
    setTitle(text(detail.title));
    m_array2 = { { "情况描述", text(detail.houseDesc) }, { "采光情况", text(detail.houseLighting) },
        { "装修情况", text(detail.houseDecoration) }, { "学区情况", text(detail.schoolArea) },
        { "特别优势", text(detail.advantage) } };
    // Units are appended even to empty values, so a missing floor reads "/" and missing years read
    // "年代".
    m_array1 = { { { "户型", text(detail.roomTypeName) }, { "面积", text(detail.houseSize) + "㎡" } },
        { { "朝向", getHouseTypeName(detail.orientation) }, { "楼层", text(detail.floor) + "/" + text(detail.totalFloors) } },
        { { "楼型", text(detail.houseTypeName) }, { "年代", text(detail.buildingYears) + "年代" } },
        { { "地址", text(detail.buildingAddress) } } };
    // Both views reload because the pictures and the rows come from the data just replaced.
    m_collection->reloadData();
    m_table->reloadData();
}

std::vector<std::string> HousesServicesHouseDescViewController::pictureAddresses() const
{
    std::vector<std::string> addresses;
    // An empty picPath gives no pictures, where split alone would give one empty address.
    if (!m_houseDetail || !m_houseDetail->picPath || m_houseDetail->picPath->empty())
        return addresses;
    // Entries are separated by commas and only the part before the first "|" is kept:
    // "a.jpg|x,b.jpg" gives "a.jpg" and "b.jpg".
    for (auto& entry : split(*m_houseDetail->picPath, ','))
        addresses.push_back(split(entry, '|').front());
    return addresses;
}

double HousesServicesHouseDescViewController::sizeCellHeight(const ui::IndexPath& indexPath) const
{
    auto& value = m_array2.at(static_cast<size_t>(indexPath.row)).second;
    // Used only for section 1 rows: the height comes from measuring the description value with the
    // info cell's own rowHeight.
    return BuildingsServicesBuildingInfoTableViewCell::rowHeight(value);
}

void HousesServicesHouseDescViewController::clickMap()
{
    auto map = std::make_shared<MapPageViewController>();
    // The map shows where the house is whenever its listing carries a usable point.
    if (m_houseDetail) {
        // The map's name is the building address, or the project name when that is absent, or else
        // an empty string.
        auto name = m_houseDetail->buildingAddress.value_or(m_houseDetail->projectName.value_or(""));
        if (auto point = AddressModel::fromTexts(m_houseDetail->latitude, m_houseDetail->longitude, name))
            map->setAddr(*point);
    }
    // The map is pushed even with no detail or no usable point; it then has no address set.
    if (auto* navigation = navigationController())
        navigation->pushViewController(map, true);
}

int HousesServicesHouseDescViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    // Section 0 holds the four fact rows, and any other section the five descriptions.
    return static_cast<int>(section == 0 ? m_array1.size() : m_array2.size());
}

std::shared_ptr<ui::TableViewCell> HousesServicesHouseDescViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.section == 0) {
        auto cell = std::static_pointer_cast<HousesServicesHouseDescTableViewCell>(
            table.dequeueReusableCellWithIdentifier("HousesServicesHouseDescTableViewCell"));
        // Each fact row passes one or two pairs; the address row passes one, so its value takes
        // the full width.
        cell->loadCellData(m_array1.at(row));
        return cell;
    }
    auto cell = std::static_pointer_cast<BuildingsServicesBuildingInfoTableViewCell>(
        table.dequeueReusableCellWithIdentifier("BuildingsServicesBuildingInfoTableViewCell"));
    auto& pair = m_array2.at(row);
    // The info cell takes its data as a map keyed by "title" and "text".
    cell->loadCellData({ { "title", pair.first }, { "text", pair.second } });
    return cell;
}

double HousesServicesHouseDescViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    return indexPath.section == 0 ? kFactRowHeight : sizeCellHeight(indexPath);
}

double HousesServicesHouseDescViewController::heightForHeaderInSection(ui::TableView&, int section)
{
    // Section 0 gets a 1-point header and section 1 gets 40 points, matching the views built in
    // viewForHeaderInSection.
    return section == 0 ? 1 : 40;
}

double HousesServicesHouseDescViewController::heightForFooterInSection(ui::TableView&, int) { return 5; }

std::shared_ptr<ui::View> HousesServicesHouseDescViewController::viewForHeaderInSection(ui::TableView& table, int section)
{
    auto width = table.bounds().width();
    auto header = ui::make<ui::View>(ui::Rect(0, 0, width, section == 0 ? 1 : 40));
    header->setBackgroundColor(ui::Color::whiteColor());
    if (section == 1) {
        auto caption = label(15, ui::Color::rgb255(57, 57, 57));
        caption->setText("房屋描述");
        caption->setFrame(ui::Rect(15, 10, 200, 20));
        header->addSubview(caption);
        // The hairline sits on the header's last point, y 39 of 40.
        auto line = ui::make<ui::View>(ui::Rect(5, 39, width - 10, 1));
        line->setBackgroundColor(ui::Color::rgb255(212, 212, 212));
        header->addSubview(line);
    }
    return header;
}

std::shared_ptr<ui::View> HousesServicesHouseDescViewController::viewForFooterInSection(ui::TableView& table, int)
{
    // Every section ends with a 5-point grey gap, matching heightForFooterInSection.
    return gap(table.bounds().width(), 5);
}

int HousesServicesHouseDescViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    // The count is derived from picPath on each call rather than stored, so it stays zero until a
    // detail with pictures arrives.
    return static_cast<int>(pictureAddresses().size());
}

std::shared_ptr<ui::CollectionViewCell> HousesServicesHouseDescViewController::cellForItemAtIndexPath(
    ui::CollectionView& collection, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HousesServicesHouseDescCollectionViewCell>(
        collection.dequeueReusableCell("HousesServicesHouseDescCollectionViewCell", indexPath));
    // The addresses are split again for each cell; item stays in range because the count came from
    // the same split.
    auto addresses = pictureAddresses();
    cell->loadCellData(addresses.at(static_cast<size_t>(indexPath.item())));
    return cell;
}

ui::Size HousesServicesHouseDescViewController::sizeForItemAtIndexPath(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&)
{
    // Each item is one screen wide, so with paging on every swipe moves by exactly one picture.
    return ui::Size { ui::Window::screenSize().width, kPictureHeight };
}
