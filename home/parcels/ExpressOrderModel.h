#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One parcel order of the estate's parcel service ("express" elements). Every field keeps its element's text;
// a missing element leaves it absent.
class ExpressOrderModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // The state code as a whole number: 0 to 5 have a text; a code that is not a whole number is -1.
    static int stateNumber(const std::optional<std::string>& stateId);
    // "待寄件", "待取件", "已寄件", "已取件", "已取消", "已完成" for 0 to 5; the empty text for any other code.
    static std::string stateText(const std::optional<std::string>& stateId);

    std::optional<std::string> expressId;
    std::optional<std::string> stateId;
    std::optional<std::string> expressName;
    std::optional<std::string> expressNo;
    // The pickup code's path on the parcel QR-image server.
    std::optional<std::string> qrcode;
    std::optional<std::string> createDate;
};
