#pragma once

#include "server/Books.h"
#include "server/HomeServicesService.h"
#include "server/OperatorServices.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class CouponService;
class HomeServicesService;
class WeChatPayService;

// The resident's goods and service orders, seeded from seed/orders.xml, under "kvtapp/rest/goodsModuleInfo/".
//
// "getOrderList" ("userId", "orderType", "pageNum", "perSize") answers one page of the resident's goods
// orders as "crmOrder" elements; "getServiceOrderList" ("userId", "moduleType" "6", "orderStatu", paging)
// the service orders. List "0" holds every order, list "1" the paid ones (where refunds live). A page
// number or size that is not a positive whole number, or a list other than "0" or "1", gives an empty page.
// "cancelOrder" (POST "orderId") closes an order still waiting for payment or handling, giving back what an
// unpaid one held (its coupons and special-price units, CouponService::giveBackFor), and answers "1";
// "confirmOrder" (GET "orderId") completes an order on its way and answers "1"; both answer "0" otherwise.
// "getOrderTrack" ("orderId") answers the steps as "result" elements under another root. A request of these
// three that names a resident ("userId") other than the order's is answered as one of an unknown order.
//
// Payment is never taken on the app's word: "payOrderByOrderNo" (POST "orderNo", a goods order) and
// "payOrder" (POST "orderId", a service order) mark an order paid only when the simulated wallet paid its
// number, or when nothing is left to pay by this module's own reckoning: a goods order's coupons take off no
// more than the coupon module says the coupons it spent are worth, whatever amount the app claimed for them. "orderNo" is an
// order's own number or the main order number that several sub-orders were submitted under, which pays all of
// them that are still open; an unknown number, or one whose orders are all closed, is refused. Payments are
// settled in the operator's one set of books (`books`, see Books.h), which this module keeps and every other
// road shares: one payment pays the open orders of its number once, when it took exactly what they owe, and a
// later payment of a paid trade is a duplicate owed back. An order number, main or own, belongs to the resident
// who first used it (`addOrderUnderOwnNumbers`), so a payment of a number is always its resident's. The
// wallet's notice of a trade (Books) pays the goods and service orders of its number as these operations
// would, and the app's own later notice is then answered as paid. "payOrderByOrderNo" answers
// "<list><result>1</result><coupons>…</coupons></list>" (the gifted vouchers as one JSON array text, which the
// coupon module then gives the resident), "0" in "result" when refused; "payOrder" answers "1" or "0" as text,
// "1" also for an order already paid. The home-service web orders keep their own road, where "0" means done:
// "payOrder" for an order this module does not hold (or that the home-services module holds) is answered by
// that module, with the wallet's ledger as proof, which answers "1" for an order it does not know either.
// A payment that pays nothing (a second payment, a payment of an order closed meanwhile, of another amount) is
// owed back (Books::owedBack): an unpaid order's lists then show "asState" "5" (退款已完成), and its track a step
// saying the payment went back the way it came. Another resident's payment of its number is owed back to them and
// shows on none of the order's pages.
//
// The home-services web pages list the service orders too, and pay them on the web orders' road, where "payOrder"
// answers "<list><result>0</result></list>" when the order is paid: a page names a service order of this module by
// its page id, "page-" and its order id, which "payOrder" answers on that road (and "getOrderDetail" as the order).
class OrderService : public ServiceModule {
public:
    using Fields = std::map<std::string, std::string>;
    struct Order {
        bool service { false };
        std::string owner; // the resident's user id
        Fields fields; // the "crmOrder" children
        std::vector<Fields> track;
        std::string giftCoupons; // the vouchers a payment hands out, JSON text
        bool groupBuy { false }; // a group-buy order: its own lists show it, the goods lists do not
        std::string mainOrderNum; // the main order number a sub-order was submitted under, if any
    };

    static constexpr const char* kGoodsListPath = "kvtapp/rest/goodsModuleInfo/getOrderList";
    static constexpr const char* kServiceListPath = "kvtapp/rest/goodsModuleInfo/getServiceOrderList";
    static constexpr const char* kCancelPath = "kvtapp/rest/goodsModuleInfo/cancelOrder";
    static constexpr const char* kConfirmPath = "kvtapp/rest/goodsModuleInfo/confirmOrder";
    static constexpr const char* kTrackPath = "kvtapp/rest/goodsModuleInfo/getOrderTrack";
    static constexpr const char* kPayByNumberPath = "kvtapp/rest/goodsModuleInfo/payOrderByOrderNo";
    static constexpr const char* kPayPath = "kvtapp/rest/goodsModuleInfo/payOrder";
    static constexpr int kMaxPageSize { 100 };
    // The "asState" an unpaid order's lists show when a payment of its number came anyway and is owed back.
    static constexpr const char* kRefundedAsState { "5" };

    OrderService(const std::filesystem::path& dataDir, const WeChatPayService& weChatPay, HomeServicesService& homeServices);

    void install(StandInServer& server) override;

    // For tests: replaces every order, or reads one back by order id.
    void setOrders(std::vector<Order> orders);
    std::optional<Order> order(const std::string& orderId) const;
    void setWalletLedger(std::filesystem::path file);
    // The residents' coupons: what a goods order's coupons are worth, and where paid orders' vouchers go.
    void setCoupons(CouponService& coupons) { m_coupons = &coupons; }

    // For the other order modules (submission, detail, after-sale, group-buys), which keep their own
    // operations over the same store: an order added goes first (newest first); `change` runs on the order
    // under the store's lock and says false when no order has that id; `orders` is a copy of all of them.
    void addOrder(Order order);
    bool changeOrder(const std::string& orderId, const std::function<void(Order&)>& change);
    std::vector<Order> orders() const;
    // The ids of the group-buy orders of an order number, without copying the others.
    std::vector<std::string> groupBuyOrdersNumbered(const std::string& orderNum) const;
    // Adds the order unless one of the numbers (its own, the main one it was sent under) is another resident's.
    bool addOrderUnderOwnNumbers(Order order, const std::vector<std::string>& numbers);
    // Adds a submitted order whole or none, under the store's lock, which every order added takes: none when one
    // of the numbers is another resident's, or when `take` (taking what the order holds: its coupons, its
    // special-price units) says false. A submission checks everything first and commits here.
    enum class Added { Added, NumbersTaken, Refused };
    Added addOrderTaking(Order order, const std::vector<std::string>& numbers, const std::function<bool()>& take);
    // Whether none of the numbers is another resident's.
    bool numbersFreeFor(const std::string& owner, const std::vector<std::string>& numbers) const;
    // Whether the simulated wallet's ledger shows a payment of this order number.
    bool walletPaid(const std::string& orderNum) const;
    // The resident's service orders as their lists show them (a payment owed back shown as refunded), newest first.
    std::vector<Fields> serviceOrdersOf(const std::string& owner) const;
    // The id under which the web pages pay a service order, and the order id a page id names (none for another id).
    static std::string pageId(const std::string& orderId);
    static std::optional<std::string> orderIdOfPage(const std::string& id);

    // One payment the wallet made, as the books hold it.
    using Payment = Books::Payment;
    // The ledger's payments read so far, in ledger order.
    std::vector<Payment> payments() const;
    // The operator's books, shared by every road that takes money.
    Books& books() { return m_books; }
    const Books& books() const { return m_books; }
    // The home-service web orders, which this module pays through "payOrder".
    const HomeServicesService& homeServices() const { return m_homeServices; }

    Reply listPage(const RecordedRequest& request, bool service) const;
    Reply cancelOrder(const RecordedRequest& request);
    Reply confirmOrder(const RecordedRequest& request);
    Reply orderTrack(const RecordedRequest& request) const;
    Reply payOrderByOrderNo(const RecordedRequest& request);
    Reply payOrder(const RecordedRequest& request);

private:
    Order* find(const std::string& orderId);
    // Whether an unpaid, open order (or home-service web order) of this module holds the trade number.
    bool holdsOpen(const std::string& tradeNo) const;
    // The trade numbers with a payment owed back; asked without the store's lock.
    std::set<std::string> tradesOwedBack() const;
    static bool owedBackOn(const Order& order, const std::set<std::string>& trades);
    // An order's fields as its lists show them.
    static const Fields& shownFields(const Order& order, const std::set<std::string>& owed, Fields& shown);
    bool numbersFree(const std::string& owner, const std::vector<std::string>& numbers) const;
    // Claims the order's numbers for its resident in the books.
    void claimNumbers(const Order& order);
    // Pays the open goods orders of a number, as "payOrderByOrderNo" does: the vouchers of the orders it paid, or
    // none when refused. Called with the lock held.
    std::optional<std::vector<std::string>> payByNumber(const std::string& orderNo);
    // What the wallet's notice of a paid trade does for the goods and service orders of its number.
    void settleTrade(const std::string& tradeNo);
    // Settles open orders of one resident owing dueCents with the unused payment of the trade number; false
    // when there is none of that amount. Called with the lock held.
    bool takePayment(const std::string& tradeNo, int64_t dueCents, const std::vector<Order*>& orders);
    // What a goods order owes in cents by this module's own reckoning.
    int64_t dueCents(const Order& order) const;
    static void markPaid(Order& order);
    // Pays a service order with the payment of its number; false when there is none. Called with the lock held.
    bool payServiceOrder(Order& order);
    HomeServicesService::Settle homeServiceSettler();

    HomeServicesService& m_homeServices;
    Books m_books;
    CouponService* m_coupons { nullptr };
    mutable std::mutex m_mutex;
    std::vector<Order> m_orders; // newest first
};

}
