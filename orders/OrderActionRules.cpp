/*
 * Turns an order's payment way, payment flag, state and after-sale state into an ordered list of
 * footer buttons. Goods and service orders have separate rule tables. Both read the same four
 * fields, add the comment button last through addComment, and use refundEntry for the after-sale
 * button. The fixed buttons are the static constants defined first, and only the goods list is
 * deduplicated.
 */
#include "orders/OrderActionRules.h"

#include "orders/records/CommodityOrderListModel.h"
#include "orders/records/ServiceOrderModel.h"

#include <algorithm>

const OrderAction OrderActionRules::Pay { "去支付", "toPay:" };
const OrderAction OrderActionRules::Cancel { "取消订单", "toCancel:" };
const OrderAction OrderActionRules::Track { "订单追踪", "toTrace:" };
const OrderAction OrderActionRules::ConfirmReceipt { "确认收货", "toAccepted:" };
const OrderAction OrderActionRules::Comment { "评价", "toComment:" };

namespace {

// A completed order that has not been commented on yet offers the comment page last.
void addComment(std::vector<OrderAction>& actions, const std::string& state, const std::optional<std::string>& reviews)
{
    // A missing reviews field counts as not yet reviewed, so only the text "1" hides the comment
    // button.
    if (state == "已完成" && reviews.value_or("") != "1")
        actions.push_back(OrderActionRules::Comment);
}

}

OrderAction OrderActionRules::refundEntry(const std::string& asState, bool serviceOrder)
{
    if (asState == "0")
        return { "退款", "toRefund:" };
    if (asState == "1")
        return { "退款中", "toRefundDetail:" };
    if (asState == "2")
        return { "退款已拒绝", "toRefundDetail:" };
    if (asState == "3")
        return { "退款已通过", "toRefundDetail:" };
    if (asState == "4")
        return { serviceOrder ? "退款中" : "退款已撤销", "toRefundDetail:" };
    if (asState == "5")
        return { "退款已完成", "toRefundDetail:" };
    return { "", serviceOrder ? "" : "toRefundDetail:" };
}

std::vector<OrderAction> OrderActionRules::forGoodsOrder(const CommodityOrderListModel& order, bool secondTab)
{
    // Missing fields read as empty text. An order without payment therefore counts as offline, and
    // one without ifPay counts as paid, since only the text "0" marks an order unpaid.
    auto state = order.orderBase.state.value_or("");
    auto asState = order.payInfo.asState.value_or("");
    bool online = order.payInfo.payment.value_or("") == "0";
    bool paid = order.payInfo.ifPay.value_or("") != "0";
    std::vector<OrderAction> actions;
    if (online && !paid) {
        if (state == "待付款")
            actions = { Pay, Cancel };
    } else if (online) {
        // On the second tab the refund entry comes first, followed by tracking while no refund has
        // started.
        if (secondTab) {
            actions.push_back(refundEntry(asState, false));
            if (asState == "0")
                actions.push_back(Track);
        }
        if (state == "待发货") {
            // Orders numbered with 16 characters cannot be refunded before they ship.
            bool sixteen = order.orderBase.orderNum.value_or("").size() == 16;
            // Example: second tab, asState "0" and a 16-character number. The tab adds 退款 and
            // Track, this step adds nothing, Track is pushed again, and the dedup below leaves 退款
            // and 订单追踪.
            if (!(asState == "0" && sixteen))
                actions.push_back(refundEntry(asState, false));
            actions.push_back(Track);
        } else if (state == "待收货") {
            actions.push_back(ConfirmReceipt);
            actions.push_back(Track);
        }
    } else if (!paid) {
        if (state == "待发货")
            actions = { Track, Cancel };
        else if (state == "待收货")
            actions = { ConfirmReceipt, Track };
        else if (state == "待收款")
            actions = { Track };
    } else if (secondTab) {
        // An offline order that is paid gets only the refund entry, and only on the second tab.
        actions.push_back(refundEntry(asState, false));
    }
    addComment(actions, state, order.orderBase.reviews);
    // The second tab puts the refund entry first and the state may give it again: one order, one button each.
    std::vector<OrderAction> distinct;
    // A linear search per action keeps the first occurrence of each button and the original order.
    for (auto& action : actions) {
        if (std::find(distinct.begin(), distinct.end(), action) == distinct.end())
            distinct.push_back(action);
    }
    return distinct;
}

std::vector<OrderAction> OrderActionRules::forServiceOrder(const ServiceOrderModel& order)
{
    auto state = order.orderBase.state.value_or("");
    auto asState = order.payInfo.asState.value_or("");
    bool online = order.payInfo.payment.value_or("") == "0";
    bool paid = order.payInfo.ifPay.value_or("") != "0";
    std::vector<OrderAction> actions;
    // A closed service order shows only its refund entry, whether or not it was paid. Any other
    // unpaid online one can pay or cancel.
    if (online && !paid) {
        if (state == "已关闭")
            actions = { refundEntry(asState, true) };
        else
            actions = { Pay, Cancel };
    } else if (online) {
        if (state == "已关闭")
            actions = { refundEntry(asState, true) };
        else if (state == "待处理")
            actions = { Cancel };
        else if (state == "处理中")
            actions = { Track };
    } else if (!paid) {
        if (state == "待处理")
            actions = { Cancel };
        else if (state == "处理中")
            actions = { Track };
        else if (state == "待付款")
            actions = { Pay };
    }
    addComment(actions, state, order.orderBase.reviews);
    // Service lists are not deduplicated. Each branch assigns a whole list, so the comment button
    // is the only addition.
    return actions;
}
