#pragma once

#include "app/BaseViewController.h"
#include "orders/aftersale/AfterSaleDealRecordDetail.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

// "历史详情": the handling steps of one after-sale application, by application id or, without one, by a
// ticket id. The whole history is fetched again every time the page comes on screen.
class AfterSaleHistoryViewController : public BaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
public:
    std::string className() const override { return "AfterSaleHistoryViewController"; }

    void setAfterSalesId(const std::string& afterSalesId) { m_afterSalesId = afterSalesId; }
    void setTicketId(const std::string& ticketId) { m_ticketId = ticketId; }
    const std::string& afterSalesId() const { return m_afterSalesId; }
    const std::string& ticketId() const { return m_ticketId; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Asks for the case's records; a failure says so in the list's place, with 重新加载.
    void loadDealRecords();
    void viewWillLayoutSubviews() override;

    const std::vector<std::shared_ptr<AfterSaleDealRecordDetail>>& dealRecordDetailArray() const
    {
        return m_dealRecordDetailArray;
    }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<AfterSaleHistoryViewController> self();

    std::string m_afterSalesId;
    std::string m_ticketId;
    std::vector<std::shared_ptr<AfterSaleDealRecordDetail>> m_dealRecordDetailArray;
    std::shared_ptr<ui::TableView> m_tableView;
};
