#pragma once

#include "server/OperatorServices.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class OrderService;
class StandInServer;

// The older order road of the neighbourhood shops, seeded from seed/stores.xml (its coupon batches) and,
// read-only, the goods of seed/goods.xml and the services of seed/home-services.xml. The shops' lists are
// answered by the modules that own their records: their goods by GoodsService, the shops themselves, supermarkets
// and other sellers, by HomeService.
// install() answers:
// - "uploadGoodsOrder" of "rest/goodsModuleInfo": "1" when every "goodsIds" entry ("id:price:count", joined by
//   ",", no other field) names a goods on the shelf at its catalogue price with a count of at least 1,
//   "totalMoney" is the sum of price times count to the cent, an owner is given and the order id was not used
//   before; an order id sent again with the same content is answered "1" as the order already made; else "0";
// - "uploadCrmOrder" of "rest/crmServiceInfo": "1" for a known service at its price, a resident, a type
//   "1" or "2" (a booked one with its time) and an order id not used before for that service (sent again with the
//   same content, "1" as the order already made); else "0";
//   with the orders module set, an accepted goods order joins the resident's goods orders and an accepted
//   service order the service orders, each under a number of its own that this module makes, waiting for
//   payment ("payment" "0") or for handling, so that my orders lists them and they are paid as any other.
//   They are added as every submitted order is, under the order store's one lock with their numbers checked
//   there (OrderService::addOrderUnderOwnNumbers), so they never slip between another submission's checks
//   and its commit;
// - "verifiCouponsDetail" of "rest/goodsModuleInfo": the "coupons" of the batch named by "couponsCode"
//   (none for an unknown number).
class StoreService : public ServiceModule {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* kUploadGoodsOrderPath = "kvtapp/rest/goodsModuleInfo/uploadGoodsOrder";
    static constexpr const char* kUploadCrmOrderPath = "kvtapp/rest/crmServiceInfo/uploadCrmOrder";
    static constexpr const char* kVerifyCouponsPath = "kvtapp/rest/goodsModuleInfo/verifiCouponsDetail";

    struct OrderLine {
        std::string goodsId;
        int64_t priceCents { 0 };
        int64_t count { 0 };
    };
    struct GoodsOrder {
        Fields params; // as received
        std::vector<OrderLine> lines;
        std::string param(const std::string& key) const;
    };
    struct ServiceOrder {
        Fields params;
        std::string param(const std::string& key) const;
    };

    explicit StoreService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;
    // Where the accepted orders are kept for my orders and payment; without it they are only recorded here.
    void setOrders(OrderService& orders) { m_orders = &orders; }

    Reply uploadGoodsOrder(const RecordedRequest& request);
    Reply uploadCrmOrder(const RecordedRequest& request);
    Reply verifiCouponsDetail(const RecordedRequest& request) const;

    // Tests: what was accepted.
    std::vector<GoodsOrder> goodsOrders() const;
    std::vector<ServiceOrder> serviceOrders() const;

    // "39.9" and "39.90" are 3990; anything but digits with at most two decimals is none.
    static std::optional<int64_t> cents(const std::string& text);
    // The entries of "goodsIds"; none when one of them is not "id:price:count" with a count of at least 1.
    static std::optional<std::vector<OrderLine>> orderLines(const std::string& goodsIds);

private:
    void seed(const std::filesystem::path& dataDir);
    const Fields* findGoods(const std::string& goodsId) const;
    // The accepted order in the orders module; false when that module refuses its numbers.
    bool recordGoodsOrder(const RecordedRequest& request, const std::vector<OrderLine>& lines, int64_t totalCents);
    bool recordServiceOrder(const RecordedRequest& request, const std::string& serviceName);

    mutable std::mutex m_mutex;
    std::vector<Fields> m_goods;
    std::vector<Fields> m_coupons;
    // Service id and price in cents; a service without a price is ordered with an empty or zero money.
    std::vector<std::pair<std::string, std::optional<int64_t>>> m_servicePrices;
    std::vector<std::string> m_serviceNames; // beside m_servicePrices
    OrderService* m_orders { nullptr };
    int m_nextOrder { 1 };
    std::vector<GoodsOrder> m_goodsOrders;
    std::vector<ServiceOrder> m_serviceOrders;
};

}
