#pragma once

#include <string>
#include <vector>

class CommodityOrderListModel;
class ServiceOrderModel;

// One footer button of an order: its label and the name of the page action it runs.
struct OrderAction {
    std::string text;
    std::string function;
    bool operator==(const OrderAction&) const = default;
};

// Which actions an order's kind, payment way, payment, state and after-sale state allow, in footer order.
// The footer shows the first three.
class OrderActionRules {
public:
    static std::vector<OrderAction> forGoodsOrder(const CommodityOrderListModel& order, bool secondTab);
    static std::vector<OrderAction> forServiceOrder(const ServiceOrderModel& order);

    // The refund entry for an after-sale state. An unknown state gives a button without a label that opens
    // the refund detail for goods orders and does nothing for service orders.
    static OrderAction refundEntry(const std::string& asState, bool serviceOrder);

    static const OrderAction Pay;
    static const OrderAction Cancel;
    static const OrderAction Track;
    static const OrderAction ConfirmReceipt;
    static const OrderAction Comment;
};
