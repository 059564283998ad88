#pragma once

#include "app/BaseViewController.h"
#include "orders/aftersale/AfterSalesReason.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class LoadFailureView;
class View;
}

// "申请退款": the refund of the tickets a resident ticked on a paid group-buy order, with one refund way and
// the server's reasons. The application goes to the server as an after-sale application of type "2"; once it
// is accepted the refund's status page opens. The page takes no second submission while one is under way.
// Until the reasons have come there is nothing to choose, so the submit button waits; reasons that did not come
// are said above it, with a way to ask again.
class PersonalCenterApplyRefundViewController : public BaseViewController,
                                                public ui::TableViewDataSource,
                                                public ui::TableViewDelegate {
public:
    std::string className() const override { return "PersonalCenterApplyRefundViewController"; }

    void setSelectedTicketsArray(std::vector<std::shared_ptr<ticketModel>> tickets)
    {
        m_selectedTicketsArray = std::move(tickets);
    }
    void setGrouponTicket(std::shared_ptr<GrouponTicket> order) { m_grouponTicket = std::move(order); }
    // Already formatted "%.2f" by the opener.
    void setRefundMoney(const std::string& money) { m_refundMoney = money; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void getRefundReasonDataFromServer();
    void submitRefundBtnClickHandler();
    void toApplyDetail();

    // The chosen tickets' ids joined by ",".
    std::string allTicketsId() const;

    int selSec2Row() const { return m_selSec2Row; }
    bool submitting() const { return m_submitting; }
    // The application's record id: made at the first submission and sent again with every retry, so the
    // server knows a retry after a lost answer for the application it already has.
    const std::string& recordId() const { return m_recordId; }
    const std::vector<std::shared_ptr<AfterSalesReason>>& refundReasonList() const { return m_refundReasonList; }
    std::shared_ptr<ui::View> tableHead() const { return m_tableHead; }
    std::shared_ptr<ui::View> headerSubView() const { return m_headerSubView; }
    double headerSubViewHeight() const { return m_headerSubViewHeight; }
    std::shared_ptr<ui::Label> refundMoneyLabel() const { return m_refundMoneyLabel; }
    std::shared_ptr<ui::Button> submitButton() const { return m_submitButton; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    // What stands above the submit button while the reasons did not come.
    std::shared_ptr<ui::LoadFailureView> reasonsFailureView() const { return m_reasonsFailureView; }
    bool reasonsLoaded() const { return m_reasonsLoaded; }

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int) override { return 20; }
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<PersonalCenterApplyRefundViewController> self();
    void reasonsCame();
    void reasonsFailed(const std::string& why);
    void layoutFooter();

    std::vector<std::shared_ptr<ticketModel>> m_selectedTicketsArray;
    std::shared_ptr<GrouponTicket> m_grouponTicket;
    std::string m_refundMoney;
    const std::vector<std::string> m_refundWay { "原路退回", "3-10个工作日完成，暂不收取手续费" };
    std::vector<std::shared_ptr<AfterSalesReason>> m_refundReasonList;
    int m_selSec2Row { -1 };
    bool m_reasonsLoaded { false };
    // Why the reasons did not come, while they did not; empty while they are loading or came.
    std::string m_reasonsFailure;
    bool m_submitting { false };
    std::string m_recordId;

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<ui::View> m_headerSubView;
    double m_headerSubViewHeight { 0 };
    std::shared_ptr<ui::Label> m_refundMoneyLabel;
    std::shared_ptr<ui::Button> m_submitButton;
    std::shared_ptr<ui::LoadFailureView> m_reasonsFailureView;
};
