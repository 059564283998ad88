#pragma once

#include "app/BaseViewController.h"
#include "checkout/PayMethodViewDelegate.h"

#include <memory>

// The payment page shared by every ordering page. Only its WeChat result wiring is here yet: the app
// delegate's payment-result block calls this page's delegate, paymentOkTodo for a paid order and
// paymentFailTodo for any other end.
class PayMethodViewController : public BaseViewController {
public:
    std::string className() const override { return "PayMethodViewController"; }

    // Base set-up, then waitForWxPayResult.
    void viewDidLoad() override;

    std::shared_ptr<PayMethodViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PayMethodViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Sets the app delegate's WeChat payment-result block to this page. The block answers one result and
    // keeps the page alive until then, so the page calls this again before each WeChat payment it starts.
    void waitForWxPayResult();

private:
    std::weak_ptr<PayMethodViewDelegate> m_delegate;
};
