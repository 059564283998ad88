/*
 * A mall recommendations screen. A search box at the top opens a goods list screen. Below it, a
 * horizontal strip of category tabs sits over a vertical grid, where section 0 is a banner of
 * slide images and each later section is a floor of up to kTilesPerFloor goods.
 * getGoodsDataFromService fills the floors and getMallSlideList fills the banner; each reloads the
 * grid on its own when it answers. Tapping a tab scrolls the grid to that floor, and scrolling the
 * grid selects the floor's tab. The cart badge is recounted from the local database on each
 * appearance and on every change to cart lines.
 */
#include "mall/GoodsListViewController.h"

#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/ListLoadFailure.h"
#include "app/Screens.h"
#include "home/FirstHeaderView.h"
#include "home/butler/MessageViewController.h"
#include "home/tab/SurveyAndVoteViewController.h"
#include "mall/CatagoryCollectionViewCell.h"
#include "mall/CatagoryFooterCollectionReusableView.h"
#include "mall/FirstSectionHeaderCollectionReusableView.h"
#include "mall/GoodsCatagoryViewController.h"
#include "mall/GoodsCollectionViewCell.h"
#include "mall/GoodsPacking.h"
#include "mall/HeaderCollectionReusableView.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/WaresDetail.h"
#include "mall/detail/GoodsCartAdding.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

namespace {

// Indexed by m_searchType, which searchTypeSelect sets from button tags 1001 to 1003 as 0 to 2.
const char* const kSearchKinds[] { "商品", "商家", "分类" };

std::string storedProjectId()
{
    return foundation::UserDefaults::standard().string("projectId").value_or(std::string());
}

double screenWidth() { return ui::Window::screenSize().width; }

}

// The page must already be owned by a std::shared_ptr, because shared_from_this throws
// std::bad_weak_ptr otherwise; every closure below gets its page pointer from here.
std::shared_ptr<GoodsListViewController> GoodsListViewController::self()
{
    return std::static_pointer_cast<GoodsListViewController>(shared_from_this());
}

void GoodsListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("精品推荐");
    setNavBarLeftItemAsBackArrow();
    buildRightNavView();
    buildSearchBar();
    // The page owns m_cartChanges, so the callback holds only a weak pointer; a strong one would
    // make the page keep itself alive.
    m_cartChanges.onChange = [weak = std::weak_ptr<GoodsListViewController>(self())](Changes::Kind) {
        if (auto page = weak.lock())
            page->updateGoodsCountInCart();
    };

    auto width = screenWidth();
    auto stripLayout = std::make_shared<ui::CollectionViewFlowLayout>();
    stripLayout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
    // Four tabs fill one screen width; on a 375-point screen each tab is 93.75 wide, and further
    // floors are reached by scrolling sideways.
    stripLayout->setItemSize(ui::Size { width / 4, kStripHeight });
    stripLayout->setMinimumLineSpacing(0);
    stripLayout->setMinimumInteritemSpacing(0);
    // Both grids start at zero height; viewWillLayoutSubviews gives them their real frames once
    // the strip height is known.
    m_catagoryCollectionView = ui::make<ui::CollectionView>(ui::Rect(0, kSearchHeight, width, 0), stripLayout);
    m_catagoryCollectionView->setBackgroundColor(ui::Color::whiteColor());
    auto gridLayout = std::make_shared<ui::CollectionViewFlowLayout>();
    m_goodsCollectionView = ui::make<ui::CollectionView>(ui::Rect(0, kSearchHeight, width, 0), gridLayout);
    m_goodsCollectionView->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_goodsCollectionView->setAlwaysBounceVertical(true);
    // Both grids stay hidden until a non-empty floor list arrives in getGoodsDataFromService.
    m_catagoryCollectionView->setHidden(true);
    m_goodsCollectionView->setHidden(true);
    // Index 0 puts the grid lowest and index 1 puts the strip just above it, so views added
    // earlier by the build methods stay on top.
    view()->insertSubview(m_goodsCollectionView, 0);
    view()->insertSubview(m_catagoryCollectionView, 1);

    // This must run after buildSearchBar and after both grids exist, since it hides the search
    // type views and registers cells on both grids.
    initBasicDataInfo();
    // Both grids share this page as data source and delegate, so each callback below tells them
    // apart by comparing the view's address with m_catagoryCollectionView.
    for (auto& grid : { m_catagoryCollectionView, m_goodsCollectionView }) {
        grid->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self()));
        grid->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self()));
    }

    m_refreshControl = std::make_shared<ui::RefreshControl>();
    std::weak_ptr<GoodsListViewController> weak = self();
    // Pull-down refresh asks again only for the floors; the banner is not requested again here.
    m_refreshControl->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->getGoodsDataFromService();
    };
    m_goodsCollectionView->setRefreshHeader(m_refreshControl);

    // The floors and the banner are requested at the same time, and either may answer first.
    getGoodsDataFromService();
    getMallSlideList();
}

void GoodsListViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Recounting on each appearance picks up cart changes made on other screens while this one was
    // covered.
    updateGoodsCountInCart();
}

void GoodsListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before the grids exist; without this guard the frame calls below would
    // dereference null views.
    if (!m_goodsCollectionView)
        return;
    auto bounds = view()->bounds();
    m_searchBorderView->superview()->setFrame(ui::Rect(0, 0, bounds.width(), kSearchHeight));
    // The strip height is 0 until floors arrive, so the grid then starts right under the search
    // bar. std::max keeps the grid height at zero or more when the view is shorter than the top
    // band.
    m_catagoryCollectionView->setFrame(ui::Rect(0, kSearchHeight, bounds.width(), m_categoryCollectionViewHeight));
    double top = kSearchHeight + m_categoryCollectionViewHeight;
    m_goodsCollectionView->setFrame(ui::Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
    // The search type background spans the whole view, so it covers the page while the kind
    // chooser is open.
    m_searchTypeBgView->setFrame(bounds);
}

// Resets selection, search kind and the cached lists, then registers cell factories under the
// reuse identifiers that the dequeue calls below must match exactly.
void GoodsListViewController::initBasicDataInfo()
{
    m_curSelectedCatagoryNo = 0;
    m_searchType = 0;
    m_searchTypeView->setHidden(true);
    m_searchTypeBgView->setHidden(true);
    m_goodsArray.clear();
    m_slideInfoArray.clear();
    m_adImgArray.clear();
    m_catagoryCollectionView->registerCell("CatagoryCollectionViewCell", [] { return CatagoryCollectionViewCell::make(); });
    m_goodsCollectionView->registerCell("GoodsCollectionViewCell", [] { return GoodsCollectionViewCell::make(); });
    m_goodsCollectionView->registerSupplementaryView(
        ui::CollectionView::ElementKindSectionHeader, "FirstHeaderView", [] { return FirstHeaderView::make(); });
    m_goodsCollectionView->registerSupplementaryView(ui::CollectionView::ElementKindSectionHeader,
        "HeaderCollectionReusableView", [] { return HeaderCollectionReusableView::make(); });
    m_goodsCollectionView->registerSupplementaryView(ui::CollectionView::ElementKindSectionHeader,
        "FirstSectionHeaderCollectionReusableView", [] { return FirstSectionHeaderCollectionReusableView::make(); });
    m_goodsCollectionView->registerSupplementaryView(ui::CollectionView::ElementKindSectionFooter,
        "CatagoryFooterCollectionReusableView", [] { return CatagoryFooterCollectionReusableView::make(); });
}

void GoodsListViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    // Nothing happens when there is no navigation controller or no screen.
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

void GoodsListViewController::endRefreshing()
{
    if (m_refreshControl)
        m_refreshControl->endRefreshing();
}

// Requests.

void GoodsListViewController::getMallSlideList()
{
    // Each closure holds a strong pointer, so the page stays alive until the request answers.
    auto page = self();
    getArrayFromServer(
        "rest/goodsSlideInfo", "getSlideListByType", std::string("GET"),
        Parameters { { "projectId", storedProjectId() } }, "slide",
        [page](RecordList records) {
            // Clearing the flag tells loadAgain that the banner no longer needs asking for.
            page->m_slideListFailed = false;
            page->m_adImgArray.clear();
            for (auto& record : records) {
                AdImgSlideInfo slide(record);
                // Both lists are filled in step, so a banner image's index is the same index
                // adImgClick looks up in m_slideInfoArray.
                page->m_adImgArray.push_back(slide.picPath);
                page->m_slideInfoArray.push_back(std::move(slide));
            }
            page->endRefreshing();
            // The reload redraws section 0's header with the new images.
            page->m_goodsCollectionView->reloadData();
        },
        RequestFailure::toast([page](const RequestError&) {
            // The flag lets a later retry from the load failure view ask for the banner again.
            page->m_slideListFailed = true;
            page->endRefreshing();
            page->m_goodsCollectionView->reloadData();
        }));
}

void GoodsListViewController::getGoodsDataFromService()
{
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getGoodsByCategoryRec", std::string("GET"),
        Parameters { { "projectId", storedProjectId() }, { "recType", "4" } }, "result",
        [page](RecordList records) {
            // The whole floor list is replaced; this request has no paging.
            page->m_goodsArray.clear();
            for (auto& record : records) {
                GoodWaresList floor;
                floor.initWithDictionary(record);
                page->m_goodsArray.push_back(std::move(floor));
            }
            // Only a non-empty answer shows the strip and the grid. An empty one drops the strip
            // height to 0 but leaves each grid's hidden flag as it was.
            if (!page->m_goodsArray.empty()) {
                page->m_categoryCollectionViewHeight = kStripHeight;
                page->m_catagoryCollectionView->setHidden(false);
                page->m_goodsCollectionView->setHidden(false);
            } else {
                page->m_categoryCollectionViewHeight = 0;
                Common::showBottomToast("暂无精品推荐商品");
            }
            // Keeps the selected tab inside the new floor count. With tab 4 selected and 3 floors
            // returned, the selection goes back to 0.
            if (page->m_curSelectedCatagoryNo >= page->m_goodsArray.size())
                page->m_curSelectedCatagoryNo = 0;
            page->endRefreshing();
            // Removes a failure view left by an earlier failed load.
            page->m_goodsCollectionView->hideLoadFailure();
            // Makes viewWillLayoutSubviews apply the new strip height to both frames.
            page->view()->setNeedsLayout();
            page->m_goodsCollectionView->reloadData();
            page->m_catagoryCollectionView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            page->endRefreshing();
            // Nor is it a page blank under the search box: with no floors yet the grid comes out to say the
            // failure below the banner, with a way to ask again; floors held stay in view.
            page->m_goodsCollectionView->setHidden(false);
            showListLoadFailure(
                *page->m_goodsCollectionView, failureText(error), page, &GoodsListViewController::loadAgain);
            page->m_goodsCollectionView->reloadData();
            page->m_catagoryCollectionView->reloadData();
        }));
}

void GoodsListViewController::loadAgain()
{
    getGoodsDataFromService();
    // The banner is asked for once in the page's life, unless that once did not come.
    if (m_slideListFailed)
        getMallSlideList();
}

void GoodsListViewController::updateGoodsCountInCart()
{
    auto count = DBOperation::Instance().getTotalWaresAndServicesCountInCart();
    // Counts below 1 hide the badge; a count of 3 shows "3".
    if (count < 1) {
        m_countInCart->setHidden(true);
        return;
    }
    m_countInCart->setTitle(std::to_string(count));
    m_countInCart->setHidden(false);
}

// Grids.

int GoodsListViewController::numberOfSectionsInCollectionView(ui::CollectionView& view)
{
    // The strip has a single section. The grid has one banner section with no items plus one
    // section per floor, so 3 floors give 4 sections.
    if (&view == m_catagoryCollectionView.get())
        return 1;
    return static_cast<int>(m_goodsArray.size()) + 1;
}

int GoodsListViewController::numberOfItemsInSection(ui::CollectionView& view, int section)
{
    if (&view == m_catagoryCollectionView.get())
        return static_cast<int>(m_goodsArray.size());
    // Section 0 and any section past the floors have no tiles. Section s shows floor s − 1, capped
    // at kTilesPerFloor tiles.
    if (section < 1 || static_cast<size_t>(section) > m_goodsArray.size())
        return 0;
    return static_cast<int>(std::min(kTilesPerFloor, m_goodsArray[static_cast<size_t>(section) - 1].goodsList.size()));
}

std::shared_ptr<ui::CollectionViewCell> GoodsListViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    if (&view == m_catagoryCollectionView.get()) {
        auto cell = std::static_pointer_cast<CatagoryCollectionViewCell>(
            view.dequeueReusableCell("CatagoryCollectionViewCell", indexPath));
        auto index = static_cast<size_t>(indexPath.row);
        cell->loadCellData(m_goodsArray.at(index));
        // Selection is taken from m_curSelectedCatagoryNo on every dequeue, so a reused cell never
        // keeps another tab's highlight.
        cell->setSelected(index == m_curSelectedCatagoryNo);
        return cell;
    }
    auto cell = std::static_pointer_cast<GoodsCollectionViewCell>(view.dequeueReusableCell("GoodsCollectionViewCell", indexPath));
    // Section s maps to floor s − 1; at() throws if the floor or the tile index is out of range.
    auto& goods = m_goodsArray.at(static_cast<size_t>(indexPath.section) - 1).goodsList.at(static_cast<size_t>(indexPath.row));
    cell->loadCellData(goods);
    std::weak_ptr<GoodsListViewController> weak = self();
    // The tile buttons' closures copy the goods and hold the page weakly, so the cell neither
    // outlives its data nor keeps the page alive.
    cell->setGoodsImgBtnClickBlock([weak, goods] {
        if (auto page = weak.lock())
            page->goodsImgClick(goods);
    });
    cell->setCartBtnClickBlock([weak, goods] {
        if (auto page = weak.lock())
            page->addGoodsToCart(goods);
    });
    return cell;
}

std::shared_ptr<ui::CollectionReusableView> GoodsListViewController::viewForSupplementaryElementOfKind(
    ui::CollectionView& view, const std::string& kind, const ui::IndexPath& indexPath)
{
    std::weak_ptr<GoodsListViewController> weak = self();
    // Section 0's header is the banner; every other section gets its floor's title header.
    if (indexPath.section == 0) {
        auto header = std::static_pointer_cast<FirstHeaderView>(
            view.dequeueReusableSupplementaryView(kind, "FirstHeaderView", indexPath));
        header->setDefaultImgName("AdImg");
        header->loadHeaderData(m_adImgArray);
        header->setAdImgClickBlock([weak](long index) {
            if (auto page = weak.lock())
                page->adImgClick(index);
        });
        return header;
    }
    auto floor = static_cast<size_t>(indexPath.section) - 1;
    auto header = std::static_pointer_cast<HeaderCollectionReusableView>(
        view.dequeueReusableSupplementaryView(kind, "HeaderCollectionReusableView", indexPath));
    header->setTitle(m_goodsArray.at(floor).gcName.value_or(""), static_cast<int>(floor));
    // The floor index is captured by value, so a reused header reports the floor it was last set
    // up for.
    header->setHeaderClickBlock([weak, floor] {
        if (auto page = weak.lock())
            page->floorHeaderClick(floor);
    });
    return header;
}

ui::Size GoodsListViewController::sizeForItemAtIndexPath(
    ui::CollectionView& view, ui::CollectionViewFlowLayout&, const ui::IndexPath&)
{
    auto width = screenWidth();
    if (&view == m_catagoryCollectionView.get())
        return { width / 4, kStripHeight };
    // Two tiles fit across the screen. On a 375-point screen a tile is 187.5 wide and 237.5 tall.
    return { width / 2, width / 2 + 50 };
}

ui::Size GoodsListViewController::referenceSizeForHeaderInSection(
    ui::CollectionView& view, ui::CollectionViewFlowLayout&, int section)
{
    if (&view == m_catagoryCollectionView.get())
        return {};
    auto width = screenWidth();
    // The banner header is a third of the screen width tall, 125 on a 375-point screen; floor
    // headers are 70 tall.
    return section == 0 ? ui::Size { width, width / 3 } : ui::Size { width, 70 };
}

void GoodsListViewController::didSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    // Only strip taps act here; grid tiles respond through their own button closures.
    if (&view == m_catagoryCollectionView.get())
        autoMoveFloorByGoodsCategory(indexPath);
}

void GoodsListViewController::selectTab(size_t index)
{
    // cellForItemAtIndexPath gives only visible cells, so off-screen tabs are not touched; they
    // pick up the right state when dequeued.
    if (auto old = m_catagoryCollectionView->cellForItemAtIndexPath(
            { 0, static_cast<int>(m_curSelectedCatagoryNo) }))
        old->setSelected(false);
    if (auto cell = m_catagoryCollectionView->cellForItemAtIndexPath({ 0, static_cast<int>(index) }))
        cell->setSelected(true);
    m_curSelectedCatagoryNo = index;
}

void GoodsListViewController::autoMoveFloorByGoodsCategory(const ui::IndexPath& indexPath)
{
    auto index = static_cast<size_t>(indexPath.row);
    // Ignores taps on a tab that no longer has a floor.
    if (index >= m_goodsArray.size())
        return;
    // A floor without goods has no first tile; its header stands in for it.
    auto tile = m_goodsCollectionView->frameForItemAtIndexPath({ indexPath.row + 1, 0 });
    // Uses the top of the floor's first tile, or the bottom of its header when the floor has no
    // tiles, or 0 when neither frame is known.
    double y = tile ? tile->y() : 0;
    if (!tile) {
        if (auto header = m_goodsCollectionView->collectionViewLayout()->frameForSupplementaryView(
                ui::CollectionView::ElementKindSectionHeader, indexPath.row + 1))
            y = header->maxY();
    }
    selectTab(index);
    // The target ends up 50 points below the top edge, and the offset is clamped at 0. A first
    // tile at y 900 gives an offset of 850.
    m_goodsCollectionView->setContentOffset(ui::Point { 0, std::max(0.0, y - 50) }, false);
}

bool GoodsListViewController::isUpdateCurrentSelectedCategory(size_t floor, const ui::Rect& firstTile, double offset)
{
    // Matches only when the offset lies strictly inside the first tile's vertical span. With the
    // tile at y 400 and 237.5 tall, offsets from just above 400 to just under 637.5 select this
    // floor.
    if (!(firstTile.y() < offset && offset < firstTile.y() + firstTile.height()))
        return false;
    selectTab(floor);
    auto tab = m_catagoryCollectionView->frameForItemAtIndexPath({ 0, static_cast<int>(floor) });
    // When the tab's right edge runs past the screen, the strip scrolls so the tab starts at its
    // left edge; otherwise the strip goes back to its start.
    if (tab && tab->maxX() > screenWidth())
        m_catagoryCollectionView->setContentOffset(ui::Point { tab->x(), 0 }, false);
    else
        m_catagoryCollectionView->setContentOffset(ui::Point { 0, 0 }, false);
    return true;
}

void GoodsListViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Strip scrolls reach this delegate too and must not move the selection.
    if (&scrollView != m_goodsCollectionView.get())
        return;
    double offset = scrollView.contentOffset().y;
    // Stops at the first floor whose first tile holds the offset. When no floor matches, the
    // selection stays as it was.
    for (size_t floor = 0; floor < m_goodsArray.size(); ++floor) {
        auto tile = m_goodsCollectionView->frameForItemAtIndexPath({ static_cast<int>(floor) + 1, 0 });
        if (tile && isUpdateCurrentSelectedCategory(floor, *tile, offset))
            return;
    }
}

// Actions.

void GoodsListViewController::openGoodsList(int64_t type)
{
    // The search paths pass type 0 and floor headers pass 1; the current search text goes along
    // each time.
    auto list = std::make_shared<NormalGoodsListViewController>();
    list->setESearchGoodsType(type);
    list->setSearchContent(m_searchTextField->text());
    pushScreen(list);
}

bool GoodsListViewController::textFieldShouldBeginEditing(ui::TextField&)
{
    openGoodsList(0);
    // Returning false keeps the box from editing on this screen; a tap opens the list screen
    // instead.
    return false;
}

bool GoodsListViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    openGoodsList(0);
    return true;
}

void GoodsListViewController::searchBtnClickHandler() { openGoodsList(0); }

void GoodsListViewController::cartBtnClickHandler()
{
    // The cart opens only when isGoToLogin returns true.
    if (!isGoToLogin())
        return;
    pushScreen(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"));
}

void GoodsListViewController::catagoryBtnClickHandler()
{
    auto picker = std::make_shared<GoodsCatagoryViewController>();
    picker->setEGoodsCategoryModule(0);
    pushScreen(picker);
}

void GoodsListViewController::searchTypeBtnClickHandler()
{
    m_searchTypeView->setHidden(false);
    m_searchTypeBgView->setHidden(false);
}

void GoodsListViewController::searchTypeSelect(int tag)
{
    // Tag 1002 gives kind 1; any tag outside 1001 to 1003 only closes the chooser.
    if (tag >= 1001 && tag <= 1003) {
        m_searchType = tag - 1001;
        m_searchTypeLabel->setText(kSearchKinds[m_searchType]);
    }
    m_searchTypeView->setHidden(true);
    m_searchTypeBgView->setHidden(true);
}

void GoodsListViewController::adImgClick(long index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_slideInfoArray.size())
        return;
    auto& slide = m_slideInfoArray[static_cast<size_t>(index)];
    // The slide's relatetype decides the screen: 3 or 7 open wares detail, 4 opens groupon detail,
    // 8 opens messages, and 9 opens a web page after a network check. Any other value does
    // nothing.
    auto kind = GoodsPacking::leadingInteger(slide.relatetype);
    if (kind == 3 || kind == 7) {
        auto detail = std::make_shared<WaresDetailViewController>();
        detail->setWaresId(slide.gmId);
        pushScreen(detail);
    } else if (kind == 4) {
        pushScreen(Screens::make(Screens::shared().grouponDetail, "GrouponDetailViewController", slide.gmId));
    } else if (kind == 8) {
        pushScreen(std::make_shared<MessageViewController>());
    } else if (kind == 9) {
        foundation::Log::info("slide url: " + slide.url);
        if (!Common::checkNetworkStatus()) {
            Common::showBottomToast(kNoNetworkText);
            return;
        }
        auto web = std::make_shared<SurveyAndVoteViewController>();
        web->setNavTitle(slide.title);
        web->setUrl(slide.url);
        pushScreen(web);
    }
}

void GoodsListViewController::floorHeaderClick(size_t floor)
{
    if (floor >= m_goodsArray.size())
        return;
    auto& chosen = m_goodsArray[floor];
    auto list = std::make_shared<NormalGoodsListViewController>();
    // Opens the list filtered to the tapped floor's category, using type 1 rather than the text
    // search's 0.
    list->setESearchGoodsType(1);
    list->setGoodsCategory({ chosen.gcId, chosen.gcName, chosen.clientShow });
    pushScreen(list);
}

void GoodsListViewController::goodsImgClick(const WaresList& goods)
{
    auto detail = std::make_shared<WaresDetailViewController>();
    // A tile without goodsId opens the detail screen with an empty id.
    detail->setWaresId(goods.goodsId.value_or(""));
    detail->setEfromType(0);
    pushScreen(detail);
}

void GoodsListViewController::addGoodsToCart(const WaresList& goods)
{
    // Adding requires sign-in and a network connection, in that order; each check stops the add
    // when it fails.
    if (!isGoToLogin())
        return;
    if (!Common::checkNetworkStatus()) {
        Common::showBottomToast("抱歉，网络异常！");
        return;
    }
    WaresDetail detail;
    // The list row is turned into a WaresDetail to get the cart form of the goods.
    detail.initWithWaresList(goods);
    auto page = self();
    auto recount = [page] { page->updateGoodsCountInCart(); };
    // Both callbacks given to addOneUnitToCart recount the badge, and each holds the page strongly
    // until it runs.
    addOneUnitToCart(*this, detail.cartWares(), recount, recount);
}
