/*
 * Holds one group-buy deal as optional strings read from one reply record: the list page builds
 * one per "goods" element, the list cell shows it, and GrouponOrder::fromListRow copies its id,
 * name, seller, actual price and end time.
 */
#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One deal of the group-buy list, from one "goods" element of its reply.
class GrouponList : public BaseModel {
public:
    void initWithDictionary(const Record& record) override;

    std::optional<std::string> goodsId;
    std::optional<std::string> goodsUrl;
    std::optional<std::string> goodsName;
    std::optional<std::string> label;
    std::optional<std::string> goodsPrice;
    std::optional<std::string> goodsActualPrice;
    std::optional<std::string> groupBuyDetail;
    std::optional<std::string> needAppointment;
    std::optional<std::string> supportBack;
    std::optional<std::string> shopName;
    std::optional<std::string> totalPage;
    std::optional<std::string> hasNext;
    std::optional<std::string> sellerId;
    // The list cell reads "1" as on sale, "2" as ended and "3" as not started.
    std::optional<std::string> groupBuyState;
    std::optional<std::string> residueStartTime;
    std::optional<std::string> residueEndTime;
    std::optional<std::string> groupBuyStartTime;
    std::optional<std::string> groupBuyEndTime;
};
