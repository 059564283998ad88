#include "checkout/coupons/Coupon.h"

#include "app/ShopCartModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// The first key of the list that the reply has; later keys are read only when the earlier ones are absent.
std::optional<std::string> firstPresent(const Record& record, std::initializer_list<const char*> keys)
{
    for (auto* key : keys) {
        if (auto it = record.find(key); it != record.end())
            return it->second;
    }
    return std::nullopt;
}

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

int64_t cents(const std::optional<std::string>& text) { return ShopCartModel::priceCents(text); }

// a * b / c rounded half away from zero, for a >= 0 and 0 <= b <= c <= 10000: the whole part of a / c is
// scaled apart from the remainder so that nothing overflows.
int64_t mulDivRounded(int64_t a, int64_t b, int64_t c)
{
    auto whole = a / c;
    auto rest = a % c;
    return whole * b + (2 * rest * b + c) / (2 * c);
}

}

void Coupon::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_result = valueFor(record, "result");
    m_startDate = valueFor(record, "startDate");
    m_endDate = valueFor(record, "endDate");
    m_ticketstype = firstPresent(record, { "ticketstype", "cpType" });
    m_preferentialPrice = valueFor(record, "preferentialPrice");
    m_discount = valueFor(record, "discount");
    m_conditionsPrice = valueFor(record, "conditionsPrice");
    m_buyNumber = valueFor(record, "buyNumber");
    m_givenNumber = valueFor(record, "givenNumber");
    m_cpNo = firstPresent(record, { "cpNo", "couponsCode" });
    m_state = valueFor(record, "state");
    m_cpId = valueFor(record, "cpId");
    m_supportGoodsIds = valueFor(record, "supportGoodsIds");
    m_sellerName = firstPresent(record, { "sellerName", "couponsCode", "cpId" });
    m_cpModule = valueFor(record, "cpModule");
    m_property = valueFor(record, "property");
    m_logo = valueFor(record, "logo");
    m_isSelected = false;
}

int64_t Coupon::getDiscountMoneyWithPriceCents(int64_t priceCents) const
{
    if (priceCents <= 0 || !m_ticketstype)
        return 0;
    auto& kind = *m_ticketstype;
    auto threshold = cents(m_conditionsPrice);
    auto amount = std::max<int64_t>(cents(m_preferentialPrice), 0);

    int64_t off = 0;
    if (kind == CashKind) {
        if (priceCents >= threshold)
            off = amount;
    } else if (kind == DiscountKind) {
        if (hasText(m_discount) && priceCents >= threshold) {
            // The discount is the percentage still paid, read in hundredths of a per cent.
            auto paidHundredths = std::clamp<int64_t>(cents(m_discount), 0, 10000);
            off = mulDivRounded(priceCents, 10000 - paidHundredths, 10000);
        }
    } else if (kind == SpendAndSaveKind) {
        if (hasText(m_conditionsPrice) && priceCents >= threshold)
            off = amount;
    } else if (kind == WelfareKind) {
        off = amount;
    }
    // No coupon takes off more than what it applies to.
    return std::clamp<int64_t>(off, 0, priceCents);
}

double Coupon::getDiscountMoneyWithPrice(double price) const
{
    if (!std::isfinite(price) || price <= 0)
        return 0;
    auto priceCents = static_cast<int64_t>(std::llround(price * 100));
    return getDiscountMoneyWithPriceCents(priceCents) / 100.0;
}

bool Coupon::isUsableNow() const
{
    if (m_state != std::optional<std::string>("1"))
        return false;
    auto now = foundation::Clock::now();
    // The server writes its dates with seconds as well; either form bounds the validity.
    auto bound = [](const std::optional<std::string>& text) -> std::optional<foundation::Clock::TimePoint> {
        if (!text)
            return std::nullopt;
        if (auto minute = foundation::DateFormat::parse(*text, "yyyy-MM-dd HH:mm"))
            return minute;
        return foundation::DateFormat::parse(*text, "yyyy-MM-dd HH:mm:ss");
    };
    if (auto start = bound(m_startDate); start && now < *start)
        return false;
    if (auto end = bound(m_endDate); end && now > *end)
        return false;
    return true;
}

int64_t Coupon::billByCouponWithNumCents(int64_t count, int64_t unitPriceCents) const
{
    if (count <= 0 || unitPriceCents <= 0)
        return 0;
    // A total past what cents can hold is no bill anybody pays; it stays at the largest one.
    constexpr auto kMost = std::numeric_limits<int64_t>::max();
    auto total = unitPriceCents > kMost / count ? kMost : count * unitPriceCents;
    if (!isUsableNow())
        return total;
    return total - getDiscountMoneyWithPriceCents(total);
}

std::string Coupon::ticketsTypeName() const { return ticketsTypeName(m_ticketstype); }

std::string Coupon::ticketsTypeName(const std::optional<std::string>& kind)
{
    if (!kind)
        return {};
    if (*kind == CashKind)
        return "代金券";
    if (*kind == DiscountKind)
        return "折扣券";
    if (*kind == SpendAndSaveKind)
        return "满减券";
    if (*kind == BuyAndGetKind)
        return "买赠券";
    if (*kind == WelfareKind)
        return "福利券";
    return {};
}
