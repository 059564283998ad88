#pragma once

#include "app/KeptPayment.h"
#include "app/PayMethodViewDelegate.h"
#include "home/bills/BillAmount.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class BaseViewController;

// The payment of a property bill or of a prepayment, as the bill page and the prepay page make it. The payment
// record is registered with the operator ("rest/chargeRecordInfo" "uploadPaymentRecord") under a new pay serial
// number, and the pay page opens for that trade. Once the wallet reports it paid, the payment goes to the payment
// keeper (app/PaymentKeeper.h), acknowledged by that very record sent again with the parameters it was
// registered with, answered "1": it stays kept, and is told again, until the operator answers.
class BillPayment : public std::enable_shared_from_this<BillPayment> {
public:
    static constexpr const char* kPaid = "缴费成功";
    static constexpr const char* kFailed = "缴费失败";

    explicit BillPayment(KeptPayment::Road road)
        : m_road(road)
    {
    }

    // Registers a payment record of `amount` for the house under `tradeNo`, then, once the operator accepts it,
    // opens the pay page for that trade over `page`, with `payer` as its delegate. `settled` runs when the
    // operator has answered or the exchange failed (which is told).
    void registerThenPay(const std::shared_ptr<BaseViewController>& page, std::weak_ptr<PayMethodViewDelegate> payer,
        const std::string& buildingId, const std::string& ownerId, const BillAmount& amount,
        const std::string& paymentType, const std::string& tradeNo, std::function<void()> settled = {});

    // The wallet paid the trade last registered: the keeper keeps it and tells the operator, through `page`;
    // "缴费成功" once the operator took it. A refusal is told by the keeper; no answer leaves it kept.
    void paid(const std::shared_ptr<BaseViewController>& page);
    // The wallet did not pay.
    void failed();

    // What the pay page asks the operator before it pays the trade last registered: its record among the house's
    // payment records and, for a bill, whether the house still owes `owedCents` (what it owed as the payment was
    // made; 0 asks nothing of it). None before a record was registered.
    std::optional<PayMethodViewDelegate::PayableOrder> payableOrder(int64_t owedCents = 0) const;

    // The payment last registered, with its acknowledgement, until another is.
    const std::optional<KeptPayment>& registered() const { return m_registered; }

private:
    KeptPayment::Road m_road;
    std::optional<KeptPayment> m_registered;
    bool m_reporting { false };
};
