#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

// "分享": an earlier form of the ticket share page with five fixed sample rows and a share image button
// that does nothing.
class MyCouponsShareViewController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
public:
    static constexpr int RowCount = 5;

    std::string className() const override { return "MyCouponsShareViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    std::shared_ptr<ui::TableView> table() const { return m_table; }

    int numberOfRowsInSection(ui::TableView&, int section) override { return RowCount; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<ui::TableView> m_table;
};
