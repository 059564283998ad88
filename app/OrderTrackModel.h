#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One handling step of an order, a parcel or a repair post: what happened and when.
class OrderTrackModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> trackDesc;
    // "submitDate"; a step without that element falls back on "updateTime". An empty "submitDate" stays empty.
    std::optional<std::string> submitDate;
};
