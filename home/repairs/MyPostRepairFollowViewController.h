/*
 * Declares the follow-up page for one post. A caller hands it the post with setData before pushing
 * it, as the list page's openFollowUp does. The page serves its own table, being both that table's
 * data source and its delegate, from the step records it keeps in m_myDataArray. Its labels and
 * table are reachable through read-only getters.
 */
#pragma once

#include "app/BaseViewController.h"
#include "app/OrderTrackModel.h"
#include "home/repairs/MyPostRepair.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Label;
}

// "报事追踪": the handling steps the property office has recorded for one post, under its number and state.
class MyPostRepairFollowViewController : public BaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
public:
    static constexpr double HeaderHeight = 70;

    std::string className() const override { return "MyPostRepairFollowViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // Null until setData is called.
    const std::shared_ptr<MyPostRepair>& data() const { return m_data; }
    // Takes the pointer by value and moves it in, so the page shares ownership of the post with
    // whoever passed it, such as the list page's m_posts.
    void setData(std::shared_ptr<MyPostRepair> post) { m_data = std::move(post); }
    const std::vector<std::shared_ptr<OrderTrackModel>>& myDataArray() const { return m_myDataArray; }

    void initBasicDataInfo(const std::string& orderId);

    std::shared_ptr<ui::Label> orderIdLebel() const { return m_orderIdLebel; }
    std::shared_ptr<ui::Label> orderState() const { return m_orderState; }
    std::shared_ptr<ui::TableView> myTableView() const { return m_myTableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<MyPostRepairFollowViewController> self();

    std::shared_ptr<MyPostRepair> m_data;
    std::vector<std::shared_ptr<OrderTrackModel>> m_myDataArray;
    std::shared_ptr<ui::View> m_header;
    std::shared_ptr<ui::Label> m_orderIdLebel;
    std::shared_ptr<ui::Label> m_orderState;
    std::shared_ptr<ui::TableView> m_myTableView;
};
