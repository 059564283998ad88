/*
 * Fills the shared Screens registry with factories. Each factory builds an order page and hands it
 * its arguments before returning it.
 */
#include "orders/OrdersScreens.h"

#include "app/Screens.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "orders/aftersale/AfterSaleApplyViewController.h"
#include "orders/aftersale/AfterSaleHistoryViewController.h"
#include "orders/aftersale/PersonalCenterApplyRefundViewController.h"

void registerOrdersScreens()
{
    // Each call builds a new page for the given order type.
    Screens::shared().myOrders = [](int orderType) {
        auto page = std::make_shared<PersonalCenterMyOrderViewController>();
        page->setOrderType(orderType);
        return page;
    };
    // The field pairs become a Record that fills a fresh after-sale model, and the page receives
    // the filled model.
    Screens::shared().afterSaleApply = [](const std::vector<std::pair<std::string, std::string>>& fields) {
        auto model = std::make_shared<AfterSaleApplyModel>();
        model->initWithDictionary(Record(fields.begin(), fields.end()));
        auto page = std::make_shared<AfterSaleApplyViewController>();
        page->setAsModel(model);
        return page;
    };
    Screens::shared().afterSaleHistoryByTicket = [](const std::string& ticketId) {
        auto page = std::make_shared<AfterSaleHistoryViewController>();
        page->setTicketId(ticketId);
        return page;
    };
    // The refund page receives the chosen tickets, their groupon order and the refund amount text
    // exactly as given, unchecked here.
    Screens::shared().ticketRefund = [](const std::vector<std::shared_ptr<ticketModel>>& tickets,
                                         const std::shared_ptr<GrouponTicket>& order, const std::string& refundMoney) {
        auto page = std::make_shared<PersonalCenterApplyRefundViewController>();
        page->setSelectedTicketsArray(tickets);
        page->setGrouponTicket(order);
        page->setRefundMoney(refundMoney);
        return page;
    };
}
