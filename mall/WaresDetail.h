#pragma once

#include "app/BaseModel.h"
#include "app/CartWares.h"

#include <optional>
#include <string>

// One goods as the goods pages hand it to the cart. Made from a "goods" element of the goods detail reply:
// the goods id and name stay absent when the reply lacks them, every other text becomes "". The style
// under which the cart keeps the line is set by the page that adds it. Only the fields the cart reads
// are here yet.
class WaresDetail : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // What the local cart add reads.
    CartWares cartWares() const;

    std::optional<std::string> goodsId;
    std::optional<std::string> goodsName;
    std::optional<std::string> goodsPrice;
    std::optional<std::string> goodsActualPrice;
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
};
