/*
 * Declares the fuller deal record: one optional text per field of the reply, filled by
 * initWithDictionary.
 */
#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// A fuller deal record, read from keys of the fields' names.
class GrouponDetail : public BaseModel {
public:
    // Overrides the base reader and must be called with the record whose keys match the field
    // names below.
    void initWithDictionary(const Record& record) override;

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
    std::optional<std::string> moduleType;
    std::optional<std::string> sellerId;
    std::optional<std::string> supportCoupons;
    std::optional<std::string> deliveryType;
    std::optional<std::string> evaluations;
    std::optional<std::string> shopGoodsCount;
    std::optional<std::string> sellerName;
    std::optional<std::string> label;
};
