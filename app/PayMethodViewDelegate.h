#pragma once

#include "app/KeptPayment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // The wallet refused a payment as made already, and the operator says the order is paid: paid by another home
    // of the resident, not by this phone, which keeps no payment of it. A page whose acknowledgement of a payment
    // only its payer may send says so without one; by default the page lands as after its own payment.
    virtual void paidElsewhere() { paymentOkTodo(); }

    // The order the page pays, as the operator knows it (its road and order id): the pay page asks the operator
    // whether it is still payable before it hands anything to a wallet. None: the page asks nothing.
    // A goods order submitted in several sub-orders names each of them, all paid by one payment: it is payable only
    // while every one is. A bill or a prepayment names its payment record by the pay serial number, found among its
    // house's payment records (listed by the owner's phone); a bill's payment also says what the house owed when it
    // was made, as owing less since means that the bill was paid another way.
    struct PayableOrder {
        KeptPayment::Road road { KeptPayment::Road::Goods };
        std::string orderId;
        std::vector<std::string> moreOrderIds {};
        std::string buildingId {};
        std::string ownerPhone {};
        int64_t owedCents { 0 };
    };
    virtual std::optional<PayableOrder> payableOrder() const { return std::nullopt; }
};
