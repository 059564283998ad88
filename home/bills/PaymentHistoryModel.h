#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One payment record of a house ("paymentRecord" elements). Every field keeps its element's text; a
// missing element leaves it absent.
class PaymentHistoryModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> payMentAmount;
    std::optional<std::string> payMentDate;
    std::optional<std::string> paymentTypeName; // from "paymentType"
    std::optional<std::string> state; // "1" not yet confirmed, "2" confirmed, anything else settled
};
