/*
 * Parses the packed text fields of goods records into lists and small records, all built on split.
 * Missing or empty fields give empty results rather than failing, and unknown codes are skipped.
 * leadingInteger reads coupon codes without throwing and clamps values too large to store.
 */
#include "mall/GoodsPacking.h"

#include "app/AppConfig.h"
#include "app/Common.h"

#include <limits>

namespace GoodsPacking {

std::vector<std::string> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
    // An empty separator is found at every position and would never advance start, so the whole
    // text is returned as one piece instead.
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t start { 0 };
    while (true) {
        auto found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, found - start));
        // Each search resumes just past the separator, so "a,,b" gives "a", "", "b".
        start = found + separator.size();
    }
}

int64_t leadingInteger(std::string_view text)
{
    size_t index { 0 };
    // Only spaces, tabs and newlines are skipped.
    while (index < text.size() && (text[index] == ' ' || text[index] == '\t' || text[index] == '\n'))
        ++index;
    bool negative { false };
    if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
        negative = text[index] == '-';
        ++index;
    }
    constexpr auto max = std::numeric_limits<int64_t>::max();
    constexpr auto min = std::numeric_limits<int64_t>::min();
    int64_t value { 0 };
    for (; index < text.size() && text[index] >= '0' && text[index] <= '9'; ++index) {
        int digit = text[index] - '0';
        // Negative values are built downward so that int64's minimum can be reached.
        // "-9223372036854775808" passes the check at its last digit, since (min + 8) / 10
        // truncates toward zero to −922337203685477580.
        if (negative) {
            if (value < (min + digit) / 10)
                return min;
            value = value * 10 - digit;
        } else {
            // For "9223372036854775808", the value before the last digit is 922337203685477580,
            // which exceeds (max − 8) / 10, so max is returned. Text without digits, such as "abc"
            // or "- 5", stays 0.
            if (value > (max - digit) / 10)
                return max;
            value = value * 10 + digit;
        }
    }
    return value;
}

std::vector<std::string> pictures(const std::optional<std::string>& goodsUrl)
{
    std::vector<std::string> entries;
    if (!goodsUrl)
        return entries;
    // "a,,b," gives "a" and "b".
    for (auto& piece : split(*goodsUrl, ",")) {
        if (!piece.empty())
            entries.push_back(std::move(piece));
    }
    return entries;
}

std::string pictureURL(const std::string& entry)
{
    // The base may appear anywhere in the entry, not only at its start.
    if (entry.find(AppConfig::fileServerBase()) != std::string::npos)
        return entry;
    return Common::setCorrectURL(entry);
}

std::vector<std::string> styles(const std::optional<std::string>& standardModel)
{
    // Since split always returns at least one piece, names.back() below always exists once this
    // check has passed.
    if (!standardModel || standardModel->empty())
        return {};
    auto names = split(*standardModel, ",");
    // Only one trailing empty piece is dropped: "a,," still gives "a" and "".
    if (names.back().empty())
        names.pop_back();
    return names;
}

bool isAvailableStock(const std::optional<std::string>& entry)
{
    std::string text = entry && *entry != "null" ? *entry : std::string("0");
    // Entries are compared as text, so "2" and "10" both count as available.
    return !(text < std::string("1"));
}

std::optional<std::string> stockEntry(const std::vector<std::string>& stockList, size_t index)
{
    if (index >= stockList.size())
        return std::nullopt;
    return stockList[index];
}

std::vector<StyleStock> styleStocks(
    const std::optional<std::string>& standardModel, const std::optional<std::string>& remainCount)
{
    // Without a stock list every entry is missing, so each style gets "0" and is unavailable.
    auto stockList = remainCount ? split(*remainCount, ",") : std::vector<std::string> {};
    std::vector<StyleStock> result;
    auto names = styles(standardModel);
    for (size_t i = 0; i < names.size(); ++i) {
        auto entry = stockEntry(stockList, i);
        result.push_back({ names[i], entry.value_or("0"), isAvailableStock(entry) });
    }
    return result;
}

std::vector<std::string> serviceTags(const std::optional<std::string>& label)
{
    if (!label || label->empty())
        return {};
    return split(*label, "|");
}

std::vector<std::string> couponKindNames(const std::optional<std::string>& supportCoupons)
{
    static const char* const names[] { "代金券", "折扣券", "满减券", "买赠券", "福利券" };
    std::vector<std::string> result;
    if (!supportCoupons || supportCoupons->empty())
        return result;
    for (auto& code : split(*supportCoupons, ",")) {
        // Codes are read with leadingInteger, so " 2" and "2x" both count as 2. Codes kept twice
        // give the name twice, as with "1,1".
        auto kind = leadingInteger(code);
        if (kind >= 1 && kind <= 5)
            result.emplace_back(names[kind - 1]);
    }
    return result;
}

std::vector<std::string> paymentKindNames(const std::optional<std::string>& paymentType)
{
    std::vector<std::string> result;
    if (!paymentType)
        return result;
    auto codes = split(*paymentType, ",");
    // Only whole pieces match, so " 1" does not count. Output order is fixed whatever the input
    // order, and duplicate codes give a single name.
    auto holds = [&](const char* code) {
        for (auto& each : codes) {
            if (each == code)
                return true;
        }
        return false;
    };
    if (holds("1"))
        result.emplace_back("在线支付");
    if (holds("2"))
        result.emplace_back("货到付款");
    return result;
}

std::vector<std::vector<std::string>> deliveryEntries(const std::optional<std::string>& deliveryType)
{
    std::vector<std::vector<std::string>> entries;
    if (!deliveryType || deliveryType->empty())
        return entries;
    for (auto& entry : split(*deliveryType, ","))
        entries.push_back(split(entry, kDeliverySeparator));
    return entries;
}

std::vector<std::string> deliveryNames(const std::optional<std::string>& deliveryType)
{
    std::vector<std::string> names;
    for (auto& parts : deliveryEntries(deliveryType)) {
        // Entries of four or more parts still give a name here, although deliveryMethods drops
        // them.
        if (parts.size() > 2)
            names.push_back(parts[1]);
    }
    return names;
}

std::vector<DeliveryMethod> deliveryMethods(const std::optional<std::string>& deliveryType)
{
    std::vector<DeliveryMethod> methods;
    for (auto& parts : deliveryEntries(deliveryType)) {
        if (parts.size() == 3)
            methods.push_back({ parts[0], parts[1], parts[2] });
    }
    return methods;
}

}
