/*
 * Serves the mall's goods module: goods, top and sub categories, evaluations and slides are read
 * once from "seed/goods.xml" and answered as XML lists or single strings by the handlers that
 * install registers. Each goods is an ordered list of name/value fields; list handlers keep only
 * listed goods ("isPutGoods" "1") of one "moduleType", filter by category or text, sort, cut a
 * page with pageOf, and pass each goods through sentFields. sentFields drops operator-only fields,
 * replaces sale times with windows computed from m_now, and marks special offers the asking
 * resident has bought. One mutex guards all state: public methods lock it, while find,
 * forResident, sentFields and goodsPage expect the caller to hold it. Favourites are kept by
 * FavouritesService; special-offer claims are kept per resident and goods with the order number
 * that made them, so a cancelled order can give them back.
 */
#include "server/GoodsService.h"
#include "server/Unchanged.h"

#include "server/FavouritesService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>

namespace operatorstub {

namespace {

    // Prefix joined to each endpoint name in install.
    constexpr const char* kModule = "kvtapp/rest/goodsModuleInfo/";
    // Favourite kind for catalogue goods, used both when adding a favourite and when checking for
    // one.
    constexpr const char* kGoodsFavouriteType = "7";
    // What a floor's "GoodsList" tells of each goods.
    const char* const kListKeys[] { "goodsId", "goodsName", "goodsPrice", "goodsActualPrice", "goodsUrl",
        "goodsDescription", "limitStartTime", "limitEndTime", "sellerId", "sellerName", "totalNumber", "newGoods",
        "salesGoods", "sgBrand", "standardModel", "supportCoupons", "deliveryType", "moduleType", "specialOfferStatus",
        "specialOfferBuy", "specialOfferPrice" };
    // Catalogue fields that stay inside the operator.
    bool isInternal(const std::string& key) { return key == "categoryId" || key == "saleWindow"; }

    // Keeps the seed element's children in document order, each as a name with its text, so
    // replies send fields in seed order.
    GoodsService::Fields fieldsOf(const SeedXml::Element& element)
    {
        GoodsService::Fields fields;
        for (auto& child : element.children)
            fields.emplace_back(child.name, element.field(child.name));
        return fields;
    }

    // Builds one indented element with one child per field, in field order. Only values are
    // escaped, so keys must already be valid XML names.
    std::string elementOf(const std::string& name, const GoodsService::Fields& fields)
    {
        std::string body = "  <" + name + ">";
        for (auto& [key, value] : fields)
            body += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
        return body + "</" + name + ">\n";
    }

    // An empty body gives an empty "<list>", which the handlers send for unknown ids and
    // out-of-range pages.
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

    // Splits on commas and drops empty items. For example "a,,b," gives {"a","b"}, and empty text
    // gives no items.
    std::vector<std::string> splitList(const std::string& text)
    {
        std::vector<std::string> items;
        size_t from { 0 };
        while (from <= text.size() && !text.empty()) {
            auto comma = text.find(',', from);
            auto item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            if (!item.empty())
                items.push_back(item);
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        return items;
    }

    // Parses the leading number only, so trailing text is ignored. Unparseable text gives 0, so
    // such goods sort as the cheapest.
    double priceOf(const std::string& text)
    {
        double value { 0 };
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() ? value : 0;
    }

    // Local time as "YYYY-MM-DD HH:MM:SS", the format the sale-time fields use.
    std::string localText(std::time_t time)
    {
        std::tm local {};
        localtime_r(&time, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return text;
    }

    // The first second of the month after the instant's month.
    std::time_t startOfNextMonth(std::time_t time)
    {
        std::tm local {};
        localtime_r(&time, &local);
        local.tm_mday = 1;
        local.tm_hour = local.tm_min = local.tm_sec = 0;
        // Month 12 after a December is normalised by mktime into January of the next year.
        local.tm_mon += 1;
        // Lets mktime decide whether daylight saving applies on the first of that month.
        local.tm_isdst = -1;
        return std::mktime(&local);
    }

    // A day of the month some months after the instant's month (January of next year after a December), or of March
    // next year.
    std::string dayOfMonth(std::time_t time, int monthsAhead, int day, const char* clock, bool marchNextYear = false)
    {
        std::tm local {};
        localtime_r(&time, &local);
        // Counts months from January of the instant's year. For example, November (tm_mon 10) plus
        // 2 gives 12, which is January of the next year. The day is not checked against the
        // month's length, so callers pass 5, 20 or 25.
        int month = local.tm_mon + monthsAhead;
        int year = local.tm_year + 1900 + month / 12;
        month = month % 12 + 1;
        // The March case ignores monthsAhead entirely.
        if (marchNextYear) {
            year = local.tm_year + 1900 + 1;
            month = 3;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", year, month, day, clock);
        return text;
    }

    // A positive page number or size; none for anything else.
    std::optional<size_t> positive(const std::optional<std::string>& text)
    {
        // Rejects missing, empty, zero, negative (from_chars for unsigned types refuses a minus
        // sign) and partly numeric text such as "3x".
        if (!text || text->empty())
            return std::nullopt;
        size_t value { 0 };
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error != std::errc() || end != text->data() + text->size() || value == 0)
            return std::nullopt;
        return value;
    }

    // The first index and the count of the page "pageNum" (1 when it is not a positive whole number) of "perSize"
    // (10 likewise) of a list of `total`; none past the end or for a number above 2^31 - 1, the largest page the
    // app asks for. Checked by division, so that no size or page number can overflow.
    std::optional<std::pair<size_t, size_t>> pageOf(size_t total, const RecordedRequest& request)
    {
        constexpr size_t largest = std::numeric_limits<int32_t>::max();
        auto page = positive(request.param("pageNum")).value_or(1);
        auto size = positive(request.param("perSize")).value_or(10);
        // Page numbers are checked against the page count. For example, with 25 goods and size 10
        // there are 3 pages: page 3 starts at 20 and holds 5, and page 4 gives none. With no goods
        // there are 0 pages, so even page 1 gives none.
        if (page > largest || size > largest || page - 1 >= (total + size - 1) / size)
            return std::nullopt;
        auto from = (page - 1) * size;
        return std::pair { from, std::min(size, total - from) };
    }

}

// Takes the first field with that key. A missing key and an empty value both give "".
std::string GoodsService::Goods::field(const std::string& key) const
{
    for (auto& [name, value] : fields) {
        if (name == key)
            return value;
    }
    return {};
}

// Replaces the first match in place, keeping its position in the sent order. A new key goes at the
// end.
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

// The favourites service is held by reference and must outlive this module.
GoodsService::GoodsService(const std::filesystem::path& dataDir, FavouritesService& favourites)
    : m_favourites(favourites)
{
    seed(dataDir);
}

void GoodsService::seed(const std::filesystem::path& dataDir)
{
    // A missing or unreadable seed leaves the catalogue, categories, evaluations and slides empty.
    auto root = SeedXml::read(dataDir / "seed" / "goods.xml");
    if (!root)
        return;
    for (auto& child : root->children) {
        // Goods without a "goodsId" are skipped, since find could never reach them. Element names
        // not handled below are ignored.
        if (child.name == "goods" && !child.field("goodsId").empty())
            m_goods.push_back({ fieldsOf(child) });
        else if (child.name == "category")
            m_categories.push_back(
                { child.field("gcId"), child.field("gcName"), child.field("clientShow"), child.field("goodsUrl") });
        else if (child.name == "subCategory")
            m_subCategories.push_back({ child.field("gcId"), child.field("gcName"), child.field("parentId"),
                splitList(child.field("goods")) });
        else if (child.name == "evaluation")
            m_comments.push_back({ child.field("goodsId"), fieldsOf(child) });
        else if (child.name == "slide")
            m_slides.push_back(fieldsOf(child));
    }
    // The goods id stays in Comment::goodsId for matching. Erasing it from the fields keeps it out
    // of each sent "result".
    for (auto& comment : m_comments) {
        std::erase_if(comment.fields, [](auto& field) { return field.first == "goodsId"; });
    }
}

// saveOrDelFavorites, the only handler that changes state, is registered with handle; the others
// use handleReading.
void GoodsService::install(StandInServer& server)
{
    std::string module = kModule;
    server.handleReading(module + "getGoodsCategoryArrayList",
        [this](const RecordedRequest& r) { return getGoodsCategoryArrayList(r); });
    server.handleReading(module + "getGoodsByCategoryAndSort",
        [this](const RecordedRequest& r) { return getGoodsByCategoryAndSort(r); });
    server.handleReading(module + "getGoodsDetail", [this](const RecordedRequest& r) { return getGoodsDetail(r); });
    server.handleReading(module + "getEvaluations", [this](const RecordedRequest& r) { return getEvaluations(r); });
    server.handleReading(
        module + "getGoodsByCategoryRec", [this](const RecordedRequest& r) { return getGoodsByCategoryRec(r); });
    server.handleReading(
        module + "getFavoritesByGoodsId", [this](const RecordedRequest& r) { return getFavoritesByGoodsId(r); });
    server.handle(module + "saveOrDelFavorites", [this](const RecordedRequest& r) { return saveOrDelFavorites(r); });
    server.handleReading("kvtapp/rest/goodsSlideInfo/getSlideListByType",
        [this](const RecordedRequest& r) { return getSlideListByType(r); });
}

// Does not lock; callers hold m_mutex. The pointer lives only until m_goods grows, and with
// duplicate ids the earliest goods wins.
const GoodsService::Goods* GoodsService::find(const std::string& goodsId) const
{
    for (auto& each : m_goods) {
        if (each.field("goodsId") == goodsId)
            return &each;
    }
    return nullptr;
}

// Returns a copy under the lock, so callers never hold a pointer into the catalogue.
std::optional<GoodsService::Goods> GoodsService::goods(const std::string& goodsId) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(goodsId);
    return found ? std::optional<Goods>(*found) : std::nullopt;
}

std::optional<GoodsService::Goods> GoodsService::goodsFor(const std::string& goodsId, const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(goodsId);
    return found ? std::optional<Goods>(forResident(*found, userId)) : std::nullopt;
}

bool GoodsService::specialOfferBought(const std::string& userId, const std::string& goodsId) const
{
    std::lock_guard lock(m_mutex);
    return m_specialBuyers.contains({ userId, goodsId });
}

// An empty resident is ignored. try_emplace keeps the order number of an existing claim. A new
// claim gets an empty order number, which giveBackSpecialOffers never matches, so it stays.
void GoodsService::recordSpecialOffer(const std::string& userId, const std::string& goodsId)
{
    std::lock_guard lock(m_mutex);
    if (!userId.empty())
        m_specialBuyers.try_emplace({ userId, goodsId });
}

// All or nothing: every id is checked before any is recorded. A repeated id or an offer already
// claimed fails the whole call, and nothing is recorded. With no resident, the call succeeds only
// for an empty list.
bool GoodsService::takeSpecialOffers(
    const std::string& userId, const std::vector<std::string>& goodsIds, const std::string& orderNum)
{
    std::lock_guard lock(m_mutex);
    if (userId.empty())
        return goodsIds.empty();
    std::set<std::string> named;
    for (auto& goodsId : goodsIds) {
        if (!named.insert(goodsId).second || m_specialBuyers.contains({ userId, goodsId }))
            return false;
    }
    for (auto& goodsId : goodsIds)
        m_specialBuyers.emplace(std::pair(userId, goodsId), orderNum);
    return true;
}

// Prices an order line in cents. It fails on a count below 1 or a list price that differs from the
// catalogue. With a special price, the first unit costs that price and the rest cost the list
// price; for example, special 500, price 1000 and count 3 give 2500.
std::optional<int64_t> GoodsService::orderLineCents(const Goods& goods, const std::string& goodsId, int64_t priceCents,
    std::optional<int64_t> specialCents, int64_t count, std::vector<std::string>& claimed)
{
    if (count < 1 || StoreService::cents(goods.field("goodsPrice")) != priceCents)
        return std::nullopt;
    if (!specialCents)
        return count * priceCents;
    // The offer must be on ("1") and not yet bought ("0"); forResident sets "specialOfferBuy" to
    // "1" for a resident who holds the claim. It must also be unclaimed earlier in the same order.
    if (goods.field("specialOfferStatus") != "1" || goods.field("specialOfferBuy") != "0"
        || StoreService::cents(goods.field("specialOfferPrice")) != specialCents
        || std::count(claimed.begin(), claimed.end(), goodsId) > 0)
        return std::nullopt;
    // Records the claim so that a later line for the same goods in this order is refused.
    claimed.push_back(goodsId);
    return *specialCents + (count - 1) * priceCents;
}

void GoodsService::giveBackSpecialOffers(const std::string& userId, const std::string& orderNum)
{
    std::lock_guard lock(m_mutex);
    // An empty order number would match the claims recordSpecialOffer made, so it releases
    // nothing.
    if (orderNum.empty())
        return;
    std::erase_if(
        m_specialBuyers, [&](const auto& each) { return each.first.first == userId && each.second == orderNum; });
}

// Works on a copy, so the catalogue keeps "specialOfferBuy" as seeded. The caller holds m_mutex.
GoodsService::Goods GoodsService::forResident(Goods goods, const std::string& userId) const
{
    if (!userId.empty() && m_specialBuyers.contains({ userId, goods.field("goodsId") }))
        goods.set("specialOfferBuy", "1");
    return goods;
}

void GoodsService::setGoodsField(const std::string& goodsId, const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    // An unknown id is ignored. The const_cast is needed because find is const; the lock is held.
    if (auto* found = const_cast<Goods*>(find(goodsId)))
        found->set(key, value);
}

// Ids are not checked for duplicates; find answers the earlier goods with a given id.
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

void GoodsService::setSubCategories(std::vector<SubCategory> subCategories)
{
    std::lock_guard lock(m_mutex);
    m_subCategories = std::move(subCategories);
}

void GoodsService::setNow(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

// Replaces every evaluation of that goods. The new ones go at the end of m_comments, stamped with
// the goods id.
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

// An unknown goods gives an empty list. "shopGoodsCount" counts every catalogue goods with the
// same "sellerId", this one and unlisted goods included.
Reply GoodsService::getGoodsDetail(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(request.param("goodsId").value_or(""));
    if (!found)
        return listReply("");
    auto sellerId = found->field("sellerId");
    auto storeGoods = std::count_if(
        m_goods.begin(), m_goods.end(), [&](const Goods& each) { return each.field("sellerId") == sellerId; });
    auto fields = sentFields(*found, request.param("userId").value_or(""));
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
    // Without "pageNum" every evaluation is sent. A "pageNum" that is not positive gives an empty
    // list.
    if (request.param("pageNum")) {
        auto page = positive(request.param("pageNum"));
        auto size = positive(request.param("perSize")).value_or(10);
        // This bound allows one page past the last full one. For example, with 20 evaluations and
        // size 10, page 3 passes with count 0 and gives an empty list; page 4 is refused.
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

// Does not lock, because both branches lock for themselves. recType "4" takes precedence over
// moduleType.
Reply GoodsService::getGoodsByCategoryRec(const RecordedRequest& request) const
{
    if (request.param("recType").value_or("") == "4")
        return recommendedFloors(request);
    if (!request.param("moduleType").value_or("").empty())
        return moduleGoods(request);
    return listReply("");
}

// Sends one "result" per top category, in seed order, even when none of its goods is listed (then
// "GoodsList" is "[]").
Reply GoodsService::recommendedFloors(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    std::string body;
    for (auto& category : m_categories) {
        auto list = nlohmann::json::array();
        for (auto& each : m_goods) {
            if (each.field("categoryId") != category.gcId || each.field("isPutGoods") != "1")
                continue;
            auto entry = nlohmann::json::object();
            // Uses forResident rather than sentFields, so stored sale times are sent unchanged
            // here. Keys the goods lacks become "".
            auto sent = forResident(each, request.param("userId").value_or(""));
            for (auto* key : kListKeys)
                entry[key] = sent.field(key);
            list.push_back(std::move(entry));
        }
        // "GoodsList" is a JSON array carried as escaped text inside the XML.
        body += elementOf("result",
            { { "gcName", category.gcName }, { "gcId", category.gcId }, { "clientShow", category.clientShow },
                { "goodsUrl", category.goodsUrl }, { "GoodsList", list.dump() } });
    }
    return listReply(body);
}

// Keeps listed goods whose "moduleType" equals the request's, and with "goodsName" whose name
// contains it. Results stay in catalogue order and are paged.
Reply GoodsService::moduleGoods(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto module = request.param("moduleType").value_or("");
    auto name = request.param("goodsName").value_or("");
    std::vector<const Goods*> found;
    for (auto& each : m_goods) {
        if (each.field("isPutGoods") != "1" || each.field("moduleType") != module)
            continue;
        if (!name.empty() && each.field("goodsName").find(name) == std::string::npos)
            continue;
        found.push_back(&each);
    }
    return goodsPage(found, request);
}

// The caller holds m_mutex. A page past the end gives an empty list.
Reply GoodsService::goodsPage(const std::vector<const Goods*>& found, const RecordedRequest& request) const
{
    auto page = pageOf(found.size(), request);
    if (!page)
        return listReply("");
    std::string body;
    for (size_t i = page->first; i < page->first + page->second; ++i)
        body += elementOf("goods", sentFields(*found[i], request.param("userId").value_or("")));
    return listReply(body);
}

// The requested type is ignored; every seeded slide is sent.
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
    // Catalogue goods are checked under kind "7". Other goods take the kind FavouritesService
    // knows them by, and unknown goods also fall back to "7". goods locks by itself, so no lock is
    // held here.
    auto other = goods(goodsId) ? std::nullopt : m_favourites.lookUpGoods(goodsId);
    for (auto& each : m_favourites.favouritesOf(userId, other ? other->type : kGoodsFavouriteType)) {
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
    // Group-buys and other goods outside the catalogue keep their own kind of favourite.
    std::optional<FavouritesService::Favourite> entry;
    if (found) {
        // The favourite's picture is the first of the comma-separated "goodsUrl" entries.
        auto picture = found->field("goodsUrl").substr(0, found->field("goodsUrl").find(','));
        entry = { kGoodsFavouriteType, goodsId, found->field("goodsName"), picture, found->field("goodsPrice") };
    } else {
        entry = m_favourites.lookUpGoods(goodsId);
    }
    // "1" adds and "2" removes. A missing or unknown resident, unknown goods or any other type
    // answers "0".
    if (userId.empty() || !m_favourites.isKnownOwner(userId) || !entry || (type != "1" && type != "2"))
        return unchanged(stringReply("0"));
    // A removal answers "1" even when the favourite was not there.
    if (type == "2") {
        m_favourites.removeFavourite(userId, entry->type, goodsId);
        return stringReply("1");
    }
    // Adding a favourite already kept answers "1" without adding a second entry.
    for (auto& each : m_favourites.favouritesOf(userId, entry->type)) {
        if (each.goodsId == goodsId)
            return unchanged(stringReply("1"));
    }
    m_favourites.addFavourite(userId, *entry);
    return stringReply("1");
}

// Turns a window name into start and end times relative to now. An empty or unknown name gives
// none, and the stored times are sent instead.
std::optional<std::pair<std::string, std::string>> GoodsService::saleWindow(
    const std::string& name, Clock::time_point now)
{
    auto time = Clock::to_time_t(now);
    constexpr std::time_t hour { 3600 };
    constexpr std::time_t day { 24 * hour };
    // The last second of this month: the windows "later this month" stay inside it.
    auto monthEnd = startOfNextMonth(time) - 1;
    if (name == "nextYear")
        return std::pair { dayOfMonth(time, 0, 5, "10:00:00", true), dayOfMonth(time, 0, 20, "22:00:00", true) };
    if (name == "nextMonth")
        return std::pair { dayOfMonth(time, 1, 5, "10:00:00"), dayOfMonth(time, 1, 25, "22:00:00") };
    if (name == "laterThisMonth") {
        // Starts 1 day 2:03:04 after now, but no later than the month's last second and no earlier
        // than one second after now. For example, on the 15th at 10:00 the window runs from the
        // 16th 12:03:04 to 15:03:04. The end may fall into the next month.
        auto start = std::min(time + day + 2 * hour + 3 * 60 + 4, monthEnd);
        start = std::max(start, time + 1);
        return std::pair { localText(start), localText(start + 3 * hour) };
    }
    if (name == "running") {
        // Started an hour ago. It ends 2 days 3:04:05 ahead, clamped to the month's end, and
        // always at least a second after now.
        auto end = std::max(std::min(time + 2 * day + 3 * hour + 4 * 60 + 5, monthEnd), time + 1);
        return std::pair { localText(time - hour), localText(end) };
    }
    if (name == "twoDaysLeft") {
        // On sale since yesterday, until 22:00 the day after tomorrow (kept inside the month): a stable end
        // that the pages count down to live.
        std::tm local {};
        localtime_r(&time, &local);
        local.tm_hour = local.tm_min = local.tm_sec = 0;
        local.tm_isdst = -1;
        auto midnight = std::mktime(&local);
        // For example, on the 10th the window runs from 00:00 on the 9th until the 12th at 22:00;
        // near the month's end it stops at the month's last second.
        auto end = std::max(std::min(midnight + 2 * day + 22 * hour, monthEnd), time + 1);
        return std::pair { localText(midnight - day), localText(end) };
    }
    // Opened three days ago and closed a day ago, so it always lies in the past.
    if (name == "ended")
        return std::pair { localText(time - 3 * day), localText(time - day) };
    return std::nullopt;
}

GoodsService::Fields GoodsService::sentFields(const Goods& goods, const std::string& userId) const
{
    // Calls m_now on each goods sent, so windows follow the current clock. The caller holds
    // m_mutex.
    auto window = saleWindow(goods.field("saleWindow"), m_now());
    Fields fields;
    for (auto& [key, value] : forResident(goods, userId).fields) {
        if (isInternal(key))
            continue;
        // A window replaces only fields the goods already carries, in their places; it adds none.
        if (window && key == "limitStartTime")
            fields.emplace_back(key, window->first);
        else if (window && key == "limitEndTime")
            fields.emplace_back(key, window->second);
        else
            fields.emplace_back(key, value);
    }
    return fields;
}

// Top categories come first with an empty "parentId", then sub-categories, always shown ("1") and
// with no picture.
Reply GoodsService::getGoodsCategoryArrayList(const RecordedRequest&) const
{
    std::lock_guard lock(m_mutex);
    std::string body;
    for (auto& category : m_categories) {
        body += elementOf("goodsCategory",
            { { "gcId", category.gcId }, { "gcName", category.gcName }, { "clientShow", category.clientShow },
                { "parentId", "" }, { "goodsUrl", category.goodsUrl } });
    }
    for (auto& sub : m_subCategories) {
        body += elementOf("goodsCategory",
            { { "gcId", sub.gcId }, { "gcName", sub.gcName }, { "clientShow", "1" }, { "parentId", sub.parentId },
                { "goodsUrl", "" } });
    }
    return listReply(body);
}

// Matches by contained text, byte for byte. searchType 1 searches the seller, 2 the goods' top
// category or any sub-category listing it, and anything else the goods name. Empty text matches
// every goods.
bool GoodsService::matchesText(const Goods& goods, int searchType, const std::string& text) const
{
    if (text.empty())
        return true;
    auto contains = [&text](const std::string& field) { return field.find(text) != std::string::npos; };
    if (searchType == 1)
        return contains(goods.field("sellerName"));
    if (searchType == 2) {
        auto id = goods.field("goodsId");
        for (auto& category : m_categories) {
            if (category.gcId == goods.field("categoryId") && contains(category.gcName))
                return true;
        }
        for (auto& sub : m_subCategories) {
            if (contains(sub.gcName) && std::find(sub.goodsIds.begin(), sub.goodsIds.end(), id) != sub.goodsIds.end())
                return true;
        }
        return false;
    }
    return contains(goods.field("goodsName"));
}

Reply GoodsService::getGoodsByCategoryAndSort(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    auto text = request.param("searchField").value_or("");
    auto kind = request.param("searchType").value_or("0");
    int searchType = kind == "1" ? 1 : kind == "2" ? 2 : 0;
    // The mall's own lists ask for "7" (or nothing): its ordinary goods. Other modules are asked by their code.
    auto module = request.param("moduleType").value_or("");
    if (module.empty() || module == "7")
        module = "1";
    auto categoryId = request.param("categoryId").value_or("");
    auto flag = request.param("categoryFlag").value_or("");
    const SubCategory* sub { nullptr };
    // With categoryFlag "2", the last sub-category with that id is used; an unknown one gives an
    // empty list. Flag "1" filters by top category, and any other flag applies no category filter.
    if (flag == "2") {
        for (auto& each : m_subCategories) {
            if (each.gcId == categoryId)
                sub = &each;
        }
        if (!sub)
            return listReply("");
    }

    std::vector<const Goods*> found;
    for (auto& each : m_goods) {
        if (each.field("isPutGoods") != "1" || each.field("moduleType") != module)
            continue;
        if (flag == "1" && each.field("categoryId") != categoryId)
            continue;
        if (sub && std::find(sub->goodsIds.begin(), sub->goodsIds.end(), each.field("goodsId")) == sub->goodsIds.end())
            continue;
        if (!matchesText(each, searchType, text))
            continue;
        found.push_back(&each);
    }
    auto type = request.param("type").value_or("0");
    // Orders goods whose key is "1" before the others. Stable sorting keeps catalogue order within
    // each group.
    auto first = [](const char* key) {
        return [key](const Goods* a, const Goods* b) { return a->field(key) == "1" && b->field(key) != "1"; };
    };
    // "1" puts new goods first, "2" sale goods first, "4" sorts by price high to low and "5" low
    // to high. Any other type keeps catalogue order.
    if (type == "1")
        std::stable_sort(found.begin(), found.end(), first("newGoods"));
    else if (type == "2")
        std::stable_sort(found.begin(), found.end(), first("salesGoods"));
    else if (type == "4" || type == "5") {
        bool descending = type == "4";
        std::stable_sort(found.begin(), found.end(), [descending](const Goods* a, const Goods* b) {
            auto left = priceOf(a->field("goodsPrice"));
            auto right = priceOf(b->field("goodsPrice"));
            return descending ? left > right : left < right;
        });
    }

    return goodsPage(found, request);
}

}
