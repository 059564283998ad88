// Reads any bytes as the packed goods fields of a goods record (pictures, styles with their stock, tags,
// coupon and payment kinds, delivery methods) and checks what the readers promise of them.
#include "mall/GoodsPacking.h"
#include "mall/WaresDetail.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // The first half is the style list, the rest the stock list.
    auto half = text.substr(0, size / 2);
    auto rest = text.substr(size / 2);
    auto styles = GoodsPacking::styles(half);
    auto stocks = GoodsPacking::styleStocks(half, rest);
    if (stocks.size() != styles.size())
        std::abort();
    for (size_t i = 0; i < stocks.size(); ++i) {
        if (stocks[i].name != styles[i] || stocks[i].available != GoodsPacking::isAvailableStock(stocks[i].stock))
            std::abort();
    }
    for (auto& picture : GoodsPacking::pictures(text)) {
        if (picture.empty() || picture.find(',') != std::string::npos)
            std::abort();
    }
    for (auto& tag : GoodsPacking::serviceTags(text)) {
        if (tag.find('|') != std::string::npos)
            std::abort();
    }
    if (GoodsPacking::couponKindNames(text).size() > text.size())
        std::abort();
    if (GoodsPacking::paymentKindNames(text).size() > 2)
        std::abort();
    for (auto& method : GoodsPacking::deliveryMethods(text)) {
        if (method.name.find(GoodsPacking::kDeliverySeparator) != std::string::npos)
            std::abort();
    }
    GoodsPacking::deliveryNames(text);
    GoodsPacking::leadingInteger(text);
    WaresDetail detail;
    detail.initWithDictionary({ { "shopGoodsCount", half }, { "goodsPrice", rest }, { "specialOfferStatus", "1" },
        { "specialOfferBuy", "0" }, { "specialOfferPrice", half } });
    detail.calculationTotlePriceCents();
    return 0;
}
