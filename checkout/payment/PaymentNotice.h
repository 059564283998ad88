#pragma once

#include "app/KeptPayment.h"
#include "app/Record.h"
#include "app/RequestRoad.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class BaseViewController;

// Telling the operator that a goods order was paid ("payOrderByOrderNo"): the goods road of the payment keeper
// (app/PaymentKeeper.h), which keeps the payment the wallet made in the local store before the notice goes out
// and until the operator acknowledges it, so that a lost answer or a restart tells the operator again instead of
// leaving the order unpaid, and the pay page never hands the same trade to the wallet twice.
namespace PaymentNotice {

inline constexpr const char* kModule = "rest/goodsModuleInfo";
inline constexpr const char* kOperation = "payOrderByOrderNo";

// The signed-in resident's kept payment of this trade number, or that pays the order of this number, if any.
std::optional<KeptPayment> kept(const std::optional<std::string>& tradeNo);

// The goods payment of `tradeNo` with its notice, as the keeper keeps it.
KeptPayment payment(const std::optional<std::string>& tradeNo, std::vector<std::string> orderNos, int64_t amountCents);

using Recorded = std::function<void(const RecordList&)>;
using Refused = std::function<void()>;
// The notice of that trade was on its way already: nothing is sent, and the answer on its way lands the resident.
using OnItsWay = std::function<void()>;

// Keeps the payment of `tradeNo` (nothing is kept for an amount below one cent, which took no money, or
// without a trade number), then tells the operator through the screen's request road. A trade number that a
// kept payment already covers is told as that payment, under the number the wallet paid. An acknowledgement
// (the first element's "result" is "1") forgets the payment and goes to `recorded`; any other answer keeps it
// marked refused, tells the resident, and goes to `refused`; no answer leaves it kept and goes to `failed`; a notice
// of the trade on its way already sends nothing and goes to `onItsWay` before report returns.
void report(BaseViewController& road, const std::optional<std::string>& tradeNo, std::vector<std::string> orderNos,
    int64_t amountCents, Recorded recorded, Refused refused, OnItsWay onItsWay, RequestRoad::Failure failed);

// The vouchers text ("coupons") of an acknowledgement, or the empty text.
std::string coupons(const RecordList& reply);

}
