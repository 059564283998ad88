/*
 * The item list screen: a search bar with a field, a search button and a category button above the
 * item table, and a publish button in the navigation bar. Searching, pull-to-refresh and each
 * return to the screen start again at page 1 with the current field text and category; load-more
 * asks the paging for the next page. request turns a ticket into parameters and hands it to the
 * loader with this screen as the road. The table's rows, cells and detail pages all come from the
 * loader. Closures hold the screen weakly, so a closed screen ignores them.
 */
#include "neighbourhood/flea/FleaMarketListViewController.h"

#include "app/Common.h"
#include "mall/GoodsCatagoryViewController.h"
#include "neighbourhood/flea/FleaMarketListTableViewCell.h"
#include "neighbourhood/flea/FleaMarketPublishViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

const ui::Color kAccent = ui::Color::rgb255(246, 131, 29);
const ui::Color kText = ui::Color::white(57.0 / 255);

}

// shared_from_this gives the base pointer; the cast is needed for the weak pointer and the
// delegate casts. This needs the screen to be owned by a shared_ptr before viewDidLoad runs.
std::shared_ptr<FleaMarketListViewController> FleaMarketListViewController::self()
{
    return std::static_pointer_cast<FleaMarketListViewController>(shared_from_this());
}

void FleaMarketListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("物品列表");
    setNavBarLeftItemAsBackArrow();
    // A strong capture would make each control own the screen that owns it.
    std::weak_ptr<FleaMarketListViewController> weak = self();
    auto screen = ui::Window::screenSize();

    // 40 from the right edge and 30 wide, leaving a 10-point gap.
    m_rightNavView = ui::make<ui::View>(ui::Rect(screen.width - 40, 7, 30, 30));
    m_publishButton = ui::Button::make(ui::Rect(0, 0, 30, 30));
    m_publishButton->setTitle("发布", ui::Normal);
    m_publishButton->setTitleColor(kAccent, ui::Normal);
    m_publishButton->titleLabel()->setFont(ui::Font::systemFont(14));
    m_publishButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->publishBtnClickHandler();
    });
    m_rightNavView->addSubview(m_publishButton);
    setNavBarItemRightView(m_rightNavView);

    // The search bar: the bordered box with the field and the search button, then the category button.
    m_searchBar = ui::make<ui::View>();
    m_searchBar->setBackgroundColor(ui::Color::whiteColor());
    m_searchBorderView = ui::make<ui::View>();
    Common::setRoundBorder(*m_searchBorderView, 1, 4, ui::Color::rgb255(200, 200, 200));
    m_searchTextField = ui::make<ui::TextField>();
    m_searchTextField->setPlaceholder("搜索物品");
    m_searchTextField->setFont(ui::Font::systemFont(14));
    m_searchTextField->setTextColor(kText);
    m_searchTextField->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    m_searchBorderView->addSubview(m_searchTextField);
    m_searchButton = ui::Button::make();
    m_searchButton->setTitle("搜索", ui::Normal);
    m_searchButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_searchButton->setBackgroundColor(kAccent);
    m_searchButton->titleLabel()->setFont(ui::Font::systemFont(14));
    m_searchButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->searchBtnClickHandler();
    });
    m_searchBorderView->addSubview(m_searchButton);
    m_searchBar->addSubview(m_searchBorderView);
    m_filterButton = ui::Button::make();
    m_filterButton->setTitle("分类", ui::Normal);
    m_filterButton->setTitleColor(kText, ui::Normal);
    m_filterButton->titleLabel()->setFont(ui::Font::systemFont(14));
    m_filterButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->filterBtnClickHandler();
    });
    m_searchBar->addSubview(m_filterButton);

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->registerCell(
        FleaMarketListTableViewCell::ReuseIdentifier, [] { return FleaMarketListTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_refreshHeader = std::make_shared<ui::RefreshControl>();
    m_refreshHeader->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->getWaresDataFromServer();
    };
    m_tableView->setRefreshHeader(m_refreshHeader);
    m_loadMoreFooter = std::make_shared<ui::LoadMoreFooter>();
    m_loadMoreFooter->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_tableView->setLoadMoreFooter(m_loadMoreFooter);
    // Set before any request, so that replies can reach the table and spinners.
    m_loader.setViews(m_tableView, m_refreshHeader, m_loadMoreFooter);
    // A retry goes through request again, so the chosen project is checked again.
    m_loader.askAgain = [weak](const FleaMarketPaging::Ticket& ticket) {
        if (auto page = weak.lock())
            page->request(ticket);
    };

    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_tableView, 0);
    view()->insertSubview(m_searchBar, 1);
    ui::EndEditingTapGestureRecognizer::addTo(*view());
}

void FleaMarketListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Before viewDidLoad there are no subviews to place.
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    m_searchBar->setFrame(ui::Rect(0, 0, bounds.width(), SearchBarHeight));
    // Example: at width 375 the box is 295 wide and the field 229. The search button fills 239 to
    // 295 inside the box, and the category button spans 310 to 360.
    double boxWidth = std::max(0.0, bounds.width() - 80);
    m_searchBorderView->setFrame(ui::Rect(10, 8, boxWidth, SearchBarHeight - 16));
    m_searchTextField->setFrame(ui::Rect(8, 0, std::max(0.0, boxWidth - 66), SearchBarHeight - 16));
    m_searchButton->setFrame(ui::Rect(boxWidth - 56, 0, 56, SearchBarHeight - 16));
    m_filterButton->setFrame(ui::Rect(boxWidth + 15, 8, 50, SearchBarHeight - 16));
    m_tableView->setFrame(
        ui::Rect(0, SearchBarHeight, bounds.width(), std::max(0.0, bounds.height() - SearchBarHeight)));
}

void FleaMarketListViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Back from the detail, the category picker or the publishing form: the list starts again at page 1.
    getWaresDataFromServer();
}

void FleaMarketListViewController::endEditing()
{
    // There may be no key window; then nothing is dismissed.
    if (auto* window = ui::Application::shared().keyWindow())
        window->endEditing(true);
}

void FleaMarketListViewController::searchBtnClickHandler() { getWaresDataFromServer(); }

bool FleaMarketListViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    // The return key searches just as the button does.
    searchBtnClickHandler();
    return true;
}

void FleaMarketListViewController::filterBtnClickHandler()
{
    endEditing();
    auto picker = std::make_shared<GoodsCatagoryViewController>();
    picker->setEGoodsCategoryModule(1);
    std::weak_ptr<FleaMarketListViewController> weak = self();
    // The pick is only stored here. The list is asked for with it when this screen appears again.
    picker->setSelectGoodsCategoryBlock([weak](const GoodsCategoryModel& category) {
        if (auto page = weak.lock())
            page->m_selectedGoodsCategory = category;
    });
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void FleaMarketListViewController::publishBtnClickHandler()
{
    // The form makes its own sign-in check.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<FleaMarketPublishViewController>(), true);
}

void FleaMarketListViewController::getWaresDataFromServer()
{
    FleaMarketPaging::Filters filters;
    // The text is read now, so a refresh also uses text typed but not yet searched.
    filters.title = m_searchTextField ? m_searchTextField->text() : std::string();
    // A category without an id still sets gcId, to an empty value.
    if (m_selectedGoodsCategory)
        filters.gcId = m_selectedGoodsCategory->categoryId.value_or("");
    request(m_loader.paging().firstPage(std::move(filters)));
}

void FleaMarketListViewController::loadMore()
{
    auto next = m_loader.paging().nextPage();
    // With no next page, load-more only stops the spinners.
    if (!next) {
        endRefreshing();
        return;
    }
    request(*next);
}

void FleaMarketListViewController::request(const FleaMarketPaging::Ticket& ticket)
{
    auto projectId = m_loader.chosenProjectId();
    // Without a project the loader has already shown the toast and stopped loading, so nothing is
    // asked.
    if (!projectId)
        return;
    Parameters parameters { { "projectId", *projectId } };
    // An empty title is left out. gcId is sent whenever it is set, even when empty.
    if (!ticket.filters.title.empty())
        parameters.emplace_back("title", ticket.filters.title);
    if (ticket.filters.gcId)
        parameters.emplace_back("gcId", *ticket.filters.gcId);
    // The screen itself is the road that the request runs on.
    m_loader.request(*this, ticket, std::move(parameters));
}

void FleaMarketListViewController::endRefreshing() { m_loader.endRefreshing(); }

int FleaMarketListViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_loader.paging().rows().size());
}

std::shared_ptr<ui::TableViewCell> FleaMarketListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    return m_loader.cellForRow(table, indexPath.row);
}

double FleaMarketListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Every row has the same fixed height.
    return FleaMarketListTableViewCell::Height;
}

void FleaMarketListViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    endEditing();
    auto detail = m_loader.detailForRow(indexPath.row);
    // A tap outside the loaded rows opens nothing.
    if (!detail)
        return;
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}
