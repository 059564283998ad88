#include "server/GoodsService.h"

#include "server/FavouritesService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace operatorstub {

namespace {

constexpr const char* kModule = "kvtapp/rest/goodsModuleInfo/";
constexpr const char* kGoodsFavouriteType = "7";
// What a floor's "GoodsList" tells of each goods.
const char* const kListKeys[] { "goodsId", "goodsName", "goodsPrice", "goodsActualPrice", "goodsUrl",
    "goodsDescription", "limitStartTime", "limitEndTime", "sellerId", "sellerName", "totalNumber", "newGoods",
    "salesGoods", "sgBrand", "standardModel", "supportCoupons", "deliveryType", "moduleType", "specialOfferStatus",
    "specialOfferBuy", "specialOfferPrice" };
// Catalogue fields that stay inside the operator.
bool isInternal(const std::string& key) { return key == "categoryId"; }

GoodsService::Fields fieldsOf(const SeedXml::Element& element)
{
    GoodsService::Fields fields;
    for (auto& child : element.children)
        fields.emplace_back(child.name, element.field(child.name));
    return fields;
}

std::string elementOf(const std::string& name, const GoodsService::Fields& fields)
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

Reply stringReply(const std::string& text)
{
    Reply reply;
    reply.body = SeedXml::document("<string>" + SeedXml::escaped(text) + "</string>\n");
    return reply;
}

// A positive page number or size; none for anything else.
std::optional<size_t> positive(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    size_t value { 0 };
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value == 0)
        return std::nullopt;
    return value;
}

}

std::string GoodsService::Goods::field(const std::string& key) const
{
    for (auto& [name, value] : fields) {
        if (name == key)
            return value;
    }
    return {};
}

void GoodsService::Goods::set(const std::string& key, const std::string& value)
{
    for (auto& [name, old] : fields) {
        if (name == key) {
            old = value;
            return;
        }
    }
    fields.emplace_back(key, value);
}

GoodsService::GoodsService(const std::filesystem::path& dataDir, FavouritesService& favourites)
    : m_favourites(favourites)
{
    seed(dataDir);
}

void GoodsService::seed(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "goods.xml");
    if (!root)
        return;
    for (auto& child : root->children) {
        if (child.name == "goods" && !child.field("goodsId").empty())
            m_goods.push_back({ fieldsOf(child) });
        else if (child.name == "category")
            m_categories.push_back(
                { child.field("gcId"), child.field("gcName"), child.field("clientShow"), child.field("goodsUrl") });
        else if (child.name == "evaluation")
            m_comments.push_back({ child.field("goodsId"), fieldsOf(child) });
        else if (child.name == "slide")
            m_slides.push_back(fieldsOf(child));
    }
    for (auto& comment : m_comments) {
        std::erase_if(comment.fields, [](auto& field) { return field.first == "goodsId"; });
    }
}

void GoodsService::install(StandInServer& server)
{
    std::string module = kModule;
    server.handle(module + "getGoodsDetail", [this](const RecordedRequest& r) { return getGoodsDetail(r); });
    server.handle(module + "getEvaluations", [this](const RecordedRequest& r) { return getEvaluations(r); });
    server.handle(
        module + "getGoodsByCategoryRec", [this](const RecordedRequest& r) { return getGoodsByCategoryRec(r); });
    server.handle(
        module + "getFavoritesByGoodsId", [this](const RecordedRequest& r) { return getFavoritesByGoodsId(r); });
    server.handle(module + "saveOrDelFavorites", [this](const RecordedRequest& r) { return saveOrDelFavorites(r); });
    server.handle("kvtapp/rest/goodsSlideInfo/getSlideListByType",
        [this](const RecordedRequest& r) { return getSlideListByType(r); });
}

const GoodsService::Goods* GoodsService::find(const std::string& goodsId) const
{
    for (auto& each : m_goods) {
        if (each.field("goodsId") == goodsId)
            return &each;
    }
    return nullptr;
}

std::optional<GoodsService::Goods> GoodsService::goods(const std::string& goodsId) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(goodsId);
    return found ? std::optional<Goods>(*found) : std::nullopt;
}

void GoodsService::setGoodsField(const std::string& goodsId, const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    if (auto* found = const_cast<Goods*>(find(goodsId)))
        found->set(key, value);
}

void GoodsService::addGoods(Goods goods)
{
    std::lock_guard lock(m_mutex);
    m_goods.push_back(std::move(goods));
}

void GoodsService::setCategories(std::vector<Category> categories)
{
    std::lock_guard lock(m_mutex);
    m_categories = std::move(categories);
}

void GoodsService::setComments(const std::string& goodsId, std::vector<Comment> comments)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_comments, [&](auto& each) { return each.goodsId == goodsId; });
    for (auto& each : comments) {
        each.goodsId = goodsId;
        m_comments.push_back(std::move(each));
    }
}

size_t GoodsService::goodsCount() const
{
    std::lock_guard lock(m_mutex);
    return m_goods.size();
}

std::vector<GoodsService::Goods> GoodsService::catalogue() const
{
    std::lock_guard lock(m_mutex);
    return m_goods;
}

Reply GoodsService::getGoodsDetail(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(request.param("goodsId").value_or(""));
    if (!found)
        return listReply("");
    auto sellerId = found->field("sellerId");
    auto storeGoods = std::count_if(
        m_goods.begin(), m_goods.end(), [&](const Goods& each) { return each.field("sellerId") == sellerId; });
    Fields fields;
    for (auto& field : found->fields) {
        if (!isInternal(field.first))
            fields.push_back(field);
    }
    fields.emplace_back("shopGoodsCount", std::to_string(storeGoods));
    return listReply(elementOf("goods", fields));
}

Reply GoodsService::getEvaluations(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto goodsId = request.param("goodsId").value_or("");
    std::vector<const Comment*> comments;
    for (auto& each : m_comments) {
        if (each.goodsId == goodsId)
            comments.push_back(&each);
    }
    size_t first { 0 };
    size_t count = comments.size();
    if (request.param("pageNum")) {
        auto page = positive(request.param("pageNum"));
        auto size = positive(request.param("perSize")).value_or(10);
        if (!page || *page > comments.size() / size + 1)
            return listReply("");
        first = (*page - 1) * size;
        count = std::min(size, comments.size() - first);
    }
    std::string body;
    for (size_t i = first; i < first + count; ++i)
        body += elementOf("result", comments[i]->fields);
    return listReply(body);
}

Reply GoodsService::getGoodsByCategoryRec(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    if (request.param("recType").value_or("") != "4")
        return listReply("");
    std::string body;
    for (auto& category : m_categories) {
        auto list = nlohmann::json::array();
        for (auto& each : m_goods) {
            if (each.field("categoryId") != category.gcId || each.field("isPutGoods") != "1")
                continue;
            auto entry = nlohmann::json::object();
            for (auto* key : kListKeys)
                entry[key] = each.field(key);
            list.push_back(std::move(entry));
        }
        body += elementOf("result",
            { { "gcName", category.gcName }, { "gcId", category.gcId }, { "clientShow", category.clientShow },
                { "goodsUrl", category.goodsUrl }, { "GoodsList", list.dump() } });
    }
    return listReply(body);
}

Reply GoodsService::getSlideListByType(const RecordedRequest&) const
{
    std::lock_guard lock(m_mutex);
    std::string body;
    for (auto& slide : m_slides)
        body += elementOf("slide", slide);
    return listReply(body);
}

Reply GoodsService::getFavoritesByGoodsId(const RecordedRequest& request) const
{
    auto userId = request.param("userId").value_or("");
    auto goodsId = request.param("goodsId").value_or("");
    for (auto& each : m_favourites.favouritesOf(userId, kGoodsFavouriteType)) {
        if (each.goodsId == goodsId)
            return stringReply("1");
    }
    return stringReply("0");
}

Reply GoodsService::saveOrDelFavorites(const RecordedRequest& request)
{
    auto userId = request.param("userId").value_or("");
    auto goodsId = request.param("goodsId").value_or("");
    auto type = request.param("type").value_or("");
    auto found = goods(goodsId);
    if (userId.empty() || !m_favourites.isKnownOwner(userId) || !found || (type != "1" && type != "2"))
        return stringReply("0");
    if (type == "2") {
        m_favourites.removeFavourite(userId, kGoodsFavouriteType, goodsId);
        return stringReply("1");
    }
    for (auto& each : m_favourites.favouritesOf(userId, kGoodsFavouriteType)) {
        if (each.goodsId == goodsId)
            return stringReply("1");
    }
    auto picture = found->field("goodsUrl").substr(0, found->field("goodsUrl").find(','));
    m_favourites.addFavourite(userId,
        { kGoodsFavouriteType, goodsId, found->field("goodsName"), picture, found->field("goodsPrice") });
    return stringReply("1");
}

}
