/*
 * Prices a shopping cart in whole cents. Price texts are parsed by priceCents into int64 cents,
 * multiplied by each line's count and summed with saturating helpers that pin at ±kMax instead of
 * wrapping. Lines are filled from a server record or a local table row, and both fills first reset
 * every field to its default. savingLines picks the lines whose special-offer saving counts, and
 * the list sum, the saving, carriesSpecialOffer and specialOffeCount all use that one selection so
 * they agree. resetSpecialOfferUseRight sets each line's abandon flag, which the per-line total
 * reads through isUseSpecialOfferRight.
 */
#include "app/ShopCartModel.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <numeric>
#include <set>

namespace {

// Negative amounts pin at -kMax rather than INT64_MIN, so negating any result stays in range.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Money never wraps: an absurd quantity or price pins the amount at the largest one instead.
int64_t pinned(bool negative) { return negative ? -kMax : kMax; }

int64_t addCents(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // On overflow both operands share a sign, so b's sign picks the end, e.g. kMax + 1 pins at
    // kMax; a sum of exactly INT64_MIN is pinned too.
    if (__builtin_add_overflow(a, b, &sum) || sum < -kMax)
        return pinned(b < 0);
    return sum;
}

int64_t timesCents(int64_t count, int64_t cents)
{
    int64_t product = 0;
    // The product's sign comes from comparing the operands' signs, so 3 × -kMax pins at -kMax.
    if (__builtin_mul_overflow(count, cents, &product) || product < -kMax)
        return pinned((count < 0) != (cents < 0));
    return product;
}

// Appends one decimal digit to a magnitude, pinned at the largest amount.
uint64_t appendDigit(uint64_t value, int digit)
{
    // value * 10 + digit stays at or under kMax exactly when value ≤ (kMax − digit) / 10; with
    // digit 7, value 922337203685477580 gives kMax itself.
    if (value > (static_cast<uint64_t>(kMax) - digit) / 10)
        return static_cast<uint64_t>(kMax);
    return value * 10 + digit;
}

int64_t signedValue(uint64_t magnitude, bool negative)
{
    // Negating a value of at most kMax cannot overflow.
    auto value = static_cast<int64_t>(std::min<uint64_t>(magnitude, kMax));
    return negative ? -value : value;
}

size_t skipSpace(const std::string& text, size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// The leading integer of a text (spaces, an optional sign, digits), as the server's counts are read.
int64_t leadingInteger(const std::string& text)
{
    size_t at = skipSpace(text, 0);
    bool negative = false;
    // Reading stops at the first non-digit, so "12abc" reads 12, "-3.9" reads -3 and text with no
    // digits reads 0.
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    uint64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = appendDigit(value, text[at] - '0');
    return signedValue(value, negative);
}

// A column read as a 32-bit integer, as the cart table's numbers are; no text reads as 0.
int64_t rowInteger(const DBRow& row, const char* column)
{
    auto text = row.text(column);
    if (!text)
        return 0;
    auto value = leadingInteger(*text);
    // E.g. "5000000000" reads 2147483647.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return value;
}

// Absent text becomes present empty text, so every text field filled through this is present after
// a fill.
std::optional<std::string> textOrEmpty(std::optional<std::string> text) { return text.value_or(""); }

int64_t unitCents(const std::optional<std::string>& price) { return ShopCartModel::priceCents(price); }

// The first unit of a special offer never costs less than nothing.
int64_t specialUnitCents(const ShopCartModel& line)
{
    // A negative or unparsable special price counts as 0.
    auto special = unitCents(line.specialOfferPrice());
    return special > 0 ? special : 0;
}

// A line of no units costs nothing and so cannot carry the special-offer saving either.
bool isBought(const ShopCartModel& line) { return line.count() >= 1; }

// The lines whose saving counts: the first bought line with the right of each goods id, in list order.
std::vector<const ShopCartModel*> savingLines(const ShopCartModel::List& lines)
{
    std::vector<const ShopCartModel*> result;
    // std::optional orders absent before any string, so lines with no goods id form one group, and
    // only the first of them counts.
    std::set<std::optional<std::string>> seen;
    for (auto& line : lines) {
        if (!line || !line->isHasSpecialOfferRight() || !isBought(*line))
            continue;
        // insert reports true only for a goods id not seen yet, so later lines of the same goods
        // are skipped.
        if (seen.insert(line->wsId()).second)
            result.push_back(line.get());
    }
    return result;
}

}

void ShopCartModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    *this = ShopCartModel {};
    auto text = [&](const char* key) { return textOrEmpty(valueFor(record, key)); };
    m_projectId = text("projectId");
    m_wsId = text("goodsId");
    m_waresStyle = text("standardModel");
    m_wsName = text("goodsName");
    m_picUrl = text("goodsUrl");
    m_currentPrice = text("goodsPrice");
    m_originalPrice = text("goodsActualPrice");
    m_sellerId = text("sellerId");
    m_sellerName = text("sellerName");
    m_supportCoupons = text("supportCoupons");
    m_deliveryType = text("deliveryType");
    m_moduleType = text("moduleType");
    m_sgBrand = text("sgBrand");
    m_specialOfferStatus = text("specialOfferStatus");
    m_specialOfferBuy = text("specialOfferBuy");
    m_specialOfferPrice = text("specialOfferPrice");
    // These three keep absence: a missing key stays absent instead of becoming empty text.
    m_paymentType = valueFor(record, "paymentType");
    m_storeRemainCount = valueFor(record, "storeRemainCount");
    m_isPutGoods = valueFor(record, "isPutGoods");
    auto goodsCount = valueFor(record, "shopGoodsCount");
    // A missing or empty count means one unit; otherwise "3 pcs" gives 3 and "abc" gives 0.
    m_count = !goodsCount || goodsCount->empty() ? 1 : leadingInteger(*goodsCount);
}

void ShopCartModel::initWithResultRow(const DBRow& row)
{
    BaseModel::initWithResultRow(row);
    *this = ShopCartModel {};
    auto text = [&](const char* column) { return textOrEmpty(row.text(column)); };
    m_cartId = rowInteger(row, "id");
    m_type = rowInteger(row, "type");
    m_count = rowInteger(row, "count");
    m_appointmentType = rowInteger(row, "appointmentType");
    m_wsId = text("wsid");
    m_wsName = text("wsname");
    m_originalPrice = text("originalprice");
    m_currentPrice = text("currentprice");
    m_picUrl = text("picurl");
    m_supportService = text("supportservice");
    m_serviceTime = text("servicetime");
    m_intoCartTime = text("intocarttime");
    m_sellerId = text("sellerId");
    m_sellerName = text("sellername");
    m_deliveryType = text("deliverytype");
    m_waresStyle = text("waresstyle");
    m_projectId = text("projectid");
    m_moduleType = text("moduleType");
    m_specialOfferStatus = text("specialOfferStatus");
    m_specialOfferBuy = text("specialOfferBuy");
    m_specialOfferPrice = text("specialOfferPrice");
    // These three stay absent when the column has no text.
    m_paymentType = row.text("paymentType");
    m_storeRemainCount = row.text("storeRemainCount");
    m_isPutGoods = row.text("isPutGoods");
}

// Only the exact text "1" marks special-offer goods; specialOfferBuy "0" then gives the right, "1"
// marks goods without it, and any other text gives neither.
bool ShopCartModel::isSpecialOfferGoods() const { return m_specialOfferStatus == "1"; }

bool ShopCartModel::isHasSpecialOfferRight() const { return isSpecialOfferGoods() && m_specialOfferBuy == "0"; }

bool ShopCartModel::isSpecialOfferNoRight() const { return isSpecialOfferGoods() && m_specialOfferBuy == "1"; }

bool ShopCartModel::isUseSpecialOfferRight() const
{
    // A line that holds the right but has had it given away by resetSpecialOfferUseRight prices
    // every unit at the current price.
    return isHasSpecialOfferRight() && !m_isAbandonSpecialOfferUseRight;
}

int64_t ShopCartModel::calculationTotlePriceCents() const
{
    // Zero or negative counts cost nothing.
    if (!isBought(*this))
        return 0;
    auto current = unitCents(m_currentPrice);
    if (!isUseSpecialOfferRight())
        return timesCents(m_count, current);
    // Count 3, current "10.00", special "6.50": 650 + 2 × 1000 = 2650 cents.
    return addCents(specialUnitCents(*this), timesCents(m_count - 1, current));
}

void ShopCartModel::resetSpecialOfferUseRight(const List& lines)
{
    // emplace keeps the first ticked line for each goods id, so of two ticked lines of one goods
    // the earlier one holds the right.
    std::map<std::optional<std::string>, const ShopCartModel*> holders;
    for (auto& line : lines) {
        if (line && line->isHasSpecialOfferRight() && line->isSelected())
            holders.emplace(line->wsId(), line.get());
    }
    for (auto& line : lines) {
        if (!line || !line->isHasSpecialOfferRight())
            continue;
        auto holder = holders.find(line->wsId());
        // Lines without the right are left alone; a goods with no ticked line keeps the right on
        // all of its lines, while a held goods keeps it only on its holder.
        line->setIsAbandonSpecialOfferUseRight(holder != holders.end() && holder->second != line.get());
    }
}

int64_t ShopCartModel::calculationPriceCents(const List& lines)
{
    // The gross uses the current price for every unit of every bought line; null lines are
    // skipped.
    auto gross = std::accumulate(lines.begin(), lines.end(), int64_t { 0 }, [](int64_t sum, const auto& line) {
        if (!line || !isBought(*line))
            return sum;
        return addCents(sum, timesCents(line->count(), unitCents(line->currentPrice())));
    });
    // Two bought lines of one goods with the right, 2 × 10.00 and 1 × 10.00, special 6.50: only
    // the first carries the saving, 3000 − 350 = 2650.
    return addCents(gross, -calculationSpecialOfferPriceCents(lines));
}

bool ShopCartModel::carriesSpecialOffer(const List& lines, const ShopCartModel& line)
{
    auto saving = savingLines(lines);
    // Matched by address, so only the very object held in the list can match.
    return std::find(saving.begin(), saving.end(), &line) != saving.end();
}

int64_t ShopCartModel::calculationSpecialOfferPriceCents(const List& lines)
{
    auto saving = savingLines(lines);
    return std::accumulate(saving.begin(), saving.end(), int64_t { 0 }, [](int64_t sum, const ShopCartModel* line) {
        // The special price is floored at 0 first; a special price above the current price gives a
        // negative saving.
        return addCents(sum, unitCents(line->currentPrice()) - specialUnitCents(*line));
    });
}

bool ShopCartModel::isUseSpecialOffer(const List& lines)
{
    return std::any_of(
        lines.begin(), lines.end(), [](const auto& line) { return line && line->isHasSpecialOfferRight(); });
}

bool ShopCartModel::isHasSpecialOffer(const List& lines)
{
    return std::any_of(
        lines.begin(), lines.end(), [](const auto& line) { return line && line->isSpecialOfferGoods(); });
}

bool ShopCartModel::isSpecialOfferNoRight(const List& lines)
{
    return std::any_of(
        lines.begin(), lines.end(), [](const auto& line) { return line && line->isSpecialOfferNoRight(); });
}

// One per goods id, since savingLines keeps one line for each.
int32_t ShopCartModel::specialOffeCount(const List& lines) { return static_cast<int32_t>(savingLines(lines).size()); }

int64_t ShopCartModel::priceCents(const std::optional<std::string>& price)
{
    if (!price)
        return 0;
    auto& text = *price;
    size_t at = skipSpace(text, 0);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';

    // The significant digits and the power of ten they are scaled by.
    std::string digits;
    int64_t scale = 0;
    bool anyDigit = false;
    auto isDigit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    // Leading zeros of the integer part are dropped, so "007.5" keeps the digits "75"; zeros after
    // the dot are kept because each one lowers the scale.
    for (; isDigit(at); ++at) {
        anyDigit = true;
        if (!(digits.empty() && text[at] == '0'))
            digits += text[at];
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; isDigit(at); ++at) {
            anyDigit = true;
            digits += text[at];
            --scale;
        }
    }
    // A lone sign or dot, or text with no digits, reads as 0.
    if (!anyDigit)
        return 0;
    // The exponent counts only when a digit follows its optional sign, so "1e" and "1e+" read as
    // 1.
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t exponentAt = at + 1;
        if (exponentAt < text.size() && (text[exponentAt] == '+' || text[exponentAt] == '-'))
            ++exponentAt;
        if (isDigit(exponentAt)) {
            auto exponent = leadingInteger(text.substr(at + 1));
            scale = std::clamp<int64_t>(scale + exponent, -1000000, 1000000);
        }
    }

    // Cents are the digits scaled by 10^(scale + 2); dropped digits round half away from zero.
    int64_t shift = scale + 2;
    bool roundUp = false;
    // "12.345": digits "12345", scale −3, shift −1, keep 4; digits[4] is '5', so "1234" rounds up
    // to 1235 cents.
    if (shift < 0) {
        auto keep = static_cast<int64_t>(digits.size()) + shift;
        // Only the first dropped digit decides: "0.005" gives 1 cent and "0.0049" gives 0; when
        // even that digit is beyond the digits, nothing rounds.
        roundUp = keep >= 0 && keep < static_cast<int64_t>(digits.size()) && digits[keep] >= '5';
        digits.resize(keep > 0 ? keep : 0);
        shift = 0;
    }
    uint64_t cents = 0;
    for (char digit : digits)
        cents = appendDigit(cents, digit - '0');
    // "21" has shift 2 and becomes 2100. Zero skips the loop, and the loop stops once the value is
    // pinned at kMax, so a huge exponent costs nothing.
    for (int64_t i = 0; i < shift && cents != 0 && cents < static_cast<uint64_t>(kMax); ++i)
        cents = appendDigit(cents, 0);
    // Rounding happens on the magnitude before the sign is applied, which is what makes it round
    // half away from zero.
    if (roundUp && cents < static_cast<uint64_t>(kMax))
        ++cents;
    return signedValue(cents, negative);
}

std::string ShopCartModel::priceText(int64_t cents)
{
    // Negating as unsigned gives even INT64_MIN a magnitude.
    auto magnitude = cents < 0 ? -static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    std::string text = cents < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    // Cents under ten get a leading zero: 1203 gives "12.03".
    text += magnitude % 100 < 10 ? ".0" : ".";
    text += std::to_string(magnitude % 100);
    return text;
}
