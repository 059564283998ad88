/*
 * Declares the reason picker page, which is its table's data source and delegate and returns the
 * chosen reason through a Handback.
 */
#pragma once

#include "app/BaseViewController.h"
#include "orders/aftersale/AfterSalesReason.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <vector>

// "售后原因": the reasons the server offers, in its order. A tap hands the reason back and closes the page.
class AfterSaleReasonViewController : public BaseViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
public:
    using Handback = std::function<void(const AfterSalesReason&)>;

    std::string className() const override { return "AfterSaleReasonViewController"; }

    // Stores the callback that a tap calls with the chosen reason; if it is left unset, a tap only
    // closes the page.
    void setAsReasonModel(Handback handback) { m_asReasonModel = std::move(handback); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::vector<std::shared_ptr<AfterSalesReason>>& asReasonArray() const { return m_asReasonArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // Every reason row is 44pt tall.
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 44; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    // Casts the shared pointer to this page's type, for handing the page to the table and to
    // request callbacks.
    std::shared_ptr<AfterSaleReasonViewController> self();
    void loadReasons();

    Handback m_asReasonModel;
    // Filled only from the server's answer, in the server's order, and replaced whole on each
    // answer.
    std::vector<std::shared_ptr<AfterSalesReason>> m_asReasonArray;
    std::shared_ptr<ui::TableView> m_tableView;
};
