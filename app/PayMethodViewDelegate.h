#pragma once

#include "app/KeptPayment.h"

#include <optional>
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

    // The order the page pays, as the operator knows it (its road and order id): the pay page asks the operator
    // whether it is still payable before it hands anything to a wallet. None: the page asks nothing.
    struct PayableOrder {
        KeptPayment::Road road { KeptPayment::Road::Goods };
        std::string orderId;
    };
    virtual std::optional<PayableOrder> payableOrder() const { return std::nullopt; }
};
