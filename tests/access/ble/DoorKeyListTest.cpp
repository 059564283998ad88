/*
 * Tests for how eMBW_MoProtocol decodes key strings and reads expiry, and for decodeKey. decodeKey
 * sorts key entries into kept keys, held in three parallel arrays of key strings, controller names
 * and FIDs, and reports to its delegate. The clock is fixed a quarter second into a second. An
 * expiry in the current second or earlier, or a malformed entry, key string or record, is dropped
 * and reported with kDropped. An expiry within ten days is kept and reported with kExpiresSoon,
 * and a later one is kept silently.
 */
#include "access/ble/eMBW_MoProtocol.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "tests/access/ble/DoorKeyStrings.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

using doorkeys::entry;
using doorkeys::keyString;
using doorkeys::recordText;

namespace {

// 2024-03-01 12:00:00.250 UTC: a quarter second into the current second.
constexpr int64_t kNowMs { 1709294400250 };
// Start of the second that holds kNowMs; expiry is compared in whole seconds from here.
constexpr int64_t kSecondStartMs { 1709294400000 };
constexpr int64_t kDayMs { 86400000 };

TEST(DoorKeyDecodeTest, KeyStringsDecodeByTheirPadOrAreRefused)
{
    std::string sixteen = "0123456789abcdef";
    struct Case {
        const char* what;
        std::string key;
        std::optional<std::string> text;
    };
    // Each body character's code, minus the pad character at its position modulo the pad length,
    // taken modulo 256, gives one byte; with the two-space pad, 0x7B - 0x20 = 0x5B and 0x7D - 0x20
    // = 0x5D, that is "[]". The last character is the pad length in hex, in either case: "A" means
    // the ten-character pad "0123456789", so 0x7B - 0x30 = 0x4B.
    const Case cases[] = {
        { "two-space pad", "\x7B\x7D\x20\x20\x32", "[]" },
        { "pad f: body character 15 uses pad character 0 again", keyString(sixteen, "ABCDEFGHIJKLMNO"), sixteen },
        { "body characters above 127", keyString("{\"a\":1}", "zz"), "{\"a\":1}" },
        { "upper-case pad digit",
            "\x7B\x7D"
            "0123456789A",
            "\x4B\x4C" },
        { "a character beyond U+FFFF is two units",
            "\xF0\x9F\x98\x80\x20"
            "1",
            "\x1D\xE0" },
        { "empty body", "x1", "" },
        { "last character 0", "abc0", std::nullopt },
        { "last character not hexadecimal", "abcg", std::nullopt },
        { "last character outside ASCII", "ab\xC3\xA9", std::nullopt },
        { "shorter than its pad", "ab5", std::nullopt },
        { "only the pad and its digit", "abc3", "" },
        { "empty", "", std::nullopt },
        { "not UTF-8",
            "\xFF\x20"
            "1",
            std::nullopt },
        { "cut UTF-8 sequence", "ab\xC3", std::nullopt },
        { "encoded surrogate", "\xED\xA0\x80 1", std::nullopt },
    };
    // A key that is empty, not UTF-8, ends with 0, holds an encoded surrogate or is shorter than
    // its pad gives no text, while a body of length zero gives an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(eMBW_MoProtocol::decode(c.key), c.text) << c.what;
}

TEST(DoorKeyDecodeTest, ExpiryIsReadAsAnInteger)
{
    struct Case {
        nlohmann::json record;
        int64_t ms;
    };
    // Text is read as an integer prefix, so " 17093x" gives 17093. Fractions are cut off. Values
    // too large for int64_t, whether given as text, double or unsigned, become INT64_MAX. Anything
    // else, a missing field or a record that is no object gives 0.
    const Case cases[] = {
        { { { "effecDate", 1709294400250 } }, 1709294400250 },
        { { { "effecDate", "1709294400250" } }, 1709294400250 },
        { { { "effecDate", " 17093x" } }, 17093 },
        { { { "effecDate", 1709294400250.9 } }, 1709294400250 },
        { { { "effecDate", "99999999999999999999999" } }, INT64_MAX },
        { { { "effecDate", 1e300 } }, INT64_MAX },
        { { { "effecDate", 18446744073709551615ull } }, INT64_MAX },
        { { { "effecDate", "soon" } }, 0 },
        { { { "effecDate", true } }, 0 },
        { { { "effecDate", nullptr } }, 0 },
        { nlohmann::json::object(), 0 },
        { nlohmann::json::array({ 1, 2 }), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(eMBW_MoProtocol::effecDateOf(c.record), c.ms) << c.record.dump();
}

class DoorKeyListTest : public ::testing::Test {
protected:
    // Records every delegate report in call order, as its code together with the entry exactly as
    // given.
    struct Reports : eMBW_MoProtocolDelegate {
        void getKeyCheckAnswer(int code, const nlohmann::json& keyEntry) override { seen.emplace_back(code, keyEntry); }
        std::vector<std::pair<int, nlohmann::json>> seen;
    };

    void SetUp() override
    {
        // Pins the clock to kNowMs so that expiry outcomes do not depend on when the tests run.
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::milliseconds { kNowMs } });
        foundation::Log::setSink([this](foundation::Log::Level, const std::string& line) { log += line + "\n"; });
        keys.setDelegate(reports);
    }
    // The sink captures this fixture, so it is cleared before the fixture is destroyed.
    void TearDown() override { foundation::Log::setSink(nullptr); }

    // Replaces the last character, which is the pad-length digit of a key string.
    static std::string withLast(std::string text, char last)
    {
        text.back() = last;
        return text;
    }

    // One entry whose key string holds a whole record: FID, name, expiry and a serial.
    static nlohmann::json key(const std::string& fid, const std::string& name, int64_t effecDateMs)
    {
        return entry(keyString(recordText(fid, name, effecDateMs)));
    }

    testsupport::TestHome home;
    std::shared_ptr<Reports> reports { std::make_shared<Reports>() };
    eMBW_MoProtocol keys;
    std::string log;
};

TEST_F(DoorKeyListTest, KeysAreKeptReportedOrDroppedByExpiryAndShape)
{
    constexpr int kept { 0 };
    constexpr int soon { eMBW_MoProtocol::kExpiresSoon };
    constexpr int dropped { eMBW_MoProtocol::kDropped };
    // 864000000 ms is ten days from the start of the current second. Expiries up to the end of
    // that second are reported as soon, and one second later they are kept silently.
    const int64_t limit { kSecondStartMs + 864000000 };
    struct Case {
        const char* what;
        nlohmann::json keyEntry;
        int outcome; // kept silently, kept and reported 2, or dropped and reported 3
    };
    const Case cases[] = {
        { "11 days ahead", key("F1", "door-1", kNowMs + 11 * kDayMs), kept },
        { "5 days ahead", key("F1", "door-1", kNowMs + 5 * kDayMs), soon },
        { "the last millisecond of the limit's second", key("F1", "door-1", limit + 999), soon },
        { "the second after the limit", key("F1", "door-1", limit + 1000), kept },
        { "expiry as numeric text",
            entry(keyString(
                R"({"FID":"F1","bluetoochName":"d","effecDate":")" + std::to_string(kNowMs + 11 * kDayMs) + "\"}")),
            kept },
        { "the next second", key("F1", "door-1", kSecondStartMs + 1000), soon },
        { "the current second", key("F1", "door-1", kSecondStartMs + 999), dropped },
        { "yesterday", key("F1", "door-1", kNowMs - kDayMs), dropped },
        { "no expiry", entry(keyString(R"({"FID":"F1","bluetoochName":"d"})")), dropped },
        { "not JSON", entry(keyString("{FID:F1")), dropped },
        { "JSON but no record", entry(keyString("[\"F1\",\"door-1\"]")), dropped },
        { "no FID", entry(keyString(R"({"bluetoochName":"d","effecDate":1809294400250})")), dropped },
        { "FID not text", entry(keyString(R"({"FID":7,"bluetoochName":"d","effecDate":1809294400250})")), dropped },
        { "no controller name", entry(keyString(R"({"FID":"F1","effecDate":1809294400250})")), dropped },
        { "last character 0", entry(withLast(keyString(recordText("F1", "d", kNowMs + 11 * kDayMs)), '0')), dropped },
        { "last character not hexadecimal", entry("abcdefz"), dropped },
        { "shorter than its pad", entry("ab9"), dropped },
        { "no key text", nlohmann::json { { "key", "abc1" } }, dropped },
        { "key text not text", nlohmann::json { { "encryptStr", 42 } }, dropped },
        { "entry not an object", nlohmann::json("abc1"), dropped },
    };
    for (const auto& c : cases) {
        // A fresh instance and delegate for each case keep its outcome apart from the others.
        eMBW_MoProtocol one;
        auto seen = std::make_shared<Reports>();
        one.setDelegate(seen);
        one.decodeKey({ c.keyEntry });
        SCOPED_TRACE(c.what);
        // Whatever the outcome, the three arrays stay the same length.
        ASSERT_EQ(one.keyArray().size(), c.outcome == dropped ? 0u : 1u);
        EXPECT_EQ(one.bleNameArray().size(), one.keyArray().size());
        EXPECT_EQ(one.FIDArray().size(), one.keyArray().size());
        if (c.outcome == kept) {
            EXPECT_TRUE(seen->seen.empty());
        } else {
            ASSERT_EQ(seen->seen.size(), 1u);
            EXPECT_EQ(seen->seen[0].first, c.outcome);
            // The report carries the entry as given, not the decoded record.
            EXPECT_EQ(seen->seen[0].second, c.keyEntry);
        }
    }
}

TEST_F(DoorKeyListTest, KeptKeysStandInInputOrderAndAccumulate)
{
    auto first = key("FID-A", "gate", kNowMs + 30 * kDayMs);
    auto second = key("FID-B", "gate", kNowMs + 2 * kDayMs);
    auto expired = key("FID-C", "hall", kNowMs - 1000);
    auto third = key("FID-D", "hall", kNowMs + 30 * kDayMs);
    // The expired key leaves no gap, a second call appends to the lists rather than replacing
    // them, and an empty list changes nothing.
    keys.decodeKey({ first, expired, second });
    keys.decodeKey({ third });
    keys.decodeKey({});

    EXPECT_EQ(keys.bleNameArray(), (std::vector<std::string> { "gate", "gate", "hall" }));
    EXPECT_EQ(keys.FIDArray(), (std::vector<std::string> { "FID-A", "FID-B", "FID-D" }));
    EXPECT_EQ(
        keys.keyArray(), (std::vector<std::string> { first["encryptStr"], second["encryptStr"], third["encryptStr"] }));
    // Reports follow input order: the expired key first with 3, then the key due in two days with
    // 2.
    ASSERT_EQ(reports->seen.size(), 2u);
    EXPECT_EQ(reports->seen[0], std::make_pair(3, expired));
    EXPECT_EQ(reports->seen[1], std::make_pair(2, second));
}

TEST_F(DoorKeyListTest, WithoutDelegateKeysAreStillSorted)
{
    eMBW_MoProtocol alone;
    // Without a delegate, decodeKey still drops the expired key and keeps the other.
    alone.decodeKey({ key("F1", "gate", kNowMs + 2 * kDayMs), key("F2", "hall", kNowMs - kDayMs) });
    EXPECT_EQ(alone.FIDArray(), std::vector<std::string> { "F1" });
}

TEST_F(DoorKeyListTest, TheLogNamesControllersButNeverKeysOrFIDs)
{
    auto good = key("SECRET-FID-1", "gate", kNowMs + 30 * kDayMs);
    auto bad = entry(keyString(R"({"FID":"SECRET-FID-2","effecDate":1809294400250})"));
    // The second entry has no controller name and the third has pad length 0, so both are dropped,
    // but the log still counts all three as given.
    keys.decodeKey({ good, bad, entry("zz0") });

    EXPECT_NE(log.find("gate"), std::string::npos);
    EXPECT_NE(log.find("3 given"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
    // Neither the key string of a kept key nor the text of a refused one may appear in the log.
    EXPECT_EQ(log.find(good["encryptStr"].get<std::string>()), std::string::npos);
    EXPECT_EQ(log.find("zz0"), std::string::npos);
}

}
