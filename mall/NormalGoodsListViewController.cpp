/*
 * Drives the goods grid for a search or a category. It gives the base grid page its request
 * filters, the drop-down rows of two sort buttons and the goods tiles, and it opens the detail
 * page from a tile. The drop-down's checked row comes from two remembered row indexes, one for
 * each button, kept as text. filterTvCurrentArray copies the selected button's index into the
 * current counter, and filterCell compares each row against that counter. Choosing a row stores
 * its index and passes a sort type to the base page.
 */
#include "mall/NormalGoodsListViewController.h"

#include "mall/FilterCell.h"
#include "mall/GoodsCollectionViewCell.h"
#include "mall/detail/WaresDetailViewController.h"

void NormalGoodsListViewController::viewDidLoad()
{
    GoodsGridPage::viewDidLoad();
    setTitle("商品列表");
    // The search text given before loading is shown in the field, and then the first page is
    // requested.
    searchTextField()->setText(m_searchContent);
    setPageNum(1);
    getGoodsDataFromServer();
}

Parameters NormalGoodsListViewController::filterParameters() const
{
    // Mode 1 without a category sends only the module type. Any mode other than 1 sends an empty
    // category with flag "0".
    Parameters parameters { { "moduleType", "7" } };
    if (m_eSearchGoodsType != 1) {
        parameters.emplace_back("categoryId", "");
        parameters.emplace_back("categoryFlag", "0");
    } else if (m_goodsCategory) {
        parameters.emplace_back("categoryId", m_goodsCategory->categoryId.value_or(""));
        // A category whose own flag is "0" is sent with flag "1". Any other flag, including an
        // absent one, is sent with "2".
        parameters.emplace_back("categoryFlag", m_goodsCategory->categoryFlag == "0" ? "1" : "2");
    }
    return parameters;
}

const std::vector<std::string>* NormalGoodsListViewController::filterTvCurrentArray()
{
    // Buttons other than 1 and 4 have no list, and the current counter then keeps its old value.
    auto tag = selectedFilterTag();
    if (tag == 1) {
        m_filterTvCurrentCounter = m_filterTvMultiCounter;
        return &m_filterTvMultiArray;
    }
    if (tag == 4) {
        m_filterTvCurrentCounter = m_filterTvPriceCounter;
        return &m_filterTvPriceArray;
    }
    return nullptr;
}

size_t NormalGoodsListViewController::numberOfFilterRows() const
{
    auto tag = selectedFilterTag();
    return tag == 1 ? m_filterTvMultiArray.size() : tag == 4 ? m_filterTvPriceArray.size() : 0;
}

std::shared_ptr<ui::TableViewCell> NormalGoodsListViewController::filterCell(ui::TableView& table, size_t row)
{
    auto cell = std::static_pointer_cast<FilterCell>(table.dequeueReusableCellWithIdentifier("FilterCell"));
    auto* list = filterTvCurrentArray();
    // With no list, or with a row past its end, the cell is returned without new data.
    if (list && row < list->size())
        cell->loadCellData(list->at(row), std::to_string(row) == m_filterTvCurrentCounter);
    return cell;
}

void NormalGoodsListViewController::filterRowChosen(size_t row)
{
    auto tag = selectedFilterTag();
    if (tag == 1) {
        m_filterTvMultiCounter = std::to_string(row);
        setSortType(std::to_string(row));
    } else if (tag == 4) {
        m_filterTvPriceCounter = std::to_string(row);
        // Price rows map to sort types after the multi rows: row 0 gives "4" and row 1 gives "5",
        // while multi rows 0 to 2 give "0" to "2".
        setSortType(std::to_string(row + 4));
    }
}

void NormalGoodsListViewController::registerCells(ui::CollectionView& grid, ui::TableView& dropDown)
{
    grid.registerCell("GoodsCollectionViewCell", [] { return GoodsCollectionViewCell::make(); });
    dropDown.registerCell("FilterCell", [] { return FilterCell::make(); });
}

std::shared_ptr<ui::CollectionViewCell> NormalGoodsListViewController::goodsCell(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<GoodsCollectionViewCell>(view.dequeueReusableCell("GoodsCollectionViewCell", indexPath));
    auto& goods = goodsArray().at(static_cast<size_t>(indexPath.row));
    cell->loadCellData(goods);
    // The tile's blocks hold the page weakly and the goods by copy. A cell that outlives the page
    // therefore does nothing when tapped.
    std::weak_ptr<NormalGoodsListViewController> weak
        = std::static_pointer_cast<NormalGoodsListViewController>(shared_from_this());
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

void NormalGoodsListViewController::goodsImgClick(const WaresList& goods)
{
    auto detail = std::make_shared<WaresDetailViewController>();
    detail->setWaresId(goods.goodsId.value_or(""));
    // Only the picture path sets the from-type explicitly. A plain tap keeps the detail page's own
    // default.
    detail->setEfromType(0);
    pushScreen(detail);
}

void NormalGoodsListViewController::goodsTapped(const WaresList& goods)
{
    auto detail = std::make_shared<WaresDetailViewController>();
    detail->setWaresId(goods.goodsId.value_or(""));
    pushScreen(detail);
}
