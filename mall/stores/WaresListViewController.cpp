/*
 * Runs the store goods grid: a search row, cart and category buttons in the navigation bar, and a
 * three-column grid of goods fetched from the server ten at a time. Each appearance, pull-down,
 * search tap or return key goes through refresh, which asks for page 1. The load-more footer goes
 * through loadMore, which asks for the next page only when every page so far came full. Both end
 * in getWaresDataFromService, whose reply replaces or extends m_waresArray, updates the footer and
 * reloads the grid, or says the failure in the grid.
 */
#include "mall/stores/WaresListViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/Screens.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/stores/FilterViewController.h"
#include "mall/stores/StoreCollectionViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kSearchHeight { 44 };

// Tile sizes and the first frames come from the screen width, not from the view's bounds.
double screenWidth() { return ui::Window::screenSize().width; }

}

std::shared_ptr<WaresListViewController> WaresListViewController::self()
{
    // Valid only once the controller is owned by a shared_ptr; every callback below gets its
    // pointer here.
    return std::static_pointer_cast<WaresListViewController>(shared_from_this());
}

void WaresListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("商品列表");
    setNavBarLeftItemAsBackArrow();
    m_pageNum = 1;
    // The button, refresh and footer actions capture this weak pointer, so the views they live in
    // do not keep the controller alive.
    std::weak_ptr<WaresListViewController> weak = self();
    auto width = screenWidth();

    m_rightNavView = ui::make<ui::View>(ui::Rect(width - 75, 7, 60, 30));
    auto cart = ui::Button::make(ui::Rect(0, 0, 30, 30));
    cart->setImage(ui::Image::named("MyShoppingCart"));
    cart->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->cartBtnClickHandler();
    });
    m_rightNavView->addSubview(cart);
    auto category = ui::Button::make(ui::Rect(30, 0, 30, 30));
    category->setImage(ui::Image::named("CategoryIcon"));
    category->setTitle("分类");
    category->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->catagoryBtnClickHandler();
    });
    m_rightNavView->addSubview(category);
    setNavBarItemRightView(m_rightNavView);

    m_searchBorderView = ui::make<ui::View>(ui::Rect(10, 7, width - 80, 30));
    m_searchBorderView->setBackgroundColor(ui::Color::whiteColor());
    m_searchBorderView->setBorderWidth(1);
    m_searchBorderView->setBorderColor(ui::Color::rgb255(200, 200, 200));
    m_searchBorderView->setCornerRadius(4);
    view()->addSubview(m_searchBorderView);
    m_searchTextField = ui::make<ui::TextField>(ui::Rect(8, 0, width - 96, 30));
    m_searchTextField->setPlaceholder("请输入商品名称");
    m_searchTextField->setFont(ui::Font::systemFont(14));
    // Return in the field reaches textFieldShouldReturn, which reloads like the search button.
    m_searchTextField->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    m_searchBorderView->addSubview(m_searchTextField);
    auto search = ui::Button::make(ui::Rect(width - 65, 7, 55, 30));
    search->setTitle("搜索");
    search->setTitleColor(ui::Color::rgb255(236, 68, 17));
    search->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->searchBtnClickHandler();
    });
    view()->addSubview(search);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    // Height 0 until viewWillLayoutSubviews sets the real frame.
    m_collectionView = ui::make<ui::CollectionView>(ui::Rect(10, kSearchHeight, width - 20, 0), layout);
    m_collectionView->setBackgroundColor(ui::Color::whiteColor());
    m_collectionView->setBorderWidth(1);
    m_collectionView->setBorderColor(ui::Color::rgb255(220, 220, 220));
    m_collectionView->setCornerRadius(2);
    m_collectionView->setAlwaysBounceVertical(true);
    m_collectionView->registerCell("StoreCollectionViewCell", [] { return StoreCollectionViewCell::make(); });
    m_collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self()));
    m_collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self()));
    view()->addSubview(m_collectionView);

    auto header = std::make_shared<ui::RefreshControl>();
    header->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refresh();
    };
    m_collectionView->setRefreshHeader(header);
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_collectionView->setLoadMoreFooter(footer);
}

void WaresListViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Every appearance, including the return from a detail, filter or cart page, reloads page 1
    // with the current search text.
    refresh();
}

void WaresListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Skipped while the grid is not built yet.
    if (!m_collectionView)
        return;
    auto bounds = view()->bounds();
    // The grid keeps 10-point margins at both sides and the bottom; a view shorter than 54 points
    // gives it height 0.
    m_collectionView->setFrame(
        ui::Rect(10, kSearchHeight, bounds.width() - 20, std::max(0.0, bounds.height() - kSearchHeight - 10)));
}

void WaresListViewController::endRefreshing()
{
    // Stops both spinners; the footer is ended only while it is loading.
    if (auto header = m_collectionView->refreshHeader())
        header->endRefreshing();
    if (auto footer = m_collectionView->loadMoreFooter(); footer && footer->isLoading())
        footer->endLoading();
}

void WaresListViewController::refresh()
{
    // Back to page 1; the goods held are replaced only when the reply comes.
    m_pageNum = 1;
    getWaresDataFromService();
}

void WaresListViewController::loadMore()
{
    // The list holds exactly pageNum × 10 goods only while every page came full. With pageNum 2
    // and 20 goods, page 3 is asked for; with 17 goods the last page was short, so the footer just
    // stops.
    if (static_cast<int64_t>(m_waresArray.size()) != m_pageNum * kPerSize) {
        endRefreshing();
        return;
    }
    ++m_pageNum;
    getWaresDataFromService();
}

void WaresListViewController::getWaresDataFromService()
{
    // A project set on this page wins; otherwise the one saved under projectId in the user
    // defaults is used, or an empty id when none is saved.
    auto projectId = m_projectId.empty() ? foundation::UserDefaults::standard().string("projectId").value_or("")
                                         : m_projectId;
    // The page asked for is kept apart from m_pageNum, which a later refresh or loadMore can
    // change before this reply comes.
    auto asked = m_pageNum;
    Parameters parameters { { "projectId", projectId }, { "moduleType", "2" }, { "pageNum", std::to_string(asked) },
        { "perSize", std::to_string(kPerSize) }, { "goodsName", m_searchTextField->text() } };
    // The callbacks hold the page strongly, so it stays alive until the reply is handled.
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getGoodsByCategoryRec", std::string("GET"), parameters, "goods",
        [page, asked](RecordList records) {
            // Page 1 replaces the list; later pages add to it.
            if (asked == 1)
                page->m_waresArray.clear();
            for (auto& record : records) {
                WaresList goods;
                goods.initWithDictionary(record);
                page->m_waresArray.push_back(std::move(goods));
            }
            page->endRefreshing();
            page->m_collectionView->hideLoadFailure();
            if (auto footer = page->m_collectionView->loadMoreFooter())
                footer->setNoMoreData(static_cast<int64_t>(page->m_waresArray.size()) < asked * kPerSize);
            page->m_collectionView->reloadData();
        },
        RequestFailure::said([page, asked](const RequestError& error) {
            page->endRefreshing();
            // Not an empty grid or its end: the goods held stay, and the grid says the failure with a way to ask
            // again (in the goods' place with none, else in the footer).
            showPageLoadFailure(*page->m_collectionView, failureText(error), page, asked, page->m_pageNum,
                &WaresListViewController::refresh, &WaresListViewController::loadMore);
            page->m_collectionView->reloadData();
        }));
}

void WaresListViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    // Does nothing without a navigation controller or with a null screen.
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

void WaresListViewController::catagoryBtnClickHandler()
{
    auto filter = std::make_shared<FilterViewController>();
    // The filter page reports back to this page through FilterViewDelegate; the delegate is set
    // before the push.
    filter->setDelegate(std::static_pointer_cast<FilterViewDelegate>(self()));
    pushScreen(filter);
}

void WaresListViewController::cartBtnClickHandler()
{
    // The cart page is made through Screens from its shared shoppingCart entry and class name;
    // pushScreen skips it if that yields null.
    pushScreen(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"));
}

// A search restarts at page 1, and getWaresDataFromService sends the field's text as goodsName.
void WaresListViewController::searchBtnClickHandler() { refresh(); }

bool WaresListViewController::textFieldShouldReturn(ui::TextField& field)
{
    // The keyboard closes before the reload starts.
    field.resignFirstResponder();
    refresh();
    return true;
}

void WaresListViewController::hideKeyBoard()
{
    // Ending editing on the key window closes the keyboard, whichever field holds it.
    if (auto* window = ui::Window::keyWindow())
        window->endEditing(true);
}

int WaresListViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    return static_cast<int>(m_waresArray.size());
}

std::shared_ptr<ui::CollectionViewCell> WaresListViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<StoreCollectionViewCell>(view.dequeueReusableCell("StoreCollectionViewCell", indexPath));
    // The row and the goods count let the tile pick its grid lines; passing isHomeView as false
    // turns that rule on.
    cell->loadCellData(m_waresArray.at(static_cast<size_t>(indexPath.row)), false, indexPath.row,
        static_cast<int>(m_waresArray.size()));
    return cell;
}

void WaresListViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    hideKeyBoard();
    auto row = static_cast<size_t>(indexPath.row);
    // A row past the list does nothing.
    if (row >= m_waresArray.size())
        return;
    auto detail = std::make_shared<WaresDetailViewController>();
    detail->setWaresId(m_waresArray[row].goodsId.value_or(""));
    detail->setEfromType(0);
    pushScreen(detail);
}

ui::Size WaresListViewController::sizeForItemAtIndexPath(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&)
{
    // The tile is a third of the grid width less 0.1, so three tiles stay under that width and
    // share a row despite rounding. A 375-point screen gives tiles of 118.23 by about 173.9.
    double width = (screenWidth() - 20) / 3 - 0.1;
    return { width, width * 25 / 17 };
}
