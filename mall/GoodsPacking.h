#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The small text formats that goods records pack into single fields: pictures and styles joined by ",",
// the stock of each style joined by ",", service tags joined by "|", coupon and payment kinds as ","
// lists of codes, and delivery methods as "," entries of id, name and price joined by "@tazu@".
namespace GoodsPacking {

inline constexpr std::string_view kDeliverySeparator { "@tazu@" };

// Every piece between separators, empty ones included: "" gives one empty piece, "a," gives "a" and "".
std::vector<std::string> split(std::string_view text, std::string_view separator);

// The leading integer of a text (blanks, an optional sign, digits), 0 without digits; saturates at the
// limits of int64 instead of overflowing.
int64_t leadingInteger(std::string_view text);

// Picture entries, empty ones left out; the first is the main picture.
std::vector<std::string> pictures(const std::optional<std::string>& goodsUrl);
// The address of one picture entry: an entry that already holds the file server's address is used as it
// is, any other is a path on the file server.
std::string pictureURL(const std::string& entry);

// Style names; a trailing empty piece (a text ending in ",") is no style and is dropped.
std::vector<std::string> styles(const std::optional<std::string>& standardModel);

struct StyleStock {
    std::string name;
    // The stock entry as the server wrote it; "0" when the stock list has no entry for the style.
    std::string stock;
    bool available { false };
};
// Whether a stock entry lets its style be sold. Entries are judged as text: a missing entry and "null"
// count as "0", and a text that sorts before "1" ("0", "-1", "05", "") makes the style unavailable.
bool isAvailableStock(const std::optional<std::string>& entry);
// The stock entry at a style's position, or nothing past the end of the list.
std::optional<std::string> stockEntry(const std::vector<std::string>& stockList, size_t index);
// Styles with the stock entry of their position.
std::vector<StyleStock> styleStocks(
    const std::optional<std::string>& standardModel, const std::optional<std::string>& remainCount);

// Service tags joined by "|"; an empty or missing text gives none.
std::vector<std::string> serviceTags(const std::optional<std::string>& label);

// Names of the coupon kinds in the order of their codes; unknown codes are skipped.
std::vector<std::string> couponKindNames(const std::optional<std::string>& supportCoupons);

// The payment kinds offered: "在线支付" when the codes hold "1", then "货到付款" when they hold "2".
std::vector<std::string> paymentKindNames(const std::optional<std::string>& paymentType);

struct DeliveryMethod {
    std::string id;
    std::string name;
    std::string price;
};
// Each "," entry split at "@tazu@".
std::vector<std::vector<std::string>> deliveryEntries(const std::optional<std::string>& deliveryType);
// The names that the goods detail page shows: the second part of every entry of more than two parts.
std::vector<std::string> deliveryNames(const std::optional<std::string>& deliveryType);
// The methods an order page can offer: entries of exactly three parts.
std::vector<DeliveryMethod> deliveryMethods(const std::optional<std::string>& deliveryType);

}
