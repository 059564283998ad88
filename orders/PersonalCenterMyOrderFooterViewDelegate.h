#pragma once

namespace ui {
class Button;
}

// The page actions a footer button can run; the button's tag is the order's section.
class PersonalCenterMyOrderFooterViewDelegate {
public:
    virtual ~PersonalCenterMyOrderFooterViewDelegate() = default;
    virtual void toPay(ui::Button&) { }
    virtual void toCancel(ui::Button&) { }
    virtual void toAccepted(ui::Button&) { }
    virtual void toRefund(ui::Button&) { }
    virtual void toRefundDetail(ui::Button&) { }
    virtual void toTrace(ui::Button&) { }
    virtual void toComment(ui::Button&) { }
};
