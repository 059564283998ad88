/*
 * Shows the resident's visitor passes in a one-section table whose header holds the "+新访客" button.
 * Each appearance empties the rows and starts a numbered fetch; didReceiveList drops answers to
 * older fetches, turns a missing body or a refused list into a load-failure view whose retry calls
 * visitorList again, and otherwise appends the parsed visitors and reloads. The data-source and
 * delegate calls read m_dataArray, and a selected row opens that visitor's detail page.
 */
#include "access/visitors/MyVisitorViewController.h"

#include "access/DoorKeyClient.h"
#include "access/visitors/MyVisitorTableViewCell.h"
#include "access/visitors/NewVieitorViewController.h"
#include "access/visitors/VisitorDetailViewController.h"
#include "access/visitors/VisityList.h"
#include "app/ListLoadFailure.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <chrono>

namespace {

constexpr const char* kListRefused = "访客列表加载失败，请稍后重试";

}

// Needs the page to be owned by a shared_ptr already; otherwise shared_from_this throws
// std::bad_weak_ptr.
std::shared_ptr<MyVisitorViewController> MyVisitorViewController::self()
{
    return std::static_pointer_cast<MyVisitorViewController>(shared_from_this());
}

void MyVisitorViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我的访客");
    setNavBarLeftItemAsBackArrow();
    auto screen = ui::Window::screenSize();
    m_tableView = ui::make<ui::TableView>(ui::Rect { 0, 0, screen.width, screen.height - 64 });
    m_tableView->registerCell(
        MyVisitorTableViewCell::ReuseIdentifier, [] { return std::make_shared<MyVisitorTableViewCell>(); });
    // The page is its own data source and delegate; both setters take shared_ptrs to the page's
    // base classes.
    auto page = self();
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(page));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(page));
    view()->addSubview(m_tableView);

    // Built once here and handed back by viewForHeaderInSection on every reload.
    m_header = ui::make<ui::View>(ui::Rect { 0, 0, screen.width, kHeaderHeight });
    m_header->setBackgroundColor(ui::Color::white(0.95));
    auto button = ui::make<ui::Button>(ui::Rect { screen.width / 2 - 100, 35, 200, 50 });
    button->setBackgroundColor(ui::Color::orange());
    button->setTitle("+新访客");
    button->setTitleColor(ui::Color::whiteColor());
    button->setCornerRadius(28);
    // The page holds the header, the header the button and the button this action, so a strong
    // capture would form a cycle; the weak one lets a closed page ignore taps.
    std::weak_ptr<MyVisitorViewController> weak = page;
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->addVisitor();
    });
    m_header->addSubview(button);
}

void MyVisitorViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Rows of the previous visit and an earlier failure view are dropped before the new fetch, so
    // stale passes never show while the list is asked for.
    m_dataArray.clear();
    m_tableView->hideLoadFailure();
    m_tableView->reloadData();
    visitorList();
}

void MyVisitorViewController::visitorList()
{
    // Each call takes the next number and the callback carries it back: with fetches 3 and 4 in
    // flight, only 4's answer is applied.
    auto fetch = ++m_fetch;
    foundation::Log::debug("dic: ownerId=" + DoorKeyClient::ownerId() + " version=1.0");
    // The service may take its time (a minute): while the first rows are asked for, the list says so.
    if (m_dataArray.empty())
        showListAsking(*m_tableView);
    // Weak so a page closed before the answer came simply drops it.
    std::weak_ptr<MyVisitorViewController> weak = self();
    DoorKeyClient::requestVisitorList([weak, fetch](const std::optional<std::string>& body, const RequestError& error) {
        if (auto page = weak.lock())
            page->didReceiveList(fetch, body, error);
    });
}

void MyVisitorViewController::didReceiveList(
    uint64_t fetch, const std::optional<std::string>& body, const RequestError& error)
{
    // Two quick appearances send two fetches: only the latest one's answer fills the list emptied last.
    if (fetch != m_fetch)
        return;
    // A list that did not come is said, never shown as a resident without visitors.
    auto failed = [&](const std::string& why, const std::string& said) {
        foundation::Log::warning("visitor list: " + why);
        // The failure view's retry is wired to visitorList on this page.
        showListLoadFailure(*m_tableView, said, self(), &MyVisitorViewController::visitorList);
    };
    if (!body) {
        // No body means the request itself failed; the shown text comes from failureText for that
        // error.
        failed("the request failed: " + error.message, failureText(error));
        return;
    }
    auto list = VisityList::parse(*body);
    // Names and pass addresses (door credentials) stay out of the log.
    foundation::Log::debug(
        "dict: code=" + list.code.value_or("none") + " visitors=" + std::to_string(list.visitors.size()));
    if (!list.isSuccess()) {
        failed("the service refused the list", kListRefused);
        return;
    }
    // A success clears any failure view left by an earlier try, then appends onto the list emptied
    // in viewWillAppear.
    m_tableView->hideLoadFailure();
    for (auto& visitor : list.visitors)
        m_dataArray.push_back(visitor);
    m_tableView->reloadData();
}

void MyVisitorViewController::addVisitor()
{
    auto invitation = std::make_shared<NewVieitorViewController>();
    invitation->setTitle("新访客");
    if (auto* navigation = navigationController())
        navigation->pushViewController(invitation, true);
}

int MyVisitorViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(m_dataArray.size()); }

std::shared_ptr<ui::TableViewCell> MyVisitorViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // The cast relies on the identifier being registered with a MyVisitorTableViewCell factory in
    // viewDidLoad.
    auto cell = std::static_pointer_cast<MyVisitorTableViewCell>(
        table.dequeueReusableCellWithIdentifier(MyVisitorTableViewCell::ReuseIdentifier));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto& visitor = m_dataArray.at(static_cast<size_t>(indexPath.row));
    // The state is judged against the clock when the cell is filled, in milliseconds since the
    // clock's epoch, so the same row redrawn later can read differently.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(foundation::Clock::now().time_since_epoch());
    cell->VisitorName()->setText(visitor.visitorName);
    cell->startTimeLabel()->setText(visitor.startTimeText());
    cell->endTimeLabel()->setText(visitor.endTimeText());
    cell->YorNlabel()->setText(visitor.isValidAt(now.count()) ? "有效" : "无效");
    return cell;
}

double MyVisitorViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return MyVisitorTableViewCell::Height;
}

double MyVisitorViewController::heightForHeaderInSection(ui::TableView&, int) { return kHeaderHeight; }

std::shared_ptr<ui::View> MyVisitorViewController::viewForHeaderInSection(ui::TableView&, int) { return m_header; }

void MyVisitorViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    // Ignores a tap on a row index the array no longer holds.
    if (row >= m_dataArray.size())
        return;
    auto detail = std::make_shared<VisitorDetailViewController>();
    detail->setTitle("访客详情");
    detail->setModel(m_dataArray[row]);
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}
