/*
 * Shows the resident's own published listings, one kind at a time, chosen with a three-button bar.
 * The selected button decides the recordType of each request. Pages are fetched by number: refresh
 * starts again from page 1 and replaces the rows, while loadMore appends the next page. Every
 * request carries a serial number, so only the latest answer touches the list. Rows can be deleted
 * on the server. Tapping a row opens either the editing form or the detail page, depending on the
 * listing's state, and the add button opens an empty form.
 */
#include "neighbourhood/houses/publish/HousesServicesSentInfoViewController.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingsTableViewCell.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

#include <algorithm>
#include <tuple>

namespace {

const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);
const ui::Color kText = ui::Color::rgb255(57, 57, 57);

}

// shared_from_this requires the controller to be owned by a shared_ptr.
std::shared_ptr<HousesServicesSentInfoViewController> HousesServicesSentInfoViewController::self()
{
    return std::static_pointer_cast<HousesServicesSentInfoViewController>(shared_from_this());
}

void HousesServicesSentInfoViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("发布房源");
    setNavBarLeftItemAsBackArrow();
    setNavBarItemRightViewForNorImg("HousesServicesAddInfoNor", "HousesServicesAddInfoPre");
    m_pageNum = 1;
    // Buttons, the refresh header, the footer and the failure view hold only this weak pointer.
    // The controller owns those views, so a strong capture would keep the controller alive through
    // itself.
    std::weak_ptr<HousesServicesSentInfoViewController> weak = self();

    auto width = view()->bounds().width();
    m_kindBar = ui::make<ui::View>(ui::Rect(0, 0, width, kKindBarHeight));
    m_kindBar->setBackgroundColor(ui::Color::whiteColor());
    int index { 0 };
    for (auto [slot, title, action] : { std::tuple { &m_longRentBtn, "长租", &HousesServicesSentInfoViewController::clickLongRent },
             std::tuple { &m_shortRentBtn, "短租", &HousesServicesSentInfoViewController::clickShortRent },
             std::tuple { &m_sellBtn, "出售", &HousesServicesSentInfoViewController::clickSell } }) {
        // Each button takes a third of the width; with a width of 375 they start at x 0, 125 and
        // 250.
        auto button = ui::Button::make(ui::Rect(width / 3 * index++, 0, width / 3, kKindBarHeight));
        button->setTitle(title, ui::Normal);
        button->setTitleColor(kText, ui::Normal);
        button->setTitleColor(ui::Color::whiteColor(), ui::Selected);
        button->titleLabel()->setFont(ui::Font::systemFont(15));
        button->setBackgroundColor(ui::Color::whiteColor());
        // The member function is copied so the closure calls it on whichever controller the weak
        // pointer still reaches.
        auto click = action;
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, click](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*click)();
        });
        m_kindBar->addSubview(button);
        *slot = button;
    }

    m_sendInfoTableView = ui::make<ui::TableView>(
        ui::Rect(0, kKindBarHeight, width, view()->bounds().height() - kKindBarHeight));
    m_sendInfoTableView->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    m_sendInfoTableView->registerCell(HousesServicesBuildingsTableViewCell::ReuseIdentifier,
        [] { return HousesServicesBuildingsTableViewCell::make(); });
    m_sendInfoTableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_sendInfoTableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_refreshHeader = std::make_shared<ui::RefreshControl>();
    m_refreshHeader->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refresh();
    };
    m_sendInfoTableView->setRefreshHeader(m_refreshHeader);
    m_loadMoreFooter = std::make_shared<ui::LoadMoreFooter>();
    m_loadMoreFooter->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_sendInfoTableView->setLoadMoreFooter(m_loadMoreFooter);
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_sendInfoTableView, 0);
    // The kind bar sits above the table, and the failure view at index 2 sits above both.
    view()->insertSubview(m_kindBar, 1);
    m_failureView = ui::make<ui::LoadFailureView>();
    m_failureView->setHidden(true);
    m_failureView->onRetry = [weak] {
        if (auto page = weak.lock())
            page->refresh();
    };
    view()->insertSubview(m_failureView, 2);

    // Long rent is selected before the first load, so the first request asks for recordType "0".
    selectKind(m_longRentBtn);
    getCurListDataFromServer();
}

void HousesServicesSentInfoViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Back from the form after a listing was published or edited: the list as it is now.
    if (m_listingChanges.take() && m_sendInfoTableView)
        refresh();
}

void HousesServicesSentInfoViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The views exist only after viewDidLoad; before that there is nothing to place.
    if (!m_sendInfoTableView)
        return;
    auto bounds = view()->bounds();
    m_kindBar->setFrame(ui::Rect(0, 0, bounds.width(), kKindBarHeight));
    int index { 0 };
    for (auto& button : { m_longRentBtn, m_shortRentBtn, m_sellBtn })
        button->setFrame(ui::Rect(bounds.width() / 3 * index++, 0, bounds.width() / 3, kKindBarHeight));
    m_sendInfoTableView->setFrame(ui::Rect(0, kKindBarHeight, bounds.width(), bounds.height() - kKindBarHeight));
    // The failure view covers exactly the list area and leaves the kind bar usable.
    m_failureView->setFrame(m_sendInfoTableView->frame());
}

void HousesServicesSentInfoViewController::navBarRightItemClick()
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<HousesServicesBuildingInfoViewController>(), true);
}

void HousesServicesSentInfoViewController::selectKind(const std::shared_ptr<ui::Button>& chosen)
{
    for (auto& button : { m_longRentBtn, m_shortRentBtn, m_sellBtn }) {
        button->setSelected(button == chosen);
        button->setBackgroundColor(button == chosen ? kOrange : ui::Color::whiteColor());
    }
}

void HousesServicesSentInfoViewController::clickLongRent()
{
    selectKind(m_longRentBtn);
    refresh();
}

void HousesServicesSentInfoViewController::clickShortRent()
{
    selectKind(m_shortRentBtn);
    refresh();
}

void HousesServicesSentInfoViewController::clickSell()
{
    selectKind(m_sellBtn);
    refresh();
}

std::string HousesServicesSentInfoViewController::recordType() const
{
    if (m_shortRentBtn && m_shortRentBtn->isSelected())
        return "1";
    if (m_sellBtn && m_sellBtn->isSelected())
        return "2";
    // "0" is also the answer when no button is selected or the buttons are not built yet.
    return "0";
}

void HousesServicesSentInfoViewController::refresh()
{
    // Going back to page 1 makes the answer replace the rows instead of adding to them.
    m_pageNum = 1;
    getCurListDataFromServer();
}

void HousesServicesSentInfoViewController::loadMore()
{
    // More pages are asked for only when the rows fill every page so far. With a page size of 10
    // and page 2 loaded, 20 rows ask for page 3, while 17 rows mean the last page was short, so
    // loading stops.
    if (static_cast<int64_t>(m_curListArray.size()) != m_pageNum * kPageSize) {
        endRefreshing();
        return;
    }
    ++m_pageNum;
    getCurListDataFromServer();
}

void HousesServicesSentInfoViewController::getCurListDataFromServer()
{
    Parameters parameters { { "userId", LoginConfig::Instance().userID() }, { "recordType", recordType() },
        { "pageSize", std::to_string(kPageSize) }, { "pageNum", std::to_string(m_pageNum) } };
    // Each request takes a new serial number; callbacks holding an older number do nothing.
    auto serial = ++m_requestSerial;
    // The page number is captured at request time, because m_pageNum may change before the answer
    // comes.
    auto pageNum = m_pageNum;
    auto question = ListQuestion::of(parameters);
    auto page = self();
    getArrayFromServer(
        "rest/houseInfo", "releasedHouseList", std::string("GET"), parameters, "house",
        [page, serial, pageNum, question](RecordList records) {
            // A later request (another kind, a refresh) has taken over the list.
            if (serial != page->m_requestSerial)
                return;
            // The first page replaces the rows and records which question the shown rows now
            // answer.
            if (pageNum == 1) {
                page->m_curListArray.clear();
                page->m_shownQuestion.answered(question);
            }
            for (auto& record : records)
                page->m_curListArray.emplace_back(record);
            // A successful answer clears any failure shown earlier and lets endRefreshing decide
            // whether more pages remain.
            page->m_failureView->hideFailure();
            page->m_loadMoreFooter->setHidden(false);
            page->endRefreshing();
            page->m_sendInfoTableView->reloadData();
        },
        RequestFailure::said([page, serial, pageNum, question](const RequestError& error) {
            // The newer load says its own outcome.
            if (serial != page->m_requestSerial)
                return;
            // The page that failed is asked for again by the next load-more.
            if (pageNum > 1)
                page->m_pageNum = pageNum - 1;
            // Listings of another kind are no answer to the kind asked.
            if (!page->m_shownQuestion.isShown(question))
                page->m_curListArray.clear();
            // A list that did not come is not at its end: the footer stops loading and claims nothing of the end.
            page->m_refreshHeader->endRefreshing();
            page->m_loadMoreFooter->endLoading();
            page->m_sendInfoTableView->reloadData();
            auto text = failureText(error);
            Common::showBottomToast(text);
            if (page->m_curListArray.empty()) {
                // With no rows to keep, the failure is said in place of the list: it is not an empty one.
                page->m_loadMoreFooter->setNoMoreData(false);
                page->m_loadMoreFooter->setHidden(true);
                page->m_failureView->showFailure("房源未能加载", text);
                return;
            }
            // The rows held stay; the footer says the failure, and a tap on it asks for the same page again.
            std::weak_ptr<HousesServicesSentInfoViewController> weak = page;
            // The retry repeats the failed request. m_pageNum was stepped back, so loadMore asks
            // for the same page again, and a failed first page is asked for again by refresh.
            page->m_loadMoreFooter->onRetry = [weak, pageNum] {
                if (auto again = weak.lock())
                    pageNum > 1 ? again->loadMore() : again->refresh();
            };
            page->m_loadMoreFooter->setFailed(text);
        }));
}

void HousesServicesSentInfoViewController::endRefreshing()
{
    m_refreshHeader->endRefreshing();
    m_loadMoreFooter->endLoading();
    // With a page size of 10, page 2 and 15 rows, the footer shows that no more data remains.
    m_loadMoreFooter->setNoMoreData(static_cast<int64_t>(m_curListArray.size()) < m_pageNum * kPageSize);
}

void HousesServicesSentInfoViewController::commitEditingStyle(
    ui::TableView&, ui::TableViewCellEditingStyle, const ui::IndexPath& indexPath)
{
    // Any editing style on a row is taken as a delete.
    deleteRow(indexPath.row);
}

void HousesServicesSentInfoViewController::deleteRow(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_curListArray.size())
        return;
    auto recordId = m_curListArray[static_cast<size_t>(row)].recordId.value_or("");
    // A listing without an id is not sent. A listing already being deleted is not sent again, so
    // repeated swipes make only one request each.
    if (recordId.empty() || m_deleting.contains(recordId))
        return;
    m_deleting.insert(recordId);
    // The server checks that the listing is the resident's own.
    Parameters parameters { { "recordId", recordId }, { "userId", LoginConfig::Instance().userID() } };
    auto page = self();
    getStringFromServer(
        "rest/houseInfo", "deleteRecord", std::string(), parameters,
        [page, recordId](std::optional<std::string> reply) {
            page->m_deleting.erase(recordId);
            // Only the reply "1" counts as deleted; any other reply, or none, shows the refusal.
            if (reply != "1") {
                foundation::Log::warning("deleteRecord: the listing was not deleted");
                Common::showRefusedToast(reply, "删除失败，请稍后重试");
                return;
            }
            page->deleted(recordId);
        },
        RequestFailure::toast([page, recordId](const RequestError&) { page->m_deleting.erase(recordId); }));
}

void HousesServicesSentInfoViewController::deleted(const std::string& recordId)
{
    // The rows may have changed meanwhile: the row is found again by its listing.
    auto found = std::find_if(m_curListArray.begin(), m_curListArray.end(),
        [&recordId](const HouseListModel& house) { return house.recordId == recordId; });
    if (found == m_curListArray.end())
        return;
    m_curListArray.erase(found);
    m_sendInfoTableView->reloadData();
    // Told to the other pages that show listings; this one shows the change already.
    Changes::post(Changes::Kind::Listings);
    // The flag that viewWillAppear takes is cleared here, so this page's own post does not cause a
    // second reload.
    m_listingChanges.take();
}

int HousesServicesSentInfoViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_curListArray.size());
}

std::shared_ptr<ui::TableViewCell> HousesServicesSentInfoViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HousesServicesBuildingsTableViewCell>(
        table.dequeueReusableCellWithIdentifier(HousesServicesBuildingsTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = HousesServicesBuildingsTableViewCell::make();
    // A row outside the list is returned without new data.
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < m_curListArray.size())
        cell->loadCellData(m_curListArray[static_cast<size_t>(indexPath.row)]);
    return cell;
}

double HousesServicesSentInfoViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return HousesServicesBuildingsTableViewCell::kHeight;
}

void HousesServicesSentInfoViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    selectRow(indexPath.row);
}

void HousesServicesSentInfoViewController::selectRow(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_curListArray.size())
        return;
    auto& house = m_curListArray[static_cast<size_t>(row)];
    std::shared_ptr<ui::ViewController> next;
    // Listings in state "0" open the editable form. Every other state, including a missing one,
    // opens the detail page.
    if (house.state == "0") {
        auto form = std::make_shared<HousesServicesBuildingInfoViewController>();
        form->setRecordId(house.recordId.value_or(""));
        next = form;
    } else {
        auto detail = std::make_shared<HousesServicesHouseDescViewController>();
        detail->setRecordId(house.recordId.value_or(""));
        next = detail;
    }
    if (auto* navigation = navigationController())
        navigation->pushViewController(next, true);
}
