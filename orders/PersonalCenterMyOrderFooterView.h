#pragma once

#include "orders/OrderActionRules.h"
#include "orders/PersonalCenterMyOrderFooterViewDelegate.h"
#include "platform/ui/View.h"

#include <array>
#include <memory>
#include <vector>

namespace ui {
class Button;
class ImageView;
}

// The action footer under an order: up to three buttons, right-aligned with the first on the left. Reused
// between sections: every setBtnArray sets titles, colours, visibility and the bound action afresh.
class PersonalCenterMyOrderFooterView : public ui::View {
public:
    static constexpr double Height = 50;

    PersonalCenterMyOrderFooterView();
    const char* className() const override { return "PersonalCenterMyOrderFooterView"; }

    // Gives the three buttons the section as their tag.
    void setViewWithTag(int section);
    void setDelegate(std::weak_ptr<PersonalCenterMyOrderFooterViewDelegate> delegate) { m_delegate = std::move(delegate); }
    void setBtnArray(const std::vector<OrderAction>& entries);
    // Green for "确认收货" and "去支付", yellow for every other button.
    static void setBtnColor(ui::Button& button);

    const std::array<std::shared_ptr<ui::Button>, 3>& buttons() const { return m_buttons; }
    // Keeps the first button as fixbtn; the list does not call it.
    void viewWillAppear();
    std::shared_ptr<ui::Button> fixbtn() const { return m_fixbtn.lock(); }

    void layoutSubviews() override;

private:
    void bind(ui::Button& button, const OrderAction& entry);

    std::array<std::shared_ptr<ui::Button>, 3> m_buttons;
    std::shared_ptr<ui::View> m_line;
    std::shared_ptr<ui::ImageView> m_bottom;
    std::weak_ptr<PersonalCenterMyOrderFooterViewDelegate> m_delegate;
    std::weak_ptr<ui::Button> m_fixbtn;
};
