#pragma once

#include "app/BaseViewController.h"
#include "mall/GoodsCategoryModel.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class View;
}

// The two-level category picker ("商品分类"): top-level categories on the left, the sub-categories of the chosen
// one on the right. In mall mode (0) a picked sub-category opens the goods list above the picker; in flea-market
// mode (1) it goes to the caller's block and the picker closes.
class GoodsCatagoryViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    static constexpr double kParentColumnWidth { 110 };
    static constexpr double kRowHeight { 44 };

    std::string className() const override { return "GoodsCatagoryViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    int64_t eGoodsCategoryModule() const { return m_module; }
    void setEGoodsCategoryModule(int64_t module) { m_module = module; }

    // Called with the chosen category; when set, the picker hands back instead of opening the goods list.
    void setSelectGoodsCategoryBlock(std::function<void(const GoodsCategoryModel&)> block)
    {
        m_selectGoodsCategoryBlock = std::move(block);
    }

    void initBasicDataInfo();
    void getDataFromServer();

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    const std::vector<GoodsCategoryModel>& categoryData() const { return m_categoryData; }
    const std::vector<GoodsCategoryModel>& parentCategory() const { return m_parentCategory; }
    const std::vector<std::vector<GoodsCategoryModel>>& childCategory() const { return m_childCategory; }
    size_t selParentTableCellId() const { return m_selParentTableCellId; }
    const std::shared_ptr<ui::TableView>& parentTableView() const { return m_parentTableView; }
    const std::shared_ptr<ui::TableView>& childTableView() const { return m_childTableView; }
    const std::shared_ptr<ui::View>& vLineImg() const { return m_vLineImg; }

private:
    void showColumns(bool shown);
    void showLoadFailure(const std::string& failure);
    void takeReply(const RecordList& records);

    int64_t m_module { 0 };
    std::function<void(const GoodsCategoryModel&)> m_selectGoodsCategoryBlock;
    std::vector<GoodsCategoryModel> m_categoryData;
    std::vector<GoodsCategoryModel> m_parentCategory;
    std::vector<std::vector<GoodsCategoryModel>> m_childCategory;
    size_t m_selParentTableCellId { 0 };
    std::shared_ptr<ui::TableView> m_parentTableView;
    std::shared_ptr<ui::TableView> m_childTableView;
    std::shared_ptr<ui::View> m_vLineImg;
};
