/*
 * Screen for entering a code: a text field and an orange verify button, laid out full width with
 * 15-point margins. Tapping the button takes the typed text, leaves the navigation stack, then
 * passes the text to the block the opener set. The opener learns the code only through that block.
 */
#include "groupbuy/coupons/CouponVerifyViewController.h"

#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

#include <algorithm>

namespace {

const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };

}

void CouponVerifyViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("验证码");
    m_couponNoTextField = ui::make<ui::TextField>();
    m_couponNoTextField->setPlaceholder("请输入优惠券验证码");
    m_couponNoTextField->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    m_couponNoTextField->setBackgroundColor(ui::Color::whiteColor());
    m_verifyBtn = ui::Button::make();
    m_verifyBtn->setTitle("验证", ui::Normal);
    m_verifyBtn->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_verifyBtn->setBackgroundColor(kOrange);
    // The button holds the page only weakly, so the page's own button does not keep it alive; a
    // tap after the page is gone does nothing.
    std::weak_ptr<CouponVerifyViewController> weak
        = std::static_pointer_cast<CouponVerifyViewController>(shared_from_this());
    m_verifyBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickVerifyBtn();
    });
    view()->addSubview(m_couponNoTextField);
    view()->addSubview(m_verifyBtn);
}

void CouponVerifyViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has built the views; the guard skips it until then.
    if (!m_couponNoTextField)
        return;
    // For a 375-point width both views are 345 wide; widths under 30 clamp to 0 rather than go
    // negative.
    double inner = std::max(0.0, view()->bounds().width() - 30);
    m_couponNoTextField->setFrame(ui::Rect(15, 20, inner, 44));
    m_verifyBtn->setFrame(ui::Rect(15, 84, inner, 44));
}

void CouponVerifyViewController::clickVerifyBtn()
{
    // Copies of the block and the text are taken before popping, so neither depends on this page
    // after it leaves the stack.
    auto block = m_couponCode;
    auto code = m_couponNoTextField->text();
    // Without a navigation controller nothing is popped, but the block still gets the code.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
    // With no block set, the code is dropped.
    if (block)
        block(code);
}
