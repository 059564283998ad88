#include "access/ble/eMBW_MoProtocol.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

constexpr int64_t kReportWindowSeconds { 864000 };

// The UTF-16 units of UTF-8 text, or none when the text is not well-formed UTF-8.
std::optional<std::vector<uint16_t>> utf16Units(const std::string& text)
{
    std::vector<uint16_t> units;
    units.reserve(text.size());
    size_t i { 0 };
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        uint32_t codePoint { 0 };
        size_t length { 0 };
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
        if (length > text.size() - i)
            return std::nullopt;
        for (size_t k { 1 }; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return std::nullopt;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return std::nullopt;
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
    size_t i { text.find_first_not_of(" \t\n\r") };
    if (i == std::string::npos)
        return 0;
    bool negative { false };
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    int64_t value { 0 };
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit { text[i] - '0' };
        if (!negative && value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return std::numeric_limits<int64_t>::max();
        if (negative && value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            return std::numeric_limits<int64_t>::min();
        value = value * 10 + (negative ? -digit : digit);
    }
    return value;
}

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

int64_t floorDiv(int64_t value, int64_t divisor)
{
    int64_t quotient { value / divisor };
    if (value % divisor != 0 && value < 0)
        --quotient;
    return quotient;
}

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
    size_t bodySize { units->size() - padSize - 1 };
    std::string text(bodySize, '\0');
    for (size_t i { 0 }; i < bodySize; ++i) {
        auto body = static_cast<uint8_t>((*units)[i] & 0xFFu);
        auto pad = static_cast<uint8_t>((*units)[bodySize + i % padSize] & 0xFFu);
        text[i] = static_cast<char>(static_cast<uint8_t>(body - pad));
    }
    return text;
}

std::optional<nlohmann::json> eMBW_MoProtocol::toArrayOrDictionary(const std::string& text)
{
    auto value = nlohmann::json::parse(text, nullptr, false);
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
    if (found->is_number_integer() && !found->is_number_unsigned())
        return found->get<int64_t>();
    if (found->is_number_unsigned()) {
        auto value = found->get<uint64_t>();
        return value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                  : static_cast<int64_t>(value);
    }
    if (found->is_number_float())
        return clampedInteger(found->get<double>());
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

    for (size_t index { 0 }; index < keyEntries.size(); ++index) {
        const auto& entry = keyEntries[index];
        // An expired key is routine; any other reason means the key service sent something unreadable.
        auto drop = [&](const char* reason) {
            foundation::Log::write(reason == std::string_view { "expired" } ? foundation::Log::Level::Info
                                                                            : foundation::Log::Level::Warning,
                "door key " + std::to_string(index) + " dropped: " + reason);
            ++dropped;
            transDataToDelegate(kDropped, entry);
        };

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
        if (expirySecond <= nowSecond) {
            drop("expired");
            continue;
        }
        const std::string* fid = textAt(*record, "FID");
        const std::string* name = textAt(*record, "bluetoochName");
        if (!fid || !name) {
            drop(fid ? "no controller name" : "no FID");
            continue;
        }
        if (expirySecond <= limitSecond) {
            ++expiring;
            transDataToDelegate(kExpiresSoon, entry);
        }
        m_bleNameArray.push_back(*name);
        m_FIDArray.push_back(*fid);
        m_keyArray.push_back(*keyString);
        keptNames += (keptNames.empty() ? "" : ", ") + *name;
    }

    foundation::Log::info("door keys: " + std::to_string(keyEntries.size()) + " given, "
        + std::to_string(keyEntries.size() - dropped) + " kept (" + keptNames + "), " + std::to_string(expiring)
        + " expiring within ten days, " + std::to_string(dropped) + " dropped");
}

void eMBW_MoProtocol::transDataToDelegate(int code, const nlohmann::json& keyEntry)
{
    if (auto delegate = m_delegate.lock())
        delegate->getKeyCheckAnswer(code, keyEntry);
}
