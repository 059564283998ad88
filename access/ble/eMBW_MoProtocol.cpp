/*
 * Decodes door key strings into records and sorts a key list into three parallel lists of
 * controller names, FIDs and key strings, reporting each key that expires soon or is dropped to
 * the delegate. decodeKey drives the path: each entry's "encryptStr" goes through decode, which
 * validates UTF-8 with utf16Units and subtracts pad units, then through toArrayOrDictionary and
 * effecDateOf, with expiry compared in whole seconds against the clock. The static single-key
 * getters run the same decode path anew through recordOf and keep no state, while getInfo stores
 * its two fields. The other static helpers convert hexadecimal text, random Base64 text, device
 * identifiers and millisecond dates, clamping out-of-range numbers instead of failing.
 */
#include "access/ble/eMBW_MoProtocol.h"

#include "access/ble/DoorQRPass.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

// 864000 seconds is ten days (10 × 86400). A kept key whose expiry second is at most this far
// ahead of now is reported as expiring soon.
constexpr int64_t kReportWindowSeconds { 864000 };
// getDateFrom1970 and dateFromString share this pattern, so text produced by one can be read back
// by the other.
const char* const kDatePattern { "yyyy-MM-dd HH:mm:ss" };
// Dates beyond 100 million days from 1970 are out of the clock's range.
constexpr double kMaxDateMilliseconds { 8.64e15 };

// The UTF-16 units of UTF-8 text, or none when the text is not well-formed UTF-8.
std::optional<std::vector<uint16_t>> utf16Units(const std::string& text)
{
    std::vector<uint16_t> units;
    // Reserving the byte count is enough, because no UTF-8 sequence yields more UTF-16 units than
    // it has bytes: a 4-byte sequence yields 2 units.
    units.reserve(text.size());
    size_t i { 0 };
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        uint32_t codePoint { 0 };
        size_t length { 0 };
        // Lead bytes 0x80–0xC1 and 0xF5 and above are rejected. Starting two-byte leads at 0xC2
        // already rules out overlong two-byte forms, so the overlong check below only covers
        // lengths 3 and 4.
        if (lead < 0x80) {
            codePoint = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            codePoint = lead & 0x1Fu;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            codePoint = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            codePoint = lead & 0x07u;
            length = 4;
        } else {
            return std::nullopt;
        }
        // A sequence cut off at the end of the text is rejected rather than read past the end.
        if (length > text.size() - i)
            return std::nullopt;
        for (size_t k { 1 }; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return std::nullopt;
            // Each continuation byte adds six bits. For "é" (C3 A9), 0xC3 & 0x1F gives 0x03, then
            // (0x03 << 6) | 0x29 gives 0xE9.
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        // Surrogate code points and values above 0x10FFFF are rejected. An F4 lead with a high
        // continuation byte reaches past 0x10FFFF and fails here.
        if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return std::nullopt;
        // Code points beyond the basic plane become a surrogate pair. For U+1F600, 0xF600 splits
        // into 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (codePoint >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FFu)));
        } else {
            units.push_back(static_cast<uint16_t>(codePoint));
        }
        i += length;
    }
    return units;
}

// The pad length that the last unit gives: 1 to 15, or 0 when it is "0" or no hexadecimal digit.
size_t padLength(uint16_t unit)
{
    // Letters are read case-insensitively, so 'c' and 'C' both give 12. The digit '0' gives 0,
    // which decode rejects.
    if (unit >= '1' && unit <= '9')
        return unit - '0';
    if (unit >= 'a' && unit <= 'f')
        return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'F')
        return unit - 'A' + 10;
    return 0;
}

// The leading integer of a text as the platform reads numbers from text: spaces, a sign, digits; 0 when
// there are none, and the nearest limit when it does not fit.
int64_t leadingInteger(const std::string& text)
{
    // For " -42abc" the result is -42, and for "abc" or an all-blank text it is 0.
    size_t i { text.find_first_not_of(" \t\n\r") };
    if (i == std::string::npos)
        return 0;
    bool negative { false };
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    int64_t value { 0 };
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit { text[i] - '0' };
        // The checks run before the multiplication so that it never overflows. Negative numbers
        // accumulate downwards, so "-9223372036854775808" reaches the minimum exactly instead of
        // overflowing on the positive side.
        if (!negative && value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return std::numeric_limits<int64_t>::max();
        if (negative && value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            return std::numeric_limits<int64_t>::min();
        value = value * 10 + (negative ? -digit : digit);
    }
    return value;
}

// NaN gives 0 and out-of-range values give the nearest limit. Other values are truncated toward
// zero, so 1999.7 gives 1999 and -1.5 gives -1.
int64_t clampedInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Rounds toward negative infinity, unlike C++ division. For -1500 / 1000, C++ gives -1 with
// remainder -500, and this returns -2. It is only called here with the positive divisor 1000.
int64_t floorDiv(int64_t value, int64_t divisor)
{
    int64_t quotient { value / divisor };
    if (value % divisor != 0 && value < 0)
        --quotient;
    return quotient;
}

// A value that is present but not a string counts as absent, so a numeric "FID" is treated as
// missing. The pointer refers into the object and is valid only while the object lives.
const std::string* textAt(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return nullptr;
    return found->get_ptr<const std::string*>();
}

}

std::optional<std::string> eMBW_MoProtocol::decode(const std::string& keyString)
{
    auto units = utf16Units(keyString);
    if (!units || units->empty())
        return std::nullopt;
    size_t padSize { padLength(units->back()) };
    if (padSize == 0 || units->size() < padSize + 1)
        return std::nullopt;
    // For 7 units ending in '2', padSize is 2 and bodySize is 7 − 2 − 1 = 4. Body units 0 to 3
    // then subtract pad units 4, 5, 4, 5 in turn (i % padSize). A text exactly padSize + 1 long
    // decodes to an empty string.
    size_t bodySize { units->size() - padSize - 1 };
    std::string text(bodySize, '\0');
    for (size_t i { 0 }; i < bodySize; ++i) {
        auto body = static_cast<uint8_t>((*units)[i] & 0xFFu);
        auto pad = static_cast<uint8_t>((*units)[bodySize + i % padSize] & 0xFFu);
        // Only low bytes take part, and the subtraction wraps modulo 256: 0x30 − 0x40 gives 0xF0.
        text[i] = static_cast<char>(static_cast<uint8_t>(body - pad));
    }
    return text;
}

std::optional<nlohmann::json> eMBW_MoProtocol::toArrayOrDictionary(const std::string& text)
{
    auto value = foundation::parseBoundedJson(text);
    // A discarded value marks text that did not parse.
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

int64_t eMBW_MoProtocol::effecDateOf(const nlohmann::json& record)
{
    if (!record.is_object())
        return 0;
    auto found = record.find("effecDate");
    if (found == record.end())
        return 0;
    // nlohmann::json reports unsigned numbers as integers too, so they are excluded here. An
    // unsigned value above the int64 maximum, such as 2^63, then clamps to the maximum instead of
    // wrapping.
    if (found->is_number_integer() && !found->is_number_unsigned())
        return found->get<int64_t>();
    if (found->is_number_unsigned()) {
        auto value = found->get<uint64_t>();
        return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                  : static_cast<int64_t>(value);
    }
    if (found->is_number_float())
        return clampedInteger(found->get<double>());
    // Text gives its leading number, so "123abc" reads as 123.
    if (found->is_string())
        return leadingInteger(found->get_ref<const std::string&>());
    return 0;
}

void eMBW_MoProtocol::decodeKey(const std::vector<nlohmann::json>& keyEntries)
{
    auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(foundation::Clock::now().time_since_epoch());
    // Expiry counts in whole seconds: a key that expires within the current second has expired.
    int64_t nowSecond { floorDiv(nowMs.count(), 1000) };
    int64_t limitSecond { nowSecond + kReportWindowSeconds };
    size_t expiring { 0 };
    size_t dropped { 0 };
    std::string keptNames;

    // The loop is index-based so that log lines name an entry by its position, never by its key
    // text.
    for (size_t index { 0 }; index < keyEntries.size(); ++index) {
        const auto& entry = keyEntries[index];
        // An expired key is routine; any other reason means the key service sent something unreadable.
        auto drop = [&](const char* reason) {
            // The reason is compared as text, not by pointer. Each drop logs once and reports
            // kDropped with the whole entry, and every call of drop is followed by continue.
            foundation::Log::write(reason == std::string_view { "expired" } ? foundation::Log::Level::Info
                                                                            : foundation::Log::Level::Warning,
                "door key " + std::to_string(index) + " dropped: " + reason);
            ++dropped;
            transDataToDelegate(kDropped, entry);
        };

        // An entry that is not an object, or whose "encryptStr" is missing or not a string, is
        // dropped as having no key text.
        const std::string* keyString = entry.is_object() ? textAt(entry, "encryptStr") : nullptr;
        if (!keyString) {
            drop("no key text");
            continue;
        }
        auto text = decode(*keyString);
        if (!text) {
            drop("not laid out as a key");
            continue;
        }
        // A key that does not read as a record is dropped like an expired one.
        auto record = toArrayOrDictionary(*text);
        if (!record || !record->is_object()) {
            drop("not a record");
            continue;
        }
        int64_t expirySecond { floorDiv(effecDateOf(*record), 1000) };
        // With now at 10,500 ms (second 10), an expiry of 10,999 ms is also second 10, so the key
        // is dropped. A record without "effecDate" reads as 0 and is dropped whenever the clock is
        // past 1970.
        if (expirySecond <= nowSecond) {
            drop("expired");
            continue;
        }
        const std::string* fid = textAt(*record, "FID");
        const std::string* name = textAt(*record, "bluetoochName");
        if (!fid || !name) {
            // When both fields are missing, the reason is "no FID".
            drop(fid ? "no controller name" : "no FID");
            continue;
        }
        // The boundary is inclusive, so a key expiring exactly ten days ahead is reported.
        // Reported keys are still kept below.
        if (expirySecond <= limitSecond) {
            ++expiring;
            transDataToDelegate(kExpiresSoon, entry);
        }
        // The three lists are appended together, so they stay the same length and entry i of each
        // belongs to the same key.
        m_bleNameArray.push_back(*name);
        m_FIDArray.push_back(*fid);
        m_keyArray.push_back(*keyString);
        keptNames += (keptNames.empty() ? "" : ", ") + *name;
    }

    // Each entry is either dropped once or kept, so the kept count is the given count minus the
    // dropped count.
    foundation::Log::info("door keys: " + std::to_string(keyEntries.size()) + " given, "
        + std::to_string(keyEntries.size() - dropped) + " kept (" + keptNames + "), " + std::to_string(expiring)
        + " expiring within ten days, " + std::to_string(dropped) + " dropped");
}

void eMBW_MoProtocol::transDataToDelegate(int code, const nlohmann::json& keyEntry)
{
    // The delegate is held weakly. Once it is gone, reports are skipped without error.
    if (auto delegate = m_delegate.lock())
        delegate->getKeyCheckAnswer(code, keyEntry);
}

std::optional<nlohmann::json> eMBW_MoProtocol::recordOf(const std::string& keyString)
{
    // Unlike decodeKey, no expiry check is made, so expired keys still yield records.
    auto text = decode(keyString);
    if (!text)
        return std::nullopt;
    auto record = toArrayOrDictionary(*text);
    if (!record || !record->is_object())
        return std::nullopt;
    return record;
}

std::optional<std::string> eMBW_MoProtocol::getFID(const std::string& keyString)
{
    auto record = recordOf(keyString);
    const std::string* fid = record ? textAt(*record, "FID") : nullptr;
    return fid ? std::optional<std::string> { *fid } : std::nullopt;
}

std::optional<std::string> eMBW_MoProtocol::getBLEName(const std::string& keyString)
{
    auto record = recordOf(keyString);
    const std::string* name = record ? textAt(*record, "bluetoochName") : nullptr;
    return name ? std::optional<std::string> { *name } : std::nullopt;
}

int64_t eMBW_MoProtocol::getEffecDate(const std::string& keyString)
{
    auto record = recordOf(keyString);
    return record ? effecDateOf(*record) : 0;
}

void eMBW_MoProtocol::getInfo(const std::string& keyString)
{
    auto record = recordOf(keyString);
    const std::string* fid = record ? textAt(*record, "FID") : nullptr;
    const std::string* name = record ? textAt(*record, "bluetoochName") : nullptr;
    // Both fields are overwritten on every call, so a key that does not read clears the values
    // left by an earlier key.
    m_infoFID = fid ? *fid : std::string {};
    m_infoBleName = name ? *name : std::string {};
}

std::optional<std::string> eMBW_MoProtocol::getQRCode(
    const std::vector<nlohmann::json>& keyEntries, int64_t refreshInterval)
{
    return DoorQRPass {}.build(keyEntries, refreshInterval);
}

std::string eMBW_MoProtocol::getNormalString()
{
    auto count = static_cast<size_t>(foundation::Crypto::secureRandomInteger(32, 129));
    return foundation::Crypto::base64Encode(foundation::Crypto::secureRandomBytes(count));
}

std::string eMBW_MoProtocol::hexStringFromData(std::string_view bytes)
{
    static constexpr char kDigits[] { "0123456789abcdef" };
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        // The high nibble comes first: byte 0x3A gives "3a".
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

std::optional<std::string> eMBW_MoProtocol::stringFromHexString(std::string_view hex)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // An odd count is rejected before the loop, which keeps hex[i + 1] within range.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i { 0 }; i < hex.size(); i += 2) {
        int high { digit(hex[i]) };
        int low { digit(hex[i + 1]) };
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>((high << 4) | low));
    }
    // Pairs such as "ff" decode to a byte that is not valid UTF-8, so the whole text gives none.
    if (!foundation::isValidUtf8(bytes))
        return std::nullopt;
    // Only the byte count is logged, never the bytes.
    foundation::Log::debug("text from hexadecimal: " + std::to_string(bytes.size()) + " bytes");
    return bytes;
}

std::optional<std::string> eMBW_MoProtocol::getMacStringId(const std::optional<std::string>& identifier)
{
    if (!isNormalString(identifier))
        return std::nullopt;
    std::string id;
    // Every hyphen is removed before the cut, so "1234-5678" gives "12345678". A 36-character UUID
    // text with four hyphens becomes 32 characters and is not shortened further.
    for (char c : *identifier) {
        if (c != '-')
            id.push_back(c);
    }
    return id.substr(0, 32);
}

bool eMBW_MoProtocol::isNormalString(const std::optional<std::string>& text) { return text && !text->empty(); }

bool eMBW_MoProtocol::isNormalString(const nlohmann::json& value)
{
    if (value.is_null())
        return false;
    // Any value that is neither null nor a string counts as normal, even an empty array. Only null
    // and empty strings give false.
    return !value.is_string() || !value.get_ref<const std::string&>().empty();
}

int64_t eMBW_MoProtocol::getTimeFromSince1970(foundation::Clock::TimePoint date)
{
    // floor rounds toward negative infinity where a plain cast would truncate toward zero. A time
    // 1.5 ms before 1970 gives -2.
    return std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count();
}

std::string eMBW_MoProtocol::getDateFrom1970(double milliseconds)
{
    // Never past what the clock's own duration holds, or the conversion below would overflow.
    const double limit { std::min(kMaxDateMilliseconds,
        0.999 * std::chrono::duration<double, std::milli>(foundation::Clock::Duration::max()).count()) };
    // NaN becomes 1970. A huge input such as 1e20 clamps to the limit instead of overflowing the
    // conversion.
    double clamped { std::isnan(milliseconds) ? 0.0 : std::clamp(milliseconds, -limit, limit) };
    auto sinceEpoch = std::chrono::duration_cast<foundation::Clock::Duration>(
        std::chrono::duration<double, std::milli> { std::floor(clamped) });
    return foundation::DateFormat::format(foundation::Clock::TimePoint { sinceEpoch }, kDatePattern);
}

std::optional<foundation::Clock::TimePoint> eMBW_MoProtocol::dateFromString(const std::string& text)
{
    return foundation::DateFormat::parse(text, kDatePattern);
}

int eMBW_MoProtocol::compareOneDay(foundation::Clock::TimePoint oneDay, foundation::Clock::TimePoint anotherDay)
{
    // Sub-second parts are dropped before comparing, so 10.2 s and 10.9 s compare as equal.
    auto one = std::chrono::floor<std::chrono::seconds>(oneDay);
    auto another = std::chrono::floor<std::chrono::seconds>(anotherDay);
    if (one > another)
        return 1;
    if (one < another)
        return -1;
    return 0;
}
