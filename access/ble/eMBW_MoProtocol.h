#pragma once

#include "access/ble/eMBW_MoProtocolDelegate.h"
#include "platform/foundation/Clock.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

    // The decoded record of a key string when it is a JSON object, else none.
    static std::optional<nlohmann::json> recordOf(const std::string& keyString);
    // The "FID", "bluetoochName" or "effecDate" of a key string, decoded anew at each call; none (0 for the
    // date) when the key does not read or lacks the field.
    static std::optional<std::string> getFID(const std::string& keyString);
    static std::optional<std::string> getBLEName(const std::string& keyString);
    static int64_t getEffecDate(const std::string& keyString);
    // Decodes one key string and keeps its FID and controller name (empty when the key does not give them).
    void getInfo(const std::string& keyString);
    const std::string& infoFID() const { return m_infoFID; }
    const std::string& infoBleName() const { return m_infoBleName; }

    // The text of a visitor's QR pass for the doors of the key entries, valid for refreshInterval seconds
    // from now (see DoorQRPass); none when the pass key cannot be made.
    static std::optional<std::string> getQRCode(const std::vector<nlohmann::json>& keyEntries, int64_t refreshInterval);

    // 32 to 129 bytes from the secure random source, as Base64 text.
    static std::string getNormalString();
    // Lower-case hexadecimal, two digits per byte.
    static std::string hexStringFromData(std::string_view bytes);
    // The bytes of pairs of hexadecimal digits read as UTF-8 text; none for an odd count of digits, a
    // character that is no digit, or bytes that are not UTF-8.
    static std::optional<std::string> stringFromHexString(std::string_view hex);
    // A device identifier without its hyphens, at most 32 characters; none for an unusable text.
    static std::optional<std::string> getMacStringId(const std::optional<std::string>& identifier);
    // False for no text, an empty text or a JSON null; true otherwise.
    static bool isNormalString(const std::optional<std::string>& text);
    static bool isNormalString(const nlohmann::json& value);
    // Whole milliseconds since 1970, rounded down.
    static int64_t getTimeFromSince1970(foundation::Clock::TimePoint date);
    // Milliseconds since 1970 as local "yyyy-MM-dd HH:mm:ss" text, and such a text back as a date.
    static std::string getDateFrom1970(double milliseconds);
    static std::optional<foundation::Clock::TimePoint> dateFromString(const std::string& text);
    // 1 when the first date is in a later second than the other, -1 in an earlier one, 0 in the same.
    static int compareOneDay(foundation::Clock::TimePoint oneDay, foundation::Clock::TimePoint anotherDay);

private:
    void transDataToDelegate(int code, const nlohmann::json& keyEntry);

    std::vector<std::string> m_bleNameArray;
    std::vector<std::string> m_FIDArray;
    std::vector<std::string> m_keyArray;
    std::weak_ptr<eMBW_MoProtocolDelegate> m_delegate;
    std::string m_infoFID;
    std::string m_infoBleName;
};
