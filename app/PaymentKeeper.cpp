/*
 * Keeps wallet payments in the local store until the operator acknowledges them, and asks the
 * operator whether an order can still be paid. report keeps a new payment, or takes the kept
 * payment that covers its trade or order number. It then sends that payment's acknowledgement
 * through the given RequestRoad, unless one for the same trade is already outstanding. On the
 * answer, report either forgets the payment and posts changes, or marks it refused and shows an
 * alert. Outstanding acknowledgements live in a static map of weak pointers keyed by trade number
 * and owned by the request's handlers. askPayable reduces per-order details, or a house's payment
 * records and unpaid amount, to one Payability with its text.
 */
#include "app/PaymentKeeper.h"

#include "app/Changes.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/ShopCartModel.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <map>
#include <memory>

namespace PaymentKeeper {

// Only the payments kept under the logged-in user's id.
std::vector<KeptPayment> keptPayments()
{
    return DBOperation::Instance().keptPayments(LoginConfig::Instance().userID());
}

// A payment is found by its trade number or by any of its order numbers. A group-buy payment kept
// with {orderNum, orderId} is found by either. An absent or empty number finds nothing.
std::optional<KeptPayment> kept(const std::optional<std::string>& tradeNo)
{
    if (!tradeNo || tradeNo->empty())
        return std::nullopt;
    for (auto& payment : keptPayments()) {
        auto& orders = payment.orderNos;
        if (payment.tradeNo == *tradeNo || std::find(orders.begin(), orders.end(), *tradeNo) != orders.end())
            return payment;
    }
    return std::nullopt;
}

// A default acknowledgement is given only to a goods payment that carries none: payOrderByOrderNo
// with its trade number, read as records under "list". Other roads keep what they carry, and an
// empty operation makes report give up.
KeptPayment withAcknowledgement(KeptPayment payment)
{
    if (payment.operation.empty() && payment.road == KeptPayment::Road::Goods) {
        payment.module = "rest/goodsModuleInfo";
        payment.operation = "payOrderByOrderNo";
        payment.parameters = { { "orderNo", payment.tradeNo } };
        payment.element = "list";
    }
    return payment;
}

namespace {

    // An empty element makes report read the answer as text instead of records.
    KeptPayment keptPaymentOf(KeptPayment::Road road, const std::string& tradeNo, std::vector<std::string> orderNos,
        int64_t amountCents, const char* operation, std::vector<std::pair<std::string, std::string>> parameters,
        const char* element, const char* module = "rest/goodsModuleInfo")
    {
        KeptPayment payment;
        payment.tradeNo = tradeNo;
        payment.orderNos = std::move(orderNos);
        payment.amountCents = amountCents;
        payment.road = road;
        payment.module = module;
        payment.operation = operation;
        payment.parameters = std::move(parameters);
        payment.element = element;
        return payment;
    }

}

// The trade number is the group-buy order number, and both numbers are kept as its orders. Tickets
// are generated by order id and come back as "groupBuyOrder" records.
KeptPayment groupBuyPayment(const std::string& orderNum, const std::string& orderId, int64_t amountCents)
{
    return keptPaymentOf(KeptPayment::Road::GroupBuy, orderNum, { orderNum, orderId }, amountCents,
        "generateTicketsForGroupBuy", { { "orderId", orderId } }, "groupBuyOrder");
}

// No element, so the answer is text, which acknowledges only when it is "1".
KeptPayment servicePayment(
    KeptPayment::Road road, const std::string& orderNo, const std::string& orderId, int64_t amountCents)
{
    return keptPaymentOf(road, orderNo, { orderNo, orderId }, amountCents, "payOrder", { { "orderId", orderId } }, "");
}

KeptPayment webPagePayment(const std::string& orderNo, const std::string& orderId, int64_t amountCents)
{
    return keptPaymentOf(KeptPayment::Road::WebPage, orderNo, { orderNo, orderId }, amountCents, "payOrder",
        { { "orderId", orderId } }, "list");
}

// A bill or prepayment is keyed by its pay serial number and acknowledged by uploading its record
// with the caller's parameters to the charge-record module.
KeptPayment billPayment(KeptPayment::Road road, const std::string& paySerNo, int64_t amountCents,
    std::vector<std::pair<std::string, std::string>> recordParameters)
{
    return keptPaymentOf(road, paySerNo, { paySerNo }, amountCents, "uploadPaymentRecord", std::move(recordParameters),
        "", "rest/chargeRecordInfo");
}

bool acknowledges(const KeptPayment& payment, const Answer& answer)
{
    auto firstResult = [&answer]() -> std::optional<std::string> {
        if (answer.records.empty())
            return std::nullopt;
        auto found = answer.records.front().find("result");
        if (found == answer.records.front().end())
            return std::nullopt;
        return found->second;
    };
    switch (payment.road) {
    case KeptPayment::Road::Goods:
        // A missing first record or "result" key gives no value, which differs from "1" and counts
        // as a refusal.
        return firstResult() == "1";
    case KeptPayment::Road::GroupBuy:
        // The order comes back with its tickets only once it is paid.
        return !answer.records.empty();
    case KeptPayment::Road::WebPage:
        // The home-service web orders' own road, where "0" says the payment was recorded.
        return firstResult() == "0";
    case KeptPayment::Road::Booking:
        // The booking form takes "0", and no answer, as a refusal.
        return answer.text && !answer.text->empty() && *answer.text != "0";
    case KeptPayment::Road::ServiceOrder:
    case KeptPayment::Road::Bill:
    case KeptPayment::Road::Prepay:
        // An absent text compares unequal to "1", so no answer counts as a refusal.
        return answer.text == "1";
    }
    // Reached only by a road value outside the listed cases.
    return false;
}

namespace {

    // An acknowledgement on its way. Its request's handlers hold it, so one whose handlers went without an outcome
    // (its road dropped them) is on its way no more.
    struct Telling { };

    std::map<std::string, std::weak_ptr<Telling>>& tellings()
    {
        static std::map<std::string, std::weak_ptr<Telling>> byTradeNo;
        return byTradeNo;
    }

    // The outcome of the trade's acknowledgement is known.
    void told(const std::string& tradeNo, const std::shared_ptr<Telling>& telling)
    {
        auto found = tellings().find(tradeNo);
        // Erased only when the entry is this very telling: a newer telling for the same trade
        // keeps its mark, and an expired entry locks to null and never matches.
        if (found != tellings().end() && found->second.lock() == telling)
            tellings().erase(found);
    }

    // Whether the acknowledgement of the trade's payment was sent by some road and its outcome is not known yet.
    bool onItsWayAlready(const std::string& tradeNo)
    {
        auto found = tellings().find(tradeNo);
        if (found == tellings().end())
            return false;
        // The handlers were dropped without an outcome, so the stale entry goes and the
        // acknowledgement may be sent again.
        if (found->second.expired()) {
            tellings().erase(found);
            return false;
        }
        return true;
    }

}

void report(RequestRoad& road, KeptPayment payment, Acknowledged acknowledged, Refused refused, OnItsWay onItsWay,
    RequestRoad::Failure failed)
{
    auto& store = DBOperation::Instance();
    if (auto keptOne = kept(payment.tradeNo)) {
        // One of the orders a kept payment paid (a sub-order of a main number, say): the operator hears of that
        // payment, as it was kept.
        payment = *keptOne;
    } else if (!payment.tradeNo.empty() && payment.amountCents > 0) {
        payment.account = LoginConfig::Instance().userID();
        // A payment that cannot be kept is still acknowledged; only the log tells of it.
        if (!store.keepPayment(payment))
            foundation::Log::warning("payment keeper: cannot keep the payment of " + payment.tradeNo);
    }
    payment = withAcknowledgement(std::move(payment));
    if (payment.operation.empty()) {
        foundation::Log::warning("payment keeper: no acknowledgement for " + payment.tradeNo);
        // Without an operation no request is sent and none of the callbacks runs.
        return;
    }
    // The check and the mark are one step: nothing runs between them on the main thread.
    if (onItsWayAlready(payment.tradeNo)) {
        foundation::Log::info("payment keeper: the acknowledgement of " + payment.tradeNo + " is on its way already");
        if (onItsWay)
            onItsWay(payment);
        return;
    }
    auto telling = std::make_shared<Telling>();
    // A payment without a trade number is never marked, so each report of it sends its own
    // request.
    if (!payment.tradeNo.empty())
        tellings()[payment.tradeNo] = telling;
    // A failure clears this telling's mark too, so a later report can send again.
    failed = std::move(failed).after([tradeNo = payment.tradeNo, telling] { told(tradeNo, telling); });
    auto answered = [payment, acknowledged = std::move(acknowledged), refused = std::move(refused)](Answer answer) {
        if (!acknowledges(payment, answer)) {
            auto marked = payment;
            marked.refused = true;
            // Kept only when it was kept: a payment below one cent took no money.
            if (kept(payment.tradeNo))
                DBOperation::Instance().keepPayment(marked);
            foundation::Log::warning("payment keeper: the operator refused the payment of " + payment.tradeNo);
            // The alert appears only when money was taken and there is a trade number to show.
            if (marked.amountCents > 0 && !marked.tradeNo.empty())
                showRefusal(marked);
            if (refused)
                refused(marked);
            return;
        }
        // Once acknowledged, the payment leaves the store, so kept() and keptText no longer find
        // it.
        if (!payment.tradeNo.empty())
            DBOperation::Instance().forgetPayment(payment.tradeNo);
        // A paid order, and a group-buy's tickets, show as paid wherever they are shown.
        Changes::post(Changes::Kind::Orders);
        if (payment.road == KeptPayment::Road::GroupBuy)
            Changes::post(Changes::Kind::Tickets);
        if (payment.road == KeptPayment::Road::Bill || payment.road == KeptPayment::Road::Prepay)
            Changes::post(Changes::Kind::Bills);
        if (acknowledged)
            acknowledged(payment, answer);
    };
    // On its way no more once its outcome is known, before the road hears it.
    auto heard = [answered, tradeNo = payment.tradeNo, telling](Answer answer) {
        told(tradeNo, telling);
        answered(std::move(answer));
    };
    // An empty element means a text answer; otherwise the answer is the records under that
    // element.
    if (payment.element.empty()) {
        road.getStringFromServer(
            payment.module, payment.operation, payment.parameters,
            [heard](std::optional<std::string> text) {
                heard(Answer { {}, std::move(text) });
            },
            std::move(failed));
    } else {
        road.getArrayFromServer(
            payment.module, payment.operation, payment.parameters, payment.element,
            [heard](RecordList records) {
                heard(Answer { std::move(records), std::nullopt });
            },
            std::move(failed));
    }
}

namespace {

    std::map<KeptPayment::Road, Landing>& keeperLandings()
    {
        static std::map<KeptPayment::Road, Landing> registered;
        return registered;
    }

}

// A later landing for the same road replaces the earlier one.
void setLanding(KeptPayment::Road road, Landing landing) { keeperLandings()[road] = std::move(landing); }

std::shared_ptr<ui::ViewController> landing(const KeptPayment& payment, const Answer& answer)
{
    auto found = keeperLandings().find(payment.road);
    // A road with no landing, or with an empty one, gets no page and only a warning.
    if (found == keeperLandings().end() || !found->second) {
        foundation::Log::warning(
            std::string("payment keeper: no landing for the road ") + KeptPayment::roadName(payment.road));
        return nullptr;
    }
    return found->second(payment, answer);
}

namespace {

    std::string valueOf(const Record& record, const char* key)
    {
        auto found = record.find(key);
        return found == record.end() ? std::string() : found->second;
    }

    // What the operator's detail of an order says of it.
    Payability orderPayability(const RecordList& records)
    {
        // No detail record means the operator doesn't know the order.
        if (records.empty())
            return Payability::Unknown;
        auto paid = valueOf(records.front(), "ifPay");
        // Any "ifPay" other than empty or "0", such as "1", counts as paid before the state is
        // looked at.
        if (!paid.empty() && paid != "0")
            return Payability::Paid;
        if (valueOf(records.front(), "state") == "已关闭")
            return Payability::Closed;
        return Payability::Payable;
    }

    // Orders paid by one payment: paid when all are; else closed or unknown when one is; else partly paid when
    // one is; else payable.
    Payability together(const std::vector<Payability>& each)
    {
        auto all = [&each](Payability payability) {
            return std::all_of(each.begin(), each.end(), [payability](Payability one) { return one == payability; });
        };
        auto any = [&each](Payability payability) {
            return std::find(each.begin(), each.end(), payability) != each.end();
        };
        // For example, {Paid, Payable} gives PartlyPaid, {Paid, Closed} gives Closed and {Payable,
        // Payable} gives Payable.
        if (all(Payability::Paid))
            return Payability::Paid;
        for (auto payability : { Payability::Closed, Payability::Unknown }) {
            if (any(payability))
                return payability;
        }
        return any(Payability::Paid) ? Payability::PartlyPaid : Payability::Payable;
    }

    void askOrdersPayable(RequestRoad& road, const PayMethodViewDelegate::PayableOrder& order, PayabilityAnswer answer,
        RequestRoad::Failure failed)
    {
        std::vector<std::string> orderIds;
        // Empty and repeated ids are dropped, and the main order id goes first unless a sub-order
        // already named it.
        for (auto& id : order.moreOrderIds) {
            if (!id.empty() && std::find(orderIds.begin(), orderIds.end(), id) == orderIds.end())
                orderIds.push_back(id);
        }
        if (!order.orderId.empty() && std::find(orderIds.begin(), orderIds.end(), order.orderId) == orderIds.end())
            orderIds.insert(orderIds.begin(), order.orderId);
        // With no id to ask about, the order is payable, and its text is empty.
        if (orderIds.empty()) {
            answer(Payability::Payable, payabilityText(Payability::Payable));
            return;
        }
        // Every order's answer is awaited; the first failure is the outcome, and later answers are dropped.
        struct Asking {
            size_t left { 0 };
            bool over { false };
            std::vector<Payability> answers;
            std::vector<std::string> paidNumbers, openNumbers;
            PayabilityAnswer answer;
            std::optional<RequestRoad::Failure> failed;
        };
        // Shared by every request's handlers, so it lives until the last of them goes.
        auto asking = std::make_shared<Asking>();
        asking->left = orderIds.size();
        asking->answer = std::move(answer);
        asking->failed = std::move(failed);
        bool groupBuy = order.road == KeptPayment::Road::GroupBuy;
        for (auto& orderId : orderIds) {
            road.getArrayFromServer(
                "rest/goodsModuleInfo", groupBuy ? "getOrderDetailForGroupBuy" : "getOrderDetail", std::string("GET"),
                Parameters { { "orderId", orderId } }, groupBuy ? "groupBuyOrder" : "crmOrder",
                [asking, orderId](RecordList records) {
                    if (asking->over)
                        return;
                    auto payability = orderPayability(records);
                    asking->answers.push_back(payability);
                    // The resident knows a sub-order by its number, as its order list shows it.
                    auto number = records.empty() ? std::string() : valueOf(records.front(), "orderNum");
                    // Closed and unknown orders are listed in neither group; they decide the
                    // outcome on their own.
                    if (payability == Payability::Paid)
                        asking->paidNumbers.push_back(number.empty() ? orderId : number);
                    else if (payability == Payability::Payable)
                        asking->openNumbers.push_back(number.empty() ? orderId : number);
                    // On the last answer the outcome is given. Paid "A1" with payable "A2" gives
                    // PartlyPaid, with a text naming A1 as paid and A2 as open.
                    if (--asking->left == 0) {
                        asking->over = true;
                        auto outcome = together(asking->answers);
                        asking->answer(outcome,
                            outcome == Payability::PartlyPaid
                                ? partlyPaidText(asking->paidNumbers, asking->openNumbers)
                                : payabilityText(outcome));
                    }
                },
                RequestFailure::said([asking](const RequestError& error) {
                    // Only the first failure is the outcome; the caller's way says it.
                    if (asking->over)
                        return;
                    asking->over = true;
                    if (asking->failed)
                        (*asking->failed)(error);
                }));
        }
    }

    // A bill's payment whose record waits for its payment: paid when the house owes less than when it was made.
    void askBillOwed(RequestRoad& road, const PayMethodViewDelegate::PayableOrder& order, PayabilityAnswer answer,
        RequestRoad::Failure failed)
    {
        // Only a bill with a positive owed amount can be judged this way; anything else is let
        // through as payable.
        if (order.road != KeptPayment::Road::Bill || order.owedCents <= 0) {
            answer(Payability::Payable, payabilityText(Payability::Payable));
            return;
        }
        road.getArrayFromServer(
            "rest/chargeRecordInfo", "paymentList", std::string("GET"), Parameters { { "buildingId", order.buildingId } },
            "payment",
            [answer, owed = order.owedCents](RecordList records) {
                if (records.empty()) {
                    answer(Payability::Payable, payabilityText(Payability::Payable));
                    return;
                }
                // If the house owed 10000 cents at payment and now owes 4000, the bill is paid;
                // still owing 10000 leaves it payable.
                auto unpaid = ShopCartModel::priceCents(valueOf(records.front(), "unpaidAmount"));
                auto payability = unpaid < owed ? Payability::Paid : Payability::Payable;
                answer(payability, payabilityText(payability));
            },
            std::move(failed));
    }

    void askRecordPayable(RequestRoad& road, const PayMethodViewDelegate::PayableOrder& order, PayabilityAnswer answer,
        RequestRoad::Failure failed)
    {
        // Without a serial number or a building there is nothing to look up, so the payment goes
        // on.
        if (order.orderId.empty() || order.buildingId.empty()) {
            answer(Payability::Payable, payabilityText(Payability::Payable));
            return;
        }
        // Without the owner's phone the records can't be listed, so only the owed amount is
        // compared.
        if (order.ownerPhone.empty()) {
            askBillOwed(road, order, std::move(answer), std::move(failed));
            return;
        }
        auto* through = &road;
        road.getArrayFromServer(
            "rest/chargeRecordInfo", "paymentRecordList", std::string("GET"),
            Parameters { { "buildingId", order.buildingId }, { "phone", order.ownerPhone } }, "paymentRecord",
            [through, order, answer, failed](RecordList records) {
                bool serialsNamed = false;
                const Record* ours = nullptr;
                for (auto& record : records) {
                    auto serial = valueOf(record, "paySerNo");
                    serialsNamed = serialsNamed || !serial.empty();
                    // The first record whose serial number equals the order id is this payment's.
                    if (!ours && serial == order.orderId)
                        ours = &record;
                }
                // An operator that does not name the records' serial numbers cannot say: the payment goes on.
                if (!ours) {
                    // Records with serial numbers but none of ours mean the operator doesn't know
                    // this payment.
                    if (serialsNamed)
                        answer(Payability::Unknown, payabilityText(Payability::Unknown));
                    else
                        askBillOwed(*through, order, answer, failed);
                    return;
                }
                // A record in state "2" counts as paid; any other state goes on to the owed-amount
                // check.
                if (valueOf(*ours, "state") == "2") {
                    answer(Payability::Paid, payabilityText(Payability::Paid));
                    return;
                }
                // The road's page is kept alive while its callbacks run: it asks on.
                askBillOwed(*through, order, answer, failed);
            },
            failed);
    }

}

void askPayable(RequestRoad& road, const PayMethodViewDelegate::PayableOrder& order, PayabilityAnswer answer,
    RequestRoad::Failure failed)
{
    // Bills and prepayments are judged by payment records, and every other road by order details.
    if (order.road == KeptPayment::Road::Bill || order.road == KeptPayment::Road::Prepay)
        askRecordPayable(road, order, std::move(answer), std::move(failed));
    else
        askOrdersPayable(road, order, std::move(answer), std::move(failed));
}

// Payable has an empty text, and PartlyPaid gets the general sentence that names no orders.
std::string payabilityText(Payability payability)
{
    switch (payability) {
    case Payability::Payable:
        return {};
    case Payability::Paid:
        return "该订单已支付，无需再次付款";
    case Payability::Closed:
        return "该订单已关闭，不能再付款";
    case Payability::Unknown:
        return "未找到该订单，不能付款";
    case Payability::PartlyPaid:
        return partlyPaidText({}, {});
    }
    return {};
}

std::string partlyPaidText(const std::vector<std::string>& paid, const std::vector<std::string>& open)
{
    // Numbers are joined with "、": {"A1", "A2"} gives "A1、A2".
    auto joined = [](const std::vector<std::string>& numbers) {
        std::string text;
        for (auto& number : numbers)
            text += (text.empty() ? "" : "、") + number;
        return text;
    };
    // With either list empty, the general sentence is used instead of the one that names the
    // orders.
    if (paid.empty() || open.empty())
        return "该订单已部分支付，其余订单请到实物订单中支付";
    return "该订单已部分支付：订单" + joined(paid) + "已支付，订单" + joined(open) + "尚未支付，请到实物订单中支付";
}

std::string keptText(const KeptPayment& payment)
{
    // A refused payment shows the refusal text; any other shows the waiting text with its amount
    // and trade number.
    if (payment.refused)
        return refusalText(payment);
    return "您已付款￥" + ShopCartModel::priceText(payment.amountCents)
        + "，钱包已扣款，正在等待平台确认，确认后将自动跳转，请勿重复支付。交易号：" + payment.tradeNo;
}

std::string refusalText(const KeptPayment& payment)
{
    return "您已通过钱包付款￥" + ShopCartModel::priceText(payment.amountCents)
        + "，但平台尚未确认收到这笔款项，请勿重复支付。请联系客服处理，并出示交易号：" + payment.tradeNo;
}

void showRefusal(const KeptPayment& payment)
{
    // At most one refusal alert is up at a time: a refusal that comes while one is visible shows
    // nothing.
    static std::weak_ptr<ui::AlertView> shown;
    if (auto open = shown.lock(); open && open->isVisible())
        return;
    // The alert has no delegate and a single button.
    auto alert = std::make_shared<ui::AlertView>("付款未被确认", refusalText(payment),
        std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string> {});
    shown = alert;
    alert->show();
}

}
