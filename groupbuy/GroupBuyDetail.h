#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// The deal that the group-buy detail page shows, from one "goods" element of the detail reply. It has
// no id: the page keeps the id it was opened with.
class GroupBuyDetail : public BaseModel {
public:
    void initWithDictionary(const Record& record) override;

    std::optional<std::string> goodsUrl;
    std::optional<std::string> goodsDescription;
    std::optional<std::string> goodsName;
    std::optional<std::string> goodsPrice;
    std::optional<std::string> groupBuyDetail;
    std::optional<std::string> label;
    std::optional<std::string> needAppointment;
    std::optional<std::string> supportBack;
    std::optional<std::string> shopName;
    std::optional<std::string> details;
    std::optional<std::string> goodsActualPrice;
    std::optional<std::string> groupBuyStartTime;
    std::optional<std::string> groupBuyEndTime;
    std::optional<std::string> isFavorites;
    std::optional<std::string> supportCoupons;
    std::optional<std::string> sellerId;
};
