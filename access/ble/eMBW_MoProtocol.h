#pragma once

#include "access/ble/eMBW_MoProtocolDelegate.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The door key list of one door attempt. Each key entry ({"encryptStr": key string}) decodes to a record
// naming the door controller's advertised name, its FID and the key's expiry; kept keys go to three
// parallel lists in input order. Expired keys are dropped, keys that expire within ten days are kept and
// reported. Key strings and FIDs are secrets: the log gets counts, names and reasons only.
class eMBW_MoProtocol {
public:
    static constexpr int kExpiresSoon = 2;
    static constexpr int kDropped = 3;

    // Appends the kept keys of the entries to the three lists (never clears them) and tells the delegate of
    // keys that expire soon or were dropped, in input order.
    void decodeKey(const std::vector<nlohmann::json>& keyEntries);

    const std::vector<std::string>& bleNameArray() const { return m_bleNameArray; }
    const std::vector<std::string>& FIDArray() const { return m_FIDArray; }
    const std::vector<std::string>& keyArray() const { return m_keyArray; }
    void setBleNameArray(std::vector<std::string> names) { m_bleNameArray = std::move(names); }
    void setFIDArray(std::vector<std::string> fids) { m_FIDArray = std::move(fids); }
    void setKeyArray(std::vector<std::string> keys) { m_keyArray = std::move(keys); }

    std::weak_ptr<eMBW_MoProtocolDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<eMBW_MoProtocolDelegate> delegate) { m_delegate = std::move(delegate); }

    // The decoded text of a key string (UTF-8), or none when the string is not laid out as a key: its last
    // character is no pad length from 1 to f, it is shorter than its pad, or it is not UTF-8. Characters are
    // counted in UTF-16 units, as the key service writes them; each decoded byte is the low byte of a body
    // unit minus that of its pad unit.
    static std::optional<std::string> decode(const std::string& keyString);
    // The JSON value of a decoded text (a bare top-level value allowed), or none when it is not JSON.
    static std::optional<nlohmann::json> toArrayOrDictionary(const std::string& text);
    // A record's "effecDate" (a JSON number or numeric text) in milliseconds since 1970, read as a 64-bit
    // integer the loose way: text gives its leading number, anything else 0.
    static int64_t effecDateOf(const nlohmann::json& record);

private:
    void transDataToDelegate(int code, const nlohmann::json& keyEntry);

    std::vector<std::string> m_bleNameArray;
    std::vector<std::string> m_FIDArray;
    std::vector<std::string> m_keyArray;
    std::weak_ptr<eMBW_MoProtocolDelegate> m_delegate;
};
