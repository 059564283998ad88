#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "app/ListLoadFailure.h"
#include "neighbourhood/houses/HouseListModel.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui {
class Button;
class LoadMoreFooter;
class RefreshControl;
}

// "发布房源": the listings the signed-in resident published, one kind at a time (long rent "0", short rent "1",
// sale "2"), ten a page. The right item starts a new listing; a row still waiting for review (state "0") opens
// the form to edit it, any other the house detail; a swipe deletes the listing on the server, and its row goes
// when the server confirms. Only the reply to the latest request is shown, so a reply of a kind left meanwhile
// is dropped. Back on screen after a listing was published, edited or removed elsewhere, the list starts again at
// its first page.
class HousesServicesSentInfoViewController : public BaseViewController,
                                             public ui::TableViewDataSource,
                                             public ui::TableViewDelegate {
public:
    static constexpr int64_t kPageSize { 10 };
    static constexpr double kKindBarHeight { 44 };

    std::string className() const override { return "HousesServicesSentInfoViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void navBarRightItemClick() override;

    void clickLongRent();
    void clickShortRent();
    void clickSell();
    // "0", "1" or "2" by the selected kind button.
    std::string recordType() const;

    void getCurListDataFromServer();
    void refresh();
    void loadMore();
    void deleteRow(int row);
    void selectRow(int row);

    const std::vector<HouseListModel>& curListArray() const { return m_curListArray; }
    // Shown in place of the list when a load failed with no row to keep.
    std::shared_ptr<ui::LoadFailureView> failureView() const { return m_failureView; }
    int64_t pageNum() const { return m_pageNum; }
    const std::shared_ptr<ui::Button>& longRentBtn() const { return m_longRentBtn; }
    const std::shared_ptr<ui::Button>& shortRentBtn() const { return m_shortRentBtn; }
    const std::shared_ptr<ui::Button>& sellBtn() const { return m_sellBtn; }
    const std::shared_ptr<ui::TableView>& sendInfoTableView() const { return m_sendInfoTableView; }
    const std::shared_ptr<ui::LoadMoreFooter>& loadMoreFooter() const { return m_loadMoreFooter; }
    const std::shared_ptr<ui::RefreshControl>& refreshHeader() const { return m_refreshHeader; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<HousesServicesSentInfoViewController> self();
    void selectKind(const std::shared_ptr<ui::Button>& button);
    void endRefreshing();
    void deleted(const std::string& recordId);

    std::vector<HouseListModel> m_curListArray;
    ListQuestion m_shownQuestion;
    int64_t m_pageNum { 1 };
    uint64_t m_requestSerial { 0 };
    // Listings whose deletion is under way: a second swipe on one sends nothing more.
    std::set<std::string> m_deleting;
    ChangeWatch m_listingChanges { Changes::Kind::Listings };
    std::shared_ptr<ui::LoadFailureView> m_failureView;
    std::shared_ptr<ui::View> m_kindBar;
    std::shared_ptr<ui::Button> m_longRentBtn, m_shortRentBtn, m_sellBtn;
    std::shared_ptr<ui::TableView> m_sendInfoTableView;
    std::shared_ptr<ui::RefreshControl> m_refreshHeader;
    std::shared_ptr<ui::LoadMoreFooter> m_loadMoreFooter;
};
