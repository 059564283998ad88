#pragma once

#include "app/BaseViewController.h"
#include "mall/GoodsCategoryModel.h"

#include <cstdint>
#include <string>

// The goods list by search or by category. It keeps how it was opened; its list comes later.
class NormalGoodsListViewController : public BaseViewController {
public:
    std::string className() const override { return "NormalGoodsListViewController"; }

    void viewDidLoad() override;

    // 0 search, 1 category.
    int64_t eSearchGoodsType() const { return m_eSearchGoodsType; }
    void setESearchGoodsType(int64_t type) { m_eSearchGoodsType = type; }
    const std::string& searchContent() const { return m_searchContent; }
    void setSearchContent(const std::string& text) { m_searchContent = text; }
    const GoodsCategoryModel& goodsCategory() const { return m_goodsCategory; }
    void setGoodsCategory(GoodsCategoryModel category) { m_goodsCategory = std::move(category); }

private:
    int64_t m_eSearchGoodsType { 0 };
    std::string m_searchContent;
    GoodsCategoryModel m_goodsCategory;
};
