#include "checkout/payment/PaymentNotice.h"

#include "app/BaseViewController.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "checkout/CheckoutReplies.h"
#include "platform/foundation/Log.h"

#include <algorithm>

namespace PaymentNotice {

std::optional<KeptPayment> kept(const std::optional<std::string>& tradeNo)
{
    if (!tradeNo || tradeNo->empty())
        return std::nullopt;
    for (auto& payment : DBOperation::Instance().keptPayments(LoginConfig::Instance().userID())) {
        auto& orders = payment.orderNos;
        if (payment.tradeNo == *tradeNo || std::find(orders.begin(), orders.end(), *tradeNo) != orders.end())
            return payment;
    }
    return std::nullopt;
}

void report(BaseViewController& road, const std::optional<std::string>& tradeNo, std::vector<std::string> orderNos,
    int64_t amountCents, Recorded recorded, Refused refused, RequestRoad::Failure failed)
{
    Parameters parameters;
    auto told = tradeNo;
    if (auto keptOne = kept(tradeNo)) {
        // One of the orders a kept payment paid (a sub-order of a main number, say): the operator hears of that
        // payment under the number the wallet paid.
        told = keptOne->tradeNo;
    } else if (tradeNo && !tradeNo->empty() && amountCents > 0) {
        KeptPayment payment { LoginConfig::Instance().userID(), *tradeNo, std::move(orderNos), amountCents };
        if (!DBOperation::Instance().keepPayment(payment))
            foundation::Log::warning("payment notice: cannot keep the payment of " + *tradeNo);
    }
    if (told)
        parameters.emplace_back("orderNo", *told);
    road.getArrayFromServer(
        kModule, kOperation, parameters, "list",
        [told, recorded = std::move(recorded), refused = std::move(refused)](RecordList reply) {
            if (!CheckoutReplies::paymentRecorded(reply)) {
                if (refused)
                    refused();
                return;
            }
            if (told)
                DBOperation::Instance().forgetPayment(*told);
            if (recorded)
                recorded(reply);
        },
        std::move(failed));
}

std::string coupons(const RecordList& reply)
{
    if (reply.empty())
        return {};
    auto found = reply.front().find("coupons");
    return found == reply.front().end() ? std::string() : found->second;
}

}
