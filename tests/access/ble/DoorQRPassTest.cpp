/*
 * Tests for DoorQRPass, which turns key entries into a pass. The plain text holds a head, the door
 * ids, a validity window and fixed fields, and is padded with 9s to whole 8-byte blocks. It is
 * DES-encrypted block by block, written as lower-case hex and followed by four key digits. The
 * decryption key is a four-character prefix plus those digits. The builder draws numbers from a
 * given function, which the first test fakes, while eMBW_MoProtocol::getQRCode uses its own source
 * and the configured prefix.
 */
#include "access/ble/DoorQRPass.h"
#include "access/ble/DesCipher.h"
#include "access/ble/eMBW_MoProtocol.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/media/Device.h"
#include "tests/access/ble/DoorKeyStrings.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// A door's FID and, when present, its serial, which is written as SN.
struct Door {
    std::string fid;
    std::optional<std::string> serial;
};

nlohmann::json keyEntry(const Door& door)
{
    // An expiry of 1800000000000 ms lies after the fixed clock, so each entry decodes to a usable
    // key.
    nlohmann::json record { { "FID", door.fid }, { "bluetoochName", "Gate " + door.fid },
        { "effecDate", int64_t { 1'800'000'000'000 } } };
    if (door.serial)
        record["SN"] = *door.serial;
    return doorkeys::entry(doorkeys::keyString(record.dump()));
}

std::vector<nlohmann::json> keyEntries(const std::vector<Door>& doors)
{
    std::vector<nlohmann::json> entries;
    for (const auto& door : doors)
        entries.push_back(keyEntry(door));
    return entries;
}

// The plain text of a pass, decrypted as a reader does: the key is the prefix and the pass's last four
// characters, the rest is the encrypted text in hexadecimal.
std::string decrypted(const std::string& pass, const std::string& prefix)
{
    EXPECT_GT(pass.size(), 4u);
    std::string hex { pass.substr(0, pass.size() - 4) };
    // Only the first 8 characters of this key are used; with a four-character prefix, that is
    // exactly the prefix plus the digits.
    std::string key { prefix + pass.substr(pass.size() - 4) };
    EXPECT_EQ(hex.size() % 16, 0u) << pass;
    DesCipher::Block keyBlock {};
    std::copy(key.begin(), key.begin() + 8, keyBlock.begin());
    std::string text;
    // Each 16 hex digits form one 8-byte block, which is decrypted on its own with no chaining.
    for (size_t offset { 0 }; offset + 16 <= hex.size(); offset += 16) {
        DesCipher::Block block {};
        for (size_t i { 0 }; i < 8; ++i)
            block[i] = static_cast<uint8_t>(std::stoul(hex.substr(offset + i * 2, 2), nullptr, 16));
        DesCipher::crypt(block, keyBlock, DesCipher::Direction::Decrypt);
        text.append(block.begin(), block.end());
    }
    return text;
}

class DoorQRPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At 1700000000 s the window starts at 1700000000000 ms and ends interval seconds later.
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
        foundation::Log::setSink([this](foundation::Log::Level, const std::string& line) { log += line + "\n"; });
    }
    void TearDown() override { foundation::Log::setSink(nullptr); }

    // The device identifier as the SN form's head shows it.
    static std::string deviceHead()
    {
        // Hyphens are removed, leaving the 32 characters that the end of the first test checks.
        std::string id { media::Device::identifierForVendor() };
        std::erase(id, '-');
        return id;
    }

    testsupport::TestHome home;
    std::string log;
};

}

TEST_F(DoorQRPassTest, ListsTheDoorsAndTheWindowAndPadsToWholeBlocks)
{
    struct Case {
        const char* what;
        std::vector<Door> doors;
        int64_t interval;
        int64_t keyNumber;
        bool snForm;
        std::string plain; // "{device}" stands for the device identifier without hyphens
        std::string keyDigits;
    };
    const Case cases[] {
        { "FID form: one serial below 7 decides, one padding digit", { { "F0010001", "1" }, { "F0020002", "8" } }, 60,
            5678, false, "424242,F0010001|F0020002|,1700000000000,1700000060000,3,0,0|0|,9", "5678" },
        { "FID form, a full block of padding", { { "F0010", "6" } }, 60, 5678, false,
            "424242,F0010|,1700000000000,1700000060000,3,0,0|,9999999", "5678" },
        { "FID form for a key without a serial; the comma alone fills the block; key 10000 keeps 1000",
            { { "F001", std::nullopt } }, 60, 10000, false, "424242,F001|,1700000000000,1700000060000,3,0,0|,",
            "1000" },
        { "SN form, the comma alone fills the block", { { "F0010001", "80001" }, { "F0020002", "90002" } }, 3600, 5678,
            true, "{device},80001|90002|,1700000000000,1700003600000,3,0,0|0|,V1.2,", "5678" },
        { "SN form, two padding digits", { { "F0010001", "712" }, { "F0020002", "90002" } }, 3600, 1234, true,
            "{device},712|90002|,1700000000000,1700003600000,3,0,0|0|,V1.2,99", "1234" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int64_t, int64_t>> asked;
        DoorQRPass builder {
            [&](int64_t low, int64_t high) -> int64_t {
                asked.emplace_back(low, high);
                if (low == 1 && high == 1'000'000)
                    return 424242;
                if (low == 1000 && high == 10000)
                    return c.keyNumber;
                return high;
            },
            "wmbk",
        };
        auto entries = keyEntries(c.doors);
        // An entry that does not decode is left out.
        entries.push_back(doorkeys::entry("not a key string"));
        auto pass = builder.build(entries, c.interval);
        ASSERT_TRUE(pass);
        // 10000 has five digits, and only the first four, 1000, end the pass.
        EXPECT_EQ(pass->substr(pass->size() - 4), c.keyDigits);
        // Every character before the last four must be a lower-case hex digit.
        for (size_t i { 0 }; i + 4 < pass->size(); ++i)
            ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>((*pass)[i])) && !std::isupper((*pass)[i])) << *pass;

        // In the first case the text reaches 63 characters, so one 9 brings it to 64; in the third
        // it is already 48, so nothing is added.
        std::string plain { c.plain };
        if (auto at = plain.find("{device}"); at != std::string::npos)
            plain.replace(at, 8, deviceHead());
        EXPECT_EQ(decrypted(*pass, "wmbk"), plain);
        // Only the FID form draws a head number.
        EXPECT_EQ(asked.front() == std::make_pair(int64_t { 1 }, int64_t { 1'000'000 }), !c.snForm);
        // Neither the pass nor the full key may appear in the log.
        EXPECT_EQ(log.find(*pass), std::string::npos);
        EXPECT_EQ(log.find("wmbk" + c.keyDigits), std::string::npos);
    }
    EXPECT_EQ(deviceHead().size(), 32u);
}

TEST_F(DoorQRPassTest, TheFormFollowsTheFirstDigitOfAnySerial)
{
    struct Case {
        std::vector<std::optional<std::string>> serials;
        bool fids;
    };
    const Case cases[] {
        { { "7" }, false },
        { { "8", "9" }, false },
        { { "8", "6" }, true },
        { { "0" }, true },
        { { "a7" }, true }, // no digit counts as 0
        { { "" }, true },
        { { std::nullopt }, true },
        { {}, false },
    };
    // A serial whose first character is below 7 selects FIDs, and a missing, empty or
    // non-digit-led serial counts as 0. Only records whose serials all start at 7 or above, or no
    // records at all, give the SN form.
    for (const auto& c : cases) {
        std::vector<nlohmann::json> records;
        for (const auto& serial : c.serials) {
            nlohmann::json record { { "FID", "F1" } };
            if (serial)
                record["SN"] = *serial;
            records.push_back(record);
        }
        EXPECT_EQ(DoorQRPass::usesFIDs(records), c.fids) << nlohmann::json(records).dump();
    }
}

TEST_F(DoorQRPassTest, TheSecureSourceAndTheConfiguredPrefixMakeAPassThatDecrypts)
{
    // The prefix is read from settings at the time of each call.
    foundation::Settings::shared().set("door_qr_key_prefix", "qz7k");
    auto pass = eMBW_MoProtocol::getQRCode(keyEntries({ { "F0010001", "1" } }), 30);
    ASSERT_TRUE(pass);
    // The last four characters form the key number, which is at least 1000.
    auto digits = std::stoi(pass->substr(pass->size() - 4));
    EXPECT_GE(digits, 1000);
    auto plain = decrypted(*pass, "qz7k");
    // The head, before the first comma, comes from the real number source and lies between 1 and
    // 1000000.
    auto head = std::stoll(plain.substr(0, plain.find(',')));
    EXPECT_GE(head, 1);
    EXPECT_LE(head, 1'000'000);
    EXPECT_NE(plain.find(",F0010001|,1700000000000,1700000030000,3,0,0|,"), std::string::npos) << plain;
    EXPECT_EQ(plain.size() % 8, 0u);
    EXPECT_EQ(log.find(*pass), std::string::npos);

    // A prefix of another length would move the key digits: no pass then.
    for (const char* prefix : { "", "abc", "abcde" }) {
        // Each of these lengths differs from four, so the same entries now give no pass.
        foundation::Settings::shared().set("door_qr_key_prefix", prefix);
        EXPECT_FALSE(eMBW_MoProtocol::getQRCode(keyEntries({ { "F0010001", "1" } }), 30)) << prefix;
    }
}
