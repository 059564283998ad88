#pragma once

#include "app/Record.h"
#include "app/ShopCartModel.h"
#include "checkout/coupons/Coupon.h"

#include <optional>
#include <string>

// The cart page's and the coupon picker's replies, read from the reply text so that a reply that is not XML
// is told apart from an empty list: the first leaves the page as it was, the second is an empty cart or no
// coupon.
namespace CheckoutReplies {

// The "goods" elements of the server's cart. Elements that name no goods (no "goodsId", or an empty or
// "null" one) are left out: such a line could be neither changed nor deleted. None when the text is not XML.
std::optional<ShopCartModel::List> cartLines(const std::optional<std::string>& text);

// The "coupons" elements of a coupon list; none when the text is not XML.
std::optional<Coupon::List> coupons(const std::optional<std::string>& text);

// Whether the operator recorded a payment notice ("payOrderByOrderNo"): only a first element whose "result" is
// "1" says so. "0", an empty or missing result and an empty reply all leave the order unpaid.
bool paymentRecorded(const RecordList& reply);

// The same for a service order's notice ("payOrder"), answered as text: only "1" says the payment was recorded;
// "0", an empty or missing text leave the order unpaid.
bool servicePaymentRecorded(const std::optional<std::string>& text);
}
