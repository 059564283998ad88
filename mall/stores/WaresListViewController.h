#pragma once

#include "app/BaseViewController.h"
#include "mall/WaresList.h"
#include "mall/stores/FilterViewDelegate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The goods grid of a store ("商品列表"): three columns, a name search, pull-down refresh and load-more in
// pages of 18, a cart button and a category button that opens the filter page.
class WaresListViewController : public BaseViewController,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegateFlowLayout,
                                public ui::TextFieldDelegate,
                                public FilterViewDelegate {
public:
    static constexpr int64_t kPerSize { 18 };

    std::string className() const override { return "WaresListViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // The project sent with the query; the chosen project when none was set.
    const std::string& projectId() const { return m_projectId; }
    void setProjectId(const std::string& projectId) { m_projectId = projectId; }

    void getWaresDataFromService();
    void refresh();
    // Asks the next page only while the grid holds exactly pageNum × 18 goods.
    void loadMore();

    // Kept only: the query does not filter by it.
    void setFileterData(const std::string& filter) override { m_filters = filter; }
    const std::string& filters() const { return m_filters; }

    void catagoryBtnClickHandler();
    void cartBtnClickHandler();
    void searchBtnClickHandler();
    bool textFieldShouldReturn(ui::TextField&) override;
    void hideKeyBoard();

    int64_t pageNum() const { return m_pageNum; }
    const std::vector<WaresList>& waresArray() const { return m_waresArray; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<ui::TextField>& searchTextField() const { return m_searchTextField; }
    const std::shared_ptr<ui::View>& rightNavView() const { return m_rightNavView; }

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    ui::Size sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override;
    double minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override
    {
        return 0;
    }
    double minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override
    {
        return 0;
    }
    void scrollViewWillBeginDragging(ui::ScrollView&) override { hideKeyBoard(); }

private:
    std::shared_ptr<WaresListViewController> self();
    void endRefreshing();
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);

    std::vector<WaresList> m_waresArray;
    int64_t m_pageNum { 1 };
    std::string m_projectId;
    std::string m_filters;
    std::shared_ptr<ui::TextField> m_searchTextField;
    std::shared_ptr<ui::View> m_searchBorderView;
    std::shared_ptr<ui::View> m_rightNavView;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
