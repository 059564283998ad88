#pragma once

#include <nlohmann/json.hpp>

// Told about the keys of a decoded list that expire soon or were dropped.
class eMBW_MoProtocolDelegate {
public:
    virtual ~eMBW_MoProtocolDelegate() = default;
    // code 2: the key expires within ten days and was kept; code 3: the key was dropped (expired or
    // unreadable). keyEntry is the entry as it was given to decodeKey.
    virtual void getKeyCheckAnswer(int code, const nlohmann::json& keyEntry) = 0;
};
