#pragma once

#include "app/BaseModel.h"
#include "app/CartWares.h"

#include <cstdint>
#include <optional>
#include <string>

class WaresList;

// The full record of one goods, made from a "goods" element of the goods detail reply, and what the cart
// add and the buy-now page take. The goods id and name stay absent when the reply lacks them; every other
// text becomes "" then. shopGoodsCount is the store's goods count in a detail reply and the quantity
// ordered once the buy-now page has written it.
class WaresDetail : public BaseModel {
public:
    void initWithDictionary(const Record&) override;
    // A list entry turned into a record for the cart: its first style chosen, no module type, no tags.
    void initWithWaresList(const WaresList&);

    // What the local cart add reads.
    CartWares cartWares() const;

    // Status "1".
    bool isSpecialOfferGoods() const;
    // Status "1" and the resident has not bought the special unit yet ("0").
    bool isHasSpecialOfferRight() const;
    // The price of shopGoodsCount units in cents: with the right, the first unit at the special price (0
    // when that is not above 0) and the others at the goods price; without it every unit at the goods price.
    int64_t calculationTotlePriceCents() const;
    double calculationTotlePrice() const { return static_cast<double>(calculationTotlePriceCents()) / 100; }

    std::optional<std::string> goodsId;
    std::optional<std::string> goodsName;
    std::optional<std::string> goodsPrice;
    std::optional<std::string> goodsActualPrice;
    std::optional<std::string> goodsUrl;
    std::optional<std::string> goodsDescription;
    std::optional<std::string> isNewGoods;
    std::optional<std::string> salesGoods;
    std::optional<std::string> service;
    std::optional<std::string> sgBrand;
    std::optional<std::string> standardModel;
    std::optional<std::string> totalNumber;
    std::optional<std::string> remainCount;
    std::optional<std::string> moduleType;
    std::optional<std::string> sellerId;
    std::optional<std::string> supportCoupons;
    std::optional<std::string> deliveryType;
    std::optional<std::string> evaluations;
    int64_t shopGoodsCount { 0 };
    std::optional<std::string> sellerName;
    std::optional<std::string> label;
    std::optional<std::string> limitStartTime;
    std::optional<std::string> limitEndTime;
    std::optional<std::string> paymentType;
    std::optional<std::string> isPutGoods;
    std::optional<std::string> storeRemainCount;
    std::optional<std::string> specialOfferStatus;
    std::optional<std::string> specialOfferBuy;
    std::optional<std::string> specialOfferPrice;
    std::optional<std::string> sellerPhone;
    std::optional<std::string> selectedStyle;
};
