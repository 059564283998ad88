#include "server/CouponService.h"
#include "server/HomeServicesService.h"

#include "server/GoodsService.h"
#include "server/GroupBuyService.h"
#include "server/RequestContext.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <set>

namespace operatorstub {

namespace {

    // Path prefix for three of the four routes that install registers; the coupon list for goods
    // uses kCouponsPath instead.
    constexpr const char* kModule = "kvtapp/rest/goodsModuleInfo/";

    // The ids of "a|b|c", empty pieces left out.
    std::vector<std::string> goodsIds(const std::string& text)
    {
        std::vector<std::string> ids;
        size_t start { 0 };
        // Using <= lets a last piece with no trailing bar be read: for "a|b", start reaches 2,
        // find gives npos, end becomes 3 and "b" is taken, then start becomes 4 and the loop
        // stops. An empty text yields no ids.
        while (start <= text.size()) {
            auto end = text.find('|', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                ids.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return ids;
    }

    // Each child becomes a (name, value) pair in document order; skip leaves out the child used as
    // a lookup key, such as "code" or "cpNo".
    CouponService::Fields fieldsOf(const SeedXml::Element& element, const char* skip = nullptr)
    {
        CouponService::Fields fields;
        for (auto& child : element.children) {
            if (!skip || child.name != skip)
                fields.emplace_back(child.name, element.field(child.name));
        }
        return fields;
    }

    // Returns the first value under key; a missing key and an empty value both come back as an
    // empty string.
    std::string field(const CouponService::Fields& fields, const std::string& key)
    {
        for (auto& [name, value] : fields) {
            if (name == key)
                return value;
        }
        return {};
    }

    // The first of the keys that the coupon has.
    std::string firstField(const CouponService::Fields& fields, std::initializer_list<const char*> keys)
    {
        // Keys form the outer loop, so key order sets priority: "ticketstype" wins over "cpType"
        // wherever each sits in the fields.
        for (auto* key : keys) {
            for (auto& [name, value] : fields) {
                if (name == key)
                    return value;
            }
        }
        return {};
    }

    std::string stateOf(const CouponService::Fields& coupon)
    {
        auto state = field(coupon, "state");
        // Any other value, including a missing state, is read as "1".
        return state == "2" || state == "3" ? state : "1";
    }

    // Builds one indented line with a child per field; values are escaped, but names are written
    // as they are.
    std::string element(const std::string& name, const CouponService::Fields& fields)
    {
        std::string body = "  <" + name + ">";
        for (auto& [key, value] : fields)
            body += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
        return body + "</" + name + ">\n";
    }

    Reply rootReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document("<root>\n" + body + "</root>\n");
        return reply;
    }

    std::optional<int> positive(const std::optional<std::string>& text)
    {
        if (!text)
            return std::nullopt;
        int value { 0 };
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        // The whole text must be digits forming a value of at least 1, so "0", "-2", "3x" and ""
        // all give none.
        if (error != std::errc() || end != text->data() + text->size() || value < 1)
            return std::nullopt;
        return value;
    }

    // Text that does not parse counts as 0, so a coupon with no threshold has a threshold of 0.
    int64_t cents(const std::string& text) { return StoreService::cents(text).value_or(0); }

    // What one coupon takes off count tickets at unitCents, by the group-buy order's rules: a cash coupon needs a
    // total above its threshold, a welfare coupon none, a buy-N-get-M coupon of this deal gives M tickets once.
    int64_t couponCents(
        const CouponService::Fields& coupon, const std::string& goodsId, int64_t unitCents, int64_t count)
    {
        auto kind = firstField(coupon, { "ticketstype", "cpType" });
        auto total = unitCents * count;
        auto amount = cents(field(coupon, "preferentialPrice"));
        auto threshold = cents(field(coupon, "conditionsPrice"));
        int64_t off { 0 };
        if (kind == "4") {
            // Counts pass through cents, so "2" reads as 200 and dividing by 100 gives 2; for buy
            // 2, given 1 and count 3, 3 - 2 >= 1 holds and one ticket's price comes off.
            auto buy = cents(field(coupon, "buyNumber")) / 100;
            auto given = cents(field(coupon, "givenNumber")) / 100;
            if (field(coupon, "supportGoodsIds") == goodsId && count - buy >= given)
                off = given * unitCents;
        } else if (kind == "1") {
            // Strictly above: with a threshold of 1000 cents, a total of exactly 1000 gets
            // nothing.
            if (total > threshold)
                off = amount;
        } else if (kind == "5") {
            off = amount;
        } else if (kind == "2") {
            auto discount = field(coupon, "discount");
            if (!discount.empty() && total >= threshold) {
                // The discount is the share paid, in hundredths of a percent: "85" reads as 8500,
                // so 1500/10000 comes off. For a total of 1000, (1000 * 1500 + 5000) / 10000 =
                // 150; the 5000 rounds halves up.
                auto paid = std::clamp<int64_t>(cents(discount), 0, 10000);
                off = (total * (10000 - paid) + 5000) / 10000;
            }
        } else if (kind == "3") {
            // A spend-and-save coupon needs a conditionsPrice to be present, unlike the cash kind,
            // where a missing one means 0.
            if (!field(coupon, "conditionsPrice").empty() && total >= threshold)
                off = amount;
        }
        // Unknown kinds stay at 0, and no coupon takes off more than the total.
        return std::clamp<int64_t>(off, 0, total);
    }

    // Sets the coupon's state, in its record and in the fields its lists answer.
    void setState(CouponService::Fields& fields, std::string& state, const std::string& to)
    {
        state = to;
        // Only an existing "state" field is updated; fields without one keep no state entry
        // (giveCoupon adds it).
        for (auto& [key, value] : fields) {
            if (key == "state")
                value = to;
        }
    }

    std::string kindOf(const CouponService::Fields& coupon) { return firstField(coupon, { "ticketstype", "cpType" }); }

    // The leading whole number of a text ("2", "2.0"), 0 when there is none.
    int64_t wholeNumber(const std::string& text)
    {
        int64_t value { 0 };
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that is not a digit, so "2.0" gives 2, while
        // "abc" gives 0.
        return error == std::errc() ? value : 0;
    }

    // What one coupon takes off a goods order alone, by its kind (see goodsOrderShares in the header).
    int64_t goodsOrderCents(const CouponService::Fields& coupon, const CouponService::GoodsOrder& order)
    {
        auto goods = order.goodsCents;
        // Cash and welfare coupons may reach into delivery, up to goods plus sending; negative
        // sums clamp to 0.
        auto ceiling = std::max<int64_t>(0, goods + order.sendCents);
        auto kind = kindOf(coupon);
        auto amount = std::max<int64_t>(0, cents(field(coupon, "preferentialPrice")));
        auto threshold = cents(field(coupon, "conditionsPrice"));
        int64_t off { 0 };
        if (kind == "4") {
            auto buy = wholeNumber(field(coupon, "buyNumber"));
            auto given = wholeNumber(field(coupon, "givenNumber"));
            for (auto& line : order.lines) {
                // Only the first line of the supported goods that has enough units counts, giving
                // given units at that line's price.
                if (line.goodsId == field(coupon, "supportGoodsIds") && line.count - buy >= given) {
                    off = given * line.unitCents;
                    break;
                }
            }
        } else if (kind == "1") {
            if (goods > threshold)
                off = amount;
        } else if (kind == "5") {
            off = amount;
        } else if (goods > 0) {
            // A discount and a spend-and-save coupon apply to the goods, never to their delivery.
            off = std::min(couponCents(coupon, "", goods, 1), goods);
        }
        return std::clamp<int64_t>(off, 0, ceiling);
    }

    // What each coupon takes off a goods order (see goodsOrderShares in the header); none for a coupon of another
    // seller or for several coupons that are not all welfare coupons.
    std::optional<std::vector<int64_t>> sharesOf(
        const std::vector<const CouponService::Fields*>& coupons, const CouponService::GoodsOrder& order)
    {
        for (auto* coupon : coupons) {
            if (auto issuer = field(*coupon, "sellerId"); !issuer.empty() && issuer != order.sellerId)
                return std::nullopt;
            // One coupon of any kind may be used, but two or more must all be kind "5". An empty
            // list passes and gives an empty result.
            if (coupons.size() > 1 && kindOf(*coupon) != "5")
                return std::nullopt;
        }
        // Welfare coupons act as one worth them all; each takes its amount off what the ones before it left.
        auto left = std::max<int64_t>(0, order.goodsCents + order.sendCents);
        std::vector<int64_t> shares;
        for (auto* coupon : coupons) {
            auto share = std::min(goodsOrderCents(*coupon, order), left);
            left -= share;
            shares.push_back(share);
        }
        return shares;
    }

    // A JSON number or a number's text as whole cents of yuan, or a whole count; none for anything else.
    std::optional<int64_t> jsonCents(const nlohmann::json& value)
    {
        // Numbers are yuan: 2 gives 200 and 10.5 gives 1050; strings go through
        // StoreService::cents, whose result is passed on as it is.
        if (value.is_number()) {
            auto number = value.get<double>();
            if (!std::isfinite(number) || number < 0 || number > 1e9)
                return std::nullopt;
            return std::llround(number * 100);
        }
        if (value.is_string())
            return StoreService::cents(value.get<std::string>());
        return std::nullopt;
    }

    // Yuan as the seed writes them: "10" for whole yuan, else "10.50".
    std::string yuanText(int64_t cents)
    {
        // 1000 gives "10"; 1050 gives "10.50", with the cents padded to two digits.
        if (cents % 100 == 0)
            return std::to_string(cents / 100);
        char text[32];
        std::snprintf(
            text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
        return text;
    }

}

// Formats in the process's local time zone as "YYYY-MM-DD HH:MM:SS", using the POSIX localtime_r.
std::string CouponService::localTime(std::chrono::system_clock::time_point at)
{
    auto time = std::chrono::system_clock::to_time_t(at);
    std::tm local {};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

CouponService::CouponService(const std::filesystem::path& dataDir, GoodsService& goods)
    : m_goods(goods)
{
    auto root = SeedXml::read(dataDir / "seed" / "coupons.xml");
    // With no seed file, the service starts with no coupons, codes or support records.
    if (!root)
        return;
    for (auto* each : SeedXml::all(*root, "coupons"))
        m_coupons.push_back(fieldsOf(*each));
    // Codes with an empty code are skipped; each single code holds one coupon and starts
    // unredeemed, with giftPack false.
    for (auto* each : SeedXml::all(*root, "codeCoupon")) {
        if (!each->field("code").empty())
            m_codes.push_back({ each->field("code"), { fieldsOf(*each, "code") }, false, false });
    }
    for (auto* each : SeedXml::all(*root, "giftPack")) {
        // A gift pack gathers every "gift" child as a coupon and is kept only if it has a code.
        Redeemable pack { each->field("code"), {}, true, false };
        for (auto& child : each->children) {
            if (child.name == "gift")
                pack.coupons.push_back(fieldsOf(child));
        }
        if (!pack.code.empty())
            m_codes.push_back(std::move(pack));
    }
    for (auto* each : SeedXml::all(*root, "support")) {
        // Support records are keyed by cpNo, and a later record with the same cpNo replaces an
        // earlier one.
        if (!each->field("cpNo").empty())
            m_support[each->field("cpNo")] = fieldsOf(*each, "cpNo");
    }
}

CouponService::CouponService(const std::filesystem::path& dataDir, GoodsService& goods, GroupBuyService& groupBuys)
    : CouponService(dataDir, goods)
{
    // The group-buy service gets two callbacks that capture this, so this service must outlive
    // their use. The second callback holds coupons only, with no special goods, and reports
    // success only for Hold::Taken.
    m_groupBuys = &groupBuys;
    groupBuys.setCouponRules(
        [this](const std::string& userId, const std::vector<std::string>& ids, const std::string& goodsId,
            int64_t unitCents, int64_t count) { return dealShares(userId, ids, goodsId, unitCents, count); },
        [this](const std::string& userId, const std::vector<std::string>& ids, const std::string& orderNum) {
            return holdFor(userId, orderNum, ids) == Hold::Taken;
        });
}

void CouponService::install(StandInServer& server)
{
    std::string module = kModule;
    server.handleReading(kCouponsPath, [this](const RecordedRequest& r) { return getCouponsInfoForGoods(r); });
    server.handleReading(
        module + "checkCouponsListForUser", [this](const RecordedRequest& r) { return checkCouponsListForUser(r); });
    // The redeeming route, which changes codes and wallets, is registered with handle; the three
    // list routes use handleReading.
    server.handle(module + "checkCouponsForUser", [this](const RecordedRequest& r) { return checkCouponsForUser(r); });
    server.handleReading(
        module + "getCouponsSupport", [this](const RecordedRequest& r) { return getCouponsSupport(r); });
}

void CouponService::setCoupons(std::vector<Fields> coupons)
{
    std::lock_guard lock(m_mutex);
    m_coupons = std::move(coupons);
    // Clearing wallets makes each user's wallet rebuild from the new list on next touch, which
    // drops spent states and coupons given since.
    m_wallets.clear();
}

std::vector<CouponService::Fields> CouponService::coupons() const
{
    std::lock_guard lock(m_mutex);
    return m_coupons;
}

// The caller must hold m_mutex. A new wallet copies every seed coupon, with its state normalized
// by stateOf.
std::vector<CouponService::Owned>& CouponService::walletOf(const std::string& userId) const
{
    auto [at, made] = m_wallets.try_emplace(userId);
    if (made) {
        for (auto& coupon : m_coupons)
            at->second.push_back({ coupon, stateOf(coupon) });
    }
    return at->second;
}

std::vector<CouponService::Fields> CouponService::couponsOf(const std::string& userId, const std::string& state) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Fields> found;
    for (auto& owned : walletOf(userId)) {
        if (owned.state == state)
            found.push_back(owned.fields);
    }
    return found;
}

std::optional<std::vector<CouponService::Owned*>> CouponService::ownedCoupons(const std::string& userId,
    const std::vector<std::string>& couponIds, const std::function<bool(const Owned&)>& matches) const
{
    // An empty user owns nothing, so the request fails even with an empty id list.
    if (userId.empty())
        return std::nullopt;
    auto& wallet = walletOf(userId);
    std::vector<Owned*> found;
    for (auto& id : couponIds) {
        auto owned = std::find_if(wallet.begin(), wallet.end(),
            [&](const Owned& each) { return matches(each) && field(each.fields, "cpId") == id; });
        // A repeated id finds the same first match again and fails, so the same coupon can't be
        // counted twice. The pointers aim into the wallet vector and are only good while the lock
        // is held and nothing is pushed.
        if (owned == wallet.end() || std::find(found.begin(), found.end(), &*owned) != found.end())
            return std::nullopt;
        found.push_back(&*owned);
    }
    return found;
}

std::optional<std::vector<int64_t>> CouponService::dealShares(const std::string& userId,
    const std::vector<std::string>& couponIds, const std::string& goodsId, int64_t unitCents, int64_t count) const
{
    // sellerOf runs before the lock and reads only goods and deals, not wallets.
    auto seller = sellerOf(goodsId);
    std::lock_guard lock(m_mutex);
    auto owned = ownedCoupons(userId, couponIds, isUsable);
    if (!owned)
        return std::nullopt;
    // The page sums what every chosen coupon takes off by its kind, at most the total: in the order named, each
    // takes off what it is worth of what the ones before it left.
    auto left = std::max<int64_t>(0, unitCents * count);
    std::vector<int64_t> shares;
    for (auto* each : *owned) {
        if (auto issuer = field(each->fields, "sellerId"); !issuer.empty() && issuer != seller)
            return std::nullopt;
        auto share = std::min(couponCents(each->fields, goodsId, unitCents, count), left);
        left -= share;
        shares.push_back(share);
    }
    return shares;
}

std::optional<std::vector<int64_t>> CouponService::bookingShares(const std::string& userId,
    const std::vector<std::string>& couponIds, const std::string& serviceId, int64_t priceCents) const
{
    auto seller = sellerOf(serviceId);
    std::lock_guard lock(m_mutex);
    auto owned = ownedCoupons(userId, couponIds, isUsable);
    if (!owned)
        return std::nullopt;
    auto price = std::max<int64_t>(0, priceCents);
    auto left = price;
    std::vector<int64_t> shares;
    for (auto* each : *owned) {
        auto& coupon = each->fields;
        if (auto issuer = field(coupon, "sellerId"); !issuer.empty() && issuer != seller)
            return std::nullopt;
        int64_t off { 0 };
        // With more than one coupon, thresholds and kinds are ignored, and face amounts are summed
        // until the price is covered.
        if (owned->size() > 1) {
            // Several coupons count their amounts, whatever their kind, until the price is covered.
            off = cents(field(coupon, "preferentialPrice"));
        } else if (kindOf(coupon) == "1") {
            // Unlike a deal's tickets, a booking's price may equal the cash coupon's threshold.
            if (price >= cents(field(coupon, "conditionsPrice")))
                off = cents(field(coupon, "preferentialPrice"));
        } else if (kindOf(coupon) != "4") {
            // Buy-N-get-M coupons take nothing off a booking; the other kinds treat the price as
            // one unit.
            off = couponCents(coupon, "", price, 1);
        }
        auto share = std::clamp<int64_t>(off, 0, left);
        left -= share;
        shares.push_back(share);
    }
    return shares;
}

std::optional<std::vector<int64_t>> CouponService::ownedShares(const std::string& userId,
    const std::vector<std::string>& couponIds, const std::function<bool(const Owned&)>& matches,
    const GoodsOrder& order) const
{
    // The caller must already hold m_mutex; matches decides which wallet entries count as owned.
    auto owned = ownedCoupons(userId, couponIds, matches);
    if (!owned)
        return std::nullopt;
    std::vector<const Fields*> coupons;
    for (auto* each : *owned)
        coupons.push_back(&each->fields);
    return sharesOf(coupons, order);
}

std::optional<std::vector<int64_t>> CouponService::goodsOrderShares(
    const std::string& userId, const std::vector<std::string>& couponIds, const GoodsOrder& order) const
{
    std::lock_guard lock(m_mutex);
    return ownedShares(userId, couponIds, isUsable, order);
}

std::optional<int64_t> CouponService::orderDiscountCents(const std::string& userId, const std::string& orderNum,
    const std::vector<std::string>& couponIds, const GoodsOrder& order) const
{
    std::lock_guard lock(m_mutex);
    auto shares = ownedShares(
        userId, couponIds,
        [&](const Owned& each) { return !orderNum.empty() && each.state == "2" && each.spentFor == orderNum; }, order);
    if (!shares)
        return std::nullopt;
    return std::accumulate(shares->begin(), shares->end(), int64_t { 0 });
}

void CouponService::giveVouchers(
    const std::string& userId, const std::string& orderNum, const std::string& vouchersJson)
{
    // Parsing without exceptions gives a discarded value on bad JSON, which fails the array check.
    auto vouchers = nlohmann::json::parse(vouchersJson, nullptr, false);
    if (userId.empty() || orderNum.empty() || !vouchers.is_array())
        return;
    auto now = RequestContext::now();
    auto from = localTime(now);
    auto until = localTime(now + std::chrono::hours(24 * 365));
    std::lock_guard lock(m_mutex);
    auto& wallet = walletOf(userId);
    auto prefix = orderNum + "-";
    // Vouchers for an order are given once: any coupon whose id starts with "orderNum-" means this
    // order already gave them.
    bool given = std::any_of(wallet.begin(), wallet.end(),
        [&](const Owned& owned) { return field(owned.fields, "cpId").starts_with(prefix); });
    if (given)
        return;
    int n { 0 };
    for (auto& batch : vouchers) {
        if (!batch.is_object() || !batch.contains("couponsNum") || !batch.contains("price"))
            continue;
        auto count = jsonCents(batch["couponsNum"]);
        auto price = jsonCents(batch["price"]);
        // couponsNum passes through jsonCents, so a count of 3 reads as 300; it must be whole and
        // at most 100, and the price must be above 0.
        if (!count || !price || *count % 100 != 0 || *count > 100 * 100 || *price <= 0)
            continue;
        for (int64_t i = 0; i < *count / 100; ++i) {
            // Ids run on across batches: two batches of 2 give order-1 to order-4.
            auto id = prefix + std::to_string(++n);
            // Each voucher is a cash coupon with a threshold of 0, valid for 365 days from the
            // request's time; by couponCents it still needs a total above 0.
            wallet.push_back(
                { { { "cpId", id }, { "cpNo", id }, { "ticketstype", "1" }, { "preferentialPrice", yuanText(*price) },
                      { "conditionsPrice", "0" }, { "sellerName", "物业赠送" }, { "logo", "logos/welfare.jpg" },
                      { "property", "商品" }, { "cpModule", "社区商城" }, { "startDate", from }, { "endDate", until },
                      { "state", "1" } },
                    "1" });
        }
    }
}

std::string CouponService::sellerOf(const std::string& goodsId) const
{
    // Goods are looked up first, then group-buy deals; an id found in neither gives an empty
    // seller.
    if (auto goods = m_goods.goods(goodsId))
        return goods->field("sellerId");
    if (m_groupBuys) {
        if (auto deal = m_groupBuys->deal(goodsId))
            return deal->field("sellerId");
    }
    return {};
}

bool CouponService::spendCoupons(
    const std::string& userId, const std::vector<std::string>& couponIds, const std::string& orderNum)
{
    std::lock_guard lock(m_mutex);
    // Every id is checked before any coupon changes, so either all are spent or none are.
    auto owned = ownedCoupons(userId, couponIds, isUsable);
    if (!owned)
        return false;
    for (auto* each : *owned) {
        setState(each->fields, each->state, "2");
        each->spentFor = orderNum;
    }
    return true;
}

void CouponService::releaseCoupons(const std::string& userId, const std::string& orderNum)
{
    std::lock_guard lock(m_mutex);
    if (userId.empty() || orderNum.empty())
        return;
    for (auto& owned : walletOf(userId)) {
        // Only coupons spent for this order go back to "1"; coupons of other orders stay spent.
        if (owned.state == "2" && owned.spentFor == orderNum) {
            setState(owned.fields, owned.state, "1");
            owned.spentFor.clear();
        }
    }
}

std::optional<CouponService::CouponUse> CouponService::couponUse(
    const std::vector<std::string>& couponIds, const std::vector<int64_t>& shares, int64_t claimedCents)
{
    // shares line up with couponIds by index. For ids {a, b} with shares {500, 0} and a claim of
    // 500, only a is spent and the discount is 500; any other claim fails.
    if (shares.size() != couponIds.size())
        return std::nullopt;
    CouponUse use;
    for (size_t i = 0; i < shares.size(); ++i) {
        if (shares[i] < 0)
            return std::nullopt;
        use.discountCents += shares[i];
        if (shares[i] > 0)
            use.spent.push_back(couponIds[i]);
    }
    if (claimedCents != use.discountCents)
        return std::nullopt;
    return use;
}

CouponService::Hold CouponService::holdFor(const std::string& userId, const std::string& orderNum,
    const std::vector<std::string>& couponIds, const std::vector<std::string>& specialGoods)
{
    std::lock_guard lock(m_mutex);
    std::vector<Owned*> coupons;
    // With no coupon ids, the coupon check is skipped and only the special goods are taken.
    if (!couponIds.empty()) {
        auto owned = ownedCoupons(userId, couponIds, isUsable);
        if (!owned)
            return Hold::CouponGone;
        coupons = std::move(*owned);
    }
    // The special units are taken all or none; the coupons, checked above under this lock, cannot go meanwhile.
    if (!specialGoods.empty() && !m_goods.takeSpecialOffers(userId, specialGoods, orderNum))
        return Hold::SpecialGone;
    // Coupons are marked only after the special units are secured, so a SpecialGone result leaves
    // every coupon as it was.
    for (auto* each : coupons) {
        setState(each->fields, each->state, "2");
        each->spentFor = orderNum;
    }
    return Hold::Taken;
}

void CouponService::giveBackFor(const std::string& userId, const std::string& orderNum)
{
    // The two give-backs run one after the other; the coupon lock is released before the goods
    // service is called.
    releaseCoupons(userId, orderNum);
    m_goods.giveBackSpecialOffers(userId, orderNum);
}

void CouponService::giveCoupon(const std::string& userId, Fields coupon)
{
    if (userId.empty())
        return;
    std::lock_guard lock(m_mutex);
    auto& wallet = walletOf(userId);
    auto id = field(coupon, "cpId");
    bool held = std::any_of(
        wallet.begin(), wallet.end(), [&](const Owned& owned) { return field(owned.fields, "cpId") == id; });
    // Nothing happens for an empty cpId or an id the wallet already holds.
    if (id.empty() || held)
        return;
    std::string state;
    // The coupon is forced to usable; a state field is added when the coupon had none.
    setState(coupon, state, "1");
    if (field(coupon, "state").empty())
        coupon.emplace_back("state", "1");
    wallet.push_back({ std::move(coupon), "1" });
}

std::string CouponService::couponKind(const std::string& userId, const std::string& couponId) const
{
    std::lock_guard lock(m_mutex);
    if (userId.empty())
        return {};
    for (auto& owned : walletOf(userId)) {
        // The first wallet entry with this id decides the kind; an unknown id gives an empty kind.
        if (field(owned.fields, "cpId") == couponId)
            return kindOf(owned.fields);
    }
    return {};
}

std::vector<std::string> CouponService::couponsSpentFor(const std::string& userId, const std::string& orderNum) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> ids;
    if (userId.empty() || orderNum.empty())
        return ids;
    for (auto& owned : walletOf(userId)) {
        if (owned.state == "2" && owned.spentFor == orderNum)
            ids.push_back(field(owned.fields, "cpId"));
    }
    return ids;
}

Reply CouponService::getCouponsInfoForGoods(const RecordedRequest& request) const
{
    auto userId = request.param("userId").value_or("");
    auto ids = goodsIds(request.param("goodsId").value_or(""));
    bool known = false;
    std::set<std::string> sellers;
    for (auto& id : ids) {
        // An id counts as known if goods, a group-buy deal or, when set, a home service has it;
        // unknown ids add no seller.
        bool found = m_goods.goods(id).has_value() || (m_groupBuys && m_groupBuys->deal(id).has_value())
            || (m_homeServices && m_homeServices->service(id).has_value());
        if (found)
            sellers.insert(sellerOf(id));
        known = known || found;
    }

    std::string body = "<list>\n";
    if (!userId.empty() && known) {
        std::lock_guard lock(m_mutex);
        for (auto& owned : walletOf(userId)) {
            auto seller = field(owned.fields, "sellerId");
            // Coupons with no seller fit any goods, while a seller's coupon is listed only when
            // every known id has that one seller. Only usable coupons (state "1") are listed.
            bool serves = seller.empty() || (sellers.size() == 1 && sellers.contains(seller));
            if (owned.state == "1" && serves)
                body += element("coupons", owned.fields);
        }
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</list>\n");
    return reply;
}

Reply CouponService::checkCouponsListForUser(const RecordedRequest& request) const
{
    auto userId = request.param("userId").value_or("");
    auto type = request.param("type").value_or("");
    auto page = positive(request.param("pageNum"));
    auto size = positive(request.param("perSize"));
    // Bad input of any kind gives an empty root rather than an error.
    if (userId.empty() || !page || !size || *size > 100 || (type != "1" && type != "2" && type != "3"))
        return rootReply("");
    auto owned = couponsOf(userId, type);
    std::string body;
    // Pages start at 1: page 2 of size 10 covers entries 10 to 19, and a page past the end is
    // empty.
    auto first = static_cast<size_t>(*page - 1) * static_cast<size_t>(*size);
    for (size_t i = first; i < owned.size() && i < first + static_cast<size_t>(*size); ++i)
        body += element("result", owned[i]);
    return rootReply(body);
}

Reply CouponService::checkCouponsForUser(const RecordedRequest& request)
{
    auto userId = request.param("userId").value_or("");
    auto code = request.param("couponsCode").value_or("");
    // Result "0" means refused, "1" redeemed, and "2" a gift pack that has already been redeemed.
    auto refused = rootReply(element("list", { { "result", "0" } }));
    if (userId.empty() || code.empty())
        return refused;
    std::lock_guard lock(m_mutex);
    auto found
        = std::find_if(m_codes.begin(), m_codes.end(), [&](const Redeemable& each) { return each.code == code; });
    if (found == m_codes.end())
        return refused;
    // A code is redeemed once for all users; reusing a single code is refused like an unknown one.
    if (found->redeemed)
        return found->giftPack ? rootReply(element("list", { { "result", "2" } })) : refused;
    found->redeemed = true;
    auto& wallet = walletOf(userId);
    // Redeemed coupons join the wallet as usable, whatever state their fields carry.
    for (auto& coupon : found->coupons)
        wallet.push_back({ coupon, "1" });
    Fields answer { { "result", "1" } };
    if (!found->giftPack && !found->coupons.empty()) {
        // A single code's answer also carries its coupon's fields after the result.
        for (auto& pair : found->coupons.front())
            answer.push_back(pair);
    }
    return rootReply(element("list", answer));
}

Reply CouponService::getCouponsSupport(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    // Records are found by cpNo; an unknown or missing cpNo gives an empty root.
    auto found = m_support.find(request.param("cpNo").value_or(""));
    if (found == m_support.end())
        return rootReply("");
    return rootReply(element("list", found->second));
}

}
