#pragma once

#include "app/BaseModel.h"

#include <string>

// One entry of a flash-sale sort list: the sort code sent as "type", its name and "1" while it is the chosen one.
class LimitBuySelector : public BaseModel {
public:
    void initWithDictionary(const Record& record) override
    {
        BaseModel::initWithDictionary(record);
        auto read = [&record](const char* key) {
            auto found = record.find(key);
            return found == record.end() ? std::string() : found->second;
        };
        categoryId = read("categoryId");
        categoryName = read("categoryName");
        isSelected = read("isSelected");
    }

    std::string categoryId;
    std::string categoryName;
    std::string isSelected;
};
