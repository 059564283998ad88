#pragma once

#include <optional>
#include <string>

// A goods category as the goods list opens it: id, name and level flag ("0" top level).
struct GoodsCategoryModel {
    std::optional<std::string> categoryId;
    std::optional<std::string> categoryName;
    std::optional<std::string> categoryFlag;
};
