#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// The home services of the app server, seeded from seed/home-services.xml.
//
// "rest/goodsModuleInfo/getServiceGoodModule" ("goodsId") answers the service as one "goods" element, or
// no element for an unknown id. "rest/crmServiceInfo/serviceTypeList" ("projectId") answers the project's
// service kinds as "serviceType" elements. payOrder() ("orderId"), reached through the orders module, which
// owns "rest/goodsModuleInfo/payOrder", marks a home-service web order paid and answers "<list><result>0</result></list>", which reads "0" both as a record and as the root's
// text; the same answer comes for an order already paid, and "1" for an unknown order. The web pages of
// the home services are demo files (wechat/serviceIndex/index.do, the service-order page under kvtapp/).
class HomeServicesService : public ServiceModule {
public:
    struct Order {
        std::string orderId, orderNo, money, memberId;
        bool paid { false };
        int payCalls { 0 };
    };

    explicit HomeServicesService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    void addOrder(const Order& order);
    std::optional<Order> order(const std::string& orderId) const;
    // A service's "goods" fields by its goods id; none for an unknown id.
    std::optional<std::map<std::string, std::string>> service(const std::string& goodsId) const;

    Reply serviceGoods(const RecordedRequest& request) const;
    Reply serviceTypes(const RecordedRequest& request) const;
    Reply payOrder(const RecordedRequest& request);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::map<std::string, std::string>> m_services; // by goods id
    std::map<std::string, std::vector<std::string>> m_kinds; // project id to goods ids, in order
    std::map<std::string, Order> m_orders;
};

}
