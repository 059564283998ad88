/*
 * Runs the paged notice list. viewDidLoad builds the table, a pull-down refresh header, a
 * load-more footer and an all-read button, and viewWillAppear asks for page 1 each time the page
 * appears. requestData stamps each fetch with a counter, so only the newest reply reaches showPage
 * or showFailure. showPage replaces the rows on page 1, appends on later pages and records the
 * page reached in m_loadedPageNum; showFailure rolls m_pageNum back to that page. A short page
 * ends further loading, and an empty list swaps the table for a placeholder image.
 */
#include "home/butler/MessageViewController.h"

#include "app/AppConfig.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "app/XmlReader.h"
#include "home/butler/MessageDetailViewController.h"
#include "home/butler/MessageViewCellTableViewCell.h"
#include "home/butler/NoticeFetcher.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

namespace {

// Taken off the screen height when sizing the table.
constexpr double kTopBarsHeight { 64 };

// Read afresh on each call; with no stored project it is an empty string, and a URL is still built
// with it.
std::string storedProject() { return foundation::UserDefaults::standard().string("projectId").value_or(std::string()); }

}

std::shared_ptr<MessageViewController> MessageViewController::self()
{
    return std::static_pointer_cast<MessageViewController>(shared_from_this());
}

void MessageViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    auto screen = ui::Window::screenSize();
    m_backgroundImg = ui::make<ui::ImageView>();
    setTitle("物业通知");
    view()->setBackgroundColor(ui::Color::whiteColor());
    setNavBarLeftItemAsBackArrow();

    m_navRightView = ui::make<ui::View>(ui::Rect(screen.width - 110, 7, 100, 30));
    auto allReadButton = ui::Button::make(ui::Rect(0, 0, 100, 30));
    allReadButton->setImage(ui::Image::named("MessageAllReadImg"));
    // The button, header and footer closures hold the page only weakly, so they do not keep it
    // alive; once it is gone, a tap or pull does nothing.
    std::weak_ptr<MessageViewController> weak = self();
    allReadButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->allRead();
    });
    m_navRightView->addSubview(allReadButton);
    setNavBarItemRightView(m_navRightView);

    m_tableView = ui::make<ui::TableView>(ui::Rect(0, 0, screen.width, screen.height - kTopBarsHeight));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setBackgroundColor(ui::Color::rgb255(239, 239, 244));
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->registerCell(
        MessageViewCellTableViewCell::kIdentifier, [] { return MessageViewCellTableViewCell::make(); });
    view()->addSubview(m_tableView);

    m_refreshControl = std::make_shared<ui::RefreshControl>();
    m_refreshControl->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->reloadFromStart();
    };
    m_tableView->setRefreshHeader(m_refreshControl);
    m_loadMoreFooter = std::make_shared<ui::LoadMoreFooter>();
    m_loadMoreFooter->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_tableView->setLoadMoreFooter(m_loadMoreFooter);

    // The first page is asked for as the list comes on screen (viewWillAppear), once: a second request here would
    // leave the first one's failure to no one, as only the newest request says what shows.
    m_pageNum = 1;
}

void MessageViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    reloadFromStart();
}

void MessageViewController::reloadFromStart()
{
    m_pageNum = 1;
    requestData();
}

void MessageViewController::loadMore()
{
    // More is fetched only when every page so far came back full: on page 2, 40 rows fetch page 3,
    // while 37 rows just end loading and mark no more data.
    if (m_objsArray.size() != static_cast<size_t>(m_pageNum) * NoticeFetcher::kPageSize) {
        endRefreshing(true);
        return;
    }
    // Raised before the request; if that request fails, showFailure puts it back to the last page
    // shown.
    ++m_pageNum;
    requestData();
}

void MessageViewController::requestData()
{
    auto url = NoticeFetcher::pageURL(
        storedProject(), LoginConfig::Instance().userID(), m_pageNum, NoticeFetcher::kPageSize);
    if (!hudHidden())
        HUD().show(true);
    // While no notices are shown, the list says it is asking until they or the failure come: never a bare page.
    if (m_objsArray.empty() && !m_tableView->isHidden())
        showListAsking(*m_tableView);
    // A refresh and a next page may both be under way; the newest request alone decides what shows.
    auto fetch = ++m_fetch;
    // A strong reference, also passed as keepAlive, keeps the page alive until the reply or the
    // failure has run.
    auto page = self();
    NoticeFetcher::fetch(
        url, requestTimeout(),
        [page, fetch](std::vector<MessageModel> notices) {
            // For example, a refresh stamped 3 followed by a load-more stamped 4: when page 3's
            // reply arrives, m_fetch is already 4, so that reply is dropped.
            if (fetch == page->m_fetch)
                page->showPage(notices);
        },
        RequestFailure::said([page, fetch](const RequestError& error) {
            if (fetch == page->m_fetch)
                page->showFailure(error);
            else
                RequestFailure::superseded("the notices were asked again; the newest request says what shows");
        }),
        page);
}

void MessageViewController::showFailure(const RequestError& error)
{
    HUD().hide(true);
    // An outage is not an empty list, nor the end of one: the rows and the page they reached stay, and the list
    // says the failure where its rows (or the next ones) would be, with a way to ask again.
    bool firstPage = m_pageNum <= 1;
    // firstPage was taken from the failed page before this rollback. A failed page 1 offers
    // reloadFromStart. A failed page 3 after two shown pages returns m_pageNum to 2 and offers
    // loadMore, which asks for page 3 again.
    m_pageNum = m_loadedPageNum;
    m_refreshControl->endRefreshing();
    m_loadMoreFooter->endLoading();
    m_backgroundImg->setHidden(true);
    m_tableView->setHidden(false);
    showListLoadFailure(*m_tableView, failureText(error), self(),
        firstPage ? &MessageViewController::reloadFromStart : &MessageViewController::loadMore);
}

void MessageViewController::showPage(const std::vector<MessageModel>& fetched)
{
    HUD().hide(true);
    m_tableView->hideLoadFailure();
    // A refresh starts over, so a list grown over several pages shrinks back to page 1.
    if (m_pageNum == 1)
        m_objsArray.clear();
    m_loadedPageNum = m_pageNum;
    m_objsArray.insert(m_objsArray.end(), fetched.begin(), fetched.end());
    // The end is reached when the rows fall short of pageNum full pages: 20 + 13 = 33 < 40 on page
    // 2. Exactly 40 keeps the footer active, and the next page may then come back empty.
    endRefreshing(m_objsArray.size() < static_cast<size_t>(m_pageNum) * NoticeFetcher::kPageSize);
    showEmptyState();
    m_tableView->reloadData();
}

void MessageViewController::endRefreshing(bool noMoreData)
{
    m_refreshControl->endRefreshing();
    m_loadMoreFooter->endLoading();
    m_loadMoreFooter->setNoMoreData(noMoreData);
}

void MessageViewController::showEmptyState()
{
    if (m_objsArray.empty()) {
        m_tableView->setHidden(true);
        auto screen = ui::Window::screenSize();
        // A 200-wide image, centred and 50 points from the top; it is added to the view only the
        // first time, and after that only unhidden.
        m_backgroundImg->setFrame({ (screen.width - 200) / 2, 50, 200, 180 });
        m_backgroundImg->setImage(ui::Image::named("noNoticeImg"));
        m_backgroundImg->setHidden(false);
        if (!m_backgroundImg->superview())
            view()->addSubview(m_backgroundImg);
    } else {
        m_backgroundImg->setHidden(true);
        m_tableView->setHidden(false);
    }
}

void MessageViewController::allRead()
{
    net::HttpRequest request;
    // The user and the project go in as stored; the reply body is read as an XML string before the
    // reload.
    request.url = NoticeFetcher::markAllReadURL(LoginConfig::Instance().userID(), storedProject());
    request.timeout = requestTimeout();
    request.maxBodySize = AppConfig::replyBodyLimit();
    // A readable answer is taken as done and the list shows what the server says afterwards; a failure is said,
    // and the notices stay as they were, unread.
    auto page = self();
    sendToService(
        std::move(request), ReplyForm::Text, [](const std::string& body) { return XmlReader::getStringFromXML(body); },
        [page](const std::string&) { page->reloadFromStart(); }, RequestFailure::toast(), page);
}

int MessageViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(m_objsArray.size()); }

std::shared_ptr<ui::TableViewCell> MessageViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // The static cast relies on viewDidLoad having registered this identifier with a factory that
    // makes this cell type.
    auto cell = std::static_pointer_cast<MessageViewCellTableViewCell>(
        table.dequeueReusableCellWithIdentifier(MessageViewCellTableViewCell::kIdentifier));
    auto index = static_cast<size_t>(indexPath.row);
    // A row past the notices gets the dequeued cell unfilled.
    if (index < m_objsArray.size())
        cell->setMessageModelData(m_objsArray[index]);
    return cell;
}

double MessageViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return MessageViewCellTableViewCell::kRowHeight;
}

void MessageViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto index = static_cast<size_t>(indexPath.row);
    // Rows outside the list, or a page with no navigation controller, open nothing.
    if (index >= m_objsArray.size() || !navigationController())
        return;
    auto detail = std::make_shared<MessageDetailViewController>();
    // The detail page gets the notice's id string, or an empty string when the notice has none.
    detail->setMessageMsgid(setMessagemsgid(m_objsArray[index]));
    navigationController()->pushViewController(detail, true);
}
