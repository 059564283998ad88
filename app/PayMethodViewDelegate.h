#pragma once

#include <string>

// What the pay-method page tells the page that opened it. All are optional. A delegate that implements
// only one form of paymentOkTodo brings the other in with `using PayMethodViewDelegate::paymentOkTodo;`.
class PayMethodViewDelegate {
public:
    virtual ~PayMethodViewDelegate() = default;
    // A payment succeeded, on either road.
    virtual void paymentOkTodo() { }
    // An Alipay payment succeeded, right after paymentOkTodo(); the argument is Alipay's result text.
    virtual void paymentOkTodo(const std::string& alipayResult) { }
    // A payment failed or was cancelled, on either road.
    virtual void paymentFailTodo() { }
};
