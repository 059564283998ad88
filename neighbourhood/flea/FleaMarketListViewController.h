#pragma once

#include "app/BaseViewController.h"
#include "mall/GoodsCategoryModel.h"
#include "neighbourhood/flea/FleaMarketListLoader.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class LoadMoreFooter;
class RefreshControl;
class View;
}

// "物品列表": the flea-market items of the chosen project, searchable by title and narrowed to one category,
// paged by pull-to-refresh and load-more. A row opens the item's detail; the publish button the publishing
// form. It reloads from page 1 every time it comes on screen.
class FleaMarketListViewController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public ui::TextFieldDelegate {
public:
    static constexpr double SearchBarHeight = 50;

    std::string className() const override { return "FleaMarketListViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void searchBtnClickHandler();
    void filterBtnClickHandler();
    void publishBtnClickHandler();
    // Asks for page 1 with the search text and category now on the page.
    void getWaresDataFromServer();
    // Asks for the next page when every page so far came back full.
    void loadMore();

    const std::vector<std::shared_ptr<FleaCommodityListModel>>& waresArray() const { return m_loader.paging().rows(); }
    int pageNum() const { return m_loader.paging().pageNum(); }
    const std::optional<GoodsCategoryModel>& selectedGoodsCategory() const { return m_selectedGoodsCategory; }
    void setSelectedGoodsCategory(GoodsCategoryModel category) { m_selectedGoodsCategory = std::move(category); }

    std::shared_ptr<ui::View> searchBorderView() const { return m_searchBorderView; }
    std::shared_ptr<ui::TextField> searchTextField() const { return m_searchTextField; }
    std::shared_ptr<ui::Button> searchButton() const { return m_searchButton; }
    std::shared_ptr<ui::Button> filterButton() const { return m_filterButton; }
    std::shared_ptr<ui::Button> publishButton() const { return m_publishButton; }
    std::shared_ptr<ui::View> rightNavView() const { return m_rightNavView; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::RefreshControl> refreshHeader() const { return m_refreshHeader; }
    std::shared_ptr<ui::LoadMoreFooter> loadMoreFooter() const { return m_loadMoreFooter; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool textFieldShouldReturn(ui::TextField&) override;

private:
    std::shared_ptr<FleaMarketListViewController> self();
    void request(const FleaMarketPaging::Ticket& ticket);
    void endRefreshing();
    void endEditing();

    FleaMarketListLoader m_loader { "暂无跳蚤市场物品" };
    std::optional<GoodsCategoryModel> m_selectedGoodsCategory;

    std::shared_ptr<ui::View> m_searchBar;
    std::shared_ptr<ui::View> m_searchBorderView;
    std::shared_ptr<ui::TextField> m_searchTextField;
    std::shared_ptr<ui::Button> m_searchButton;
    std::shared_ptr<ui::Button> m_filterButton;
    std::shared_ptr<ui::View> m_rightNavView;
    std::shared_ptr<ui::Button> m_publishButton;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::RefreshControl> m_refreshHeader;
    std::shared_ptr<ui::LoadMoreFooter> m_loadMoreFooter;
};
