/*
 * Keeps each resident's cart in memory behind one mutex and answers the cart requests as XML text
 * with escaped values. A cart is created the first time it is touched, by cartLocked, and every
 * reader and writer reaches it with m_mutex held. A save first looks the goods up in the
 * catalogue, then matches a cart line by project, goods and style. The detail reply fills each
 * line from the catalogue, or from the line's own seeded fields when the catalogue no longer holds
 * the goods.
 */
#include "server/CartService.h"
#include "server/Unchanged.h"

#include "server/GoodsService.h"
#include "server/RequestChecks.h"
#include "server/SeedXml.h"
#include "server/SignInService.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace operatorstub {

namespace {

    constexpr const char* kSavePath = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
    constexpr const char* kDetailPath = "kvtapp/rest/goodsModuleInfo/getShoppingsDetail";
    constexpr const char* kBySellerPath = "kvtapp/rest/goodsModuleInfo/getGoodsBySeller";
    // Largest count countOf accepts, so a goodsNum of 1000 is refused.
    constexpr int64_t kMaxCount { 999 };
    // Catalogue fields a cart line carries.
    const char* const kLineKeys[] { "goodsName", "goodsUrl", "goodsPrice", "goodsActualPrice", "sellerId", "sellerName",
        "supportCoupons", "deliveryType", "moduleType", "sgBrand", "paymentType", "isPutGoods", "storeRemainCount",
        "specialOfferStatus", "specialOfferBuy", "specialOfferPrice" };

    Reply stringReply(const std::string& text)
    {
        Reply reply;
        reply.body = SeedXml::document("<string>" + SeedXml::escaped(text) + "</string>\n");
        return reply;
    }

    // Accepts only a whole decimal text from 0 to kMaxCount with nothing after it: "12" gives 12,
    // while "", "-1", "12a" and "1000" give none.
    std::optional<int64_t> countOf(const std::string& text)
    {
        int64_t value { 0 };
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > kMaxCount)
            return std::nullopt;
        return value;
    }
}

CartService::CartService(const std::filesystem::path& dataDir, const GoodsService& goods)
    : m_dataDir(dataDir)
    , m_goods(goods)
{
}

void CartService::install(StandInServer& server)
{
    server.handle(
        kSavePath, [this](const RecordedRequest& r) { return saveShoppingCartOrder(r); },
        [](const std::string&) { return stringReply("0"); });
    server.handleReading(kDetailPath, [this](const RecordedRequest& r) { return getShoppingsDetail(r); });
    server.handleReading(kBySellerPath, [this](const RecordedRequest& r) { return getGoodsBySeller(r); });
}

// An empty id is never a resident, and until setResidents is called any non-empty id is one.
bool CartService::isResident(const std::string& userId) const
{
    return !userId.empty() && (!m_residents || m_residents->isResident(userId));
}

void CartService::refuseSaves(bool refuse)
{
    std::lock_guard lock(m_mutex);
    m_refuse = refuse;
}

// The caller holds m_mutex. The empty cart is inserted before the demo file is read, so a missing
// or unreadable file leaves an empty cart that is never read again. std::map keeps the returned
// reference valid as other carts are added.
std::vector<CartService::Line>& CartService::cartLocked(const std::string& userId)
{
    auto found = m_carts.find(userId);
    if (found != m_carts.end())
        return found->second;
    auto& lines = m_carts[userId];
    auto root = SeedXml::read(m_dataDir / (std::string(kDetailPath) + ".xml"));
    if (!root)
        return lines;
    for (auto* element : SeedXml::all(*root, "goods")) {
        // A seeded count that is missing, not a whole number from 0 to 999, or 0 becomes 1.
        Line line { element->field("projectId"), element->field("goodsId"), element->field("standardModel"),
            std::max<int64_t>(1, countOf(element->field("shopGoodsCount")).value_or(1)), {} };
        // Every child of the seeded element is kept as the line's own fields, which are used when
        // the catalogue lacks the goods.
        for (auto& child : element->children)
            line.fields.emplace_back(child.name, element->field(child.name));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<CartService::Line> CartService::cartOf(const std::string& userId)
{
    std::lock_guard lock(m_mutex);
    return cartLocked(userId);
}

void CartService::setCart(const std::string& userId, std::vector<Line> lines)
{
    std::lock_guard lock(m_mutex);
    m_carts[userId] = std::move(lines);
}

Reply CartService::saveShoppingCartOrder(const RecordedRequest& request)
{
    auto userId = request.param("userId").value_or("");
    auto projectId = request.param("projectId").value_or("");
    auto goodsId = request.param("goodsId").value_or("");
    auto style = request.param("goodsModel").value_or("");
    auto count = countOf(request.param("goodsNum").value_or(""));
    if (!isResident(userId) || goodsId.empty() || !count)
        return unchanged(stringReply("0"));
    auto goods = m_goods.goods(goodsId);
    std::lock_guard lock(m_mutex);
    if (m_refuse)
        return unchanged(stringReply("0"));
    auto& lines = cartLocked(userId);
    auto line = std::find_if(lines.begin(), lines.end(), [&](const Line& each) {
        return each.projectId == projectId && each.goodsId == goodsId && each.style == style;
    });
    // A count of 0 deletes the line before the goods is checked, so the line of a goods that was
    // removed or taken off the shelf can still be deleted. Deleting a line that is not there still
    // answers "1".
    if (*count == 0) {
        if (line == lines.end())
            return unchanged(stringReply("1"));
        lines.erase(line);
        return stringReply("1");
    }
    if (!goods || goods->field("isPutGoods") != "1"
        || !RequestChecks::offersStyle(goods->field("standardModel"), style))
        return unchanged(stringReply("0"));
    // The count replaces the line's count rather than adding to it: saving 3 over a line of 2
    // leaves 3. A new line carries no fields of its own.
    if (line != lines.end())
        line->count = *count;
    else
        lines.push_back({ projectId, goodsId, style, *count, {} });
    return stringReply("1");
}

Reply CartService::getShoppingsDetail(const RecordedRequest& request)
{
    auto userId = request.param("userId").value_or("");
    std::vector<Line> lines;
    // An unknown user gets an empty list. The lines are copied under the lock, so the reply is
    // built without holding it.
    if (isResident(userId)) {
        std::lock_guard lock(m_mutex);
        lines = cartLocked(userId);
    }
    std::string body = "<list>\n";
    for (auto& line : lines) {
        Fields fields { { "projectId", line.projectId }, { "goodsId", line.goodsId }, { "standardModel", line.style },
            { "shopGoodsCount", std::to_string(line.count) } };
        if (auto goods = m_goods.goodsFor(line.goodsId, userId)) {
            for (auto* key : kLineKeys)
                fields.emplace_back(key, goods->field(key));
        } else {
            // Only keys that are not already set are taken, so the line's own project, goods,
            // style and count win over the same keys in the seeded fields.
            for (auto& field : line.fields) {
                if (std::none_of(fields.begin(), fields.end(), [&](auto& have) { return have.first == field.first; }))
                    fields.push_back(field);
            }
        }
        body += "  <goods>";
        for (auto& [key, value] : fields)
            body += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
        body += "</goods>\n";
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</list>\n");
    return reply;
}

Reply CartService::getGoodsBySeller(const RecordedRequest& request) const
{
    auto sellerId = request.param("sellerId").value_or("");
    std::string body = "<list>\n";
    // An empty sellerId lists nothing. Only goods on the shelf (isPutGoods "1") are listed, and
    // each one's goodsUrl is sent as goodsPic.
    if (!sellerId.empty()) {
        for (auto& goods : m_goods.catalogue()) {
            if (goods.field("sellerId") != sellerId || goods.field("isPutGoods") != "1")
                continue;
            Fields fields { { "goodsId", goods.field("goodsId") }, { "goodsName", goods.field("goodsName") },
                { "goodsPrice", goods.field("goodsPrice") }, { "goodsPic", goods.field("goodsUrl") } };
            body += "  <result>";
            for (auto& [key, value] : fields)
                body += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
            body += "</result>\n";
        }
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</list>\n");
    return reply;
}

}
