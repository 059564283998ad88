#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "mall/WaresList.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class LoadMoreFooter;
class RefreshControl;
}

// What the searchable, sortable goods grids of the mall share: a search box with a kind chooser (goods,
// seller, category), a bar of four filter buttons of which 1 and 4 open a drop-down sort list, a cart button
// with a count badge, and a two-column grid paged by ten with pull-down refresh and load-more. Each page says
// which goods it lists, what its sort lists hold and how its cells look.
class GoodsGridPage : public BaseViewController,
                      public ui::CollectionViewDataSource,
                      public ui::CollectionViewDelegateFlowLayout,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public ui::TextFieldDelegate {
public:
    static constexpr int64_t kPerSize { 10 };
    static constexpr double kSearchHeight { 44 };
    static constexpr double kFilterHeight { 40 };

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // Asks for page pageNum() with the current search, kind, sort and the page's own filter.
    void getGoodsDataFromServer();
    void updateGoodsCountInCart();
    void refresh();
    void loadMore();

    // Actions.
    void FilterBtnClickHandler(int tag);
    void searchBtnClickHandler();
    void cartBtnClickHandler();
    void searchTypeBtnClickHandler();
    void searchTypeSelect(int tag);
    void isShowFilterView(bool shown);
    bool textFieldShouldReturn(ui::TextField&) override;

    // Grid.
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

    // Drop-down.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // State.
    const std::vector<WaresList>& goodsArray() const { return m_goodsArray; }
    int64_t pageNum() const { return m_pageNum; }
    const std::string& sortType() const { return m_sortType; }
    int searchType() const { return m_searchType; }
    // The selected filter button's tag, 0 before any is tapped.
    int selectedFilterTag() const;
    bool isFilterViewShown() const;

    const std::shared_ptr<ui::CollectionView>& goodsCollectionView() const { return m_goodsCollectionView; }
    const std::shared_ptr<ui::TextField>& searchTextField() const { return m_searchTextField; }
    const std::shared_ptr<ui::View>& searchBorderView() const { return m_searchBorderView; }
    const std::shared_ptr<ui::Label>& searchTypeLabel() const { return m_searchTypeLabel; }
    const std::shared_ptr<ui::View>& searchTypeView() const { return m_searchTypeView; }
    const std::shared_ptr<ui::View>& searchTypeBgView() const { return m_searchTypeBgView; }
    const std::shared_ptr<ui::View>& filterGroupView() const { return m_filterGroupView; }
    std::shared_ptr<ui::Button> filterButton(int tag) const;
    const std::shared_ptr<ui::View>& filterBgView() const { return m_filterBgView; }
    const std::shared_ptr<ui::TableView>& filterTableView() const { return m_filterTableView; }
    const std::shared_ptr<ui::Button>& goodsCountInCart() const { return m_goodsCountInCart; }
    const std::shared_ptr<ui::View>& rightNavView() const { return m_rightNavView; }
    const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return m_refreshControl; }
    const std::shared_ptr<ui::LoadMoreFooter>& loadMoreFooter() const { return m_loadMoreFooter; }

protected:
    // What the page sends after the search: "moduleType", and "categoryId" and "categoryFlag" when it sends them.
    virtual Parameters filterParameters() const = 0;
    // The rows of the drop-down for the selected list button (1 or 4).
    virtual size_t numberOfFilterRows() const = 0;
    virtual std::shared_ptr<ui::TableViewCell> filterCell(ui::TableView&, size_t row) = 0;
    // A row of the shown list was chosen: the page marks it and sets the sort code.
    virtual void filterRowChosen(size_t row) = 0;
    virtual void registerCells(ui::CollectionView&, ui::TableView&) = 0;
    virtual std::shared_ptr<ui::CollectionViewCell> goodsCell(ui::CollectionView&, const ui::IndexPath&) = 0;
    virtual void goodsTapped(const WaresList& goods) = 0;
    // Before the first page's goods replace the list.
    virtual void willReplaceGoods() { }
    // The search box's border width.
    virtual double searchBorderWidth() const { return 1; }

    void setSortType(std::string type) { m_sortType = std::move(type); }
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    // The grid's tile cart button road: sign-in gate, local insert and the server mirror.
    void addGoodsToCart(const WaresList& goods);
    void setPageNum(int64_t page) { m_pageNum = page; }

private:
    void buildRightNavView();
    void buildSearchBar();
    void buildFilterBar();
    void buildDropDown();
    void endRefreshing();

    std::vector<WaresList> m_goodsArray;
    int64_t m_pageNum { 1 };
    std::string m_sortType { "0" };
    int m_searchType { 0 };

    std::shared_ptr<ui::CollectionView> m_goodsCollectionView;
    std::shared_ptr<ui::RefreshControl> m_refreshControl;
    std::shared_ptr<ui::LoadMoreFooter> m_loadMoreFooter;
    std::shared_ptr<ui::View> m_searchBar;
    std::shared_ptr<ui::View> m_searchBorderView;
    std::shared_ptr<ui::TextField> m_searchTextField;
    std::shared_ptr<ui::Label> m_searchTypeLabel;
    std::shared_ptr<ui::View> m_searchTypeBgView;
    std::shared_ptr<ui::View> m_searchTypeView;
    std::shared_ptr<ui::View> m_filterGroupView;
    std::array<std::shared_ptr<ui::Button>, 4> m_filterButtons;
    std::shared_ptr<ui::View> m_filterBgView;
    std::shared_ptr<ui::TableView> m_filterTableView;
    std::shared_ptr<ui::View> m_rightNavView;
    std::shared_ptr<ui::Button> m_goodsCountInCart;
    // The cart badge counts the cart again whenever its lines change, a read of the server's cart included.
    ChangeWatch m_cartChanges { Changes::Kind::CartLines };
};
