/*
 * Turns checkout replies into results: XML text into cart lines or coupons, and payment notices
 * into whether the payment was recorded.
 */
#include "checkout/CheckoutReplies.h"

#include "app/XmlReader.h"

namespace CheckoutReplies {

namespace {

// Text counts as XML when XmlReader gets a string from it; both list readers use this to answer
// none rather than an empty list.
bool isXml(const std::optional<std::string>& text) { return XmlReader::getStringFromXML(text).has_value(); }

}

std::optional<ShopCartModel::List> cartLines(const std::optional<std::string>& text)
{
    if (!isXml(text))
        return std::nullopt;
    ShopCartModel::List lines;
    for (auto& record : XmlReader::getArrayFromXML(text, "goods")) {
        auto goodsId = record.find("goodsId");
        if (goodsId == record.end() || goodsId->second.empty() || goodsId->second == "null")
            continue;
        lines.push_back(BaseModel::fromDictionary<ShopCartModel>(record));
    }
    return lines;
}

std::optional<Coupon::List> coupons(const std::optional<std::string>& text)
{
    if (!isXml(text))
        return std::nullopt;
    Coupon::List list;
    for (auto& record : XmlReader::getArrayFromXML(text, "coupons"))
        list.push_back(BaseModel::fromDictionary<Coupon>(record));
    return list;
}

bool paymentRecorded(const RecordList& reply)
{
    if (reply.empty())
        return false;
    // Only the first record is read; later records never change the answer.
    auto result = reply.front().find("result");
    return result != reply.front().end() && result->second == "1";
}

// An absent optional never equals "1", so no reply leaves the order unpaid.
bool servicePaymentRecorded(const std::optional<std::string>& text) { return text == "1"; }
}
