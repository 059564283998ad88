#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One entry of a goods list, floor or grid. Every field is text exactly as it came; a key the reply lacks
// leaves its field absent, except the three special-offer fields, which are then empty.
class WaresList : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> goodsId;
    std::optional<std::string> goodsName;
    std::optional<std::string> goodsPrice;
    std::optional<std::string> goodsActualPrice;
    std::optional<std::string> goodsUrl;
    std::optional<std::string> goodsDescription;
    std::optional<std::string> limitStartTime;
    std::optional<std::string> limitEndTime;
    std::optional<std::string> currTime;
    std::optional<std::string> currPage;
    std::optional<std::string> pageSize;
    std::optional<std::string> totalPage;
    std::optional<std::string> hasNext;
    std::optional<std::string> sellerId;
    std::optional<std::string> totalNumber;
    std::optional<std::string> isNewGoods;
    std::optional<std::string> isSalesGoods;
    std::optional<std::string> sellerName;
    std::optional<std::string> shopGoodsCount;
    std::optional<std::string> sgBrand;
    std::optional<std::string> standardModel;
    std::optional<std::string> supportCoupons;
    std::optional<std::string> deliveryType;
    std::optional<std::string> moduleType;
    std::string specialOfferStatus;
    std::string specialOfferBuy;
    std::string specialOfferPrice;
};
