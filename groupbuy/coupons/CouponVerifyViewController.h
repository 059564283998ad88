#pragma once

#include "app/BaseViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class TextField;
}

// "验证码": the resident types a coupon or gift-pack code; the verify button hands it to the opener's block
// and leaves. The code is a bearer value: it goes to the block and nowhere else.
class CouponVerifyViewController : public BaseViewController {
public:
    using CouponCode = std::function<void(const std::string& code)>;

    std::string className() const override { return "CouponVerifyViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void setCouponCode(CouponCode block) { m_couponCode = std::move(block); }
    void clickVerifyBtn();

    std::shared_ptr<ui::TextField> couponNoTextField() const { return m_couponNoTextField; }
    std::shared_ptr<ui::Button> verifyBtn() const { return m_verifyBtn; }

private:
    CouponCode m_couponCode;
    std::shared_ptr<ui::TextField> m_couponNoTextField;
    std::shared_ptr<ui::Button> m_verifyBtn;
};
