#include "server/GroupBuyService.h"

#include "server/FavouritesService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace operatorstub {

namespace {

constexpr const char* kModule = "kvtapp/rest/goodsModuleInfo/";
constexpr const char* kGroupBuyFavouriteType = "4";

const char* const kListKeys[] { "goodsId", "goodsUrl", "goodsName", "label", "goodsPrice", "goodsActualPrice",
    "groupBuyDetail", "needAppointment", "supportBack", "shopName", "totalPage", "hasNext", "sellerId",
    "groupBuyState", "residueStartTime", "residueEndTime", "groupBuyStartTime", "groupBuyEndTime" };
const char* const kDetailKeys[] { "goodsUrl", "goodsDescription", "goodsName", "goodsPrice", "groupBuyDetail",
    "label", "needAppointment", "supportBack", "shopName", "details", "goodsActualPrice", "groupBuyStartTime",
    "groupBuyEndTime", "isFavorites", "supportCoupons", "sellerId" };

GroupBuyService::Fields fieldsOf(const SeedXml::Element& element)
{
    GroupBuyService::Fields fields;
    for (auto& child : element.children) {
        if (child.name != "shop")
            fields.emplace_back(child.name, element.field(child.name));
    }
    return fields;
}

std::string elementOf(const std::string& name, const GroupBuyService::Fields& fields)
{
    std::string body = "  <" + name + ">";
    for (auto& [key, value] : fields)
        body += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
    return body + "</" + name + ">\n";
}

Reply listReply(const std::string& body)
{
    Reply reply;
    reply.body = SeedXml::document("<list>\n" + body + "</list>\n");
    return reply;
}

std::optional<int> positive(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    int value { 0 };
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 1)
        return std::nullopt;
    return value;
}

// "yyyy-MM-dd HH:mm:ss" in local time; none for any other text.
std::optional<GroupBuyService::Clock::time_point> timeOf(const std::string& text)
{
    std::tm parts {};
    char rest { 0 };
    if (text.size() != 19
        || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
               &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &rest)
            != 6)
        return std::nullopt;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    parts.tm_isdst = -1;
    auto seconds = std::mktime(&parts);
    if (seconds == -1)
        return std::nullopt;
    return GroupBuyService::Clock::from_time_t(seconds);
}

}

std::string GroupBuyService::Deal::field(const std::string& key) const
{
    for (auto& [name, value] : fields) {
        if (name == key)
            return value;
    }
    return {};
}

void GroupBuyService::Deal::set(const std::string& key, const std::string& value)
{
    for (auto& [name, old] : fields) {
        if (name == key) {
            old = value;
            return;
        }
    }
    fields.emplace_back(key, value);
}

GroupBuyService::GroupBuyService(const std::filesystem::path& dataDir, FavouritesService& favourites)
{
    seed(dataDir);
    favourites.addGoodsLookup([this](const std::string& goodsId) -> std::optional<FavouritesService::Favourite> {
        auto found = deal(goodsId);
        if (!found)
            return std::nullopt;
        auto pictures = found->field("goodsUrl");
        return FavouritesService::Favourite { kGroupBuyFavouriteType, goodsId, found->field("goodsName"),
            pictures.substr(0, pictures.find(',')), found->field("goodsActualPrice") };
    });
}

void GroupBuyService::seed(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "groupbuys.xml");
    if (!root)
        return;
    for (auto* project : SeedXml::all(*root, "project")) {
        for (auto& child : project->children) {
            if (child.name != "goods" || child.field("goodsId").empty())
                continue;
            Deal deal { project->field("projectId"), fieldsOf(child), {} };
            for (auto& shop : child.children) {
                if (shop.name == "shop")
                    deal.shops.push_back(fieldsOf(shop));
            }
            m_deals.push_back(std::move(deal));
        }
    }
}

void GroupBuyService::install(StandInServer& server)
{
    std::string module = kModule;
    server.handle(module + "getGoodsModuleListForGroupBuy",
        [this](const RecordedRequest& r) { return getGoodsModuleListForGroupBuy(r); });
    server.handle(module + "getGbDetail", [this](const RecordedRequest& r) { return getGbDetail(r); });
    server.handle(module + "getGbShops", [this](const RecordedRequest& r) { return getGbShops(r); });
}

void GroupBuyService::addDeal(Deal deal)
{
    std::lock_guard lock(m_mutex);
    m_deals.push_back(std::move(deal));
}

void GroupBuyService::setDealField(const std::string& goodsId, const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    for (auto& each : m_deals) {
        if (each.field("goodsId") == goodsId)
            each.set(key, value);
    }
}

std::optional<GroupBuyService::Deal> GroupBuyService::deal(const std::string& goodsId) const
{
    std::lock_guard lock(m_mutex);
    if (auto* found = find(goodsId))
        return *found;
    return std::nullopt;
}

void GroupBuyService::setNow(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

const GroupBuyService::Deal* GroupBuyService::find(const std::string& goodsId) const
{
    for (auto& each : m_deals) {
        if (!goodsId.empty() && each.field("goodsId") == goodsId)
            return &each;
    }
    return nullptr;
}

std::string GroupBuyService::saleState(const Deal& deal) const
{
    auto now = m_now ? m_now() : Clock::now();
    auto start = timeOf(deal.field("groupBuyStartTime"));
    auto end = timeOf(deal.field("groupBuyEndTime"));
    if (end && now > *end)
        return "2";
    if (start && now < *start)
        return "3";
    return "1";
}

Reply GroupBuyService::getGoodsModuleListForGroupBuy(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto projectId = request.param("projectId").value_or("");
    auto name = request.param("goodsName").value_or("");
    std::vector<const Deal*> deals;
    for (auto& each : m_deals) {
        if (each.projectId == projectId && each.field("goodsName").find(name) != std::string::npos)
            deals.push_back(&each);
    }
    auto page = positive(request.param("pageNum")).value_or(1);
    auto size = positive(request.param("perSize")).value_or(10);
    auto totalPages = (deals.size() + static_cast<size_t>(size) - 1) / static_cast<size_t>(size);
    std::string body;
    auto first = static_cast<size_t>(page - 1) * static_cast<size_t>(size);
    for (size_t i = first; i < deals.size() && i < first + static_cast<size_t>(size); ++i) {
        auto& deal = *deals[i];
        Fields fields;
        for (auto* key : kListKeys) {
            std::string value = deal.field(key);
            if (std::string(key) == "groupBuyState")
                value = saleState(deal);
            else if (std::string(key) == "totalPage")
                value = std::to_string(totalPages);
            else if (std::string(key) == "hasNext")
                value = static_cast<size_t>(page) < totalPages ? "1" : "0";
            fields.emplace_back(key, value);
        }
        body += elementOf("goods", fields);
    }
    return listReply(body);
}

Reply GroupBuyService::getGbDetail(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto* deal = find(request.param("goodsId").value_or(""));
    if (!deal)
        return listReply("");
    Fields fields;
    for (auto* key : kDetailKeys)
        fields.emplace_back(key, deal->field(key));
    return listReply(elementOf("goods", fields));
}

Reply GroupBuyService::getGbShops(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto* deal = find(request.param("goodsId").value_or(""));
    if (!deal)
        return listReply("");
    std::string body;
    for (auto& shop : deal->shops)
        body += elementOf("shop", shop);
    return listReply(body);
}

}
