/*
 * Runs a paged, filterable goods grid. viewDidLoad builds the cart badge, the search bar, four
 * filter buttons and the collection view. It also builds a dimmed drop-down list and a search-kind
 * pop-up, and hooks refresh, load-more and cart changes to the page through weak pointers. Every
 * request goes through getGoodsDataFromServer, which sends page, sort, search text, search kind
 * and filter fields. The reply replaces the goods for page 1 and appends them otherwise. Each new
 * search or filter resets m_pageNum to 1 first, and loadMore asks for the next page only while the
 * list holds exactly m_pageNum full pages.
 */
#include "mall/GoodsGridPage.h"

#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/ListLoadFailure.h"
#include "app/Screens.h"
#include "mall/WaresDetail.h"
#include "mall/detail/GoodsCartAdding.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

namespace {

// Indexed by m_searchType 0 to 2, the same order as the pop-up buttons tagged 1001 to 1003.
const char* const kSearchKinds[] { "商品", "商家", "分类" };
const char* const kSearchPlaceholders[] { "搜索商品", "搜索商家", "搜索分类" };
// Titles for filter buttons tagged 1 to 4. Tags 1 and 4 open the drop-down, while 2 and 3 sort
// directly.
const char* const kFilterTitles[] { "综合 ▾", "默认", "人气", "价格 ▾" };
const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };
const ui::Color kDarkText { ui::Color::rgb255(48, 48, 48) };

double screenWidth() { return ui::Window::screenSize().width; }

}

void GoodsGridPage::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    buildRightNavView();
    buildSearchBar();
    buildFilterBar();

    auto self = std::static_pointer_cast<GoodsGridPage>(shared_from_this());
    std::weak_ptr<GoodsGridPage> weak = self;
    // Cart changes made elsewhere update the badge; the weak capture keeps this observer from
    // holding the page alive.
    m_cartChanges.onChange = [weak](Changes::Kind) {
        if (auto page = weak.lock())
            page->updateGoodsCountInCart();
    };
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // Starts with zero height, and viewWillLayoutSubviews gives it its real frame.
    m_goodsCollectionView
        = ui::make<ui::CollectionView>(ui::Rect(0, kSearchHeight + kFilterHeight, screenWidth(), 0), layout);
    m_goodsCollectionView->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_goodsCollectionView->setAlwaysBounceVertical(true);
    m_goodsCollectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    m_goodsCollectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
    // Inserted at the back, so the search and filter bars added earlier stay above it.
    view()->insertSubview(m_goodsCollectionView, 0);
    buildDropDown();
    registerCells(*m_goodsCollectionView, *m_filterTableView);

    m_refreshControl = std::make_shared<ui::RefreshControl>();
    // Refresh and load-more hold the page weakly too, so a gone page ignores them.
    m_refreshControl->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refresh();
    };
    m_goodsCollectionView->setRefreshHeader(m_refreshControl);
    m_loadMoreFooter = std::make_shared<ui::LoadMoreFooter>();
    m_loadMoreFooter->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_goodsCollectionView->setLoadMoreFooter(m_loadMoreFooter);

    auto tap = ui::EndEditingTapGestureRecognizer::addTo(*view());
    tap->onAction = [weak](ui::GestureRecognizer& recognizer) {
        auto page = weak.lock();
        if (!page)
            return;
        // The filter buttons toggle the drop-down themselves; a tap anywhere else closes it.
        auto point = recognizer.locationInView(page->m_filterGroupView.get());
        if (!page->m_filterGroupView->bounds().contains(point))
            page->isShowFilterView(false);
    };
}

void GoodsGridPage::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Recounts on every appearance, so the badge reflects cart changes made while another screen
    // was on top.
    updateGoodsCountInCart();
}

void GoodsGridPage::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Until viewDidLoad has built the views there is nothing to place.
    if (!m_goodsCollectionView)
        return;
    auto bounds = view()->bounds();
    m_searchBar->setFrame(ui::Rect(0, 0, bounds.width(), kSearchHeight));
    m_filterGroupView->setFrame(ui::Rect(0, kSearchHeight, bounds.width(), kFilterHeight));
    double top = kSearchHeight + kFilterHeight;
    auto below = ui::Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top));
    m_goodsCollectionView->setFrame(below);
    m_filterBgView->setFrame(below);
    // The list takes the upper part of the dimmed area, as the drop-down's constraint sets it.
    double listHeight = std::min(below.height(), (ui::Window::screenSize().height - 159) / 2);
    m_filterTableView->setFrame(ui::Rect(0, 0, bounds.width(), std::max(0.0, listHeight)));
    // The search-kind dimmer covers the whole page.
    m_searchTypeBgView->setFrame(bounds);
}

void GoodsGridPage::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    // Does nothing without a navigation controller or a screen.
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

// Building.

void GoodsGridPage::buildRightNavView()
{
    std::weak_ptr<GoodsGridPage> weak = std::static_pointer_cast<GoodsGridPage>(shared_from_this());
    // A 30-point cart button with the count badge overlapping its top-right corner.
    m_rightNavView = ui::make<ui::View>(ui::Rect(screenWidth() - 40, 7, 30, 30));
    auto cart = ui::Button::make(ui::Rect(0, 0, 30, 30));
    cart->setImage(ui::Image::named("MyShoppingCart"));
    cart->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->cartBtnClickHandler();
    });
    m_rightNavView->addSubview(cart);
    m_goodsCountInCart = ui::Button::make(ui::Rect(18, -2, 16, 16));
    m_goodsCountInCart->setBackgroundColor(ui::Color::rgb255(232, 60, 48));
    m_goodsCountInCart->setCornerRadius(8);
    m_goodsCountInCart->setTitleColor(ui::Color::whiteColor());
    m_goodsCountInCart->titleLabel()->setFont(ui::Font::systemFont(10));
    // Taps on the badge pass through to the cart button below it.
    m_goodsCountInCart->setUserInteractionEnabled(false);
    m_goodsCountInCart->setHidden(true);
    m_rightNavView->addSubview(m_goodsCountInCart);
    setNavBarItemRightView(m_rightNavView);
}

void GoodsGridPage::buildSearchBar()
{
    auto width = screenWidth();
    std::weak_ptr<GoodsGridPage> weak = std::static_pointer_cast<GoodsGridPage>(shared_from_this());
    m_searchBar = ui::make<ui::View>(ui::Rect(0, 0, width, kSearchHeight));
    m_searchBar->setBackgroundColor(ui::Color::whiteColor());
    // The border box starts 10 points from the left and leaves 60 on the right for the search
    // button.
    m_searchBorderView = ui::make<ui::View>(ui::Rect(10, 7, width - 70, 30));
    m_searchBorderView->setBorderWidth(searchBorderWidth());
    m_searchBorderView->setBorderColor(ui::Color::rgb255(200, 200, 200));
    m_searchBorderView->setCornerRadius(4);
    m_searchBar->addSubview(m_searchBorderView);
    auto kind = ui::Button::make(ui::Rect(0, 0, 56, 30));
    kind->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->searchTypeBtnClickHandler();
    });
    m_searchBorderView->addSubview(kind);
    m_searchTypeLabel = ui::make<ui::Label>(ui::Rect(0, 0, 56, 30));
    m_searchTypeLabel->setText(kSearchKinds[0]);
    m_searchTypeLabel->setFont(ui::Font::systemFont(13));
    m_searchTypeLabel->setTextColor(ui::Color::rgb255(120, 120, 120));
    m_searchTypeLabel->setTextAlignment(ui::TextAlignment::Center);
    m_searchTypeLabel->setUserInteractionEnabled(false);
    m_searchBorderView->addSubview(m_searchTypeLabel);
    // Starts after the 56-point kind button and a 2-point gap; its width keeps it inside the
    // border box.
    m_searchTextField = ui::make<ui::TextField>(ui::Rect(58, 0, width - 132, 30));
    m_searchTextField->setPlaceholder(kSearchPlaceholders[0]);
    m_searchTextField->setFont(ui::Font::systemFont(13));
    m_searchTextField->setReturnKeyType(ui::ReturnKeyType::Search);
    m_searchTextField->setDelegate(
        std::static_pointer_cast<ui::TextFieldDelegate>(std::static_pointer_cast<GoodsGridPage>(shared_from_this())));
    m_searchBorderView->addSubview(m_searchTextField);
    auto search = ui::Button::make(ui::Rect(width - 56, 7, 46, 30));
    search->setTitle("搜索");
    search->setTitleColor(kOrange);
    search->titleLabel()->setFont(ui::Font::systemFont(14));
    search->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->searchBtnClickHandler();
    });
    m_searchBar->addSubview(search);
    view()->addSubview(m_searchBar);

    // A full-page dimmer behind the pop-up. Tapping it runs the same toggle as the kind button,
    // which closes the pop-up while it is open.
    m_searchTypeBgView = ui::make<ui::Button>();
    m_searchTypeBgView->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.2));
    static_cast<ui::Button&>(*m_searchTypeBgView).addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->searchTypeBtnClickHandler();
    });
    m_searchTypeBgView->setHidden(true);
    // Hangs just below the search bar, and its three 32-point rows make the 96-point height.
    m_searchTypeView = ui::make<ui::View>(ui::Rect(10, kSearchHeight - 4, 80, 96));
    m_searchTypeView->setBackgroundColor(ui::Color::whiteColor());
    m_searchTypeView->setCornerRadius(4);
    m_searchTypeView->setHidden(true);
    for (int i = 0; i < 3; ++i) {
        auto button = ui::Button::make(ui::Rect(0, i * 32, 80, 32));
        button->setTitle(kSearchKinds[i]);
        button->setTitleColor(ui::Color::rgb255(57, 57, 57));
        button->titleLabel()->setFont(ui::Font::systemFont(13));
        // searchTypeSelect maps tags 1001 to 1003 to search kinds 0 to 2.
        button->setTag(1001 + i);
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& control) {
            if (auto page = weak.lock())
                page->searchTypeSelect(control.tag());
        });
        m_searchTypeView->addSubview(button);
    }
    m_searchTypeView->setCancelAction([weak] {
        if (auto page = weak.lock())
            page->searchTypeSelect(0);
    });
}

void GoodsGridPage::buildFilterBar()
{
    auto width = screenWidth();
    std::weak_ptr<GoodsGridPage> weak = std::static_pointer_cast<GoodsGridPage>(shared_from_this());
    m_filterGroupView = ui::make<ui::View>(ui::Rect(0, kSearchHeight, width, kFilterHeight));
    m_filterGroupView->setBackgroundColor(ui::Color::whiteColor());
    for (int i = 0; i < 4; ++i) {
        // Each button takes a quarter of the width and stops 0.5 short of the bottom, above the
        // hairline.
        auto button = ui::Button::make(ui::Rect(i * width / 4, 0, width / 4, kFilterHeight - 0.5));
        button->setTitle(kFilterTitles[i]);
        button->setTitleColor(kDarkText);
        // Orange marks the selected button, and FilterBtnClickHandler selects only the tapped one.
        button->setTitleColor(kOrange, ui::Selected);
        button->titleLabel()->setFont(ui::Font::systemFont(14));
        // filterButton finds these in m_filterButtons at tag − 1.
        button->setTag(i + 1);
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& control) {
            if (auto page = weak.lock())
                page->FilterBtnClickHandler(control.tag());
        });
        m_filterGroupView->addSubview(button);
        m_filterButtons[static_cast<size_t>(i)] = button;
        // Dividers go between buttons, never before the first.
        if (i > 0) {
            auto line = ui::make<ui::View>(ui::Rect(i * width / 4, 10, 0.5, kFilterHeight - 20));
            line->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
            m_filterGroupView->addSubview(line);
        }
    }
    auto bottom = ui::make<ui::View>(ui::Rect(0, kFilterHeight - 0.5, width, 0.5));
    bottom->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    m_filterGroupView->addSubview(bottom);
    view()->addSubview(m_filterGroupView);
}

void GoodsGridPage::buildDropDown()
{
    auto self = std::static_pointer_cast<GoodsGridPage>(shared_from_this());
    std::weak_ptr<GoodsGridPage> weak = self;
    auto background = ui::make<ui::Button>();
    background->setBackgroundColor(ui::Color::rgb255(49, 49, 49, 0.5));
    // Tapping the dimmed area outside the list closes the drop-down, as cancelling does.
    background->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->isShowFilterView(false);
    });
    m_filterBgView = background;
    m_filterBgView->setCancelAction([weak] {
        if (auto page = weak.lock())
            page->isShowFilterView(false);
    });
    m_filterBgView->setHidden(true);
    m_filterTableView = ui::make<ui::TableView>();
    m_filterTableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_filterTableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_filterBgView->addSubview(m_filterTableView);
    view()->addSubview(m_filterBgView);
    // The search-kind pop-up stays above the drop-down.
    view()->addSubview(m_searchTypeBgView);
    view()->addSubview(m_searchTypeView);
}

// Requests.

void GoodsGridPage::endRefreshing()
{
    // Both controls are ended on every reply, whichever one started the request.
    m_refreshControl->endRefreshing();
    m_loadMoreFooter->endLoading();
}

void GoodsGridPage::getGoodsDataFromServer()
{
    auto page = std::static_pointer_cast<GoodsGridPage>(shared_from_this());
    // The page number is captured at send time, so each reply is judged by the page it asked for
    // even if m_pageNum has moved on.
    auto asked = m_pageNum;
    // The search text and every choice go as form fields of the POST body, never into the address.
    Parameters parameters { { "projectId", foundation::UserDefaults::standard().string("projectId").value_or("") },
        { "perSize", std::to_string(kPerSize) }, { "pageNum", std::to_string(asked) }, { "type", m_sortType },
        { "searchField", m_searchTextField->text() }, { "searchType", std::to_string(m_searchType) } };
    for (auto& parameter : filterParameters())
        parameters.push_back(parameter);
    getArrayFromServer(
        "rest/goodsModuleInfo", "getGoodsByCategoryAndSort", parameters, "goods",
        [page, asked](RecordList records) {
            // Page 1 replaces the goods, and any later page appends.
            if (asked == 1) {
                page->willReplaceGoods();
                page->m_goodsArray.clear();
            }
            for (auto& record : records) {
                WaresList goods;
                goods.initWithDictionary(record);
                page->m_goodsArray.push_back(std::move(goods));
            }
            page->endRefreshing();
            page->m_goodsCollectionView->hideLoadFailure();
            // Load-more stays on only when every page asked so far came back full; page 2 needs 2
            // × kPerSize goods in all.
            auto full = static_cast<int64_t>(page->m_goodsArray.size()) >= asked * kPerSize;
            page->m_loadMoreFooter->setNoMoreData(!full);
            page->m_goodsCollectionView->reloadData();
        },
        RequestFailure::said([page, asked](const RequestError& error) {
            // The spinners stop whether the request succeeds or fails.
            page->endRefreshing();
            // Not an empty grid or its end: the grid says the failure with a way to ask again (in the goods'
            // place with none, else in the footer).
            showPageLoadFailure(*page->m_goodsCollectionView, failureText(error), page, asked, page->m_pageNum,
                &GoodsGridPage::refresh, &GoodsGridPage::loadMore);
        }));
}

void GoodsGridPage::refresh()
{
    // Pull-to-refresh and retry both start again from page 1.
    m_pageNum = 1;
    getGoodsDataFromServer();
}

void GoodsGridPage::loadMore()
{
    // Skips the request after a short last page, or while a page is still pending, since m_pageNum
    // is already raised. A spinner that had started is ended.
    if (static_cast<int64_t>(m_goodsArray.size()) != m_pageNum * kPerSize) {
        if (m_loadMoreFooter->isLoading())
            m_loadMoreFooter->endLoading();
        return;
    }
    // Raised before asking, so the reply's fullness check counts this page.
    ++m_pageNum;
    getGoodsDataFromServer();
}

void GoodsGridPage::updateGoodsCountInCart()
{
    auto count = DBOperation::Instance().getTotalWaresAndServicesCountInCart();
    // The badge is hidden while the cart holds fewer than one item.
    if (count < 1) {
        m_goodsCountInCart->setHidden(true);
        return;
    }
    // Counts above 9 show the badge without a number.
    m_goodsCountInCart->setTitle(count <= 9 ? std::to_string(count) : std::string());
    m_goodsCountInCart->setHidden(false);
}

void GoodsGridPage::addGoodsToCart(const WaresList& goods)
{
    // Nothing is added unless isGoToLogin returns true.
    if (!isGoToLogin())
        return;
    WaresDetail detail;
    detail.initWithWaresList(goods);
    auto page = std::static_pointer_cast<GoodsGridPage>(shared_from_this());
    // The same recount runs in both callbacks passed to addOneUnitToCart.
    auto recount = [page] { page->updateGoodsCountInCart(); };
    addOneUnitToCart(*this, detail.cartWares(), recount, recount);
}

// Actions.

std::shared_ptr<ui::Button> GoodsGridPage::filterButton(int tag) const
{
    // Tags outside 1 to 4 give no button.
    if (tag < 1 || tag > 4)
        return nullptr;
    return m_filterButtons[static_cast<size_t>(tag - 1)];
}

int GoodsGridPage::selectedFilterTag() const
{
    for (auto& button : m_filterButtons) {
        if (button->isSelected())
            return button->tag();
    }
    // Returns 0 when no filter button is selected.
    return 0;
}

bool GoodsGridPage::isFilterViewShown() const { return !m_filterBgView->isHidden(); }

// Toggles only the dimmed area; the list inside it shows or hides along with it.
void GoodsGridPage::isShowFilterView(bool shown) { m_filterBgView->setHidden(!shown); }

void GoodsGridPage::FilterBtnClickHandler(int tag)
{
    if (tag < 1 || tag > 4)
        return;
    // Any valid filter tap restarts paging at page 1.
    m_pageNum = 1;
    for (auto& button : m_filterButtons)
        button->setSelected(button->tag() == tag);
    // Tags 1 and 4 toggle the drop-down with fresh rows and send no request; picking a row sends
    // it.
    if (tag == 1 || tag == 4) {
        m_filterTableView->reloadData();
        isShowFilterView(!isFilterViewShown());
        return;
    }
    isShowFilterView(false);
    // Tag 2 sends sort type "0", tag 3 sends "3", and both ask again from page 1.
    m_sortType = tag == 2 ? "0" : "3";
    getGoodsDataFromServer();
}

void GoodsGridPage::searchBtnClickHandler()
{
    m_pageNum = 1;
    getGoodsDataFromServer();
}

bool GoodsGridPage::textFieldShouldReturn(ui::TextField& field)
{
    // Closes the keyboard and searches from page 1, as the search button does.
    field.resignFirstResponder();
    m_pageNum = 1;
    getGoodsDataFromServer();
    return true;
}

void GoodsGridPage::cartBtnClickHandler()
{
    pushScreen(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"));
}

void GoodsGridPage::searchTypeBtnClickHandler()
{
    // Flips the pop-up and its dimmer together, so they always show or hide as one.
    bool hidden = !m_searchTypeView->isHidden();
    m_searchTypeView->setHidden(hidden);
    m_searchTypeBgView->setHidden(hidden);
}

void GoodsGridPage::searchTypeSelect(int tag)
{
    // Tags 1001 to 1003 choose the kind and its placeholder. Any other tag, such as the cancel's
    // 0, only closes the pop-up.
    if (tag >= 1001 && tag <= 1003) {
        m_searchType = tag - 1001;
        m_searchTypeLabel->setText(kSearchKinds[m_searchType]);
        m_searchTextField->setPlaceholder(kSearchPlaceholders[m_searchType]);
    }
    m_searchTypeView->setHidden(true);
    m_searchTypeBgView->setHidden(true);
}

// Grid.

int GoodsGridPage::numberOfItemsInSection(ui::CollectionView&, int) { return static_cast<int>(m_goodsArray.size()); }

std::shared_ptr<ui::CollectionViewCell> GoodsGridPage::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    return goodsCell(view, indexPath);
}

void GoodsGridPage::didSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    // Deselects first so the tile is not left highlighted; rows beyond the goods are ignored.
    view.deselectItemAtIndexPath(indexPath, false);
    if (static_cast<size_t>(indexPath.row) < m_goodsArray.size())
        goodsTapped(m_goodsArray[static_cast<size_t>(indexPath.row)]);
}

ui::Size GoodsGridPage::sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&)
{
    auto width = screenWidth();
    // Two tiles per row, each half the screen wide and 50 taller than wide; a 375-wide screen
    // gives 187.5 by 237.5.
    return { width / 2, width / 2 + 50 };
}

// Drop-down.

int GoodsGridPage::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(numberOfFilterRows()); }

std::shared_ptr<ui::TableViewCell> GoodsGridPage::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    return filterCell(table, static_cast<size_t>(indexPath.row));
}

void GoodsGridPage::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, false);
    auto row = static_cast<size_t>(indexPath.row);
    // Rows beyond the current drop-down's list are ignored.
    if (row >= numberOfFilterRows())
        return;
    filterRowChosen(row);
    // Closes the drop-down and asks with the new choice from page 1, which the filter button's tap
    // already set.
    isShowFilterView(false);
    getGoodsDataFromServer();
}
