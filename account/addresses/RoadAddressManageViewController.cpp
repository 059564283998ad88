/*
 * Shows the resident's records in a table and reloads them from the server each time the page
 * appears. A load counter makes sure only the latest reply fills the list. Contact lists put the
 * default records first; house lists also record each "authen" value and store their summary under
 * "authenStatus". Row taps, swipe deletes, the default button and the add button either hand a
 * record to the opener's block or open an editor. After a delete or a default change the server
 * reply triggers a fresh load.
 */
#include "account/addresses/RoadAddressManageViewController.h"

#include "account/addresses/NewAddRoleInfoViewController.h"
#include "account/addresses/NewNormalAddressViewController.h"
#include "account/addresses/RoadData.h"
#include "account/addresses/RoadManageCellTableViewCell.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// All of this page's requests go to this module.
constexpr const char* kModule = "rest/crmServiceInfo";
constexpr double kFooterHeight = 64;
constexpr double kNoticeHeight = 60;

}

// Works only while a shared_ptr owns the page; the table, the buttons and the requests all go
// through it.
std::shared_ptr<RoadAddressManageViewController> RoadAddressManageViewController::self()
{
    return std::static_pointer_cast<RoadAddressManageViewController>(shared_from_this());
}

void RoadAddressManageViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    bool houses = m_showType == 1;
    setTitle(houses ? "我的认证地址" : "地址管理");

    // Fills the view for now; viewWillLayoutSubviews keeps it sized to the bounds.
    m_roadAddressTable = ui::make<ui::TableView>(view()->bounds());
    m_roadAddressTable->setBackgroundColor(ui::Color::clear());
    // The page is both the table's data source and its delegate.
    m_roadAddressTable->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_roadAddressTable->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->addSubview(m_roadAddressTable);

    auto width = ui::Window::screenSize().width;
    // The footer holds the add button and becomes the table footer in initBasicDataInfo, so the
    // button sits under the last row.
    m_footerView = ui::make<ui::View>(ui::Rect(0, 0, width, kFooterHeight));
    m_addAddressButton = ui::Button::make(ui::Rect(15, 10, width - 30, 44));
    m_addAddressButton->setTitle(houses ? "新增认证地址" : "新增地址", ui::Normal);
    m_addAddressButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_addAddressButton->setBackgroundColor(ui::Color::rgb255(245, 164, 37));
    m_addAddressButton->setCornerRadius(4);
    std::weak_ptr<RoadAddressManageViewController> weak = self();
    // The capture is weak so the button's action does not keep the page alive.
    m_addAddressButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->addRoadBtnClickHandler();
    });
    m_footerView->addSubview(m_addAddressButton);

    initBasicDataInfo();
}

void RoadAddressManageViewController::initBasicDataInfo()
{
    // The default button's action is given once, when a cell is made; its tag says which row it is on.
    std::weak_ptr<RoadAddressManageViewController> weak = self();
    m_roadAddressTable->registerCell(RoadManageCellTableViewCell::ReuseIdentifier, [weak] {
        auto cell = RoadManageCellTableViewCell::make();
        // The tag is read when the button is tapped, so a reused cell reports the row that
        // cellForRowAtIndexPath gave it last.
        cell->myButton()->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& button) {
            if (auto page = weak.lock())
                page->myButtonClicked(button.tag());
        });
        return cell;
    });
    m_roadAddressTable->setTableFooterView(m_footerView);
}

void RoadAddressManageViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The table does not exist before viewDidLoad.
    if (m_roadAddressTable)
        m_roadAddressTable->setFrame(view()->bounds());
}

void RoadAddressManageViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Reloading on each appearance picks up changes made in an editor pushed from here.
    loadRoadData();
}

std::string RoadAddressManageViewController::authenStatusSummary(const std::vector<std::string>& authenValues)
{
    // An empty list gives "", which tells "no houses" apart from "CANCLE".
    if (authenValues.empty())
        return "";
    auto any = [&authenValues](const char* value) {
        return std::find(authenValues.begin(), authenValues.end(), value) != authenValues.end();
    };
    // The checks run in order, so the first match wins. For example, {"3", "2"} gives "MID", and
    // {"", "0"} gives "CANCLE", because any value other than 1 to 3 falls through.
    if (any("1"))
        return "YES";
    if (any("2"))
        return "MID";
    if (any("3"))
        return "NO";
    return "CANCLE";
}

std::string RoadAddressManageViewController::signedInUserId()
{
    // The front user's id is used only when it is present; otherwise the sign-in record's id is
    // used.
    if (auto* app = Common::appDelegate(); app && !app->userArray().empty()) {
        if (auto id = app->userArray().front()->userId())
            return *id;
    }
    return LoginConfig::Instance().userID();
}

void RoadAddressManageViewController::loadRoadData()
{
    // Whatever was shown goes at once, so that no row stands for a record the list no longer holds.
    auto generation = ++m_loadGeneration;
    // generation is taken before the clear, so any reply already on its way from an earlier load
    // no longer matches.
    m_roadDataArray.clear();
    m_state = ListState::Idle;
    if (m_roadAddressTable)
        m_roadAddressTable->reloadData();
    // Signed out, the list stays Idle and empty, and showsNotice, which needs Loaded, shows no
    // notice row.
    if (!LoginConfig::Instance().userLogged())
        return;

    m_state = ListState::Loading;
    auto page = self();
    // Houses and contact addresses come from different actions; each reply carries the generation
    // it was asked under.
    getArrayFromServer(
        kModule, isHousesList() ? "getBuildLocation" : "crmBuildLocation", std::string("GET"),
        Parameters { { "userId", signedInUserId() } }, "buildingLocation",
        [page, generation](RecordList items) { page->didReceiveRecords(generation, items); },
        RequestFailure::said(
            [page, generation](const RequestError& error) { page->didFailToLoad(generation, failureText(error)); }));
}

void RoadAddressManageViewController::didReceiveRecords(uint64_t generation, const RecordList& items)
{
    // A reply of an earlier load came late: the latest load fills the list.
    if (generation != m_loadGeneration)
        return;
    // Records are built in reply order, so a house's index here matches its place in
    // m_authenStatusarray.
    std::vector<std::shared_ptr<RoadData>> records;
    for (auto& item : items)
        records.push_back(std::make_shared<RoadData>(item));

    if (isHousesList()) {
        m_authenStatusarray.clear();
        for (auto& item : items) {
            auto authen = item.find("authen");
            // A house without "authen" adds "", so the array keeps one value per house.
            m_authenStatusarray.push_back(authen == item.end() ? std::string() : authen->second);
        }
        foundation::UserDefaults::standard().setString("authenStatus", authenStatusSummary(m_authenStatusarray));
    } else {
        // Each default record moves to the front in reply order, so the last default ends first.
        for (size_t i = 0; i < records.size(); ++i) {
            // For example, [A, B*, C, D*] becomes [B, A, C, D] at i = 1 and [D, B, A, C] at i = 3.
            // The non-default records keep their order.
            if (records[i]->isDefault() == "1")
                std::rotate(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(i),
                    records.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
    m_roadDataArray = std::move(records);
    m_state = ListState::Loaded;
    // A failure shown by an earlier load is cleared once records arrive.
    m_roadAddressTable->hideLoadFailure();
    m_roadAddressTable->reloadData();
}

void RoadAddressManageViewController::didFailToLoad(uint64_t generation, const std::string& failure)
{
    // The latest load says its own outcome.
    if (generation != m_loadGeneration)
        return;
    // Failed rather than Loaded, so showsNotice stays false and the table shows no rows.
    m_roadDataArray.clear();
    m_state = ListState::Failed;
    m_roadAddressTable->reloadData();
    // Records that did not come are not a resident without any: the list says the failure.
    showListLoadFailure(*m_roadAddressTable, failure, self(), &RoadAddressManageViewController::loadRoadData);
}

bool RoadAddressManageViewController::showsNotice() const
{
    // Only a houses list the server has just returned empty gets the notice row. An empty contact
    // list shows no rows, and a failed or signed-out list shows none either.
    return isHousesList() && m_state == ListState::Loaded && m_roadDataArray.empty();
}

std::shared_ptr<RoadData> RoadAddressManageViewController::recordAt(int row) const
{
    // An out-of-range row gives null, and callers treat it as no record. Row 0 of the notice row
    // is one such case.
    if (row < 0 || row >= static_cast<int>(m_roadDataArray.size()))
        return nullptr;
    return m_roadDataArray[static_cast<size_t>(row)];
}

// Table.

int RoadAddressManageViewController::numberOfRowsInSection(ui::TableView&, int)
{
    // The single notice row is row 0, which recordAt turns into null.
    return showsNotice() ? 1 : static_cast<int>(m_roadDataArray.size());
}

std::shared_ptr<ui::TableViewCell> RoadAddressManageViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto record = recordAt(indexPath.row);
    // The notice cell is built fresh each time; it stays blank if a row without a record is asked
    // for while showsNotice is false.
    if (!record) {
        auto notice = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "NoticeCell");
        notice->setBackgroundColor(ui::Color::clear());
        notice->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        notice->textLabel()->setText(showsNotice() ? NoHouseNotice : "");
        notice->textLabel()->setFont(ui::Font::systemFont(14));
        notice->textLabel()->setNumberOfLines(0);
        return notice;
    }
    auto cell = std::dynamic_pointer_cast<RoadManageCellTableViewCell>(
        table.dequeueReusableCellWithIdentifier(RoadManageCellTableViewCell::ReuseIdentifier));
    // Dequeue can come back empty or with a cell of another type.
    if (!cell)
        cell = RoadManageCellTableViewCell::make();
    // The flag is true only in manage mode.
    cell->loadCellData(*record, !isSelecting());
    // The tag is set on every call because cells are reused for other rows.
    cell->myButton()->setTag(indexPath.row);
    return cell;
}

double RoadAddressManageViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // The notice row and record rows each get a fixed height.
    return showsNotice() ? kNoticeHeight : RoadManageCellTableViewCell::Height;
}

bool RoadAddressManageViewController::canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto record = recordAt(indexPath.row);
    // Authenticated records ("authen" "1") cannot be swiped, and a row without a record cannot be
    // edited.
    return record && record->authen() != "1";
}

void RoadAddressManageViewController::commitEditingStyle(
    ui::TableView&, ui::TableViewCellEditingStyle style, const ui::IndexPath& indexPath)
{
    auto record = recordAt(indexPath.row);
    // The record is looked up again and rechecked here, since only Delete on a record that is not
    // authenticated should be sent.
    if (style != ui::TableViewCellEditingStyle::Delete || !record || record->authen() == "1")
        return;
    auto page = self();
    getStringFromServer(
        kModule, "deleteCrmLocation", std::string("post"), Parameters { { "relateId", record->relateId() } },
        [page](const std::optional<std::string>& reply) {
            // A refused delete keeps the row, and says so: a swipe that seems to do nothing is asked again.
            if (reply == "1")
                page->loadRoadData();
            else
                Common::showRefusedToast(reply, "删除失败，请稍后重试");
        },
        RequestFailure::toast());
}

void RoadAddressManageViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // The highlight is cleared first, whichever branch runs.
    table.deselectRowAtIndexPath(indexPath, true);
    auto record = recordAt(indexPath.row);
    if (!record)
        return;
    // keepAlive holds the page while the opener's block and the pop run, since either may drop the
    // last other reference.
    auto keepAlive = self();
    auto* navigation = navigationController();
    if (isSelecting()) {
        if (selectAddressProjectIdAndBuildingId) {
            // The block is copied before the call, so the call still works if the block clears or
            // replaces the member.
            auto select = selectAddressProjectIdAndBuildingId;
            // The label is the project name, two spaces, then the address.
            select(record->projectName() + "  " + record->address(), record->projectId(), record->buildingId());
        } else if (selectRoadData) {
            auto select = selectRoadData;
            select(record);
        } else {
            // With no block set, the tap does nothing and the page stays.
            return;
        }
        if (navigation)
            navigation->popViewController(true);
        return;
    }
    // House records have no editor here; tapping one in manage mode does nothing.
    if (record->isHouse())
        return;
    auto editor = std::make_shared<NewNormalAddressViewController>();
    editor->setRoadData(record);
    // This title is what makes the editor treat the record as a change rather than a new address.
    editor->setTitleName("更新地址");
    if (navigation)
        navigation->pushViewController(editor, true);
}

// Actions.

void RoadAddressManageViewController::myButtonClicked(int tag)
{
    auto record = recordAt(tag);
    // A stale tag beyond the list gives null; in selection mode the button does nothing.
    if (!record || isSelecting())
        return;
    auto page = self();
    getStringFromServer(
        kModule, "setDefaultLocation", std::string("post"),
        Parameters { { "userId", signedInUserId() }, { "relateId", record->relateId() } },
        [page](const std::optional<std::string>& reply) {
            // Reloading brings the new default to the front; a refusal leaves the list as shown.
            if (reply == "1")
                page->loadRoadData();
            else
                Common::showRefusedToast(reply, "设为默认失败，请稍后重试");
        },
        RequestFailure::toast());
}

void RoadAddressManageViewController::addRoadBtnClickHandler()
{
    // Without a network the resident gets a toast instead of an editor.
    if (!Common::checkNetworkStatus()) {
        Common::showBottomToast(kNoNetworkText);
        return;
    }
    auto* navigation = navigationController();
    if (!navigation)
        return;
    // Only showType 1 opens the house form, marked as an authentication with its own title.
    if (m_showType == 1) {
        auto authentication = std::make_shared<NewAddRoleInfoViewController>();
        authentication->setAuthen(true);
        authentication->setTitleName("新增认证地址");
        navigation->pushViewController(authentication, true);
        return;
    }
    auto editor = std::make_shared<NewNormalAddressViewController>();
    editor->setTitleName("新增地址");
    navigation->pushViewController(editor, true);
}
