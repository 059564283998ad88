#pragma once

#include "app/BaseViewController.h"

// The resident's coupons. Its back arrow returns one page, or to the root of the stack when asked to.
// The coupon list comes later.
class CouponViewController : public BaseViewController {
public:
    std::string className() const override { return "CouponViewController"; }

    void viewDidLoad() override;
    void navBarLeftItemBackBtnClick() override;

    bool leftBtnBackToRoot() const { return m_leftBtnBackToRoot; }
    void setLeftBtnBackToRoot(bool toRoot) { m_leftBtnBackToRoot = toRoot; }

private:
    bool m_leftBtnBackToRoot { false };
};
