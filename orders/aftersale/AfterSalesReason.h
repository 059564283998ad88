#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// An after-sale reason the server offers. Applications carry its name, not its id.
class AfterSalesReason : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> afterSalesReasonId;
    std::optional<std::string> afterSalesReasonName;
};
