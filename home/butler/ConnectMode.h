#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One entry of the estate phone book.
class ConnectMode : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // The address that dials the number: "tel://" and the number, only for a number of digits with an
    // optional leading "+" and single "-" between groups of digits. Anything else the server sends dials
    // nothing, so that its text never becomes some other kind of address.
    static std::optional<std::string> dialURL(const std::string& telNo);
    // What the row shows for the street address: "暂无地址" for an empty one, nothing for none sent.
    static std::string shownAddress(const std::optional<std::string>& detailAddress);

    std::optional<std::string> callId;
    // Sent as "name": the entry's name.
    std::optional<std::string> address;
    // Sent as "phone".
    std::optional<std::string> telNo;
    std::optional<std::string> detailAddress;
};
