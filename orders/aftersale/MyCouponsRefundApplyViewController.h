#pragma once

#include "app/BaseViewController.h"
#include "orders/aftersale/AfterSaleDetail.h"
#include "platform/ui/RecordLoad.h"

#include <memory>
#include <string>

namespace ui {
class Label;
class View;
}

// "退款申请": where a group-buy ticket refund stands (state, reason, ticket numbers, amount, latest step),
// fetched every time the page comes on screen, with a link to the whole handling history. A refund that did not
// come is said in place of its facts, with a way to ask again; one once shown stays when a later fetch fails.
class MyCouponsRefundApplyViewController : public BaseViewController {
public:
    std::string className() const override { return "MyCouponsRefundApplyViewController"; }

    void setApplyOrderId(const std::string& orderId, const std::string& goodsId)
    {
        m_orderId = orderId;
        m_goodsId = goodsId;
    }
    const std::string& orderId() const { return m_orderId; }
    const std::string& goodsId() const { return m_goodsId; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void loadRefund();
    void toHistory();

    // The ticket numbers as shown: the server ends the list with a separator, which goes; a text without
    // one is shown whole.
    static std::string ticketNumbersText(const std::string& allTicketsNum);

    std::shared_ptr<AfterSaleDetail> detail() const { return m_detail; }
    std::shared_ptr<ui::Label> orderState() const { return m_orderState; }
    std::shared_ptr<ui::Label> refundReason() const { return m_refundReason; }
    std::shared_ptr<ui::Label> refundGrouponId() const { return m_refundGrouponId; }
    std::shared_ptr<ui::Label> refundMoney() const { return m_refundMoney; }
    std::shared_ptr<ui::Label> lastHistoryTitle() const { return m_lastHistoryTitle; }
    std::shared_ptr<ui::Label> lastHistoryTime() const { return m_lastHistoryTime; }
    const ui::RecordLoad& recordLoad() const { return m_record; }

private:
    std::shared_ptr<MyCouponsRefundApplyViewController> self();
    void fill();
    void refundFailed(const std::string& why);

    std::string m_orderId, m_goodsId;
    std::shared_ptr<AfterSaleDetail> m_detail;
    ui::RecordLoad m_record;
    std::shared_ptr<ui::View> m_snapshot;
    std::shared_ptr<ui::Label> m_orderState, m_refundReason, m_refundGrouponId, m_refundMoney, m_lastHistoryTitle,
        m_lastHistoryTime;
};
