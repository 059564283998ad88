#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

namespace ui {
class Label;
class View;
}

// A refund's snapshot (state, reason, quantity, amount) and its latest handling event in two bordered boxes,
// under the shop brand. The page loads nothing; its labels are there for whoever fills them.
class RefundViewController : public BaseViewController {
public:
    std::string className() const override { return "RefundViewController"; }

    void viewDidLoad() override;

    std::shared_ptr<ui::View> refundSnapshotView() const { return m_refundSnapshotView; }
    std::shared_ptr<ui::View> refundHistoryView() const { return m_refundHistoryView; }
    std::shared_ptr<ui::Label> refundStatus() const { return m_refundStatus; }
    std::shared_ptr<ui::Label> refundReason() const { return m_refundReason; }
    std::shared_ptr<ui::Label> refundQuantity() const { return m_refundQuantity; }
    std::shared_ptr<ui::Label> refundAmount() const { return m_refundAmount; }
    std::shared_ptr<ui::Label> refundEvent() const { return m_refundEvent; }
    std::shared_ptr<ui::Label> refundTime() const { return m_refundTime; }

private:
    std::shared_ptr<ui::View> m_refundSnapshotView;
    std::shared_ptr<ui::View> m_refundHistoryView;
    std::shared_ptr<ui::Label> m_refundStatus, m_refundReason, m_refundQuantity, m_refundAmount, m_refundEvent,
        m_refundTime;
};
