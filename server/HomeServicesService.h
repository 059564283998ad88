#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class Books;
class OrderService;

// The home services of the app server, seeded from seed/home-services.xml.
//
// "rest/goodsModuleInfo/getServiceGoodModule" ("goodsId") answers the service as one "goods" element, or
// no element for an unknown id. "rest/crmServiceInfo/serviceTypeList" ("projectId") answers the project's
// service kinds as "serviceType" elements.
//
// The home-service web orders are paid in the app from two web pages made here from the orders as they stand:
// the tab page "wechat/serviceIndex/index.do" and the service-order page
// "kvtapp/page/tazu/ownerWeixin/center/service/orderAIIOS.html", each listing the service orders of "memberId":
// first those of the orders module (setOrders(): booked on the app's form, newest first) with their state, then
// the web orders; an order both hold is listed once, as a web order. An unpaid one that can be paid online has a
// "去支付" button that calls "clickOnIOSForOrderInfo"(id, number, amount), a paid one shows what was paid. A booked
// order's button names it by its page id (OrderService::pageId), which "payOrder" answers on this road.
// payOrder() ("orderId"), reached through the orders module, which owns "rest/goodsModuleInfo/payOrder", marks
// an order paid only when the operator's books settle it with the wallet's payment of its number (or nothing
// is due) and answers
// "<list><result>0</result></list>", which reads "0" both as a record and as the root's text. The pages tell
// of one payment twice at once (the result page and the page's own function each wait for an answer), and tell
// it again while no answer reached them (an answer lost on the way, or an operator that answered too late), so
// every notice of a paid order is answered "0", as the first one was; an order the wallet did not pay and an
// unknown order are answered "1". settleTrade() pays the unpaid orders of a trade number on the wallet's own
// notice of it; the app's notices of that payment are then answered "0".
class HomeServicesService : public ServiceModule {
public:
    struct Order {
        std::string orderId, orderNo, money, memberId;
        std::string goodsId; // the service ordered
        bool paid { false };
        int payCalls { 0 }; // every notice that came
        int acknowledged { 0 }; // the notices answered "0"
    };
    // Settles an order with the wallet's payment of its number in the operator's books: false when none paid it.
    using Settle = std::function<bool(const Order& order)>;

    static constexpr const char* kTabPagePath { "wechat/serviceIndex/index.do" };
    static constexpr const char* kOrderPagePath { "kvtapp/page/tazu/ownerWeixin/center/service/orderAIIOS.html" };
    // The notices the pages send at once for one payment.
    static constexpr int kNoticesPerPayment { 2 };

    explicit HomeServicesService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // An order's number is its member's trade in the operator's books, from when the shop took the order.
    void setBooks(Books& books);
    // The orders module, whose service orders the pages list with the web orders.
    void setOrders(const OrderService& orders) { m_orderModule = &orders; }
    // What "payOrder" answers on this road: "0" when the order is paid, "1" otherwise.
    static Reply payAnswer(bool paid);
    void addOrder(const Order& order);
    std::optional<Order> order(const std::string& orderId) const;
    // Whether an order of that number is still unpaid.
    bool owes(const std::string& orderNo) const;
    // A service's "goods" fields by its goods id; none for an unknown id.
    std::optional<std::map<std::string, std::string>> service(const std::string& goodsId) const;

    Reply serviceGoods(const RecordedRequest& request) const;
    Reply serviceTypes(const RecordedRequest& request) const;
    Reply payOrder(const RecordedRequest& request, const Settle& settle);
    void settleTrade(const std::string& orderNo, const Settle& settle);
    Reply tabPage(const RecordedRequest& request) const;
    Reply orderPage(const RecordedRequest& request) const;

private:
    enum class Layout { List, Table };
    // What sets the two order pages apart: their words, the function the payment's result calls and the layout.
    struct PageLook {
        const char* title;
        const char* resultFunction;
        const char* opening; // above the orders
        const char* noOrders;
        Layout layout;
        const char* closing; // below the orders
    };

    // One order as a page shows it: its state as words, and the id its pay button names, when it has one.
    struct Entry {
        std::string name, number, money, state, payId;
    };
    // The member's orders as the pages list them: the orders module's service orders, then the web orders.
    std::vector<Entry> entriesOf(const std::string& memberId) const;
    // The member's orders as list items or table rows.
    std::string orderEntries(const std::string& memberId, Layout layout) const;
    Reply ordersPage(const RecordedRequest& request, const PageLook& look) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::map<std::string, std::string>> m_services; // by goods id
    std::map<std::string, std::vector<std::string>> m_kinds; // project id to goods ids, in order
    std::map<std::string, Order> m_orders;
    Books* m_books { nullptr };
    const OrderService* m_orderModule { nullptr };
};

}
