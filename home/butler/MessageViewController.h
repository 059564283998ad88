#pragma once

#include "app/BaseViewController.h"
#include "home/butler/MessageModel.h"
#include "home/butler/NoticeFetcher.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
class LoadMoreFooter;
class RefreshControl;
}

// "物业通知": the estate notices of the chosen project as cards, twenty to a page, newest first as the server
// sends them; a tap opens the notice's page, and a control in the navigation bar marks them all read. Pages
// are fetched in the background, as the home ticker does. An outage keeps what the list shows and says so; an
// empty page from the server empties it.
class MessageViewController : public BaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
public:
    std::string className() const override { return "MessageViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Loads page pageNum(): page 1 replaces the notices, later pages append.
    void requestData();
    // Page 1 again, as pulling down does.
    void reloadFromStart();
    // The next page, only when every page so far came back full.
    void loadMore();
    void allRead();
    static std::string setMessagemsgid(const MessageModel& notice) { return notice.msgIdString.value_or(""); }

    bool isFreeDiscuss() const { return m_isFreeDiscuss; }
    void setIsFreeDiscuss(bool isFreeDiscuss) { m_isFreeDiscuss = isFreeDiscuss; }

    long pageNum() const { return m_pageNum; }
    const std::vector<MessageModel>& objsArray() const { return m_objsArray; }
    const std::vector<MessageModel>& dataSourceArray() const { return m_objsArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::ImageView> backgroundImg() const { return m_backgroundImg; }
    std::shared_ptr<ui::View> navRightView() const { return m_navRightView; }
    std::shared_ptr<ui::RefreshControl> refreshControl() const { return m_refreshControl; }
    std::shared_ptr<ui::LoadMoreFooter> loadMoreFooter() const { return m_loadMoreFooter; }

    // Table.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<MessageViewController> self();
    void endRefreshing(bool noMoreData);
    void showEmptyState();
    void showPage(const std::vector<MessageModel>& notices);
    void showFailure(const RequestError& error);

    std::vector<MessageModel> m_objsArray;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::ImageView> m_backgroundImg;
    std::shared_ptr<ui::View> m_navRightView;
    std::shared_ptr<ui::RefreshControl> m_refreshControl;
    std::shared_ptr<ui::LoadMoreFooter> m_loadMoreFooter;
    long m_pageNum { 1 };
    // The page that the rows shown reach; a failed fetch goes back to it.
    long m_loadedPageNum { 1 };
    uint64_t m_fetch { 0 };
    bool m_isFreeDiscuss { false };
};
