#include "server/MarketingService.h"
#include "server/Unchanged.h"

#include "server/CouponService.h"
#include "server/RequestContext.h"
#include "server/SeedXml.h"
#include "server/SignInService.h"
#include "server/StandInServer.h"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <ctime>
#include <string_view>

namespace operatorstub {

namespace {

    // Seed replies whose userId fields name the owners known from the start; a file that reads as
    // nothing is skipped.
    constexpr std::array<std::string_view, 3> kSignInReplies { "registerOwnerByOpenid.xml", "login.xml",
        "register.xml" };

    Reply jsonReply(const std::string& body)
    {
        Reply reply;
        reply.contentType = "application/json;charset=UTF-8";
        reply.body = body;
        return reply;
    }

    Reply answer(const char* code, const char* subCode, const char* message)
    {
        return jsonReply(nlohmann::json { { "code", code }, { "subCode", subCode }, { "msg", message } }.dump());
    }

    // The first sign-in's cash coupon: 10 yuan off any order, the property's own, valid for a year from now.
    CouponService::Fields firstSignInCoupon(const std::string& ownerId)
    {
        // The id doubles as the coupon number, so owner "u1" gets "FIRST-u1" for both; the end
        // date is 8760 hours after the start.
        auto now = RequestContext::now();
        auto id = "FIRST-" + ownerId;
        return { { "cpId", id }, { "cpNo", id }, { "ticketstype", "1" }, { "preferentialPrice", "10" },
            { "conditionsPrice", "0" }, { "sellerName", "开门有礼" }, { "logo", "logos/welfare.jpg" },
            { "property", "现金券" }, { "cpModule", "社区商城" }, { "startDate", CouponService::localTime(now) },
            { "endDate", CouponService::localTime(now + std::chrono::hours(24 * 365)) }, { "state", "1" } };
    }

    // Walks the whole tree depth first, so a userId at any depth counts; empty values are skipped
    // and duplicates collapse in the set.
    void collectUserIds(const SeedXml::Element& element, std::set<std::string>& ids)
    {
        if (auto id = element.field("userId"); !id.empty())
            ids.insert(id);
        for (auto& child : element.children)
            collectUserIds(child, ids);
    }

}

MarketingService::MarketingService(const std::filesystem::path& dataDir)
{
    auto folder = dataDir / "kvtapp" / "rest" / "crmServiceInfo";
    for (auto name : kSignInReplies) {
        if (auto root = SeedXml::read(folder / std::string(name)))
            collectUserIds(*root, m_owners);
    }
}

void MarketingService::install(StandInServer& server)
{
    server.handleReading(kCheckPath, [this](const RecordedRequest& request) { return check(request); });
    server.handle(kHandOutPath, [this](const RecordedRequest& request) { return handOut(request); });
}

void MarketingService::addOwner(const std::string& ownerId)
{
    std::lock_guard lock(m_mutex);
    m_owners.insert(ownerId);
}

bool MarketingService::handedOut(const std::string& ownerId) const
{
    std::lock_guard lock(m_mutex);
    return m_handedOut.contains(ownerId);
}

void MarketingService::scriptReply(const std::string& path, std::optional<std::string> body)
{
    std::lock_guard lock(m_mutex);
    // An empty optional removes the scripted body, so the operation answers by its own rules
    // again.
    if (body)
        m_scripted[path] = std::move(*body);
    else
        m_scripted.erase(path);
}

size_t MarketingService::checks() const
{
    std::lock_guard lock(m_mutex);
    return m_checks;
}

size_t MarketingService::handOuts() const
{
    std::lock_guard lock(m_mutex);
    return m_handOuts;
}

std::optional<Reply> MarketingService::refusal(const RecordedRequest& request) const
{
    if (request.param("appType") != "40" || request.param("version") != "1.0")
        return answer("2", "1", "参数错误");
    auto ownerId = request.param("ownerId").value_or("");
    // An owner counts as known when seeded or added, or when a register is set and names it a
    // resident; callers hold m_mutex while this reads m_owners.
    if (ownerId.empty() || (!m_owners.contains(ownerId) && !(m_register && m_register->isResident(ownerId))))
        return answer("1", "1", "用户不存在");
    return std::nullopt;
}

Reply MarketingService::check(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    // Counted before the scripted and refused answers, so checks() includes those requests too.
    ++m_checks;
    if (auto scripted = m_scripted.find(kCheckPath); scripted != m_scripted.end())
        return jsonReply(scripted->second);
    if (auto refused = refusal(request))
        return *refused;
    if (m_handedOut.contains(request.param("ownerId").value_or("")))
        return answer("0", "20", "已发放");
    return answer("0", "10", "可发放");
}

Reply MarketingService::handOut(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    ++m_handOuts;
    if (auto scripted = m_scripted.find(kHandOutPath); scripted != m_scripted.end())
        return jsonReply(scripted->second);
    if (auto refused = refusal(request))
        return unchanged(*refused);
    auto ownerId = request.param("ownerId").value_or("");
    // insert reports false for an id already recorded, so a repeated request gets "0"/"20" and no
    // second coupon. The id is recorded even when no coupon service is set.
    if (!m_handedOut.insert(ownerId).second)
        return unchanged(answer("0", "20", "已发放"));
    // What is handed out reaches the resident's coupons before the answer says so.
    if (m_coupons)
        m_coupons->giveCoupon(ownerId, firstSignInCoupon(ownerId));
    return answer("0", "0", "发放成功");
}

}
