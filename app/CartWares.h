#pragma once

#include <optional>
#include <string>

// What the cart add reads of a goods item. The mall's goods record fills one of these from the goods
// it shows (with the style the user chose), so the local cart knows nothing else of the mall.
struct CartWares {
    std::optional<std::string> goodsId;
    std::optional<std::string> goodsName;
    std::optional<std::string> goodsPrice; // selling price of one unit
    std::optional<std::string> goodsActualPrice; // list price
    std::optional<std::string> goodsUrl;
    std::optional<std::string> label;
    std::optional<std::string> sellerId;
    std::optional<std::string> sellerName;
    std::optional<std::string> deliveryType;
    std::optional<std::string> moduleType;
    std::optional<std::string> specialOfferStatus;
    std::optional<std::string> specialOfferBuy;
    std::optional<std::string> specialOfferPrice;
    std::optional<std::string> selectedStyle;
    // What settling the line checks and offers: on the shelf ("1"), the stock, the ways it may be paid.
    std::optional<std::string> isPutGoods;
    std::optional<std::string> storeRemainCount;
    std::optional<std::string> paymentType;
};
