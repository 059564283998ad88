#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One row of a flea-market item list ("trading" elements of "tradingList"). Every field keeps its element's
// text unchanged; a missing element leaves it absent.
class FleaCommodityListModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // The key of the detail request and of deletion.
    std::optional<std::string> stId;
    std::optional<std::string> stNo;
    std::optional<std::string> title;
    std::optional<std::string> price;
    std::optional<std::string> positionName;
    std::optional<std::string> createTime;
    // Complete picture addresses joined by ","; the first is the row's picture.
    std::optional<std::string> picture;
    // The server's paging hint; paging follows the row count instead.
    std::optional<std::string> hasNext;
};
