#pragma once

#include "app/BaseModel.h"
#include "mall/WaresList.h"

#include <optional>
#include <string>
#include <vector>

// One floor of the mall front page: a recommended category and its goods. "GoodsList" carries the goods
// as the text of a JSON array of objects.
class GoodWaresList : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // The goods of a "GoodsList" text: every object element of the JSON array, in order, as a list entry
    // (number and boolean values as their JSON text, null values as missing keys); elements that are not
    // objects, or objects without entries, are skipped. Text that is not JSON at all is cut apart at "},"
    // as older servers' texts were, keeping the pieces that parse.
    static std::vector<WaresList> parseGoodsList(const std::string& text);

    std::optional<std::string> gcName;
    std::optional<std::string> gcId;
    std::optional<std::string> clientShow;
    std::optional<std::string> goodsUrl;
    std::vector<WaresList> goodsList;
};
