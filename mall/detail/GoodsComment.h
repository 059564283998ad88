#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One resident's comment on a goods ("result" elements of "getEvaluations"). A key the reply lacks leaves
// its field absent.
class GoodsComment : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> userPic;
    std::optional<std::string> userName;
    std::optional<std::string> grade;
    std::optional<std::string> goodsPrice;
    std::optional<std::string> date;
    std::optional<std::string> desc;
    std::optional<std::string> goodsPic;
};
