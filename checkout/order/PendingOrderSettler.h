#pragma once

#include "app/PayMethodViewDelegate.h"
#include "app/PaymentKeeper.h"
#include "app/PendingSubOrder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BaseViewController;

namespace ui {
class NavigationController;
class ViewController;
}

// Settles the goods order submission that the signed-in resident's app kept but never heard the outcome of (its
// reply was lost, or the app ended before it came): the kept sub-orders are sent again with the same numbers,
// which the operator answers with the orders it made. Each answered sub-order is forgotten; the lines of the
// accepted ones leave the cart; then the resident lands on the payment of that main order number in the tab
// shown, and the payment ends on the result page as on the confirm-order page. A sub-order that still gets no
// answer stays kept for the next time. Payments the wallet made that the operator never acknowledged, of every
// road (app/PaymentKeeper.h), are told again first, those it refused excepted; each acknowledged one ends on its
// road's page (a group-buy's on its purchase success with the tickets).
class PendingOrderSettler : public PayMethodViewDelegate, public std::enable_shared_from_this<PendingOrderSettler> {
public:
    // Tells the operator again of the signed-in resident's kept payments, then starts settling the kept sub-orders
    // of the first main order number kept, unless a settling is under way; does nothing when none is kept. A
    // `notice` is shown in an alert once the operator accepted the kept order, and its payment follows the
    // alert's "确定".
    static void settleKept(std::string notice = {});
    // Whether kept sub-orders are on their way again now: the order pages then send nothing themselves.
    static bool isSettling();

    using PayMethodViewDelegate::paymentOkTodo;
    void paymentOkTodo() override;
    void paymentFailTodo() override;
    std::optional<PayableOrder> payableOrder() const override;

private:
    static void tellKeptPayments();
    // The page of an acknowledged kept payment: its road's result page, the group-buy's purchase success.
    static void land(const KeptPayment& payment, const PaymentKeeper::Answer& answer);
    void send();
    void answered();
    // Every answer is in and some sub-order was accepted: its payment, or the result page.
    void land();
    static void push(const std::shared_ptr<ui::ViewController>& screen);
    static std::shared_ptr<ui::NavigationController> shownStack();

    std::shared_ptr<BaseViewController> m_road;
    std::vector<PendingSubOrder> m_subOrders;
    std::vector<std::string> m_acceptedNos;
    std::vector<std::string> m_payOrderIds; // the operator's ids of the accepted ones paid online
    std::string m_mainOrderNo;
    std::string m_notice;
    size_t m_answers { 0 };
    size_t m_accepted { 0 };
    size_t m_lost { 0 };
    std::string m_lostText; // what the last sub-order without an answer says
    int64_t m_payCents { 0 };
    bool m_anyOnline { false };
    bool m_sending { false };
    bool m_reporting { false };
};
