#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One goods the cart recommends from the first seller: id, name, price in yuan and pictures joined by ",".
// A key the reply lacks leaves its field absent.
class RecommendGoods : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> goodsId;
    std::optional<std::string> goodsName;
    std::optional<std::string> goodsPrice;
    std::optional<std::string> goodsPic;
};
