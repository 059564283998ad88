#pragma once

#include <optional>
#include <string>

// One goods line of a goods order. A plain record: the goods-lines text fills it, not a reply element.
struct materialsModel {
    std::optional<std::string> CommodityId;
    std::optional<std::string> CommodityName;
    std::optional<std::string> CommodityPrice;
    std::optional<std::string> CommodityNum;
    std::optional<std::string> CommoditySpecialPrice;
    std::optional<std::string> CommodityPic;
    std::optional<std::string> CommodityReviews;
    std::optional<std::string> CommodityState;

    bool operator==(const materialsModel&) const = default;
};
