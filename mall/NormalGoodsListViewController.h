#pragma once

#include "mall/GoodsCategoryModel.h"
#include "mall/GoodsGridPage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The goods list ("商品列表") by search text (mode 0) or by category (mode 1), sorted and paged by ten. A tile's
// picture opens the goods detail page as a list opens it, the rest of the tile opens it plainly, and its cart
// button adds the goods at once.
class NormalGoodsListViewController : public GoodsGridPage {
public:
    std::string className() const override { return "NormalGoodsListViewController"; }

    void viewDidLoad() override;

    // 0 search, 1 category.
    int64_t eSearchGoodsType() const { return m_eSearchGoodsType; }
    void setESearchGoodsType(int64_t type) { m_eSearchGoodsType = type; }
    const std::string& searchContent() const { return m_searchContent; }
    void setSearchContent(const std::string& text) { m_searchContent = text; }
    const GoodsCategoryModel& goodsCategory() const { return m_goodsCategory ? *m_goodsCategory : m_noCategory; }
    bool hasGoodsCategory() const { return m_goodsCategory.has_value(); }
    void setGoodsCategory(GoodsCategoryModel category) { m_goodsCategory = std::move(category); }

    const std::vector<std::string>& filterTvMultiArray() const { return m_filterTvMultiArray; }
    const std::vector<std::string>& filterTvPriceArray() const { return m_filterTvPriceArray; }
    const std::string& filterTvMultiCounter() const { return m_filterTvMultiCounter; }
    const std::string& filterTvPriceCounter() const { return m_filterTvPriceCounter; }
    const std::string& filterTvCurrentCounter() const { return m_filterTvCurrentCounter; }
    // The list the drop-down shows (none unless button 1 or 4 is selected); also sets the current counter.
    const std::vector<std::string>* filterTvCurrentArray();

    void goodsImgClick(const WaresList& goods);

protected:
    Parameters filterParameters() const override;
    size_t numberOfFilterRows() const override;
    std::shared_ptr<ui::TableViewCell> filterCell(ui::TableView&, size_t row) override;
    void filterRowChosen(size_t row) override;
    void registerCells(ui::CollectionView&, ui::TableView&) override;
    std::shared_ptr<ui::CollectionViewCell> goodsCell(ui::CollectionView&, const ui::IndexPath&) override;
    void goodsTapped(const WaresList& goods) override;

private:
    int64_t m_eSearchGoodsType { 0 };
    std::string m_searchContent;
    std::optional<GoodsCategoryModel> m_goodsCategory;
    GoodsCategoryModel m_noCategory;
    std::vector<std::string> m_filterTvMultiArray { "综合", "新品", "促销" };
    std::vector<std::string> m_filterTvPriceArray { "价格从高到低", "价格从低到高" };
    std::string m_filterTvMultiCounter { "0" };
    std::string m_filterTvPriceCounter { "0" };
    std::string m_filterTvCurrentCounter { "0" };
};
