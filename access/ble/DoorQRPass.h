#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The text of a visitor's QR pass as the door readers take it: who issued it, the doors it opens, when it was
// made and until when it holds, padded to whole 8-byte blocks and DES-encrypted under a key made for this pass.
// The key is a 4-character prefix (the setting door_qr_key_prefix) followed by four random digits; the pass is
// the encrypted bytes in lower-case hexadecimal followed by those digits, so a reader that knows the prefix
// decrypts it. Neither the text nor the key reaches the log.
//
// Plain text: head "," ids "," now "," until ",3,0," zeros [",V1.2"] "," padding, with now and until in
// milliseconds since 1970, zeros "0|" once per door and padding enough random digits to fill the last block.
// - FID form, when some key's serial number begins with a digit below 7 (or with no digit at all): head is a
//   random number from 1 to 1000000 and ids the doors' FIDs, each followed by "|".
// - SN form otherwise: head is the device identifier without hyphens, ids the serial numbers, each followed by
//   "|", and ",V1.2" follows the zeros.
class DoorQRPass {
public:
    // Whole numbers uniform in [low, high].
    using RandomSource = std::function<int64_t(int64_t low, int64_t high)>;
    // The device identifier that heads a pass of serial numbers.
    using DeviceIdSource = std::function<std::string()>;

    static constexpr size_t kPrefixLength { 4 };
    static constexpr size_t kKeyLength { 8 };
    static constexpr size_t kBlockSize { 8 };

    // Without arguments: the secure random source, the configured key prefix and the vendor identifier.
    explicit DoorQRPass(
        RandomSource random = {}, std::optional<std::string> keyPrefix = std::nullopt, DeviceIdSource deviceId = {});

    // The pass for the doors of the key entries ({"encryptStr": key string}; entries that do not decode are
    // left out), valid for refreshInterval seconds from now. None when the key prefix is not 4 characters.
    std::optional<std::string> build(const std::vector<nlohmann::json>& keyEntries, int64_t refreshInterval) const;

    // Whether decoded key records make a pass of FIDs rather than of serial numbers.
    static bool usesFIDs(const std::vector<nlohmann::json>& records);

private:
    std::string padded(std::string text) const;
    static std::string encrypted(const std::string& text, const std::string& key);

    RandomSource m_random;
    std::string m_keyPrefix;
    DeviceIdSource m_deviceId;
};
