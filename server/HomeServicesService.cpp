#include "server/HomeServicesService.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"

namespace operatorstub {

namespace {

constexpr const char* kGoodsPath = "kvtapp/rest/goodsModuleInfo/getServiceGoodModule";
constexpr const char* kKindsPath = "kvtapp/rest/crmServiceInfo/serviceTypeList";

Reply xmlReply(const std::string& body)
{
    Reply reply;
    reply.body = SeedXml::document(body);
    return reply;
}

std::string element(const std::string& name, const std::map<std::string, std::string>& fields)
{
    std::string text = "  <" + name + ">\n";
    for (auto& [key, value] : fields)
        text += "    <" + key + ">" + SeedXml::escaped(value) + "</" + key + ">\n";
    return text + "  </" + name + ">\n";
}

}

HomeServicesService::HomeServicesService(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "home-services.xml");
    if (!root)
        return;
    for (auto* service : SeedXml::all(*root, "goods")) {
        auto id = service->field("goodsId");
        m_services[id] = service->fields;
        m_services[id].erase("projects");
        // "projects": the projects that offer the service, separated by ",".
        auto projects = service->field("projects") + ",";
        for (size_t start = 0, end = 0; (end = projects.find(',', start)) != std::string::npos; start = end + 1) {
            if (end > start)
                m_kinds[projects.substr(start, end - start)].push_back(id);
        }
    }
    for (auto* order : SeedXml::all(*root, "order"))
        m_orders[order->field("orderId")]
            = { order->field("orderId"), order->field("orderNo"), order->field("money"), order->field("memberId") };
}

void HomeServicesService::install(StandInServer& server)
{
    server.handle(kGoodsPath, [this](const RecordedRequest& request) { return serviceGoods(request); });
    server.handle(kKindsPath, [this](const RecordedRequest& request) { return serviceTypes(request); });
}

void HomeServicesService::addOrder(const Order& order)
{
    std::lock_guard lock(m_mutex);
    m_orders[order.orderId] = order;
}

std::optional<HomeServicesService::Order> HomeServicesService::order(const std::string& orderId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_orders.find(orderId);
    if (found == m_orders.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::map<std::string, std::string>> HomeServicesService::service(const std::string& goodsId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_services.find(goodsId);
    if (found == m_services.end())
        return std::nullopt;
    return found->second;
}

Reply HomeServicesService::serviceGoods(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_services.find(request.param("goodsId").value_or(""));
    if (found == m_services.end())
        return xmlReply("<root>\n</root>\n");
    return xmlReply("<root>\n" + element("goods", found->second) + "</root>\n");
}

Reply HomeServicesService::serviceTypes(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    std::string body = "<root>\n";
    auto found = m_kinds.find(request.param("projectId").value_or(""));
    if (found != m_kinds.end()) {
        for (auto& id : found->second) {
            auto& service = m_services.at(id);
            body += element("serviceType",
                { { "goodsId", id }, { "goodsName", service.count("goodsName") ? service.at("goodsName") : "" },
                    { "goodsUrl", service.count("goodsUrl") ? service.at("goodsUrl") : "" } });
        }
    }
    return xmlReply(body + "</root>\n");
}

Reply HomeServicesService::payOrder(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    auto found = m_orders.find(request.param("orderId").value_or(""));
    if (found == m_orders.end())
        return xmlReply("<list><result>1</result></list>");
    found->second.paid = true;
    ++found->second.payCalls;
    return xmlReply("<list><result>0</result></list>");
}

}
