/*
 * Sends again, on its own, the signed-in resident's kept sub-orders that never got an answer, then
 * shows the resident the outcome. settleKept first tells kept payments again and resends the older
 * page's orders. Then, unless a settler is still sending or reporting, it sends the kept
 * sub-orders of one main order in parallel. answered counts the replies and, once all are in,
 * shows the notice and lands the resident on a result page, a zero-amount payment report or the
 * pay page. The one live settler sits in a file-level slot, which keeps it alive between callbacks
 * and lets isSettling see a send under way.
 */
#include "checkout/order/PendingOrderSettler.h"

#include "app/AppDelegate.h"
#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/PaymentKeeper.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/order/OrderSubmission.h"
#include "checkout/payment/PayMethodViewController.h"
#include "checkout/payment/PaymentNotice.h"
#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

std::shared_ptr<PendingOrderSettler>& settling()
{
    // The slot is replaced only when its settler is neither sending nor reporting.
    static std::shared_ptr<PendingOrderSettler> settler;
    return settler;
}

}

bool PendingOrderSettler::isSettling() { return settling() && settling()->m_sending; }

void PendingOrderSettler::settleKept(std::string notice)
{
    auto& login = LoginConfig::Instance();
    if (!login.userLogged())
        return;
    // Both run on every call, before the busy check, so they are not held back by a running
    // settler.
    tellKeptPayments();
    OrderSubmission::settleKeptOlderOrders();
    if (auto& running = settling(); running && (running->m_sending || running->m_reporting))
        return;
    auto kept = DBOperation::Instance().pendingSubOrders(login.userID());
    if (kept.empty())
        return;
    auto settler = std::make_shared<PendingOrderSettler>();
    // Only the first kept main order is taken; the others wait for a later call. Example: kept
    // A/1, A/2 and B/1 send A/1 and A/2 now.
    settler->m_mainOrderNo = kept.front().mainOrderNo;
    settler->m_notice = std::move(notice);
    for (auto& each : kept) {
        if (each.mainOrderNo == settler->m_mainOrderNo)
            settler->m_subOrders.push_back(std::move(each));
    }
    // A bare controller is the request road for all of this settler's requests, held as long as
    // the settler lives.
    settler->m_road = std::make_shared<BaseViewController>();
    settling() = settler;
    foundation::Log::info("order submission: settling " + settler->m_mainOrderNo);
    settler->send();
}

void PendingOrderSettler::tellKeptPayments()
{
    for (auto& payment : PaymentKeeper::keptPayments()) {
        // A payment the operator refused is told again only from its pay page: the resident was told what to do.
        if (payment.refused)
            continue;
        foundation::Log::info("payment keeper: telling again of " + payment.tradeNo);
        auto road = std::make_shared<BaseViewController>();
        // Each acknowledged payment lands through land() on the page that fits its road.
        PaymentKeeper::report(
            *road, payment, [](const KeptPayment& told, const PaymentKeeper::Answer& answer) { land(told, answer); },
            // Still not acknowledged: the payment stays kept for the next time.
            nullptr,
            // Sent by its pay page or an earlier start: that answer lands the resident.
            [](const KeptPayment&) {},
            RequestFailure::quiet("a kept payment told again by itself stays kept; its pay page says so"));
    }
}

void PendingOrderSettler::land(const KeptPayment& payment, const PaymentKeeper::Answer& answer)
{
    auto paid = "您已成功付款:￥" + ShopCartModel::priceText(payment.amountCents);
    // Deferred so the reply's coupons are read only on the roads that show them.
    auto coupons = [&answer] { return PaymentNotice::coupons(answer.records); };
    switch (payment.road) {
    case KeptPayment::Road::Goods:
        push(CommitResultViewController::make(CommitResultViewController::goodsOrder, "支付成功", paid, coupons()));
        return;
    case KeptPayment::Road::GroupBuy:
        push(PaymentKeeper::landing(payment, answer));
        return;
    case KeptPayment::Road::ServiceOrder:
    case KeptPayment::Road::Booking:
        push(CommitResultViewController::make(
            CommitResultViewController::serviceBooking, "支付成功", "订单编号:" + payment.tradeNo));
        return;
    case KeptPayment::Road::WebPage:
        push(CommitResultViewController::make(
            CommitResultViewController::homeServiceWebOrder, "支付成功", "订单编号:" + payment.tradeNo, coupons()));
        return;
    // Bills and prepayments land on no page, only a toast.
    case KeptPayment::Road::Bill:
    case KeptPayment::Road::Prepay:
        Common::showBottomToast("缴费成功");
        return;
    }
}

void PendingOrderSettler::send()
{
    // Set before any request, so settleKept and isSettling see the settler as busy until every
    // answer is in.
    m_sending = true;
    // Each callback holds the settler, so it outlives any replacement in the slot until its
    // replies arrive.
    auto self = shared_from_this();
    for (auto& subOrder : m_subOrders) {
        m_road->getArrayFromServer(
            OrderSubmission::kModule, OrderSubmission::kOperation, subOrder.params, "list",
            [self, subOrder](RecordList reply) {
                std::string message;
                bool accepted = OrderSubmission::accepted(reply, message);
                OrderSubmission::settled(subOrder, accepted, *self->m_road);
                if (accepted) {
                    // Every accepted sub-order is counted. Online-paid ones also add their amount
                    // and the operator's order id, which the pay page and the payment report use.
                    ++self->m_accepted;
                    self->m_acceptedNos.push_back(subOrder.subOrderNo);
                    if (OrderSubmission::paysOnline(subOrder)) {
                        self->m_anyOnline = true;
                        self->m_payCents += OrderSubmission::payCents(subOrder);
                        self->m_payOrderIds.push_back(OrderSubmission::orderIdOf(reply));
                    }
                } else {
                    // Each refusal is toasted as its reply arrives.
                    Common::showBottomToast(message);
                }
                self->answered();
            },
            // Said once every sub-order has answered (answered()).
            RequestFailure::said([self](const RequestError& error) {
                ++self->m_lost;
                // Only the latest failure's text is kept to show.
                self->m_lostText = failureText(error);
                self->answered();
            }));
    }
}

void PendingOrderSettler::answered()
{
    // Replies and failures both count. Example: with three sub-orders only the third answer goes
    // on, whichever order they arrive in.
    if (++m_answers < m_subOrders.size())
        return;
    m_sending = false;
    if (m_lost > 0) {
        // Still no word: the sub-orders stay kept, and the next start or submission asks again.
        Common::showBottomToast(m_lostText);
        return;
    }
    // When all were refused, nothing more is shown beyond their toasts.
    if (m_accepted == 0)
        return;
    if (!m_notice.empty()) {
        // The notice comes first and the landing follows its "确定"; the capture keeps the settler
        // alive while the alert is open.
        OrderSubmission::showNotice(m_notice, [self = shared_from_this()] { self->land(); });
        return;
    }
    land();
}

void PendingOrderSettler::land()
{
    // No accepted sub-order is paid online, so the plain order-success page is shown.
    if (!m_anyOnline) {
        auto result = std::make_shared<CommitResultViewController>();
        result->setEFromViewID(CommitResultViewController::goodsOrder);
        result->setResultTitle("下单成功");
        result->setResultDesc("您已成功提交订单");
        push(result);
        return;
    }
    Changes::post(Changes::Kind::Orders);
    Common::showBottomToast("订单提交成功");
    // The online sub-orders total zero cents, so nothing is paid and the order is reported as paid
    // at once.
    if (m_payCents < 1) {
        paymentOkTodo();
        return;
    }
    auto pay = std::make_shared<PayMethodViewController>();
    pay->setOrderId(m_mainOrderNo);
    // Cents to yuan: 1250 becomes 12.5.
    pay->setAmount(static_cast<double>(m_payCents) / 100);
    // The settler answers the pay page as its delegate, through payableOrder and the two payment
    // outcomes below.
    pay->setDelegate(std::static_pointer_cast<PayMethodViewDelegate>(shared_from_this()));
    push(pay);
}

std::optional<PayMethodViewDelegate::PayableOrder> PendingOrderSettler::payableOrder() const
{
    if (m_payOrderIds.empty())
        return std::nullopt;
    // The first online order id leads and the rest follow. Example: ids a, b, c give a with {b,
    // c}.
    return PayableOrder { KeptPayment::Road::Goods, m_payOrderIds.front(), { m_payOrderIds.begin() + 1, m_payOrderIds.end() } };
}

void PendingOrderSettler::paymentOkTodo()
{
    // Stops a second report while one is in flight; settleKept also waits while m_reporting is
    // set.
    if (m_reporting)
        return;
    m_reporting = true;
    auto self = shared_from_this();
    // Every outcome clears m_reporting, so a later settleKept can start a new settler.
    PaymentNotice::report(
        *m_road, m_mainOrderNo, m_acceptedNos, m_payCents,
        [self](const RecordList& reply) {
            self->m_reporting = false;
            push(CommitResultViewController::make(CommitResultViewController::goodsOrder, "支付成功",
                "您已成功付款:￥" + ShopCartModel::priceText(self->m_payCents), PaymentNotice::coupons(reply)));
        },
        [self] {
            self->m_reporting = false;
            Common::showBottomToast("提交订单失败");
        },
        [self] { self->m_reporting = false; },
        RequestFailure::toast([self](const RequestError&) { self->m_reporting = false; }));
}

void PendingOrderSettler::paymentFailTodo()
{
    push(CommitResultViewController::make(
        CommitResultViewController::paymentFailed, "支付失败", "亲，您的订单支付失败啦"));
}

std::shared_ptr<ui::NavigationController> PendingOrderSettler::shownStack()
{
    auto* app = Common::appDelegate();
    // With no app or window the root is null, and so is the stack.
    auto root = app && app->window() ? app->window()->rootViewController() : nullptr;
    // With tabs at the root, the selected tab is used, and only if it is a navigation controller;
    // otherwise the stack is null.
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(root))
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
    return std::dynamic_pointer_cast<ui::NavigationController>(root);
}

void PendingOrderSettler::push(const std::shared_ptr<ui::ViewController>& screen)
{
    auto stack = shownStack();
    // With no stack or no screen, nothing is pushed; this is only logged.
    if (!stack || !screen) {
        foundation::Log::warning("order submission: no page to show the settled order on");
        return;
    }
    stack->pushViewController(screen, true);
}
