#pragma once

#include "app/BaseViewController.h"
#include "app/PayMethodViewDelegate.h"
#include "home/bills/BillAmount.h"
#include "home/bills/BillPayment.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
}

// "预交费用": the resident pays an amount in advance for a house: the prepayment is registered against the
// house as a payment record, then paid on the pay-method page under the record's serial number.
class PrepayBillViewController : public BaseViewController,
                                 public PayMethodViewDelegate,
                                 public ui::TextFieldDelegate {
public:
    std::string className() const override { return "PrepayBillViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The house the prepayment is registered against.
    const std::string& buildingId() const { return m_buildingId; }
    void setBuildingId(std::string buildingId) { m_buildingId = std::move(buildingId); }

    void confirmBtnClickHandler();
    bool registering() const { return m_registering; }
    void textFieldDidBeginEditing(ui::TextField&) override;
    bool textFieldShouldReturn(ui::TextField&) override;
    // The pay page's outcome, as on the bill page: a payment goes to the payment keeper, "缴费成功" once the
    // operator took its record; a failure shows "缴费失败".
    using PayMethodViewDelegate::paymentOkTodo;
    void paymentOkTodo() override;
    void paymentFailTodo() override;
    std::optional<PayableOrder> payableOrder() const override;
    const BillPayment& billPayment() const { return *m_billPayment; }

    std::shared_ptr<ui::TextField> prepayValue() const { return m_prepayValue; }
    std::shared_ptr<ui::Button> confirmBtn() const { return m_confirmBtn; }
    std::shared_ptr<ui::Label> balanceValue() const { return m_balanceValue; }

private:
    std::shared_ptr<PrepayBillViewController> self();
    void registerPrepayment(const BillAmount& amount, const std::string& tradeNo);

    std::string m_buildingId;
    std::shared_ptr<BillPayment> m_billPayment { std::make_shared<BillPayment>(KeptPayment::Road::Prepay) };
    bool m_registering { false };
    std::shared_ptr<ui::Label> m_caption;
    std::shared_ptr<ui::TextField> m_prepayValue;
    std::shared_ptr<ui::Button> m_confirmBtn;
    std::shared_ptr<ui::Label> m_balanceValue;
};
