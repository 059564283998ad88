#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/ActionSheet.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class ExpressTypeModel;

namespace ui {
class Label;
class TextField;
class View;
}

// "快递单号": the courier and waybill number of goods sent back, handed back to the opener as an
// ExpressTypeModel. The page sends nothing itself and stays open after a submit.
class ExpressNoInsertViewController : public BaseViewController, public ui::ActionSheetDelegate {
public:
    using Handback = std::function<void(const ExpressTypeModel&)>;
    static constexpr const char* CourierHint = "请选择快递公司";
    static const std::array<const char*, 6> Couriers;

    std::string className() const override { return "ExpressNoInsertViewController"; }

    void setExpressTicket(Handback handback) { m_expressTicket = std::move(handback); }

    void viewDidLoad() override;

    void selectExpressCompany();
    // The right item "提交".
    void navBarRightItemClick() override;

    std::shared_ptr<ui::View> bgView() const { return m_bgView; }
    std::shared_ptr<ui::TextField> expressNoTextField() const { return m_expressNoTextField; }
    std::shared_ptr<ui::Label> expressCpTextLabel() const { return m_expressCpTextLabel; }

    using BaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

private:
    std::shared_ptr<ExpressNoInsertViewController> self();

    Handback m_expressTicket;
    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::TextField> m_expressNoTextField;
    std::shared_ptr<ui::Label> m_expressCpTextLabel;
};
