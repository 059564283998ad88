/*
 * Builds a goods-road payment from a trade number, order numbers and an amount in cents, and hands
 * it to the payment keeper to report to the operator. report turns the keeper's three outcome
 * callbacks into plain ones, any of which may be empty, and passes the failure callback through
 * unchanged.
 */
#include "checkout/payment/PaymentNotice.h"

#include "app/BaseViewController.h"
#include "app/PaymentKeeper.h"

namespace PaymentNotice {

std::optional<KeptPayment> kept(const std::optional<std::string>& tradeNo) { return PaymentKeeper::kept(tradeNo); }

KeptPayment payment(const std::optional<std::string>& tradeNo, std::vector<std::string> orderNos, int64_t amountCents)
{
    KeptPayment payment;
    // Without a trade number the payment carries an empty one, and no orderNo parameter is added
    // below.
    payment.tradeNo = tradeNo.value_or("");
    payment.orderNos = std::move(orderNos);
    payment.amountCents = amountCents;
    payment.road = KeptPayment::Road::Goods;
    payment.module = kModule;
    payment.operation = kOperation;
    if (tradeNo)
        payment.parameters.emplace_back("orderNo", *tradeNo);
    payment.element = "list";
    return payment;
}

void report(BaseViewController& road, const std::optional<std::string>& tradeNo, std::vector<std::string> orderNos,
    int64_t amountCents, Recorded recorded, Refused refused, OnItsWay onItsWay, RequestRoad::Failure failed)
{
    PaymentKeeper::report(
        road, payment(tradeNo, std::move(orderNos), amountCents),
        [recorded = std::move(recorded)](const KeptPayment&, const PaymentKeeper::Answer& answer) {
            // Only the answer's records reach the caller; an empty callback is skipped.
            if (recorded)
                recorded(answer.records);
        },
        [refused = std::move(refused)](const KeptPayment&) {
            if (refused)
                refused();
        },
        [onItsWay = std::move(onItsWay)](const KeptPayment&) {
            if (onItsWay)
                onItsWay();
        },
        std::move(failed));
}

std::string coupons(const RecordList& reply)
{
    // An empty reply, or a first record without "coupons", gives an empty string.
    if (reply.empty())
        return {};
    auto found = reply.front().find("coupons");
    return found == reply.front().end() ? std::string() : found->second;
}

}
