#pragma once

#include "app/BaseViewController.h"
#include "app/Record.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <memory>
#include <string>

// Entering a coupon number ("使用优惠券"): the number is checked with the server, then a new, empty order page
// is opened. The field's return key checks the number as the button does. A number the server does not know is
// not verified: an alert says so and lets the resident type it again. A check that did not come (a failed request)
// says the failure and keeps the number to be checked again.
class UseCouponsViewController : public BaseViewController, public ui::TextFieldDelegate {
public:
    std::string className() const override { return "UseCouponsViewController"; }

    void viewDidLoad() override;

    void verifiCouponsBtn();
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // Handed the checked batch's second "coupons" element, when the reply has one.
    std::function<void(const Record&)> selectCouponsId;

    const std::shared_ptr<ui::TextField>& couponsTextFileld() const { return m_couponsTextFileld; }

private:
    void sayNotVerified();

    std::shared_ptr<ui::TextField> m_couponsTextFileld;
};
