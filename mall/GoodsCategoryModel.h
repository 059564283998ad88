#pragma once

#include "app/Record.h"

#include <optional>
#include <string>

// A goods category: id, name, level flag ("0" top level), the id of its top-level category and its picture
// path. The mall front page makes one with only the first three set.
struct GoodsCategoryModel {
    std::optional<std::string> categoryId;
    std::optional<std::string> categoryName;
    std::optional<std::string> categoryFlag;
    std::optional<std::string> parentId;
    std::optional<std::string> categoryPicUrl;

    // Fills the fields from one "goodsCategory" element; a missing key leaves its field absent.
    void initWithDictionary(const Record& record)
    {
        auto read = [&record](const char* key) -> std::optional<std::string> {
            auto found = record.find(key);
            return found == record.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        categoryId = read("gcId");
        categoryName = read("gcName");
        categoryFlag = read("clientShow");
        parentId = read("parentId");
        categoryPicUrl = read("goodsUrl");
    }
};
