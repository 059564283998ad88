#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GrouponList;

namespace foundation {
class Timer;
}

// "团购列表": the group-buy deals of the chosen project, ten a page behind pull-to-refresh and load-more,
// each row counting down to its start or end. A row opens the deal; its buy label goes straight to the
// order submission.
//
// Every load is numbered and only the answer to the latest is shown. The rows' pending ticks are kept in
// timerArray and all stopped when the page leaves the screen and before page 1 is shown again.
class GrouponListViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    static constexpr int PageSize = 10;

    ~GrouponListViewController() override;

    std::string className() const override { return "GrouponListViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void getGrouponListFromServer();
    void refreshList();
    void loadMore();
    // Opens the order submission for the row, once signed in.
    void buyNow(const std::shared_ptr<GrouponList>& row);

    const std::vector<std::shared_ptr<GrouponList>>& grouponListArray() const { return m_grouponListArray; }
    int64_t pageNum() const { return m_pageNum; }
    const std::vector<std::shared_ptr<foundation::Timer>>& timerArray() const { return m_timerArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<GrouponListViewController> self();
    void stopAllTimers();
    void endRefreshing();
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);

    std::vector<std::shared_ptr<GrouponList>> m_grouponListArray;
    int64_t m_pageNum { 1 };
    uint64_t m_loadNumber { 0 };
    std::vector<std::shared_ptr<foundation::Timer>> m_timerArray;
    std::shared_ptr<ui::TableView> m_tableView;
};
