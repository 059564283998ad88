/*
 * Tests for eMBW_MoProtocol's static helpers. They cover hex text in both directions, checks on
 * usable texts, device ids cut to 32 characters, random base64 text, and local-time dates counted
 * in whole seconds. They also read the fields out of one key string. Key strings come from
 * doorkeys::keyString, so every field test also passes through decoding. The last test uses an
 * instance, whose getInfo fills infoFID and infoBleName and clears them when a key does not read.
 */
#include "access/ble/eMBW_MoProtocol.h"
#include "platform/foundation/Crypto.h"
#include "tests/access/ble/DoorKeyStrings.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>

using namespace std::chrono_literals;
using Time = foundation::Clock::TimePoint;

namespace {

// Local time in the zone for one test, the process's zone restored after it.
class ScopedTimeZone {
public:
    // Saves any existing TZ so the destructor can restore it; tzset makes the new zone reach the
    // local-time functions at once.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* saved = std::getenv("TZ"))
            m_saved = saved;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        // With nothing saved, TZ is removed rather than set empty, so the process goes back to its
        // default zone.
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the saved zone a second time, so copying is refused.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_saved;
};

}

TEST(DoorKeyHelpersTest, HexadecimalBothWays)
{
    // Output is lower-case with two digits per byte; the explicit length 6 keeps the zero byte
    // from ending the string, and that byte gives "00".
    EXPECT_EQ(eMBW_MoProtocol::hexStringFromData(std::string { "\x00\x0f\xa0\xff A", 6 }), "000fa0ff2041");
    EXPECT_EQ(eMBW_MoProtocol::hexStringFromData(""), "");

    struct Case {
        const char* hex;
        std::optional<std::string> text;
    };
    const Case cases[] {
        { "48656c6c6f", "Hello" }, // lower-case digits
        { "C3A9", "\xC3\xA9" }, // upper-case digits read too; UTF-8 "é"
        { "", "" }, // nothing
        { "486", std::nullopt }, // odd count
        { "4g", std::nullopt }, // no hexadecimal digit
        { "c3", std::nullopt }, // half a UTF-8 character
        { "ff", std::nullopt }, // never UTF-8
    };
    // Decoding fails on bad digits and also when the bytes are not valid UTF-8, so "c3" and "ff"
    // give nothing.
    for (const auto& c : cases)
        EXPECT_EQ(eMBW_MoProtocol::stringFromHexString(c.hex), c.text) << c.hex;
}

TEST(DoorKeyHelpersTest, UsableTextsAndDeviceIds)
{
    EXPECT_FALSE(eMBW_MoProtocol::isNormalString(std::optional<std::string> {}));
    EXPECT_FALSE(eMBW_MoProtocol::isNormalString(std::optional<std::string> { "" }));
    EXPECT_TRUE(eMBW_MoProtocol::isNormalString(std::optional<std::string> { " " }));
    // A null JSON value or an empty JSON string counts as unusable, while a single space counts as
    // usable.
    EXPECT_FALSE(eMBW_MoProtocol::isNormalString(nlohmann::json {}));
    EXPECT_FALSE(eMBW_MoProtocol::isNormalString(nlohmann::json { "" }.front()));
    EXPECT_TRUE(eMBW_MoProtocol::isNormalString(nlohmann::json { "x" }.front()));

    struct Case {
        std::optional<std::string> id;
        std::optional<std::string> expected;
    };
    const Case cases[] {
        { "6E400001-B5A3-F393-E0A9-E50E24DCCA9E", "6E400001B5A3F393E0A9E50E24DCCA9E" },
        { "6E400001-B5A3-F393-E0A9-E50E24DCCA9E-77", "6E400001B5A3F393E0A9E50E24DCCA9E" }, // 32 kept
        { "ab-cd", "abcd" },
        { "-", "" },
        { "", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    // Hyphens are removed and at most 32 characters are kept, so a lone hyphen gives an empty id,
    // while an empty or missing id gives none.
    for (const auto& c : cases)
        EXPECT_EQ(eMBW_MoProtocol::getMacStringId(c.id), c.expected) << c.id.value_or("(none)");
}

TEST(DoorKeyHelpersTest, RandomTextHoldsThirtyTwoTo129Bytes)
{
    std::set<size_t> sizes;
    for (int i { 0 }; i < 400; ++i) {
        std::string bytes;
        // Each result is decoded from base64 so that the byte count is checked, not the text
        // length.
        ASSERT_TRUE(foundation::Crypto::base64Decode(eMBW_MoProtocol::getNormalString(), bytes));
        ASSERT_GE(bytes.size(), 32u);
        ASSERT_LE(bytes.size(), 129u);
        sizes.insert(bytes.size());
    }
    // 400 draws over 98 sizes leave hardly any size out; a fixed count would give one.
    EXPECT_GT(sizes.size(), 50u);
}

TEST(DoorKeyHelpersTest, DatesCountInWholeSecondsOfLocalTime)
{
    ScopedTimeZone zone { "Asia/Shanghai" };
    // 1700000000000 ms is 2023-11-14 22:13:20 UTC, 2023-11-15 06:13:20 in Shanghai.
    EXPECT_EQ(eMBW_MoProtocol::getDateFrom1970(1'700'000'000'999.0), "2023-11-15 06:13:20");
    // One millisecond before the epoch rounds down to 1969-12-31 23:59:59 UTC, which is 07:59:59
    // at UTC+8.
    EXPECT_EQ(eMBW_MoProtocol::getDateFrom1970(-1.0), "1970-01-01 07:59:59");
    // Reading uses the same pattern in local time, so 06:13:20 in Shanghai gives back 1700000000
    // s.
    EXPECT_EQ(eMBW_MoProtocol::dateFromString("2023-11-15 06:13:20"), Time { 1'700'000'000s });
    EXPECT_FALSE(eMBW_MoProtocol::dateFromString("15/11/2023"));
    // Out-of-range numbers do not overflow the clock.
    EXPECT_FALSE(eMBW_MoProtocol::getDateFrom1970(1e300).empty());
    EXPECT_FALSE(eMBW_MoProtocol::getDateFrom1970(std::nan("")).empty());

    // 123456 µs past the second become 123 ms, and -1 µs gives -1 rather than 0, so the division
    // floors.
    EXPECT_EQ(eMBW_MoProtocol::getTimeFromSince1970(Time { 1'700'000'000'123'456us }), 1'700'000'000'123);
    EXPECT_EQ(eMBW_MoProtocol::getTimeFromSince1970(Time { -1us }), -1);

    struct Case {
        Time one;
        Time another;
        int expected;
    };
    const Time base { 1'700'000'000s };
    const Case cases[] {
        { base + 999ms, base, 0 }, // the same second
        { base + 1s, base + 999ms, 1 },
        { base - 1ms, base, -1 },
        { base, base, 0 },
    };
    // Both times are floored to whole seconds first: base - 1 ms falls in the previous second,
    // hence -1, while base + 999 ms stays in base's second, hence 0.
    for (const auto& c : cases)
        EXPECT_EQ(eMBW_MoProtocol::compareOneDay(c.one, c.another), c.expected)
            << (c.one - base).count() << " " << (c.another - base).count();
}

TEST(DoorKeyHelpersTest, FieldsOfOneKeyString)
{
    struct Case {
        const char* what;
        std::string keyString;
        std::optional<std::string> fid;
        std::optional<std::string> name;
        int64_t effecDate;
    };
    const Case cases[] {
        { "a whole record", doorkeys::keyString(doorkeys::recordText("F0010001", "BRK-Gate-A", 1'800'000'000'000)),
            "F0010001", "BRK-Gate-A", 1'800'000'000'000 },
        { "a date as text, no name", doorkeys::keyString(R"({"FID":"F1","effecDate":"1700000000000"})"), "F1",
            std::nullopt, 1'700'000'000'000 },
        { "a FID that is no text", doorkeys::keyString(R"({"FID":7,"bluetoochName":"G"})"), std::nullopt, "G", 0 },
        { "JSON that is no record", doorkeys::keyString("[1,2]"), std::nullopt, std::nullopt, 0 },
        { "no key at all", "garbage", std::nullopt, std::nullopt, 0 },
    };
    // An effecDate given as numeric text is read as a number, a FID that is not text gives no FID
    // but leaves the name readable, and anything that does not decode gives no fields and an
    // expiry of 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(eMBW_MoProtocol::getFID(c.keyString), c.fid);
        EXPECT_EQ(eMBW_MoProtocol::getBLEName(c.keyString), c.name);
        EXPECT_EQ(eMBW_MoProtocol::getEffecDate(c.keyString), c.effecDate);
    }
}

TEST(DoorKeyHelpersTest, InfoKeepsTheFIDAndNameOfOneKey)
{
    eMBW_MoProtocol protocol;
    protocol.getInfo(doorkeys::keyString(doorkeys::recordText("F0010001", "BRK-Gate-A", 1'800'000'000'000)));
    EXPECT_EQ(protocol.infoFID(), "F0010001");
    EXPECT_EQ(protocol.infoBleName(), "BRK-Gate-A");
    // A key that does not read leaves nothing of the one before.
    protocol.getInfo("garbage");
    EXPECT_EQ(protocol.infoFID(), "");
    EXPECT_EQ(protocol.infoBleName(), "");
    EXPECT_TRUE(protocol.FIDArray().empty());
}
