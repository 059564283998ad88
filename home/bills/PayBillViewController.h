#pragma once

#include "app/BaseViewController.h"
#include "app/PayMethodViewDelegate.h"
#include "home/bills/BillAmount.h"
#include "home/bills/BillPayment.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class TextField;
}

// "缴纳费用": the resident pays an amount towards a house's bills. The page checks the amount against the
// minimum, registers a payment record under a new pay serial number and, once the server took it, opens
// the pay-method page with the same number as its order number, so that the record and the payment match.
class PayBillViewController : public BaseViewController, public PayMethodViewDelegate {
public:
    static constexpr const char* PaymentTypeCode = "409";

    std::string className() const override { return "PayBillViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::string& buildingId() const { return m_buildingId; }
    void setBuildingId(std::string buildingId) { m_buildingId = std::move(buildingId); }

    void confirmBtnClickHandler();
    void useBtnClickHandler();
    void getBillGeneralInfoFromServerForBuildingId(const std::string& buildingId);
    void postBillToServerForBuildingId(
        const std::string& buildingId, const std::string& payment, const std::string& tradeNo);

    // Both payment roads report success here (Alipay's result text adds nothing the page shows): the payment goes
    // to the payment keeper, "缴费成功" once the operator took its record.
    using PayMethodViewDelegate::paymentOkTodo;
    void paymentOkTodo() override;
    void paymentFailTodo() override;
    std::optional<PayableOrder> payableOrder() const override;

    const std::string& prepayMoney() const { return m_prepayMoney; }
    const std::string& unpayMoney() const { return m_unpayMoney; }
    std::shared_ptr<ui::TextField> payValue() const { return m_payValue; }
    std::shared_ptr<ui::Label> prepayMoneyLabel() const { return m_prepayMoneyLabel; }
    std::shared_ptr<ui::Label> unpayMoneyLabel() const { return m_unpayMoneyLabel; }
    std::shared_ptr<ui::Button> useCheckBox() const { return m_useCheckBox; }
    std::shared_ptr<ui::Button> confirmBtn() const { return m_confirmBtn; }
    const BillPayment& billPayment() const { return *m_billPayment; }

private:
    std::shared_ptr<PayBillViewController> self();

    std::string m_buildingId;
    std::shared_ptr<BillPayment> m_billPayment { std::make_shared<BillPayment>(KeptPayment::Road::Bill) };
    std::string m_prepayMoney { "0.0" };
    std::string m_unpayMoney { "0.0" };
    std::shared_ptr<ui::Label> m_prepayCaption;
    std::shared_ptr<ui::Label> m_unpayCaption;
    std::shared_ptr<ui::Label> m_prepayMoneyLabel;
    std::shared_ptr<ui::Label> m_unpayMoneyLabel;
    std::shared_ptr<ui::Label> m_payCaption;
    std::shared_ptr<ui::TextField> m_payValue;
    std::shared_ptr<ui::Button> m_useCheckBox;
    std::shared_ptr<ui::Button> m_confirmBtn;
};
