#include "server/OperatorWebPagesService.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"

namespace operatorstub {

namespace {

constexpr const char* kMarker { ";kvtios(" };

Reply page(const std::string& title, const std::string& body)
{
    Reply reply;
    reply.contentType = "text/html;charset=UTF-8";
    reply.body = "<html><head><title>" + SeedXml::escaped(title) + "</title></head><body>" + body + "</body></html>";
    return reply;
}

Reply askForTheApp(const std::string& title)
{
    auto reply = page(title, "<p>请在手机App中打开本页面。</p>");
    reply.status = 403;
    return reply;
}

}

OperatorWebPagesService::OperatorWebPagesService(const std::filesystem::path&) { }

void OperatorWebPagesService::install(StandInServer& server)
{
    server.handle(kIndexPath, [](const RecordedRequest& request) { return paymentIndex(request); });
    server.handle(kOrderListPath, [](const RecordedRequest& request) { return orderList(request); });
    server.handle(kSurveyPath, [](const RecordedRequest& request) { return survey(request); });
}

std::optional<std::pair<std::string, std::string>> OperatorWebPagesService::residentOf(const std::string& userAgent)
{
    auto start = userAgent.rfind(kMarker);
    if (start == std::string::npos)
        return std::nullopt;
    start += std::char_traits<char>::length(kMarker);
    auto close = userAgent.find(')', start);
    auto comma = userAgent.find(',', start);
    if (close == std::string::npos || comma == std::string::npos || comma > close)
        return std::nullopt;
    return std::make_pair(userAgent.substr(start, comma - start), userAgent.substr(comma + 1, close - comma - 1));
}

Reply OperatorWebPagesService::paymentIndex(const RecordedRequest& request)
{
    auto resident = residentOf(request.header("User-Agent").value_or(""));
    if (!resident || resident->first.empty())
        return askForTheApp("物业缴费");
    return page("物业缴费",
        "<h1>物业缴费</h1><p>住户 " + SeedXml::escaped(resident->first) + " · 项目 " + SeedXml::escaped(resident->second)
            + "</p><p>2026年12月物业费 ¥ 268.00 待缴</p>"
              "<p><a href=\"/kvtapp/page/tazu/propertyPayment/PaymentListClientPage.jsp\">缴费记录</a></p>"
              "<p><a href=\"/kvtapp/page/tazu/propertyPayment/PaymentHomeClientPage.jsp\">返回首页</a></p>");
}

Reply OperatorWebPagesService::orderList(const RecordedRequest& request)
{
    auto resident = residentOf(request.header("User-Agent").value_or(""));
    if (!resident || resident->first.empty())
        return askForTheApp("缴费订单");
    return page("缴费订单",
        "<h1>缴费订单</h1><p>住户 " + SeedXml::escaped(resident->first)
            + "</p><p>G261101090000 · 2026年11月物业费 · ¥ 268.00 · 已支付</p>"
              "<p>G261001090000 · 2026年10月物业费 · ¥ 268.00 · 已支付</p>");
}

Reply OperatorWebPagesService::survey(const RecordedRequest& request)
{
    auto member = request.param("appMId").value_or("");
    if (member.empty())
        return askForTheApp("问卷调查");
    return page("社区满意度调查",
        "<h1>社区满意度调查</h1><p>您好，" + SeedXml::escaped(member)
            + "，请为本季度的物业服务打分。</p>"
              "<p><a href=\"/kvtapp/page/tazu/ownerWeixin/home/limit/detail.html?goodsId=G1001\">参与调查赠品：限时优惠</a></p>");
}

}
