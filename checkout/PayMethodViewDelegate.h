#pragma once

// What the pay-method page tells the page that opened it. Both are optional.
class PayMethodViewDelegate {
public:
    virtual ~PayMethodViewDelegate() = default;
    virtual void paymentOkTodo() { }
    virtual void paymentFailTodo() { }
};
