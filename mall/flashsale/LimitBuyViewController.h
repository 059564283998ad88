#pragma once

#include "mall/GoodsGridPage.h"
#include "mall/flashsale/LimitBuySelector.h"

#include <memory>
#include <string>
#include <vector>

namespace foundation {
class Timer;
}

// The flash sale ("限时抢"): the goods on timed sale, each cell counting down to its sale's start or end. Every
// appearance reloads the first page; leaving the page, and a first page replacing the list, stop every
// count-down. A cell's cart button adds the goods only within its sale window.
class LimitBuyViewController : public GoodsGridPage {
public:
    ~LimitBuyViewController() override;

    std::string className() const override { return "LimitBuyViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void getGoodsDataFromService() { getGoodsDataFromServer(); }
    void clearTimers();
    // The list the drop-down shows: the first while button 1 is selected, the price list while button 4 is.
    std::vector<LimitBuySelector>* currentSelectorArray();
    void setCategorySelectedCellEnum(size_t row);
    // The cell's cart button: sign-in gate, then the sale-window check, then the cart.
    void addLimitBuyGoodsToCart(const WaresList& goods);

    const std::vector<std::shared_ptr<foundation::Timer>>& timerArray() const { return m_timerArray; }
    const std::vector<LimitBuySelector>& filterSelectorArray() const { return m_filterSelectorArray; }
    const std::vector<LimitBuySelector>& priceSelectorArray() const { return m_priceSelectorArray; }

protected:
    Parameters filterParameters() const override;
    size_t numberOfFilterRows() const override;
    std::shared_ptr<ui::TableViewCell> filterCell(ui::TableView&, size_t row) override;
    void filterRowChosen(size_t row) override;
    void registerCells(ui::CollectionView&, ui::TableView&) override;
    std::shared_ptr<ui::CollectionViewCell> goodsCell(ui::CollectionView&, const ui::IndexPath&) override;
    void goodsTapped(const WaresList& goods) override;
    void willReplaceGoods() override { clearTimers(); }
    double searchBorderWidth() const override { return 0.5; }

private:
    void initFilterSelectorArray();
    void initPriceSelectorArray();
    void forgetTimer(const std::shared_ptr<foundation::Timer>& timer);

    std::vector<std::shared_ptr<foundation::Timer>> m_timerArray;
    std::vector<LimitBuySelector> m_filterSelectorArray;
    std::vector<LimitBuySelector> m_priceSelectorArray;
};
