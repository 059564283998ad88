/*
 * Builds and runs the house-listing form: a kind bar, estate and address header, a two-section
 * table of rows, a photo strip and a submit button. viewDidLoad builds the views and starts
 * loadSelectors. In edit mode, loadSelectors' success then runs loadDetail, and fill copies the
 * listing into the same members the rows, cells and pickers write to: m_sec1Data, m_sec2Data,
 * m_selected and m_descDetail. Photos are uploaded under m_uuidStr as soon as they are picked.
 * clickCommit checks m_loaded, m_submitting and missingField, then sends commitParameters in one
 * request.
 */
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewController.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "app/PhotoSending.h"
#include "app/PhotoSourceSheet.h"
#include "neighbourhood/houses/publish/HousesDescriptionViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <tuple>

namespace {

// Toast texts: the first two for the two failing steps of a photo upload, the third for photo or
// submit attempts made before an edited listing has been filled.
constexpr const char* kFileServerFailed = "文件服务器连接失败,请检查后重试";
constexpr const char* kPhotoRefused = "图片上传失败";
constexpr const char* kNotLoaded = "房屋信息尚未加载";
// Layout sizes in points. The header stacks the kind bar, a 10 gap, the 44 estate row, the 70
// address box and a 10 gap, 178 in all; photo slots are 70 square with 12 between them.
constexpr double kKindBarHeight { 44 };
constexpr double kSlotSize { 70 };
constexpr double kSlotGap { 12 };
const ui::Color kText = ui::Color::rgb255(57, 57, 57);
const ui::Color kGrey = ui::Color::rgb255(140, 140, 140);
const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);
const ui::Color kBackground = ui::Color::rgb255(243, 243, 243);
const ui::Color kLine = ui::Color::rgb255(212, 212, 212);

using Row = std::vector<std::string>;
using Source = media::ImagePickerController::SourceType;

// Section 0 in the rent and the sale layouts, before values; section 1 in both.
const std::vector<Row> kRentRows { { "标题" }, { "租金", "1", "元/月" }, { "面积", "1", "平方" },
    { "总楼层", "1", "层" }, { "楼层", "1", "层" }, { "楼栋" }, { "房号" }, { "户型", "0", "请选择户型" },
    { "朝向", "0", "请选择朝向" }, { "房屋类型", "0", "请选择类型" }, { "房屋描述", "0", "请对房屋进行描述" } };
// Each row is its label, then a flag and a unit or prompt text for the cell. rowData appends the
// current value as a further entry. The sale layout has two more rows (the property entries), so
// its description row is 12 and the rent layout's is 10.
const std::vector<Row> kSellRows { { "标题" }, { "售价", "1", "万元" }, { "面积", "1", "平方" },
    { "总楼层", "1", "层" }, { "楼层", "1", "层" }, { "楼栋" }, { "房号" }, { "户型", "0", "请选择户型" },
    { "朝向", "0", "请选择朝向" }, { "房屋类型", "0", "请选择类型" }, { "产权", "0", "请选择产权" },
    { "产权在手", "0", "请选择产权是否在手" }, { "房屋描述", "0", "请对房屋进行描述" } };
// Section 1 in every kind: contact and phone are typed (m_sec2Data 0 and 1); the viewing time is
// chosen on its own page (m_sec2Data 2).
const std::vector<Row> kContactRows { { "联系人" }, { "手机号" }, { "看房时间", "0", "请定下看房时间" } };
// The first seven rows of section 0 are typed texts in both layouts, kept in m_sec1Data by row
// index. Rows after them are pickers or the description link.
constexpr size_t kTextRows { 7 };

}

// Element names handed to HouseSelectorModel::readGroups in Selector order. The success handler
// stores groups[which] into m_selectors[which], so this order must match the enum.
const std::array<const char*, HousesServicesBuildingInfoViewController::SelectorCount>
    HousesServicesBuildingInfoViewController::selectorElements { "roomType", "orientation", "houseType", "property",
        "propertyInhande" };

std::shared_ptr<HousesServicesBuildingInfoViewController> HousesServicesBuildingInfoViewController::self()
{
    // Works only while the controller is owned by a shared_ptr; every delegate registration and
    // request callback below goes through it.
    return std::static_pointer_cast<HousesServicesBuildingInfoViewController>(shared_from_this());
}

void HousesServicesBuildingInfoViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("房屋信息");
    setNavBarLeftItemAsBackArrow();
    // The width is read once here; the header, footer and kind buttons are laid out from it and
    // not resized afterwards.
    auto width = view()->bounds().width();

    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->setBackgroundColor(kBackground);
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->registerCell(HousesServicesBuildingInfoViewControllerTableViewCell::ReuseIdentifier,
        [] { return HousesServicesBuildingInfoViewControllerTableViewCell::make(); });
    // The controller is data source, delegate and cell delegate at once, so the table and its
    // cells call back into rowCount, rowData and textFiledShouldEditEnd.
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    buildHead(width);
    buildFooter(width);
    // buildHead and buildFooter must run before these setters, since they create m_tableHead and
    // m_tableFooter.
    m_table->setTableHeaderView(m_tableHead);
    m_table->setTableFooterView(m_tableFooter);
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_table, 0);

    // Gives the kind buttons their colours and sets the rent layout. In edit mode fill sets the
    // listing's own kind later.
    selectKind(Kind::LongRent);
    auto& defaults = foundation::UserDefaults::standard();
    // A new listing starts from the estate saved in user defaults; missing keys give an empty id
    // and name. fill replaces both in edit mode.
    m_projectId = defaults.string("projectId").value_or("");
    m_area->setText(defaults.string("projectName").value_or(""));
    // In edit mode sending and photos stay blocked until fill has shown the listing; a new listing
    // may do both at once.
    m_loaded = !isEditMode();
    if (!isEditMode())
        m_uuidStr = newFileId();
    // Draws the three slots empty; only slot 1 (picCount()+1) responds to a tap.
    m_slotRow.show({});
    // Options are loaded first because fill turns the listing's option ids into indexes into these
    // lists.
    loadSelectors();
}

void HousesServicesBuildingInfoViewController::buildHead(double width)
{
    // Every handler captures a weak pointer, so buttons owned by the view never keep the
    // controller alive.
    std::weak_ptr<HousesServicesBuildingInfoViewController> weak = self();
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, kKindBarHeight + 10 + 44 + 70 + 10));
    m_tableHead->setBackgroundColor(kBackground);
    int index { 0 };
    for (auto [slot, title, kind] : { std::tuple { &m_longRentBtn, "长租", Kind::LongRent },
             std::tuple { &m_shortRentBtn, "短租", Kind::ShortRent }, std::tuple { &m_sellBtn, "出售", Kind::Sell } }) {
        // The three kind buttons share the bar equally. With a width of 375 each is 125 wide, at x
        // 0, 125 and 250, in the order long rent, short rent, sale.
        auto button = ui::Button::make(ui::Rect(width / 3 * index++, 0, width / 3, kKindBarHeight));
        button->setTitle(title, ui::Normal);
        button->setTitleColor(kText, ui::Normal);
        button->setTitleColor(ui::Color::whiteColor(), ui::Selected);
        button->titleLabel()->setFont(ui::Font::systemFont(15));
        // The kind is copied out of the structured binding before capture, because the lambda
        // keeps it after the loop moves on.
        auto chosen = kind;
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, chosen](ui::Control&) {
            if (auto page = weak.lock()) {
                if (chosen == Kind::LongRent)
                    page->clickLongRent();
                else if (chosen == Kind::ShortRent)
                    page->clickShortRent();
                else
                    page->clickSell();
            }
        });
        // Each button is stored through its member pointer, so selectKind can find it again later.
        m_tableHead->addSubview(button);
        *slot = button;
    }

    // The estate: the resident's own for a new listing, which the project picker may change; the listing's
    // in edit mode.
    auto projectRow = ui::Button::make(ui::Rect(0, kKindBarHeight + 10, width, 44));
    projectRow->setBackgroundColor(ui::Color::whiteColor());
    auto caption = ui::make<ui::Label>(ui::Rect(15, 0, 80, 44));
    caption->setText("小区");
    caption->setFont(ui::Font::systemFont(15));
    caption->setTextColor(kText);
    projectRow->addSubview(caption);
    m_area = ui::make<ui::Label>(ui::Rect(100, 0, width - 135, 44));
    m_area->setFont(ui::Font::systemFont(15));
    m_area->setTextColor(kText);
    m_area->setTextAlignment(ui::TextAlignment::Right);
    projectRow->addSubview(m_area);
    // In edit mode the estate is fixed: the row gets no arrow and no action, so clickDistinct is
    // reached only for a new listing.
    if (!isEditMode()) {
        auto arrow = ui::make<ui::Label>(ui::Rect(width - 28, 0, 20, 44));
        arrow->setText("›");
        arrow->setFont(ui::Font::systemFont(20));
        arrow->setTextColor(kGrey);
        projectRow->addSubview(arrow);
        projectRow->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto page = weak.lock())
                page->clickDistinct();
        });
    }
    m_tableHead->addSubview(projectRow);

    // Placed at 44.5 rather than 44, leaving a half-point strip of the grey background between the
    // estate row and the address box.
    auto addressBox = ui::make<ui::View>(ui::Rect(0, kKindBarHeight + 10 + 44.5, width, 70));
    addressBox->setBackgroundColor(ui::Color::whiteColor());
    auto addressCaption = ui::make<ui::Label>(ui::Rect(15, 0, 80, 36));
    addressCaption->setText("地址");
    addressCaption->setFont(ui::Font::systemFont(15));
    addressCaption->setTextColor(kText);
    addressBox->addSubview(addressCaption);
    m_address = ui::make<ui::TextView>(ui::Rect(95, 4, width - 110, 62));
    m_address->setFont(ui::Font::systemFont(14));
    m_address->setTextColor(kText);
    addressBox->addSubview(m_address);
    m_tableHead->addSubview(addressBox);
}

void HousesServicesBuildingInfoViewController::buildFooter(double width)
{
    std::weak_ptr<HousesServicesBuildingInfoViewController> weak = self();
    // Footer height: a 10 gap, the photo panel of 70 plus 40, a 30 gap, the 42 button and a 30
    // margin, 222 in all.
    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, 10 + kSlotSize + 40 + 30 + 42 + 30));
    m_tableFooter->setBackgroundColor(kBackground);
    auto photos = ui::make<ui::View>(ui::Rect(0, 10, width, kSlotSize + 40));
    photos->setBackgroundColor(ui::Color::whiteColor());
    auto caption = ui::make<ui::Label>(ui::Rect(15, 4, width - 30, 26));
    caption->setText("上传图片（最多3张）");
    caption->setFont(ui::Font::systemFont(14));
    caption->setTextColor(kGrey);
    photos->addSubview(caption);
    // Slot tags start at 1. With one listing photo and none picked, picCount() is 1, so only the
    // tap on slot 2 opens the camera sheet.
    m_slotRow.build(*photos, MaxPhotos, ui::Point { 15, 32 }, kSlotSize, kSlotGap, [weak](int tag) {
        // Only the slot after the photos takes a new one; a photo, once placed, stays.
        if (auto page = weak.lock(); page && tag == page->picCount() + 1)
            page->clickCamera();
    });
    m_tableFooter->addSubview(photos);

    // The button sits 30 points below the photo panel, which ends at 10 + 70 + 40 = 120.
    m_commitButton = ui::Button::make(ui::Rect(15, 10 + kSlotSize + 40 + 30, width - 30, 42));
    m_commitButton->setTitle("提交", ui::Normal);
    m_commitButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_commitButton->titleLabel()->setFont(ui::Font::systemFont(16));
    m_commitButton->setBackgroundColor(kOrange);
    m_commitButton->setCornerRadius(4);
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickCommit();
    });
    m_tableFooter->addSubview(m_commitButton);
}

void HousesServicesBuildingInfoViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Keeps the table filling the view after rotation or resizing; the guard covers a layout pass
    // before viewDidLoad has made it.
    if (m_table)
        m_table->setFrame(view()->bounds());
}

void HousesServicesBuildingInfoViewController::keyboardDidShow(const foundation::Notification& notification)
{
    BaseViewController::keyboardDidShow(notification);
    // A bottom inset of the keyboard's height lets the last rows scroll above it rather than under
    // it.
    m_table->setContentInset(ui::EdgeInsets { 0, 0, keyboardHeight(), 0 });
}

void HousesServicesBuildingInfoViewController::keyboardDidHide()
{
    // The inset goes back to zero before the base class handles the hide.
    m_table->setContentInset(ui::EdgeInsets { 0, 0, 0, 0 });
    BaseViewController::keyboardDidHide();
}

void HousesServicesBuildingInfoViewController::endEditing()
{
    // Ending editing on the key window makes the active cell hand its text back through
    // textFiledShouldEditEnd. Every action that leaves the form or reads it calls this first.
    if (auto* window = ui::Application::shared().keyWindow())
        window->endEditing(true);
}

// Kind.

void HousesServicesBuildingInfoViewController::selectKind(Kind kind)
{
    // m_kind drives rowCount, rowData, selectRow and commitParameters, so the table is reloaded
    // once it changes.
    m_kind = kind;
    for (auto [button, its] : { std::pair { m_longRentBtn, Kind::LongRent }, std::pair { m_shortRentBtn, Kind::ShortRent },
             std::pair { m_sellBtn, Kind::Sell } }) {
        // The selected button gets the orange background and a white title; the others stay white.
        button->setSelected(its == kind);
        button->setBackgroundColor(its == kind ? kOrange : ui::Color::whiteColor());
    }
    if (m_table)
        m_table->reloadData();
}

void HousesServicesBuildingInfoViewController::clickLongRent()
{
    endEditing();
    selectKind(Kind::LongRent);
}

void HousesServicesBuildingInfoViewController::clickShortRent()
{
    endEditing();
    selectKind(Kind::ShortRent);
}

void HousesServicesBuildingInfoViewController::clickSell()
{
    endEditing();
    selectKind(Kind::Sell);
}

// Loading.

void HousesServicesBuildingInfoViewController::loadSelectors()
{
    // A strong capture keeps the controller alive until the reply arrives, unlike the weak
    // captures on the buttons.
    auto page = self();
    getOrignStringFromServer(
        "rest/houseInfo", "houseSelector", std::string("GET"), {},
        [](const std::string& text) {
            // Runs on the reply text and splits it into one group of options per selector element.
            return HouseSelectorModel::readGroups(text, { selectorElements.begin(), selectorElements.end() });
        },
        [page](HouseSelectorModel::Groups groups) {
            // A success clears any earlier failure, so showSelector stops showing the failure text
            // and shows the options.
            page->m_selectorsFailure.reset();
            for (size_t which = 0; which < SelectorCount; ++which)
                page->m_selectors[which] = std::move(groups[which]);
            // Loading the options alone loads no listing; only here, in edit mode, does the
            // listing load, so its ids can be matched against the options.
            page->m_table->reloadData();
            if (page->isEditMode())
                page->loadDetail();
        },
        RequestFailure::toast([page](const RequestError& error) { page->m_selectorsFailure = failureText(error); }));
}

void HousesServicesBuildingInfoViewController::loadDetail()
{
    auto page = self();
    getArrayFromServer(
        "rest/houseInfo", "houseDetail", std::string("GET"), { { "recordId", m_recordId } }, "house",
        [page](RecordList records) {
            // An empty reply leaves the form unfilled, and m_loaded stays false.
            if (records.empty())
                return;
            // When several records come back, the last one is used.
            page->fill(HouseDetailModel(records.back()));
        },
        RequestFailure::toast());
}

void HousesServicesBuildingInfoViewController::fill(const HouseDetailModel& house)
{
    m_houseDetail = house;
    // An empty orderId keeps the id from viewDidLoad; a non-empty one makes new photos go under
    // the listing's existing id.
    if (house.orderId && !house.orderId->empty())
        m_uuidStr = *house.orderId;
    if (house.projectId)
        m_projectId = *house.projectId;
    if (house.projectName)
        m_area->setText(*house.projectName);
    if (house.projectAdress)
        m_address->setText(*house.projectAdress);
    // Listing fields in row order of the seven text rows; a missing field leaves the row's current
    // text.
    const std::array<const std::optional<std::string>*, kTextRows> texts { &house.title, &house.price, &house.houseSize,
        &house.totalFloors, &house.floor, &house.buildNo, &house.roomNo };
    for (size_t row = 0; row < kTextRows; ++row) {
        if (*texts[row])
            m_sec1Data[row] = **texts[row];
    }
    const std::array<const std::optional<std::string>*, 3> contact { &house.linkman, &house.linkPhone, &house.lookTime };
    for (size_t row = 0; row < contact.size(); ++row) {
        if (*contact[row])
            m_sec2Data[row] = **contact[row];
    }
    // Listing fields in Selector order, so ids[which] pairs with m_selectors[which].
    const std::array<const std::optional<std::string>*, SelectorCount> ids { &house.roomType, &house.orientation,
        &house.houseType, &house.property, &house.propertyInhand };
    for (size_t which = 0; which < SelectorCount; ++which) {
        auto& options = m_selectors[which];
        auto found = std::find_if(options.begin(), options.end(), [&](const HouseSelectorModel& option) {
            // An empty or missing id never matches, even when an option's detailId is itself
            // empty; such a selector shows no choice.
            return *ids[which] && !(*ids[which])->empty() && option.detailId == *ids[which];
        });
        // The id becomes a position in the list; -1 means nothing is chosen.
        m_selected[which] = found == options.end() ? -1 : static_cast<int>(found - options.begin());
    }
    // The descriptions and the kind are the listing's too: an edit that left them out would erase them or turn
    // the listing into long rent.
    m_descDetail = { house.buildingYears.value_or(""), house.houseDesc.value_or(""), house.houseLighting.value_or(""),
        house.houseDecoration.value_or(""), house.schoolArea.value_or(""), house.advantage.value_or("") };
    // The photos registered for the listing stay its own: they are shown in the first slots.
    m_listingPhotos.clear();
    // picPath holds comma-separated entries, and the address is the part of each entry before '|'.
    // "u1|a,u2|b" gives u1 and u2. Empty addresses are skipped, and at most three are kept.
    size_t start { 0 };
    auto picPath = house.picPath.value_or("");
    while (start < picPath.size() && m_listingPhotos.size() < static_cast<size_t>(MaxPhotos)) {
        // With no comma left, find returns npos; min caps it at the string's size, so the last
        // entry is read whole and start then passes the end.
        auto end = std::min(picPath.find(',', start), picPath.size());
        auto entry = picPath.substr(start, end - start);
        auto address = entry.substr(0, entry.find('|'));
        if (!address.empty())
            m_listingPhotos.push_back(address);
        start = end + 1;
    }
    showPhotos();
    // Only now are sending and photos allowed in edit mode.
    m_loaded = true;
    // "1" is short rent and "2" sale; any other value, a missing one included, becomes long rent.
    if (house.recordTypeName == "1")
        selectKind(Kind::ShortRent);
    else if (house.recordTypeName == "2")
        selectKind(Kind::Sell);
    else
        selectKind(Kind::LongRent);
}

// Rows.

int HousesServicesBuildingInfoViewController::rowCount(int section) const
{
    // 13 rows for a sale, 11 for either rent, 3 for contact, and 0 for any other section.
    if (section == 0)
        return static_cast<int>(m_kind == Kind::Sell ? kSellRows.size() : kRentRows.size());
    return section == 1 ? static_cast<int>(kContactRows.size()) : 0;
}

std::vector<std::string> HousesServicesBuildingInfoViewController::rowData(int section, int row) const
{
    // Out-of-range rows give an empty vector rather than reading past the row tables.
    if (row < 0 || row >= rowCount(section))
        return {};
    auto index = static_cast<size_t>(row);
    if (section == 1) {
        auto data = kContactRows[index];
        // Contact and phone always get their typed value appended, even an empty one. The viewing
        // time gets its value only once one is chosen, so until then the row keeps its prompt as
        // the last entry.
        if (index < 2)
            data.push_back(m_sec2Data[index]);
        else if (!m_sec2Data[2].empty())
            data.push_back(m_sec2Data[2]);
        return data;
    }
    auto data = (m_kind == Kind::Sell ? kSellRows : kRentRows)[index];
    // A short let is priced by the day: its listing shows the price so.
    if (m_kind == Kind::ShortRent && index == 1)
        data[2] = "元/天";
    // Text rows get their typed value appended, even an empty one.
    if (index < kTextRows) {
        data.push_back(m_sec1Data[index]);
        return data;
    }
    // Rows 7 to 9 choose room type, orientation and house type; in the sale layout 10 and 11 the property
    // entries. The description row shows its placeholder always.
    if (index - kTextRows < SelectorCount && !(m_kind != Kind::Sell && index == 10) && !(index == 12)) {
        auto which = static_cast<Selector>(index - kTextRows);
        auto chosen = m_selected[which];
        auto& options = m_selectors[which];
        // A choice that no longer fits the list, or -1, appends nothing, so the prompt stays last.
        if (chosen >= 0 && static_cast<size_t>(chosen) < options.size())
            data.push_back(options[static_cast<size_t>(chosen)].detailName.value_or(""));
    }
    return data;
}

std::shared_ptr<ui::TableViewCell> HousesServicesBuildingInfoViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A cell of another type from the queue fails the cast; a fresh one is made instead.
    auto cell = std::dynamic_pointer_cast<HousesServicesBuildingInfoViewControllerTableViewCell>(
        table.dequeueReusableCellWithIdentifier(HousesServicesBuildingInfoViewControllerTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = HousesServicesBuildingInfoViewControllerTableViewCell::make();
    // The cell keeps its index path so that textFiledShouldEditEnd can tell which value its text
    // belongs to.
    cell->indexPath = indexPath;
    cell->setDelegate(std::static_pointer_cast<HousesServicesBuildingInfoViewControllerTableViewCellDelegate>(self()));
    cell->loadCellData(rowData(indexPath.section, indexPath.row));
    // The last row of each section is marked for its own bottom styling.
    if (indexPath.row + 1 == rowCount(indexPath.section))
        cell->isBottom();
    return cell;
}

double HousesServicesBuildingInfoViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return HousesServicesBuildingInfoViewControllerTableViewCell::kHeight;
}

double HousesServicesBuildingInfoViewController::heightForFooterInSection(ui::TableView&, int section)
{
    // Section 0 gets a 5-point footer with a dividing line; section 1 gets 1 point and no view.
    return section == 0 ? 5 : 1;
}

std::shared_ptr<ui::View> HousesServicesBuildingInfoViewController::viewForFooterInSection(ui::TableView& table, int section)
{
    if (section != 0)
        return nullptr;
    auto footer = ui::make<ui::View>(ui::Rect(0, 0, table.frame().width(), 5));
    footer->setBackgroundColor(kBackground);
    // A 1-point line on the last point of the 5-point footer, with grey above it.
    auto line = ui::make<ui::View>(ui::Rect(0, 4, table.frame().width(), 1));
    line->setBackgroundColor(kLine);
    footer->addSubview(line);
    return footer;
}

void HousesServicesBuildingInfoViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, false);
    selectRow(indexPath.section, indexPath.row);
}

void HousesServicesBuildingInfoViewController::selectRow(int section, int row)
{
    // Viewing time: the page answers through selHousesLookTime.
    if (section == 1 && row == 2) {
        endEditing();
        auto picker = std::make_shared<HousesLookTimeViewController>();
        picker->setDelegate(std::static_pointer_cast<HousesLookTimeDelegate>(self()));
        if (auto* navigation = navigationController())
            navigation->pushViewController(picker, true);
        return;
    }
    if (section != 0)
        return;
    bool sell = m_kind == Kind::Sell;
    // The description row is 10 in the rent layouts and 12 in the sale layout, matching the row
    // tables.
    if ((!sell && row == 10) || (sell && row == 12)) {
        endEditing();
        auto page = std::make_shared<HousesDescriptionViewController>();
        // The page starts from the texts the form holds, so that confirming it changes only what was typed.
        page->setDescriptions(m_descDetail);
        std::weak_ptr<HousesServicesBuildingInfoViewController> weak = self();
        // The result arrives through a weak capture, so a form closed meanwhile is simply not
        // updated.
        page->selecHouseDescriptBlock = [weak](const std::vector<std::string>& texts) {
            if (auto form = weak.lock())
                form->setDescriptions(texts);
        };
        if (auto* navigation = navigationController())
            navigation->pushViewController(page, true);
        return;
    }
    // Rows 7 to 9 (7 to 11 for a sale) map to Selector by subtracting 7; row 8 opens Orientation.
    // The other rows, the typed ones, do nothing here.
    if (row >= 7 && row <= (sell ? 11 : 9))
        showSelector(static_cast<Selector>(row - 7));
}

void HousesServicesBuildingInfoViewController::showSelector(Selector which)
{
    endEditing();
    // Choices that did not come are no empty choice: the picker says so and asks again in place.
    if (m_selectors[which].empty() && m_selectorsFailure) {
        showChoicesFailure(
            view(), *m_selectorsFailure, askingAgain(self(), &HousesServicesBuildingInfoViewController::loadSelectors));
        return;
    }
    std::vector<std::string> titles;
    for (auto& option : m_selectors[which])
        titles.push_back(option.detailName.value_or(""));
    // The titles are listed in option order, so a tapped button maps straight back to an index in
    // m_selectors.
    auto sheet = std::make_shared<ui::ActionSheet>(
        "", std::static_pointer_cast<ui::ActionSheetDelegate>(self()), "取消", "", titles);
    // The tag tells clickedButtonAtIndex which list the sheet belongs to, for example 257 for
    // Orientation.
    sheet->setTag(FirstSelectorTag + which);
    sheet->showInView(view());
}

void HousesServicesBuildingInfoViewController::choose(Selector which, int index)
{
    // -1 is allowed and clears the choice; anything else must be a position in the list, or
    // nothing changes.
    if (which < 0 || which >= SelectorCount || index < -1 || index >= static_cast<int>(m_selectors[which].size()))
        return;
    m_selected[which] = index;
    if (m_table)
        m_table->reloadData();
}

std::string HousesServicesBuildingInfoViewController::chosenId(Selector which) const
{
    auto index = m_selected[which];
    auto& options = m_selectors[which];
    // No choice, or a position past the list, sends an empty id.
    if (index < 0 || static_cast<size_t>(index) >= options.size())
        return {};
    return options[static_cast<size_t>(index)].detailId.value_or("");
}

void HousesServicesBuildingInfoViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // The cancel button changes nothing, neither for the photo sheet nor for option sheets.
    if (index == sheet.cancelButtonIndex())
        return;
    auto title = sheet.buttonTitleAtIndex(index);
    // The photo sheet uses tag 255, below every selector tag, so the two kinds of sheet never mix.
    if (sheet.tag() == PhotoSheetTag) {
        if (auto source = PhotoSourceSheet::sourceForTitle(title))
            openPicker(*source);
        return;
    }
    auto which = sheet.tag() - FirstSelectorTag;
    if (which < 0 || which >= SelectorCount)
        return;
    // Button positions count from the first option button. If that is 1, tapping button 3 chooses
    // option 2.
    choose(static_cast<Selector>(which), index - sheet.firstOtherButtonIndex());
}

// Values handed back.

void HousesServicesBuildingInfoViewController::textFiledShouldEditEnd(
    HousesServicesBuildingInfoViewControllerTableViewCell& cell, const std::string& inputText)
{
    // The row is clamped at 0 before it becomes unsigned, so a negative row cannot turn into a
    // huge index.
    auto row = static_cast<size_t>(std::max(cell.indexPath.row, 0));
    // Only typed rows are stored: the first seven of section 0 and the first two of section 1.
    // Cells elsewhere are ignored.
    if (cell.indexPath.section == 0 && row < kTextRows)
        m_sec1Data[row] = inputText;
    else if (cell.indexPath.section == 1 && row < 2)
        m_sec2Data[row] = inputText;
}

void HousesServicesBuildingInfoViewController::selHousesLookTime(const std::string& text)
{
    m_sec2Data[2] = text;
    // Reloads so the viewing-time row shows the text in place of its prompt.
    m_table->reloadData();
}

void HousesServicesBuildingInfoViewController::clickDistinct()
{
    endEditing();
    auto picker = std::make_shared<SelectNeighborhoodViewController>();
    picker->setDelegate(std::static_pointer_cast<SelectNeighborhoodDelegate>(self()));
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void HousesServicesBuildingInfoViewController::setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
    const std::optional<std::string>& projectName, const std::optional<std::string>&)
{
    // A missing id or name becomes empty; the third value from the picker is ignored.
    m_projectId = projectId.value_or("");
    m_area->setText(projectName.value_or(""));
}

// Photos.

void HousesServicesBuildingInfoViewController::clickCamera()
{
    endEditing();
    // The same check as on submit, so photos cannot be uploaded under an id before an edited
    // listing's orderId has been filled in.
    if (!m_loaded) {
        Common::showBottomToast(kNotLoaded);
        return;
    }
    // With three photos the tap does nothing, and no sheet appears.
    if (picCount() >= MaxPhotos)
        return;
    PhotoSourceSheet::show(view(), std::static_pointer_cast<ui::ActionSheetDelegate>(self()), PhotoSheetTag);
}

void HousesServicesBuildingInfoViewController::openPicker(Source source)
{
    // The picker reports back through didFinishPickingImage or didCancel.
    PhotoSourceSheet::openPicker(
        *this, std::static_pointer_cast<media::ImagePickerControllerDelegate>(self()), source, true);
}

void HousesServicesBuildingInfoViewController::didFinishPickingImage(
    media::ImagePickerController& picker, const ui::Image& image)
{
    // The picker is dismissed first, so it closes even when the image is refused below.
    picker.dismissViewController(true);
    // Rechecked here because the count or the loaded state may have changed while the picker was
    // open.
    if (image.isEmpty() || picCount() >= MaxPhotos || !m_loaded)
        return;
    // Serials start at 1 and are never reused, so an upload failure still finds its photo after
    // others were added or dropped.
    m_photos.push_back(Photo { ++m_photoSerial, image });
    // The photo shows in its slot before the upload finishes.
    showPhotos();
    sendPhoto(m_photos.back());
}

void HousesServicesBuildingInfoViewController::didCancel(media::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

void HousesServicesBuildingInfoViewController::sendPhoto(const Photo& photo)
{
    auto page = self();
    auto serial = photo.serial;
    // Nothing happens on success: the photo is already shown and stays in m_photos.
    PhotoSending::send(
        page, photo.image, "rest/crmServiceInfo", "uploadCrmFiles", m_uuidStr, [] {},
        [page, serial](PhotoSending::Step step, const RequestError& error) {
            // A photo that is not linked to the listing would never show with it: its slot takes a new one.
            page->dropPhoto(serial);
            // A failed upload step gets the file-server text, a refused registration the refusal
            // text, and any other error its own failure text.
            Common::showBottomToast(step == PhotoSending::Step::Upload ? kFileServerFailed
                    : error.kind == RequestError::Kind::Refused        ? kPhotoRefused
                                                                       : failureText(error));
        });
}

void HousesServicesBuildingInfoViewController::dropPhoto(uint64_t serial)
{
    // Removing by serial rather than by position keeps other photos in place; a serial already
    // gone removes nothing.
    std::erase_if(m_photos, [serial](const Photo& photo) { return photo.serial == serial; });
    showPhotos();
}

void HousesServicesBuildingInfoViewController::showPhotos()
{
    auto placeholder = ui::Image::named("DefaultImg");
    // Listing photos come first, as placeholders, then the picked images. One listing photo and
    // two picked ones fill slots 1 to 3 in that order.
    std::vector<ui::Image> shown(m_listingPhotos.size(), placeholder);
    for (auto& photo : m_photos)
        shown.push_back(photo.image);
    m_slotRow.show(shown);
    // Slot tags start at 1, so listing photo i loads into slot i + 1 by its address, replacing the
    // placeholder shown until then.
    for (size_t i = 0; i < m_listingPhotos.size(); ++i) {
        if (auto slot = m_slotRow.slot(static_cast<int>(i) + 1))
            slot->setImageURL(m_listingPhotos[i], placeholder);
    }
}

// Sending.

Parameters HousesServicesBuildingInfoViewController::commitParameters() const
{
    // Long rent sends "0", short rent "1" and sale "2", the same codes fill reads back.
    auto recordType = m_kind == Kind::LongRent ? "0" : m_kind == Kind::ShortRent ? "1" : "2";
    // Short rent is priced by the day ("1"); both other kinds send "2".
    auto priceType = m_kind == Kind::ShortRent ? "1" : "2";
    // A description list shorter than six, as on a new form, sends "" for the missing ones.
    auto description = [this](size_t index) { return index < m_descDetail.size() ? m_descDetail[index] : std::string(); };
    Parameters parameters {
        { "releaseUserId", LoginConfig::Instance().userID() },
        { "raleaseTime", foundation::DateFormat::format(foundation::Clock::now(), "yyyy-MM-dd") },
        { "title", m_sec1Data[0] },
        { "price", m_sec1Data[1] },
        { "priceType", priceType },
        { "houseSize", m_sec1Data[2] },
        { "totalFloors", m_sec1Data[3] },
        { "floor", m_sec1Data[4] },
        { "buildNo", m_sec1Data[5] },
        { "roomNo", m_sec1Data[6] },
        { "roomType", chosenId(RoomType) },
        { "orientation", chosenId(Orientation) },
        { "houseType", chosenId(HouseType) },
        { "bulidingYears", description(0) },
        { "houseDesc", description(1) },
        { "houseLighting", description(2) },
        { "houseDecoration", description(3) },
        { "schoolArea", description(4) },
        { "advantage", description(5) },
        { "recordType", recordType },
        { "lookTime", m_sec2Data[2] },
        { "linkMan", m_sec2Data[0] },
        { "linkPhone", m_sec2Data[1] },
        { "projectId", m_projectId },
        { "projectAddress", m_address->text() },
        { "orderId", m_uuidStr },
        { "recordId", m_recordId },
    };
    // The property fields are sent only for a sale, the only layout with those rows.
    if (m_kind == Kind::Sell) {
        parameters.emplace_back("property", chosenId(Property));
        parameters.emplace_back("propertyInhande", chosenId(PropertyInhande));
    }
    // The server changes only the sender's own listings.
    parameters.emplace_back("userId", LoginConfig::Instance().userID());
    return parameters;
}

std::optional<std::string> HousesServicesBuildingInfoViewController::missingField() const
{
    // A listing without a title or a price shows nothing in a list, and one without a contact and a phone reaches
    // no one; the operator keeps neither.
    auto& rows = m_kind == Kind::Sell ? kSellRows : kRentRows;
    // Checks title, then price, in the current layout, so the reported label matches the row the
    // user sees.
    for (size_t row : { size_t { 0 }, size_t { 1 } }) {
        if (m_sec1Data[row].empty())
            return rows[row].front();
    }
    // Then contact and phone; the viewing time is never required.
    for (size_t row : { size_t { 0 }, size_t { 1 } }) {
        if (m_sec2Data[row].empty())
            return kContactRows[row].front();
    }
    return std::nullopt;
}

void HousesServicesBuildingInfoViewController::clickCommit()
{
    // The text being typed goes into the form before anything is sent.
    endEditing();
    // Repeated taps while a request is pending are dropped; both the reply and the failure handler
    // reset this flag.
    if (m_submitting)
        return;
    if (!m_loaded) {
        Common::showBottomToast(kNotLoaded);
        return;
    }
    // Only the first missing field is named, in the order title, price, contact, phone.
    if (auto missing = missingField()) {
        Common::showBottomToast("请填写" + *missing);
        return;
    }
    m_submitting = true;
    auto page = self();
    getStringFromServer(
        "rest/houseInfo", "uploadHouseInfo", commitParameters(),
        [page](std::optional<std::string> reply) {
            page->m_submitting = false;
            // A missing reply compares unequal to "1" as well, so it is reported as a failure.
            if (reply != "1") {
                foundation::Log::info("修改失败");
                // A refusal is said, or the resident would wait on a form that nothing happens to.
                Common::showBottomToast("提交失败");
                return;
            }
            // Other screens are told that listings changed before the form closes.
            Changes::post(Changes::Kind::Listings);
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        },
        RequestFailure::toast([page](const RequestError&) { page->m_submitting = false; }));
}
