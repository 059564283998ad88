#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One flea-market item in full ("trading" element of "tradingDetail"). It has no id of its own: the detail page
// keeps the id it was opened with. Every field keeps its element's text unchanged; a missing element leaves it
// absent.
class FleaCommodityDetailModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> stNo;
    std::optional<std::string> title;
    std::optional<std::string> price;
    // The condition text chosen when publishing ("全新" … "五成以下").
    std::optional<std::string> degree;
    std::optional<std::string> person;
    std::optional<std::string> phone;
    std::optional<std::string> positionName;
    std::optional<std::string> cityId;
    std::optional<std::string> createTime;
    // From "description".
    std::optional<std::string> desc;
    std::optional<std::string> classifyName;
    std::optional<std::string> gcId;
    // Complete picture addresses joined by ",".
    std::optional<std::string> picture;
    std::optional<std::string> state;
};
