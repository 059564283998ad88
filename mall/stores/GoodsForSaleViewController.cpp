/*
 * Shows one store's goods. viewDidLoad builds a table and a two-column grid over the same bounds,
 * both fed by m_goodsForSaleArray, and viewWillAppear asks the server for the goods each time the
 * page appears. A reply replaces the array and reloads both views, while a failure is shown in the
 * grid with a retry. Tapping a tile or row opens the goods' detail page, and a tile's cart button
 * adds one unit to the cart after the sign-in check.
 */
#include "mall/stores/GoodsForSaleViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "mall/GoodsCollectionViewCell.h"
#include "mall/WaresDetail.h"
#include "mall/detail/GoodsCartAdding.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/stores/GoodsForSaleTableViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

std::shared_ptr<GoodsForSaleViewController> GoodsForSaleViewController::self()
{
    // Needs the controller to be owned by a shared_ptr; the views and the request callbacks reach
    // it through this pointer.
    return std::static_pointer_cast<GoodsForSaleViewController>(shared_from_this());
}

void GoodsForSaleViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("店铺商品列表");
    m_goodsForSaleArray.clear();

    // The table and the grid both fill the view and answer from the same array; the grid is added
    // last, so it lies on top.
    m_tableView = ui::make<ui::TableView>(view()->bounds());
    m_tableView->registerCell("GoodsForSaleTableViewCell", [] { return GoodsForSaleTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->addSubview(m_tableView);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    // Spacing is zero here and in the flow-layout delegate methods, so two tiles of half the
    // screen width fit each row.
    m_collectionView = ui::make<ui::CollectionView>(view()->bounds(), layout);
    m_collectionView->setBackgroundColor(ui::Color::whiteColor());
    m_collectionView->registerCell("GoodsCollectionViewCell", [] { return GoodsCollectionViewCell::make(); });
    m_collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self()));
    m_collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self()));
    view()->addSubview(m_collectionView);
}

void GoodsForSaleViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Runs on each appearance, so coming back from a pushed detail page reloads the list.
    getGoodsForSaleDataFromServer();
}

void GoodsForSaleViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can come before viewDidLoad has made the views, and until then there is nothing to
    // place.
    if (!m_collectionView)
        return;
    m_tableView->setFrame(view()->bounds());
    m_collectionView->setFrame(view()->bounds());
}

void GoodsForSaleViewController::getGoodsForSaleDataFromServer()
{
    auto projectId = foundation::UserDefaults::standard().string("projectId").value_or("");
    Parameters parameters;
    // With whenEmpty false, an empty value drops its key, so an empty projectId, seller name or
    // module type is not sent. Keys added with true are sent even when empty, as categoryId and
    // categoryFlag are.
    auto add = [&](const std::string& key, const std::string& value, bool whenEmpty) {
        if (whenEmpty || !value.empty())
            parameters.push_back({ key, value });
    };
    add("projectId", projectId, false);
    add("type", "0", true);
    add("categoryId", "", true);
    add("categoryFlag", "", true);
    add("pageNum", "1", true);
    add("searchField", m_sellerName, false);
    add("searchType", "1", true);
    add("moduleType", m_moduleType, false);
    add("perSize", std::to_string(kPerSize), true);
    // The strong pointer keeps the page alive until the request answers, so the callbacks can use
    // it even after the page has left the screen.
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getGoodsByCategoryAndSort", parameters, "goods",
        [page](RecordList records) {
            // The reply replaces the list rather than adding to it, since each request asks for
            // page 1 holding every goods.
            page->m_goodsForSaleArray.clear();
            page->m_goodsForSaleArray.reserve(records.size());
            for (auto& record : records) {
                WaresList goods;
                goods.initWithDictionary(record);
                page->m_goodsForSaleArray.push_back(std::move(goods));
            }
            // A success clears any failure note left on the grid by an earlier try.
            page->m_collectionView->hideLoadFailure();
            page->m_tableView->reloadData();
            page->m_collectionView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) {
            // Goods that did not come are not a store without goods: with none shown the grid says the
            // failure; goods already shown stay.
            showListLoadFailure(*page->m_collectionView, failureText(error), page,
                &GoodsForSaleViewController::getGoodsForSaleDataFromServer);
        }));
}

void GoodsForSaleViewController::addGoodsToCart(const WaresList& goods)
{
    // Returns when isGoToLogin() is false, so nothing is added for a user who is not signed in.
    if (!isGoToLogin())
        return;
    WaresDetail detail;
    detail.initWithWaresList(goods);
    // The WaresDetail made from the list entry supplies the cart item; no callback is given for
    // after the add.
    addOneUnitToCart(*this, detail.cartWares(), {});
}

void GoodsForSaleViewController::openGoods(const WaresList& goods, bool fromList)
{
    auto detail = std::make_shared<WaresDetailViewController>();
    detail->setWaresId(goods.goodsId.value_or(""));
    // Only the tile's image button passes true; row and tile selection leave the detail page's
    // default from-type.
    if (fromList)
        detail->setEfromType(0);
    // Without a navigation controller, the detail page is built but not shown.
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}

int GoodsForSaleViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    return static_cast<int>(m_goodsForSaleArray.size());
}

std::shared_ptr<ui::CollectionViewCell> GoodsForSaleViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<GoodsCollectionViewCell>(view.dequeueReusableCell("GoodsCollectionViewCell", indexPath));
    auto& goods = m_goodsForSaleArray.at(static_cast<size_t>(indexPath.row));
    cell->loadCellData(goods);
    // The blocks hold the page weakly and keep their own copy of the goods, so a reused or
    // outlived tile neither keeps the page alive nor indexes the array.
    std::weak_ptr<GoodsForSaleViewController> weak = self();
    cell->setGoodsImgBtnClickBlock([weak, goods] {
        if (auto page = weak.lock())
            page->openGoods(goods, true);
    });
    cell->setCartBtnClickBlock([weak, goods] {
        if (auto page = weak.lock())
            page->addGoodsToCart(goods);
    });
    return cell;
}

void GoodsForSaleViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    // The bounds check covers a tap that arrives after the array has shrunk.
    if (static_cast<size_t>(indexPath.row) < m_goodsForSaleArray.size())
        openGoods(m_goodsForSaleArray[static_cast<size_t>(indexPath.row)], false);
}

ui::Size GoodsForSaleViewController::sizeForItemAtIndexPath(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&)
{
    // Each tile is half the screen width and 50 points taller than wide: on a 375-point screen it
    // is 187.5 by 237.5.
    auto width = ui::Window::screenSize().width;
    return { width / 2, width / 2 + 50 };
}

int GoodsForSaleViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_goodsForSaleArray.size());
}

std::shared_ptr<ui::TableViewCell> GoodsForSaleViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<GoodsForSaleTableViewCell>(
        table.dequeueReusableCellWithIdentifier("GoodsForSaleTableViewCell"));
    cell->loadCellData(m_goodsForSaleArray.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double GoodsForSaleViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Every row has the cell's fixed height of 100.
    return GoodsForSaleTableViewCell::kHeight;
}

void GoodsForSaleViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    if (static_cast<size_t>(indexPath.row) < m_goodsForSaleArray.size())
        openGoods(m_goodsForSaleArray[static_cast<size_t>(indexPath.row)], false);
}
