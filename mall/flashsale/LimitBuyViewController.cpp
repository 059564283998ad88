/*
 * Drives the flash-sale page. Each appearance goes back to page 1 and fetches again. goodsCell
 * gives each cell callbacks that hold the page weakly and records the cell's current timer in
 * m_timerArray. clearTimers stops all of them on destruction and on disappearance. The drop-down
 * shows one of two fixed sort lists, chosen by the selected filter button's tag, and a chosen row
 * becomes the sort type.
 */
#include "mall/flashsale/LimitBuyViewController.h"

#include "app/Common.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/flashsale/LimitBuyCollectionViewCell.h"
#include "mall/flashsale/LimitBuyCountDown.h"
#include "mall/flashsale/LimitBuySelectorTableViewCell.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace {

// Builds an entry through initWithDictionary, the same path a record takes.
LimitBuySelector selector(const char* id, const char* name, const char* selected)
{
    LimitBuySelector entry;
    entry.initWithDictionary({ { "categoryId", id }, { "categoryName", name }, { "isSelected", selected } });
    return entry;
}

}

// Stops every recorded timer so none of them fires for a page that is gone.
LimitBuyViewController::~LimitBuyViewController() { clearTimers(); }

void LimitBuyViewController::viewDidLoad()
{
    initFilterSelectorArray();
    initPriceSelectorArray();
    GoodsGridPage::viewDidLoad();
    setTitle("限时抢");
}

void LimitBuyViewController::viewWillAppear(bool animated)
{
    GoodsGridPage::viewWillAppear(animated);
    // Returning to the page always reloads from the first page, not from where paging stopped.
    setPageNum(1);
    getGoodsDataFromService();
}

void LimitBuyViewController::viewWillDisappear(bool animated)
{
    GoodsGridPage::viewWillDisappear(animated);
    clearTimers();
}

void LimitBuyViewController::initFilterSelectorArray()
{
    // The first entry of each list starts as the chosen one.
    m_filterSelectorArray = { selector("0", "综合", "1"), selector("1", "新品", "0"), selector("2", "促销", "0") };
}

void LimitBuyViewController::initPriceSelectorArray()
{
    m_priceSelectorArray = { selector("4", "价格从高到低", "1"), selector("5", "价格从低到高", "0") };
}

void LimitBuyViewController::clearTimers()
{
    // Each timer is invalidated before the list is emptied; emptying only drops the page's
    // references.
    for (auto& timer : m_timerArray)
        timer->invalidate();
    m_timerArray.clear();
}

void LimitBuyViewController::forgetTimer(const std::shared_ptr<foundation::Timer>& timer)
{
    // Removes every entry equal to this pointer; a timer not in the list changes nothing.
    std::erase(m_timerArray, timer);
}

Parameters LimitBuyViewController::filterParameters() const
{
    return { { "moduleType", "3" }, { "categoryId", "" }, { "categoryFlag", "0" } };
}

std::vector<LimitBuySelector>* LimitBuyViewController::currentSelectorArray()
{
    // Tag 1 gives the filter list and tag 4 the price list. Any other tag gives nullptr, which
    // every caller checks.
    auto tag = selectedFilterTag();
    if (tag == 1)
        return &m_filterSelectorArray;
    if (tag == 4)
        return &m_priceSelectorArray;
    return nullptr;
}

void LimitBuyViewController::setCategorySelectedCellEnum(size_t row)
{
    auto* list = currentSelectorArray();
    if (!list)
        return;
    // Exactly the chosen row becomes "1" and all others "0"; a row past the end leaves none
    // chosen.
    for (size_t i = 0; i < list->size(); ++i)
        (*list)[i].isSelected = i == row ? "1" : "0";
}

size_t LimitBuyViewController::numberOfFilterRows() const
{
    auto tag = selectedFilterTag();
    // Counts rows with the same tag rule as currentSelectorArray, here in a const method.
    return tag == 1 ? m_filterSelectorArray.size() : tag == 4 ? m_priceSelectorArray.size() : 0;
}

std::shared_ptr<ui::TableViewCell> LimitBuyViewController::filterCell(ui::TableView& table, size_t row)
{
    auto cell = std::static_pointer_cast<LimitBuySelectorTableViewCell>(
        table.dequeueReusableCellWithIdentifier("LimitBuySelectorTableViewCell"));
    // With no list, or a row past its end, the dequeued cell is returned unfilled.
    if (auto* list = currentSelectorArray(); list && row < list->size())
        cell->loadCellData(list->at(row));
    return cell;
}

void LimitBuyViewController::filterRowChosen(size_t row)
{
    auto* list = currentSelectorArray();
    if (!list || row >= list->size())
        return;
    // Ticks move to the chosen row, then that entry's categoryId becomes the sort type: row 1 of
    // the price list sends "5".
    setCategorySelectedCellEnum(row);
    setSortType(list->at(row).categoryId);
}

void LimitBuyViewController::registerCells(ui::CollectionView& grid, ui::TableView& dropDown)
{
    grid.registerCell("LimitBuyCollectionViewCell", [] { return LimitBuyCollectionViewCell::make(); });
    dropDown.registerCell("LimitBuySelectorTableViewCell", [] { return LimitBuySelectorTableViewCell::make(); });
}

std::shared_ptr<ui::CollectionViewCell> LimitBuyViewController::goodsCell(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<LimitBuyCollectionViewCell>(
        view.dequeueReusableCell("LimitBuyCollectionViewCell", indexPath));
    // A reused cell may still hold its previous goods' timer; its entry is removed from the page's
    // list before the cell is loaded again.
    if (cell->timer())
        forgetTimer(cell->timer());
    // The cell's closures hold the page only weakly, so they do not own it and do nothing once it
    // is gone.
    std::weak_ptr<LimitBuyViewController> weak = std::static_pointer_cast<LimitBuyViewController>(shared_from_this());
    cell->setClearTimer([weak](const std::shared_ptr<foundation::Timer>& timer) {
        if (auto page = weak.lock())
            page->forgetTimer(timer);
    });
    // at throws if the row is past the end of the goods list.
    auto& goods = goodsArray().at(static_cast<size_t>(indexPath.row));
    cell->loadCellData(goods);
    // Records any timer that loadCellData left running, so that clearTimers can stop it.
    if (cell->timer())
        m_timerArray.push_back(cell->timer());
    // The goods are captured by value, so the button adds the goods this cell was loaded with.
    cell->setCartBtnClickBlock([weak, goods] {
        if (auto page = weak.lock())
            page->addLimitBuyGoodsToCart(goods);
    });
    return cell;
}

void LimitBuyViewController::goodsTapped(const WaresList& goods)
{
    auto detail = std::make_shared<WaresDetailViewController>();
    // A missing id or seller id is passed as an empty string.
    detail->setWaresId(goods.goodsId.value_or(""));
    detail->setSellerId(goods.sellerId.value_or(""));
    pushScreen(detail);
}

void LimitBuyViewController::addLimitBuyGoodsToCart(const WaresList& goods)
{
    // When isGoToLogin answers false, nothing is added.
    if (!isGoToLogin())
        return;
    // The phase is worked out from the clock at tap time, not from the cell's text, so a cell that
    // has not refreshed is still checked. Missing or unreadable times count as ended.
    switch (LimitBuyCountDown::phase(goods.limitStartTime, goods.limitEndTime, foundation::Clock::now())) {
    case LimitBuyCountDown::Phase::Ended:
        Common::showBottomToast("商品已过期, 不能加入购物车");
        return;
    case LimitBuyCountDown::Phase::NotStarted:
        Common::showBottomToast("商品未开始售卖, 不能加入购物车");
        return;
    case LimitBuyCountDown::Phase::Running:
        break;
    }
    addGoodsToCart(goods);
}
