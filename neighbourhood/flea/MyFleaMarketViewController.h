#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "neighbourhood/flea/FleaMarketListLoader.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {
class LoadMoreFooter;
class RefreshControl;
}

// "我的跳蚤市场": the items the signed-in resident published in the chosen project, whatever their review
// state, paged by pull-to-refresh and load-more. A row opens the item's detail; a swipe deletes the item on the
// server, and the row goes only when the server confirms. Signed out, nothing is listed: the sign-in gate asks
// the resident to sign in. Back on screen after an item was published or removed elsewhere, the list is loaded
// again.
class MyFleaMarketViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    std::string className() const override { return "MyFleaMarketViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // Asks for page 1.
    void getWaresDataFromServer();
    // Asks for the next page when every page so far came back full.
    void loadMore();
    // Deletes the item of the row on the server; the row goes when the server confirms.
    void deleteRow(int row);
    // What the operator said of a deletion ({"result":"1"} for deleted); nothing for a reply that says nothing.
    static std::optional<bool> deletionOf(const std::string& reply);
    static constexpr const char* kDeleteRefused = "删除失败，请稍后重试";
    void hideKeyBoard();

    const std::vector<std::shared_ptr<FleaCommodityListModel>>& waresArray() const { return m_loader.paging().rows(); }
    int pageNum() const { return m_loader.paging().pageNum(); }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::RefreshControl> refreshHeader() const { return m_refreshHeader; }
    std::shared_ptr<ui::LoadMoreFooter> loadMoreFooter() const { return m_loadMoreFooter; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<MyFleaMarketViewController> self();
    void request(const FleaMarketPaging::Ticket& ticket);
    void endRefreshing();
    void deleted(const std::string& stId);

    FleaMarketListLoader m_loader { "您还未发布过商品" };
    // Items whose deletion is under way: a second swipe on one sends nothing more.
    std::set<std::string> m_deleting;
    ChangeWatch m_listingChanges { Changes::Kind::Listings };
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::RefreshControl> m_refreshHeader;
    std::shared_ptr<ui::LoadMoreFooter> m_loadMoreFooter;
};
