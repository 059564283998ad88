#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// The categories where a coupon can be used (goods, services, group-buys), from one "list" element.
class CouponSupportInfo : public BaseModel {
public:
    void initWithDictionary(const Record& record) override;

    // The non-empty categories, one a line, or "无" when there is none.
    std::string detailText() const;

    std::optional<std::string> spSupport;
    std::optional<std::string> fwSupport;
    std::optional<std::string> tgSupport;
};
