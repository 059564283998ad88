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

    // The height a step's text needs in a tracking row: 15-point text across the screen less 20 points.
    static double descriptionHeight(const std::string& trackDesc);
};
