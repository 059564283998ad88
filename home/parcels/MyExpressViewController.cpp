/*
 * Runs the parcel-order list with two tabs, 我的收件 (type "0") and 我的寄件 (type "1"), paged by
 * PageSize. Every load goes through getExpressOrderDataFromServer, reached from viewDidLoad, a tab
 * tap, a pull to refresh or the load-more footer. Each call numbers itself in m_loadNumber so only
 * the latest answer is applied; page 1 replaces the list, while later pages append to it.
 * m_listType remembers which tab the shown rows belong to. Each row's buttons push the tracking
 * page, the pickup-code page or a web parcel query for that row's parcel.
 */
#include "home/parcels/MyExpressViewController.h"

#include "app/AppConfig.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "app/WebViewController.h"
#include "home/parcels/DispBarcodeViewController.h"
#include "home/parcels/ExpressOrderTrackViewController.h"
#include "home/parcels/MyExpressTableViewCell.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

#include <algorithm>

namespace {

constexpr double kMargin = 10;
constexpr double kBtnViewHeight = 34;
const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);
const ui::Color kTextDark = ui::Color::rgb255(57, 57, 57);

}

std::shared_ptr<MyExpressViewController> MyExpressViewController::self()
{
    return std::static_pointer_cast<MyExpressViewController>(shared_from_this());
}

void MyExpressViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("快递订单");

    auto root = view();
    // Controls and the pull and footer handlers hold the page weakly, so they do nothing once it
    // is gone.
    std::weak_ptr<MyExpressViewController> weak = self();
    m_btnView = ui::make<ui::View>();
    m_btnView->setBackgroundColor(ui::Color::whiteColor());
    auto makeButton = [&](const std::string& title) {
        auto button = ui::Button::make();
        button->setTitle(title, ui::Normal);
        button->titleLabel()->setFont(ui::Font::systemFont(15));
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& control) {
            auto page = weak.lock();
            if (!page)
                return;
            // Both buttons share one action; the tapped control is told apart by its address, and
            // anything that is not the left button counts as the right.
            auto tapped = &control == page->m_leftBtn.get() ? page->m_leftBtn : page->m_rightBtn;
            page->selectBtnClickHandler(tapped);
        });
        m_btnView->addSubview(button);
        return button;
    };
    m_leftBtn = makeButton("我的收件");
    m_rightBtn = makeButton("我的寄件");

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // Below the overlay and the keyboard bar of the base screen.
    root->insertSubview(m_tableView, 0);
    root->insertSubview(m_btnView, 1);

    // Styling and data setup need the buttons and the table built above.
    initSelectBtnStyle();
    initBasicDataInfo();

    auto refresh = std::make_shared<ui::RefreshControl>();
    refresh->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refreshList();
    };
    m_tableView->setRefreshHeader(refresh);
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_tableView->setLoadMoreFooter(footer);

    getExpressOrderDataFromServer();
}

void MyExpressViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    double width = std::max(0.0, bounds.width() - 2 * kMargin);
    m_btnView->setFrame(ui::Rect(kMargin, kMargin, width, kBtnViewHeight));
    m_leftBtn->setFrame(ui::Rect(0, 0, width / 2, kBtnViewHeight));
    // The right button takes the width the left one leaves, so together they fill the bar exactly.
    m_rightBtn->setFrame(ui::Rect(width / 2, 0, width - width / 2, kBtnViewHeight));
    double top = kMargin + kBtnViewHeight;
    m_tableView->setFrame(ui::Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void MyExpressViewController::initSelectBtnStyle()
{
    Common::setRoundBorder(*m_btnView, 0.5, 5, ui::Color::rgb255(210, 210, 210));
    m_leftBtn->setBackgroundColor(kOrange);
    m_rightBtn->setBackgroundColor(ui::Color::whiteColor());
    for (auto& button : { m_leftBtn, m_rightBtn }) {
        button->setTitleColor(ui::Color::whiteColor(), ui::Selected);
        button->setTitleColor(kTextDark, ui::Normal);
    }
    m_leftBtn->setSelected(true);
}

void MyExpressViewController::initBasicDataInfo()
{
    m_expressOrderList.clear();
    m_type = "0";
    m_pageNum = 1;
    m_tableView->registerCell(MyExpressTableViewCell::ReuseIdentifier, [] { return MyExpressTableViewCell::make(); });
}

void MyExpressViewController::selectBtnClickHandler(const std::shared_ptr<ui::Button>& button)
{
    bool left = button == m_leftBtn;
    m_leftBtn->setSelected(left);
    m_rightBtn->setSelected(!left);
    m_leftBtn->setBackgroundColor(left ? kOrange : ui::Color::whiteColor());
    m_rightBtn->setBackgroundColor(left ? ui::Color::whiteColor() : kOrange);
    // The old tab's rows stay on screen until the new page 1 answer replaces them, or until a
    // failure clears them.
    m_type = left ? "0" : "1";
    m_pageNum = 1;
    getExpressOrderDataFromServer();
}

void MyExpressViewController::refreshList()
{
    m_pageNum = 1;
    getExpressOrderDataFromServer();
}

void MyExpressViewController::loadMore()
{
    // Asks for another page only when every page so far came full: after 2 pages the list must
    // hold 2 × PageSize rows; otherwise the last page was short, and the footer just stops
    // loading.
    if (static_cast<int64_t>(m_expressOrderList.size()) == m_pageNum * PageSize) {
        ++m_pageNum;
        getExpressOrderDataFromServer();
        return;
    }
    m_tableView->loadMoreFooter()->endLoading();
}

void MyExpressViewController::getExpressOrderDataFromServer()
{
    // If either account check returns false, no request is made and any running refresh or footer
    // load is ended.
    if (!isGoToLogin() || !isGoToBindPhone()) {
        endRefreshing();
        return;
    }
    auto page = self();
    // Each call takes a fresh number, and the callbacks compare it with m_loadNumber to ignore
    // answers overtaken by a later call, such as a tab switch made during a load.
    auto number = ++m_loadNumber;
    // The page number and tab are copied for the callbacks, since m_pageNum and m_type may change
    // before the answer comes.
    auto pageNum = m_pageNum;
    getArrayFromServer(
        "rest/expressManageInfo", "getExpressOrderListByOwnerId", std::string("GET"),
        Parameters { { "userId", LoginConfig::Instance().userID() }, { "type", m_type },
            { "pageNum", std::to_string(pageNum) }, { "perSize", std::to_string(PageSize) } },
        "express",
        [page, number, pageNum, type = m_type](RecordList records) {
            // An answer to a load that a newer one replaced changes nothing.
            if (number != page->m_loadNumber)
                return;
            if (pageNum == 1)
                page->m_expressOrderList.clear();
            page->m_listType = type;
            page->m_tableView->hideLoadFailure();
            for (auto& record : records)
                page->m_expressOrderList.push_back(BaseModel::fromDictionary<ExpressOrderModel>(record));
            // The toast shows only when the whole list is empty, not when a later page adds
            // nothing.
            if (page->m_expressOrderList.empty())
                Common::showBottomToast("没有订单信息");
            page->m_tableView->reloadData();
            page->endRefreshing();
            // A short page marks the end: if page 2 leaves fewer than 2 × PageSize rows,
            // no-more-data is turned on.
            if (static_cast<int64_t>(page->m_expressOrderList.size()) < pageNum * PageSize)
                page->m_tableView->loadMoreFooter()->setNoMoreData(true);
            else
                page->m_tableView->loadMoreFooter()->setNoMoreData(false);
        },
        RequestFailure::said([page, number, pageNum, type = m_type](const RequestError& error) {
            if (number != page->m_loadNumber)
                return;
            page->endRefreshing();
            // The rows of the other button's list are not this one's: a list that did not come shows none.
            if (pageNum == 1 && page->m_listType != type) {
                page->m_expressOrderList.clear();
                page->m_listType.reset();
            }
            page->m_tableView->reloadData();
            // The failed page number and the current one are both handed over, together with the
            // refresh and load-more methods used for retrying.
            showPageLoadFailure(*page->m_tableView, failureText(error), page, pageNum, page->m_pageNum,
                &MyExpressViewController::refreshList, &MyExpressViewController::loadMore);
        }));
}

void MyExpressViewController::endRefreshing()
{
    if (auto header = m_tableView->refreshHeader())
        header->endRefreshing();
    if (auto footer = m_tableView->loadMoreFooter())
        footer->endLoading();
}

std::string MyExpressViewController::expressSearchURL(const std::string& expressNo)
{
    // The waybill number is percent-encoded, so characters such as & or spaces stay inside the
    // postid value.
    return AppConfig::parcelQueryBase() + "index_all.html?type=&postid=" + net::percentEncode(expressNo);
}

void MyExpressViewController::push(std::shared_ptr<ui::ViewController> page)
{
    // Outside a navigation controller nothing is pushed.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::move(page), true);
}

int MyExpressViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_expressOrderList.size());
}

std::shared_ptr<ui::TableViewCell> MyExpressViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<MyExpressTableViewCell>(
        table.dequeueReusableCellWithIdentifier(MyExpressTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = MyExpressTableViewCell::make();
    // A row outside the list is returned without data or blocks.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_expressOrderList.size()))
        return cell;
    auto parcel = m_expressOrderList[static_cast<size_t>(indexPath.row)];
    cell->LoadCellData(*parcel);
    // The blocks hold the page weakly, since the page owns the table that holds the cells. Each
    // block holds its own row's parcel, and every dequeue sets all three again, so a reused card
    // never acts for its previous parcel.
    std::weak_ptr<MyExpressViewController> weak = self();
    cell->orderTrackBlock = [weak, parcel] {
        auto page = weak.lock();
        if (!page)
            return;
        auto track = std::make_shared<ExpressOrderTrackViewController>();
        track->setExpressOrderModel(parcel);
        page->push(track);
    };
    cell->barcodeBlock = [weak, parcel] {
        auto page = weak.lock();
        if (!page)
            return;
        auto barcode = std::make_shared<DispBarcodeViewController>();
        // An absent pickup path gives the empty text, and the pickup-code page then loads no
        // picture.
        barcode->setQrCodeUrl(parcel->qrcode.value_or(""));
        page->push(barcode);
    };
    cell->expressSearchBlock = [weak, parcel] {
        auto page = weak.lock();
        if (!page)
            return;
        auto web = std::make_shared<WebViewController>();
        web->setNavTitle("快递查询");
        web->setUrl(expressSearchURL(parcel->expressNo.value_or("")));
        page->push(web);
    };
    return cell;
}

double MyExpressViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return MyExpressTableViewCell::Height;
}
