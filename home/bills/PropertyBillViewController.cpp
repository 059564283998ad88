/*
 * Drives the native bill page: viewDidLoad builds the table and header, then getDefaultRoad finds
 * the house, either the default road from the server or, failing that, the charge system's
 * building list. Once a house is known, postAllBillRequest and getBillPreview fetch the bill lines
 * and the summary for its building id, and the tab buttons ask again for all or only unpaid bills.
 * m_billListRequest numbers each list request so that only the latest answer fills
 * m_billListArray, which the table's data source methods read. Every request callback holds the
 * page strongly, while button actions and the address book callback hold it weakly. Alerts for an
 * unauthenticated house are told apart by their tags in clickedButtonAtIndex.
 */
#include "home/bills/PropertyBillViewController.h"

#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "home/bills/BillHistoryViewController.h"
#include "home/bills/PayBillViewController.h"
#include "home/bills/PrepayBillViewController.h"
#include "home/bills/PropertyBillTableViewCell.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);
const ui::Color kTextDark = ui::Color::rgb255(57, 57, 57);

// A missing key and an empty value both read as "0.0", so the header shows an amount for them
// instead of a bare currency sign.
std::string amountOrZero(const Record& record, const char* key)
{
    auto found = record.find(key);
    return found == record.end() || found->second.empty() ? std::string("0.0") : found->second;
}

// Treats a record as a house only if at least one field is non-empty; an empty record from the
// server is skipped.
bool holdsAValue(const Record& record)
{
    return std::any_of(record.begin(), record.end(), [](const auto& field) { return !field.second.empty(); });
}

// Two spaces separate the name and the phone, as in initBasicDataInfo.
std::string nameAndPhone(const std::string& name, const std::string& phone) { return name + "  " + phone; }

}

// Needs the page to be owned by a shared_ptr already, as shared_from_this requires; every request
// and delegate hookup goes through it.
std::shared_ptr<PropertyBillViewController> PropertyBillViewController::self()
{
    return std::static_pointer_cast<PropertyBillViewController>(shared_from_this());
}

// The order matters: the table must exist before buildHeader and initBasicDataInfo, which
// registers the cell and sets the header on it, and before getDefaultRoad, whose callbacks reload
// it.
void PropertyBillViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("物业缴费");
    setNavBarLeftItemAsBackArrow();
    setNavBarItemRightViewForNorImg("HistoryNorImg", "HistoryPreImg");

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The page is the table's data source and delegate itself, through the two interfaces it
    // derives from.
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // Inserted at index 0 so that any view the base class added stays above the table.
    view()->insertSubview(m_tableView, 0);
    buildHeader();
    initBasicDataInfo();
    getDefaultRoad();
}

void PropertyBillViewController::buildHeader()
{
    // Button actions keep only a weak reference, so a header button never keeps a closed page
    // alive.
    std::weak_ptr<PropertyBillViewController> weak = self();
    auto label = [](double size, const ui::Color& color) {
        auto made = ui::make<ui::Label>();
        made->setFont(ui::Font::systemFont(size));
        made->setTextColor(color);
        return made;
    };
    auto button = [&](const std::string& title, void (PropertyBillViewController::*action)()) {
        auto made = ui::Button::make();
        made->setTitle(title, ui::Normal);
        made->titleLabel()->setFont(ui::Font::systemFont(15));
        // The member function pointer is called on the locked page; a tap after the page is gone
        // does nothing.
        made->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        });
        return made;
    };
    m_headerView = ui::make<ui::View>();
    m_headerBgView = ui::make<ui::View>();
    m_headerBgView->setBackgroundColor(ui::Color::whiteColor());
    m_headerView->addSubview(m_headerBgView);
    m_userNameTelnoLabel = label(15, kTextDark);
    m_buildInfoLabel = label(14, ui::Color::gray());
    // A titleless button covering the house row's full width, so a tap anywhere on the address
    // opens the address book.
    m_buildingBtn = button("", &PropertyBillViewController::buildingBtnClickHandler);
    m_selBuildImg = ui::make<ui::ImageView>();
    m_selBuildImg->setImage(ui::Image::named("ArrowRightImg"));
    // The arrow stays hidden until the building list provides an address to pick from.
    m_selBuildImg->setHidden(true);
    m_prepayCaption = label(13, ui::Color::gray());
    m_prepayCaption->setText("预存余额");
    m_unpayCaption = label(13, ui::Color::gray());
    m_unpayCaption->setText("待缴金额");
    m_prepayMoneyLabel = label(17, kOrange);
    m_unpayMoneyLabel = label(17, kOrange);
    m_payBillBtn = button("缴费", &PropertyBillViewController::payBillBtnClickHandler);
    m_prepayBillBtn = button("预交", &PropertyBillViewController::prepayBillBtnClickHandler);
    // Pay and prepay share one look: white text on an orange rounded background.
    for (auto& action : { m_payBillBtn, m_prepayBillBtn }) {
        action->setTitleColor(ui::Color::whiteColor(), ui::Normal);
        action->setBackgroundColor(kOrange);
        Common::setRoundBorder(*action, 0, 5, kOrange);
    }
    m_billTypeBgView = ui::make<ui::View>();
    m_allBillBtn = button("全部账单", &PropertyBillViewController::allBillBtnClickHandler);
    m_unpayBillBtn = button("未缴账单", &PropertyBillViewController::unpayBillBtnClickHandler);
    // The two tabs get a white title when selected; setUIBtnClickState paints the orange
    // background behind the selected one.
    for (auto& tab : { m_allBillBtn, m_unpayBillBtn }) {
        tab->setTitleColor(kTextDark, ui::Normal);
        tab->setTitleColor(ui::Color::whiteColor(), ui::Selected);
        m_billTypeBgView->addSubview(tab);
    }
    for (auto& part : std::vector<std::shared_ptr<ui::View>> { m_userNameTelnoLabel, m_buildInfoLabel, m_buildingBtn,
             m_selBuildImg, m_prepayCaption, m_unpayCaption, m_prepayMoneyLabel, m_unpayMoneyLabel, m_payBillBtn,
             m_prepayBillBtn })
        m_headerBgView->addSubview(part);
    m_headerView->addSubview(m_billTypeBgView);
}

// Resets the building index and both lists, fills the name line from the login, and sets up the
// table's cell and header.
void PropertyBillViewController::initBasicDataInfo()
{
    m_selBuildingIndex = 0;
    auto& login = LoginConfig::Instance();
    auto name = login.userName();
    auto phone = login.getOwnerPhone().value_or("");
    // Either part may be missing: with only a name no spacer is added, with only a phone the line
    // starts with the two spaces.
    if (!name.empty() || !phone.empty()) {
        m_userNameTelnoLabel->setText(name + (phone.empty() ? std::string() : "  " + phone));
    } else {
        m_userNameTelnoLabel->setText("用户名  联系电话");
        Common::showBottomToast("尚未登记个人信息");
    }
    m_billListArray.clear();
    m_buildingListArray.clear();
    m_tableView->registerCell(PropertyBillTableViewCell::ReuseIdentifier, [] { return PropertyBillTableViewCell::make(); });
    // The header is sized here from the table's current width and sized again in every
    // viewWillLayoutSubviews.
    m_headerView->setFrame(ui::Rect(0, 0, m_tableView->bounds().width(), HeaderHeight));
    m_tableView->setTableHeaderView(m_headerView);
}

void PropertyBillViewController::viewWillAppear(bool animated)
{
    // The tab box border is set on each appearance, before the base class runs.
    Common::setRoundBorder(*m_billTypeBgView, 0.5, 5, ui::Color::rgb255(210, 210, 210));
    BaseViewController::viewWillAppear(animated);
    m_allBillBtn->setSelected(true);
    m_unpayBillBtn->setSelected(false);
    // Each appearance resets the tabs to all bills and fetches the lines again; the summary is
    // fetched again only when m_billChanges reports a change, and take() clears it.
    postAllBillRequest();
    if (m_billChanges.take())
        getBillPreview();
    setUIBtnClickState();
}

void PropertyBillViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can be asked for before viewDidLoad has built the views, so nothing is placed until
    // the table exists.
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    m_tableView->setFrame(bounds);
    double width = bounds.width();
    m_headerView->setFrame(ui::Rect(0, 0, width, HeaderHeight));
    m_headerBgView->setFrame(ui::Rect(0, 0, width, 160));
    m_userNameTelnoLabel->setFrame(ui::Rect(15, 10, std::max(0.0, width - 30), 24));
    m_buildInfoLabel->setFrame(ui::Rect(15, 36, std::max(0.0, width - 50), 22));
    // The house button overlaps the address label and the arrow with the same vertical band,
    // making the whole row tappable.
    m_buildingBtn->setFrame(ui::Rect(0, 34, width, 26));
    m_selBuildImg->setFrame(ui::Rect(std::max(0.0, width - 30), 39, 15, 15));
    double half = width / 2;
    m_prepayCaption->setFrame(ui::Rect(15, 66, half - 15, 20));
    m_unpayCaption->setFrame(ui::Rect(half + 15, 66, half - 30, 20));
    m_prepayMoneyLabel->setFrame(ui::Rect(15, 86, half - 15, 26));
    m_unpayMoneyLabel->setFrame(ui::Rect(half + 15, 86, half - 30, 26));
    // Columns split the width in two: on 375 points, half is 187.5, so prepay spans 15 to 177.5
    // and pay 197.5 to 360.
    m_prepayBillBtn->setFrame(ui::Rect(15, 120, half - 25, 32));
    m_payBillBtn->setFrame(ui::Rect(half + 10, 120, half - 25, 32));
    m_billTypeBgView->setFrame(ui::Rect(15, 170, std::max(0.0, width - 30), 32));
    // The tabs split the box's own width, read back after its frame was set.
    double tabWidth = m_billTypeBgView->bounds().width() / 2;
    m_allBillBtn->setFrame(ui::Rect(0, 0, tabWidth, 32));
    m_unpayBillBtn->setFrame(ui::Rect(tabWidth, 0, tabWidth, 32));
}

// Only the default or picked road gives a building id; with none, the result is empty and every
// request and push that depends on it is skipped.
std::string PropertyBillViewController::chosenBuildingId() const { return m_roadData ? m_roadData->buildingId() : std::string(); }

void PropertyBillViewController::push(std::shared_ptr<ui::ViewController> page)
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::move(page), true);
}

// Requests.

void PropertyBillViewController::getDefaultRoad()
{
    // The callbacks hold the page strongly, so it stays alive until the request ends.
    auto page = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "crmDefaultLocation", std::string("GET"),
        Parameters { { "userId", LoginConfig::Instance().userID() } }, "buildingLocation",
        [page](RecordList records) {
            // If several records hold values, the last of them becomes the road.
            for (auto& record : records) {
                if (holdsAValue(record))
                    page->m_roadData = std::make_shared<RoadData>(record);
            }
            // No usable default house: fall back on the charge system's buildings for the account.
            if (!page->m_roadData) {
                page->getBuildingInfoFromServerForUser(LoginConfig::Instance().userAccount());
                return;
            }
            // An unauthenticated default house is kept in m_roadData but nothing is fetched; the
            // alert leads either back out of the page or into the address book.
            if (page->m_roadData->authen() != "1") {
                auto alert = std::make_shared<ui::AlertView>("提示", "该地址未认证,请选择认证地址",
                    std::static_pointer_cast<ui::AlertViewDelegate>(page), "取消", std::vector<std::string> { "确认" });
                alert->setTag(DefaultHouseAlertTag);
                alert->show();
                return;
            }
            // The house is shown and both the lines and the summary are fetched, then the table
            // reloads.
            page->showRoad();
            page->postAllBillRequest();
            page->getBillPreview();
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            // With no house known there are no bills to show: the list says the failure and asks again.
            showListLoadFailure(
                *page->m_tableView, failureText(error), page, &PropertyBillViewController::getDefaultRoad);
        }));
}

void PropertyBillViewController::getBuildingInfoFromServerForUser(const std::string& accountName)
{
    auto page = self();
    getArrayFromServer(
        "rest/chargeRecordInfo", "buildingList", std::string("GET"), Parameters { { "ownerId", accountName } },
        "building",
        [page](RecordList records) {
            // The index is reset to 0 so the first building is the one whose address is shown and
            // used by prepay.
            page->m_selBuildingIndex = 0;
            for (auto& record : records)
                page->m_buildingListArray.push_back(BaseModel::fromDictionary<BuildingListModel>(record));
            // Without buildings the address label and the arrow keep their state.
            if (!page->m_buildingListArray.empty()) {
                page->m_buildInfoLabel->setText(
                    Common::vaildString(page->m_buildingListArray[page->m_selBuildingIndex]->address));
                page->m_selBuildImg->setHidden(false);
            }
            // The bill and summary requests that follow only run if a building id came from
            // m_roadData; the building list alone does not provide one.
            page->m_tableView->reloadData();
            page->postAllBillRequest();
            page->getBillPreview();
        },
        RequestFailure::said([page, accountName](const RequestError& error) {
            showListLoadFailure(*page->m_tableView, failureText(error), page,
                &PropertyBillViewController::getBuildingInfoFromServerForUser, accountName);
        }));
}

void PropertyBillViewController::getBillGeneralInfoFromServerForBuildingId(const std::string& buildingId)
{
    auto page = self();
    getArrayFromServer(
        "rest/chargeRecordInfo", "paymentList", std::string("GET"), Parameters { { "buildingId", buildingId } },
        "payment",
        [page](RecordList records) {
            // A reply without a summary leaves the amounts as they are.
            if (records.empty())
                return;
            // Only the first record is read, and both amounts are kept as the strings received.
            page->m_prepayMoney = amountOrZero(records.front(), "prepaidAmount");
            page->m_unpayMoney = amountOrZero(records.front(), "unpaidAmount");
            page->m_prepayMoneyLabel->setText("￥" + page->m_prepayMoney);
            page->m_unpayMoneyLabel->setText("￥" + page->m_unpayMoney);
        },
        RequestFailure::toast());
}

void PropertyBillViewController::getBillListInfoFromServerForBuildingId(const std::string& buildingId, const std::string& type)
{
    auto page = self();
    // Each call takes a new number, which the callbacks compare with the latest to ignore replies
    // to superseded requests.
    auto request = ++m_billListRequest;
    getArrayFromServer(
        "rest/chargeRecordInfo", "billCateLogList", std::string("GET"),
        Parameters { { "buildingId", buildingId }, { "billType", type } }, "billCateLog",
        [page, request, type](RecordList records) {
            // A reply that arrives after a newer request was made is dropped, so switching tabs
            // quickly cannot show the older tab's rows.
            if (request != page->m_billListRequest)
                return;
            page->m_billListArray.clear();
            for (auto& record : records)
                page->m_billListArray.push_back(BaseModel::fromDictionary<BillListModel>(record));
            // Records which tab the rows now belong to, for the failure path below.
            page->m_billListType = type;
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
        },
        RequestFailure::said([page, request, buildingId, type](const RequestError& error) {
            // A failure of a superseded request only toasts, leaving the current list and its
            // failure display alone.
            if (request != page->m_billListRequest) {
                Common::showBottomToast(failureText(error));
                return;
            }
            // The bills of the other tab are not these: they leave, and the failure stands in their place.
            if (page->m_billListType != type) {
                page->m_billListArray.clear();
                page->m_billListType.clear();
                page->m_tableView->reloadData();
            }
            showListLoadFailure(*page->m_tableView, failureText(error), page,
                &PropertyBillViewController::getBillListInfoFromServerForBuildingId, buildingId, type);
        }));
}

// Fetches the summary for the chosen house; with no building id nothing is asked.
void PropertyBillViewController::getBillPreview()
{
    auto buildingId = chosenBuildingId();
    if (!buildingId.empty())
        getBillGeneralInfoFromServerForBuildingId(buildingId);
}

// Asks for all bills, type "1", for the chosen house.
void PropertyBillViewController::postAllBillRequest()
{
    auto buildingId = chosenBuildingId();
    if (!buildingId.empty())
        getBillListInfoFromServerForBuildingId(buildingId, "1");
}

// Actions.

void PropertyBillViewController::setUIBtnClickState()
{
    // Both tabs are reset to white first so that at most one is orange; with neither selected both
    // stay white.
    m_allBillBtn->setBackgroundColor(ui::Color::whiteColor());
    m_unpayBillBtn->setBackgroundColor(ui::Color::whiteColor());
    if (m_allBillBtn->isSelected())
        m_allBillBtn->setBackgroundColor(kOrange);
    else if (m_unpayBillBtn->isSelected())
        m_unpayBillBtn->setBackgroundColor(kOrange);
}

// Selection is set before the request and the repaint so that both see the new tab.
void PropertyBillViewController::allBillBtnClickHandler()
{
    m_allBillBtn->setSelected(true);
    m_unpayBillBtn->setSelected(false);
    postAllBillRequest();
    setUIBtnClickState();
}

// Asks for the unpaid bills, type "0", for the chosen house; with no house only the tab selection
// changes.
void PropertyBillViewController::unpayBillBtnClickHandler()
{
    m_allBillBtn->setSelected(false);
    m_unpayBillBtn->setSelected(true);
    auto buildingId = chosenBuildingId();
    if (!buildingId.empty())
        getBillListInfoFromServerForBuildingId(buildingId, "0");
    setUIBtnClickState();
}

// Without a chosen house the tap does nothing.
void PropertyBillViewController::payBillBtnClickHandler()
{
    auto buildingId = chosenBuildingId();
    if (buildingId.empty())
        return;
    auto pay = std::make_shared<PayBillViewController>();
    pay->setBuildingId(buildingId);
    push(pay);
}

void PropertyBillViewController::prepayBillBtnClickHandler()
{
    // The chosen house, as pay and history use it; without one, the charge system's house the page shows.
    auto buildingId = chosenBuildingId();
    // The index is checked against the list size before use, so an empty building list leaves the
    // id empty.
    if (buildingId.empty() && m_selBuildingIndex < m_buildingListArray.size())
        buildingId = Common::vaildString(m_buildingListArray[m_selBuildingIndex]->buildingId);
    if (buildingId.empty())
        return;
    auto prepay = std::make_shared<PrepayBillViewController>();
    prepay->setBuildingId(buildingId);
    push(prepay);
}

void PropertyBillViewController::navBarRightItemClick()
{
    foundation::Log::info("物业缴费->缴费历史");
    auto buildingId = chosenBuildingId();
    if (buildingId.empty())
        return;
    auto history = std::make_shared<BillHistoryViewController>();
    history->setBuildingId(buildingId);
    push(history);
}

// Opens the address book in selection mode; the picked road comes back through selectRoadData.
void PropertyBillViewController::buildingBtnClickHandler()
{
    auto book = std::make_shared<RoadAddressManageViewController>();
    book->setIsAddressSel(1);
    book->setShowType(1);
    std::weak_ptr<PropertyBillViewController> weak = self();
    // Weak again: the address book may outlive this page.
    book->selectRoadData = [weak](const std::shared_ptr<RoadData>& road) {
        if (auto page = weak.lock())
            page->didSelectRoadData(road);
    };
    push(book);
}

void PropertyBillViewController::didSelectRoadData(const std::shared_ptr<RoadData>& road)
{
    // A missing or unauthenticated pick keeps the previous house and offers to pick again.
    if (!road || road->authen() != "1") {
        showAdressNotAuthAlert();
        return;
    }
    // The road is taken even when its address is empty; only the labels are then left as they
    // were.
    m_roadData = road;
    if (!road->address().empty())
        showRoad();
    // Only the summary is fetched here; the lines follow on the next viewWillAppear, when this
    // page is shown again.
    getBillPreview();
}

// Needs m_roadData set; it replaces the login's name and phone with the road's contact.
void PropertyBillViewController::showRoad()
{
    m_buildInfoLabel->setText(m_roadData->address());
    m_userNameTelnoLabel->setText(nameAndPhone(m_roadData->contactName(), m_roadData->contactTel()));
}

void PropertyBillViewController::showAdressNotAuthAlert()
{
    auto alert = std::make_shared<ui::AlertView>("提示", "该地址未认证，请选择认证的地址",
        std::static_pointer_cast<ui::AlertViewDelegate>(self()), "取消", std::vector<std::string> { "重新选择" });
    alert->setTag(PickedHouseAlertTag);
    alert->show();
}

// Both house alerts behave the same: cancel leaves the page, the other button opens the address
// book.
void PropertyBillViewController::clickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Alerts not raised here go to the base class.
    if (alert.tag() != DefaultHouseAlertTag && alert.tag() != PickedHouseAlertTag) {
        BaseViewController::clickedButtonAtIndex(alert, index);
        return;
    }
    if (index == alert.cancelButtonIndex()) {
        if (auto* navigation = navigationController())
            navigation->popViewController(true);
        return;
    }
    buildingBtnClickHandler();
}

// Table.

int PropertyBillViewController::cellTypeForRow(size_t row, size_t count)
{
    // Row 0 is First even when it is the only row, so a single row has no upper line but keeps its
    // lower one.
    if (row == 0)
        return PropertyBillTableViewCell::First;
    // For 3 rows: row 0 First, row 1 Middle, row 2 Last.
    return row + 1 == count ? PropertyBillTableViewCell::Last : PropertyBillTableViewCell::Middle;
}

int PropertyBillViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_billListArray.size());
}

std::shared_ptr<ui::TableViewCell> PropertyBillViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A dequeued cell of another type casts to null, and a new one is made.
    auto cell = std::dynamic_pointer_cast<PropertyBillTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PropertyBillTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = PropertyBillTableViewCell::make();
    // A row outside the list returns the cell unfilled, keeping whatever a previous use left in
    // it.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_billListArray.size())) {
        auto row = static_cast<size_t>(indexPath.row);
        cell->loadCellModelData(*m_billListArray[row], cellTypeForRow(row, m_billListArray.size()));
    }
    return cell;
}

// Every row has the fixed height the cell's layout is drawn for.
double PropertyBillViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return PropertyBillTableViewCell::Height;
}
