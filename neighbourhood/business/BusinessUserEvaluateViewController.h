#pragma once

#include "app/BaseViewController.h"
#include "neighbourhood/business/SurroundBusinessReviewModel.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The evaluations of one business ("用户评价"), ten a page, from page 1 whenever the page comes on screen.
// The right item opens the writing page for a signed-in resident.
class BusinessUserEvaluateViewController : public BaseViewController,
                                           public ui::TableViewDataSource,
                                           public ui::TableViewDelegate {
public:
    static constexpr int64_t kPerSize { 10 };

    std::string className() const override { return "BusinessUserEvaluateViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    const std::string& sellerId() const { return m_sellerId; }
    void setSellerId(const std::string& sellerId) { m_sellerId = sellerId; }

    void getReviewsFromService();
    void refresh();
    // Asks the next page only while the list holds exactly pageNum × 10 evaluations.
    void loadMore();
    void navBarRightItemClick() override;

    // Row heights are measured once per text and kept.
    double autoSizeCellHeight(const SurroundBusinessReviewModel& review);

    int64_t pageNum() const { return m_pageNum; }
    const std::vector<SurroundBusinessReviewModel>& reviewsData() const { return m_reviewsData; }
    const std::shared_ptr<ui::TableView>& table() const { return m_table; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::string m_sellerId;
    int64_t m_pageNum { 1 };
    // Each request's number; a reply older than the latest page-1 request is stale and dropped.
    uint64_t m_requestSerial { 0 };
    uint64_t m_latestFirstPageSerial { 0 };
    std::vector<SurroundBusinessReviewModel> m_reviewsData;
    std::map<std::string, double> m_heightCache;
    std::shared_ptr<ui::TableView> m_table;
};
