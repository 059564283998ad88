/*
 * Builds a visitor's QR pass from key entries: each entry's key string is decoded into a record,
 * and the records decide between the FID and SN forms. The plain text is then assembled with the
 * current time and an end time, padded to whole 8-byte blocks with random digits, and
 * DES-encrypted block by block under a key made for this pass. The random source, key prefix and
 * device identifier all come in through the constructor.
 */
#include "access/ble/DoorQRPass.h"

#include "access/ble/DesCipher.h"
#include "access/ble/eMBW_MoProtocol.h"
#include "app/AppConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/media/Device.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// The fields that the pass lists as text: a JSON text as it is, a number as written, anything else as nothing.
std::string fieldText(const nlohmann::json& record, const char* key)
{
    // A missing key, or a value such as null, a boolean, an array or an object, gives an empty
    // text. A number keeps its JSON spelling, so 12 gives "12", and a string comes back without
    // quotes.
    auto found = record.find(key);
    if (found == record.end())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_number())
        return found->dump();
    return {};
}

// Clamps instead of wrapping: an overflowing sum lies on b's side, so the sign of b picks the
// bound.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum { 0 };
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

int64_t saturatingMilliseconds(int64_t seconds)
{
    int64_t milliseconds { 0 };
    if (__builtin_mul_overflow(seconds, int64_t { 1000 }, &milliseconds))
        return seconds > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return milliseconds;
}

}

DoorQRPass::DoorQRPass(RandomSource random, std::optional<std::string> keyPrefix, DeviceIdSource deviceId)
    : m_random { random ? std::move(random) : RandomSource { foundation::Crypto::secureRandomInteger } }
    , m_keyPrefix { keyPrefix ? std::move(*keyPrefix) : AppConfig::doorQrKeyPrefix() }
    , m_deviceId { deviceId ? std::move(deviceId) : DeviceIdSource { media::Device::identifierForVendor } }
{
}

// Any one record makes the pass use FIDs when its SN is missing, starts with something other than
// a digit, or starts with 0 to 6. Serials "7…" and "5…" give true, while "7…" and "9…" give false.
// An empty list gives false, which is the SN form.
bool DoorQRPass::usesFIDs(const std::vector<nlohmann::json>& records)
{
    return std::any_of(records.begin(), records.end(), [](const nlohmann::json& record) {
        auto serial = fieldText(record, "SN");
        int lead { !serial.empty() && serial[0] >= '0' && serial[0] <= '9' ? serial[0] - '0' : 0 };
        return lead < 7;
    });
}

std::optional<std::string> DoorQRPass::build(
    const std::vector<nlohmann::json>& keyEntries, int64_t refreshInterval) const
{
    if (m_keyPrefix.size() != kPrefixLength) {
        foundation::Log::warning("QR pass not made: door_qr_key_prefix must be 4 characters");
        return std::nullopt;
    }
    std::vector<nlohmann::json> records;
    for (const auto& entry : keyEntries) {
        auto keyString = entry.is_object() ? entry.find("encryptStr") : entry.end();
        if (keyString == entry.end() || !keyString->is_string())
            continue;
        if (auto record = eMBW_MoProtocol::recordOf(keyString->get<std::string>()))
            records.push_back(std::move(*record));
    }

    bool fids { usesFIDs(records) };
    std::string ids;
    std::string zeros;
    for (const auto& record : records) {
        ids += fieldText(record, fids ? "FID" : "SN") + "|";
        zeros += "0|";
    }
    // FID form uses a random head from 1 to 1000000. SN form uses the identifier from
    // getMacStringId, or an empty head when it gives none.
    std::string head { fids ? std::to_string(m_random(1, 1000000))
                            : eMBW_MoProtocol::getMacStringId(m_deviceId()).value_or("") };
    int64_t now { eMBW_MoProtocol::getTimeFromSince1970(foundation::Clock::now()) };
    // A huge refresh interval gives the latest possible end time, not a wrapped one.
    int64_t until { saturatingAdd(now, saturatingMilliseconds(refreshInterval)) };
    std::string text { head + "," + ids + "," + std::to_string(now) + "," + std::to_string(until) + ",3,0," + zeros
        + (fids ? "" : ",V1.2") };

    // The cut keeps the key at eight characters even when the source returns 10000, which leaves
    // "1000".
    std::string key { (m_keyPrefix + std::to_string(m_random(1000, 10000))).substr(0, kKeyLength) };
    std::string sealed;
    try {
        sealed = encrypted(padded(std::move(text)), key);
    } catch (const std::runtime_error& error) {
        foundation::Log::error(std::string("QR pass not made: ") + error.what());
        return std::nullopt;
    }
    // Only the four digits travel with the pass; the reader must already know the prefix.
    std::string pass { eMBW_MoProtocol::hexStringFromData(sealed) + key.substr(kPrefixLength) };
    foundation::Log::info(
        "QR pass made for " + std::to_string(records.size()) + " doors (" + (fids ? "FID" : "SN") + " form)");
    return pass;
}

std::string DoorQRPass::padded(std::string text) const
{
    // The comma plus this many digits brings the length to the next multiple of 8. Length 21 gives
    // 2 digits and 24 characters, length 23 gives none and 24, and length 24 gives 7 and 32.
    size_t digits { kBlockSize - 1 - text.size() % kBlockSize };
    text += ",";
    if (digits > 0) {
        // low becomes 10 to the power digits-1, so the range low to 10*low-1 yields exactly that
        // many digits, for example 100 to 999 for three.
        int64_t low { 1 };
        for (size_t i { 1 }; i < digits; ++i)
            low *= 10;
        text += std::to_string(m_random(low, low * 10 - 1));
    }
    return text;
}

// Each 8-byte block is encrypted on its own under the same key, with no chaining, and the key is
// cut or zero-filled to one block. The text length must be a multiple of 8, which padded ensures.
std::string DoorQRPass::encrypted(const std::string& text, const std::string& key)
{
    DesCipher::Block keyBlock {};
    std::copy_n(key.begin(), std::min(key.size(), keyBlock.size()), keyBlock.begin());
    std::string out;
    out.reserve(text.size());
    for (size_t offset { 0 }; offset < text.size(); offset += kBlockSize) {
        DesCipher::Block block {};
        std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(offset), kBlockSize, block.begin());
        DesCipher::crypt(block, keyBlock, DesCipher::Direction::Encrypt);
        out.append(block.begin(), block.end());
    }
    return out;
}
