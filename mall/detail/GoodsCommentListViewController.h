/*
 * A screen that lists every comment of one goods in a table view, acting as that table's own data
 * source and delegate. The goods is set through setWaresId, and the comments gathered so far and
 * the page reached are kept in members that the accessors expose.
 */
#pragma once

#include "app/BaseViewController.h"
#include "mall/detail/GoodsComment.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// All comments on one goods ("用户评价"), ten a page, with pull-to-refresh and load-more.
class GoodsCommentListViewController : public BaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
public:
    static constexpr int64_t kPerSize { 10 };

    std::string className() const override { return "GoodsCommentListViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::string& waresId() const { return m_waresId; }
    void setWaresId(const std::string& waresId) { m_waresId = waresId; }

    void getDataFromServer();
    void refresh();
    // Asks the next page only while the list holds exactly pageNum × 10 comments.
    void loadMore();

    int64_t pageNum() const { return m_pageNum; }
    const std::vector<GoodsComment>& goodsCommentArray() const { return m_goodsCommentArray; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::string m_waresId;
    // Counting starts at 1, not 0, so the first page already counts: 10 comments after it make
    // page 1 full, and 20 after the next make page 2 full.
    int64_t m_pageNum { 1 };
    std::vector<GoodsComment> m_goodsCommentArray;
    std::shared_ptr<ui::TableView> m_tableView;
};
