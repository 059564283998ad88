#pragma once

#include "app/KeptPayment.h"
#include "app/PayMethodViewDelegate.h"
#include "app/Record.h"
#include "app/RequestRoad.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The one keeper of the payments the wallet made, for every road that hands money to a wallet. A road's page
// reports a payment here with what its acknowledgement needs (KeptPayment.h); the payment is kept in the local
// store before the acknowledgement goes out and forgotten only when the operator answers it positively, by that
// road's own rule. No answer leaves it kept, told again at the next tap, when the pay page comes back and when
// the app starts. A refusal keeps it too, marked refused: the trade is never handed to the wallet again, the
// resident is told that the wallet took the money and the operator has not accepted it, and neither the pay page
// nor the start tells it again by itself (only a road's page that reports it anew does).
namespace ui {
class ViewController;
}

namespace PaymentKeeper {

// The operator's answer to an acknowledgement: the reply's records of the road's element, or its text for a
// road whose reply is read as text.
struct Answer {
    RecordList records;
    std::optional<std::string> text;
};

using Acknowledged = std::function<void(const KeptPayment&, const Answer&)>;
using Refused = std::function<void(const KeptPayment&)>;

// The signed-in resident's kept payment of this trade number, or that pays the order of this number, if any.
std::optional<KeptPayment> kept(const std::optional<std::string>& tradeNo);
// All of the signed-in resident's kept payments, in the order they were kept.
std::vector<KeptPayment> keptPayments();

// The acknowledgement request of a payment: its own, or for a goods payment kept by an older app the notice
// "payOrderByOrderNo" of its trade number.
KeptPayment withAcknowledgement(KeptPayment payment);
// The payments of each road with their acknowledgements, as the pages report them:
// a group-buy order (trade: its order number), acknowledged by its tickets ("generateTicketsForGroupBuy");
KeptPayment groupBuyPayment(const std::string& orderNum, const std::string& orderId, int64_t amountCents);
// a service order or a booking (trade: its order number), acknowledged by "payOrder" read as text;
KeptPayment servicePayment(
    KeptPayment::Road road, const std::string& orderNo, const std::string& orderId, int64_t amountCents);
// a home-service web order (trade: its order number), acknowledged by "payOrder" read as records, "0" for done;
KeptPayment webPagePayment(const std::string& orderNo, const std::string& orderId, int64_t amountCents);
// a property bill or a prepayment (trade: its pay serial number), acknowledged by its payment record
// ("uploadPaymentRecord") sent again with exactly the parameters it was registered with, read as text.
KeptPayment billPayment(KeptPayment::Road road, const std::string& paySerNo, int64_t amountCents,
    std::vector<std::pair<std::string, std::string>> recordParameters);

// Whether the answer acknowledges the payment, by its road's rule.
bool acknowledges(const KeptPayment& payment, const Answer& answer);

// The acknowledgement of the trade is on its way already, sent by some road (a road's page, the pay page, the
// start), and its outcome is not known yet: told twice, the payment would be acknowledged twice and the resident
// land twice, so nothing is sent and the answer on its way lands the resident, once. The road hears it before report
// returns and clears what it set for its report (a busy flag, an overlay); it shows nothing else, or says that the
// payment waits for the operator's word.
using OnItsWay = std::function<void(const KeptPayment&)>;

// Keeps `payment` (nothing is kept for an amount below one cent, which took no money, or without a trade number)
// and sends its acknowledgement through `road`. A trade number that a kept payment already covers is told as that
// payment, with its own acknowledgement (one kept refused too: the road's page asked). A positive answer forgets the
// payment and goes to `acknowledged`; any other answer marks it refused, tells the resident (showRefusal) and goes to
// `refused`; no answer leaves it kept and goes to `failed`. While the acknowledgement of that trade is on its way,
// nothing is sent and the report goes to `onItsWay`. This is the one place that decides whether a payment is told:
// the pay page and the start report every kept payment here and hear the same outcomes.
void report(RequestRoad& road, KeptPayment payment, Acknowledged acknowledged, Refused refused, OnItsWay onItsWay,
    RequestRoad::Failure failed);

// What the operator says of an order before a wallet is handed its payment: still to be paid, paid already,
// closed (cancelled, or closed by the operator), not known to it (nothing to pay either), or, for sub-orders paid
// by one payment, some paid already and the others still to be paid (each is then paid on its own).
enum class Payability { Payable, Paid, Closed, Unknown, PartlyPaid };
// The answer, with what the resident reads of it (payabilityText, or for sub-orders partly paid the numbers of
// those paid and those still to be paid).
using PayabilityAnswer = std::function<void(Payability, const std::string& why)>;
// Asks the operator whether the order can still be paid. An order of the shop, the services or the group-buys is
// asked by the operator's own detail of the road's orders ("getOrderDetail", or "getOrderDetailForGroupBuy" for a
// group-buy): paid when its "ifPay" says so, closed when its state is "已关闭", unknown when the reply holds no
// order; several sub-orders paid together are payable only when each is (closed or unknown when one is, paid when
// all are, partly paid when some are and the others are payable). A bill or a prepayment is asked by its house's
// payment records ("paymentRecordList"): paid once the record of its pay serial number is confirmed, unknown when
// the records name their serial numbers and not this one; a bill's payment is paid too when the house owes less
// than when it was made ("paymentList"), the bill having been paid another way. No order id, or for a record no
// house, is payable without asking. No answer goes to `failed`.
void askPayable(RequestRoad& road, const PayMethodViewDelegate::PayableOrder& order, PayabilityAnswer answer,
    RequestRoad::Failure failed);
// What the resident reads on the pay page of an order that cannot be paid, or of a payment kept until the
// operator acknowledges it (the money is taken, the confirmation is on its way, with the trade number).
std::string payabilityText(Payability);
// The words of sub-orders partly paid: which are paid, which are still to be paid, and where to pay them.
std::string partlyPaidText(const std::vector<std::string>& paid, const std::vector<std::string>& open);
std::string keptText(const KeptPayment& payment);

// The page a road's resident lands on once a kept payment of it is acknowledged, set at start-up by the road's
// subsystem (the group-buy's purchase success with the tickets); null for a road without one.
using Landing = std::function<std::shared_ptr<ui::ViewController>(const KeptPayment&, const Answer&)>;
void setLanding(KeptPayment::Road road, Landing landing);
std::shared_ptr<ui::ViewController> landing(const KeptPayment& payment, const Answer& answer);

// What the resident reads about a refused payment: the wallet took the money, the operator has not accepted it,
// and the trade number to show customer service.
std::string refusalText(const KeptPayment& payment);
// The alert with that text; one at a time.
void showRefusal(const KeptPayment& payment);

}
