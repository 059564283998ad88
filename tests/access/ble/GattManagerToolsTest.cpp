/*
 * Tests GattManager's lower-level tools on the simulated air: single operations addressed by
 * 16-bit service and characteristic UUIDs, linking through a central that was scanned with
 * elsewhere, timed connection retries, writing text, scanning every advertisement and small
 * helpers. A Bench peripheral turns each read, write and subscribe into a text line, so
 * expectations are lists of strings. The fixture builds on bletest::BleTest, which supplies
 * makeCentral, recorder and runFor. It keeps only the codes its own manager posted, each with the
 * clock time it arrived, and the retry test checks those times for two-second spacing.
 */
#include "access/ble/GattManager.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/ble/SimulatedDoorController.h"
#include "platform/ble/SimulatedPeripheral.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/ble/BleTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Codes = std::vector<int>;
using Seen = std::vector<std::string>;

namespace {

// A device with one service FFE0: FFE1 to subscribe and read, FFE2 to write without response, FFE3 to write
// with response. It writes down what a central did to it.
class Bench : public ble::SimulatedPeripheral {
public:
    // FFE1 holds 01, which a read returns and which is not a ready.
    explicit Bench(std::string name)
        : ble::SimulatedPeripheral { std::move(name), -60 }
    {
        using namespace ble::CharacteristicProperty;
        addService(ble::ServiceSpec { ble::Uuid::from16(0xFFE0),
            {
                ble::CharacteristicSpec { ble::Uuid::from16(0xFFE1), static_cast<uint8_t>(Notify | Read), { 0x01 } },
                ble::CharacteristicSpec { ble::Uuid::from16(0xFFE2), WriteWithoutResponse, {} },
                ble::CharacteristicSpec { ble::Uuid::from16(0xFFE3), Write, {} },
            } });
    }
    Seen seen;

protected:
    void didWrite(
        LinkId, const ble::Uuid& characteristic, const std::vector<uint8_t>& data, ble::WriteType type) override
    {
        // "write" marks a write with response and "command" one without, followed by the UUID and
        // the bytes in hex, as in "command FFE2 0102".
        seen.push_back((type == ble::WriteType::WithResponse ? "write " : "command ") + characteristic.toString() + " "
            + bletest::hex(data));
    }
    std::vector<uint8_t> didRead(LinkId link, const ble::Uuid& characteristic) override
    {
        seen.push_back("read " + characteristic.toString());
        // Logs the read, then answers with whatever the base peripheral returns.
        return SimulatedPeripheral::didRead(link, characteristic);
    }
    // Logs both enabling and disabling and sends nothing back, so the manager never gets a ready
    // from a bench.
    void didSubscribe(LinkId, const ble::Uuid& characteristic, bool enabled) override
    {
        seen.push_back("subscribe " + characteristic.toString() + (enabled ? " on" : " off"));
    }
};

// A door central on the simulated air, with the codes it posts and the answers its delegate gets.
class GattManagerToolsTest : public bletest::BleTest {
protected:
    struct Answers : GattBLEDelegate {
        void getBleSearchAnswer(int result, const std::string&) override { results.push_back(result); }
        std::vector<int> results;
    };

    void SetUp() override
    {
        manager->setDelegate(answers);
        m_token = foundation::NotificationCenter::defaultCenter().addObserver(
            GattManager::kNotificationName, [this](const foundation::Notification& notification) {
                if (manager->posted(notification)) {
                    codes.push_back(GattManager::codeOf(notification).value_or(-1));
                    // codeTimes stays parallel to codes, one time per kept code.
                    codeTimes.push_back(foundation::Clock::now());
                }
            });
        foundation::Log::setSink([this](foundation::Log::Level, const std::string& line) { log += line + "\n"; });
    }

    void TearDown() override
    {
        foundation::Log::setSink(nullptr);
        foundation::NotificationCenter::defaultCenter().removeObserver(m_token);
    }

    std::shared_ptr<Bench> addBench(const std::string& name = "Bench")
    {
        auto bench = std::make_shared<Bench>(name);
        ble::SimulatedAir::shared().add(bench);
        return bench;
    }

    // A door page's try for the one listed name.
    void start(const std::string& name, int countSearch = 2)
    {
        manager->setGattUserInfoArray({ name });
        manager->setGattUserFIDArray({ "F0010001" });
        manager->setGattUserKeyArray({ "key-of-" + name });
        manager->setUp();
        manager->setFlagDefault();
        manager->scan(countSearch);
    }

    std::shared_ptr<GattManager> manager { std::make_shared<GattManager>() };
    std::shared_ptr<Answers> answers { std::make_shared<Answers>() };
    Codes codes;
    std::vector<foundation::Clock::TimePoint> codeTimes;
    std::string log;

private:
    foundation::NotificationCenter::Token m_token { 0 };
};

}

TEST_F(GattManagerToolsTest, SixteenBitOperationsReachTheNamedCharacteristic)
{
    auto bench = addBench();
    // Links the bench through a plain central with the recorder as delegate, bypassing the
    // manager, so only the static tools act on the peripheral.
    auto central = makeCentral(recorder);
    central->scanForPeripheralsWithServices();
    runFor(1ms);
    auto peripheral = recorder->heard.at("Bench");
    peripheral->setDelegate(recorder);
    central->connectPeripheral(peripheral);
    runFor(1ms);
    peripheral->discoverServices();
    runFor(1ms);
    peripheral->discoverCharacteristics(std::nullopt, peripheral->services().at(0));
    runFor(1ms);
    // The discovery steps leave nothing behind, so each case compares only its own operations.
    bench->seen.clear();

    struct Case {
        const char* what;
        std::function<void(ble::Peripheral&)> call;
        Seen seen;
        const char* logged;
    };
    // A write goes without response where the characteristic allows it, and turning notifications
    // on or off reads the value first. A missing service or characteristic sends nothing and logs
    // its UUIDs.
    const Case cases[] {
        { "write without response where allowed",
            [](ble::Peripheral& p) {
                GattManager::writeValue(0xFFE0, 0xFFE2, p, { 0x01, 0x02 });
            },
            { "command FFE2 0102" }, "" },
        { "write with response elsewhere",
            [](ble::Peripheral& p) { GattManager::writeValue(0xFFE0, 0xFFE3, p, { 0xAA }); }, { "write FFE3 AA" }, "" },
        { "read", [](ble::Peripheral& p) { GattManager::readValue(0xFFE0, 0xFFE1, p); }, { "read FFE1" }, "" },
        { "notifications on read the value first",
            [](ble::Peripheral& p) { GattManager::notification(0xFFE0, 0xFFE1, p, true); },
            { "read FFE1", "subscribe FFE1 on" }, "" },
        { "notifications off", [](ble::Peripheral& p) { GattManager::notification(0xFFE0, 0xFFE1, p, false); },
            { "read FFE1", "subscribe FFE1 off" }, "" },
        { "a missing service", [](ble::Peripheral& p) { GattManager::writeValue(0xFFF0, 0xFFE2, p, { 0x01 }); }, {},
            "Could not find service with UUID FFF0" },
        { "a missing characteristic", [](ble::Peripheral& p) { GattManager::readValue(0xFFE0, 0xFFE9, p); }, {},
            "Could not find characteristic with UUID FFE9 on service with UUID FFE0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.call(*peripheral);
        runFor(1ms);
        EXPECT_EQ(bench->seen, c.seen);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        bench->seen.clear();
    }

    struct Swap {
        uint16_t value;
        uint16_t swapped;
    };
    // swap exchanges the two bytes; 0xFFE0 becomes 0xE0FF.
    for (auto [value, swapped] : { Swap { 0x1234, 0x3412 }, Swap { 0xFFE0, 0xE0FF }, Swap { 0x00FF, 0xFF00 } })
        EXPECT_EQ(GattManager::swap(value), swapped);
}

TEST_F(GattManagerToolsTest, ASelectedDeviceIsConnectedThroughTheScannersCentralAndOpens)
{
    auto gate = std::make_shared<ble::SimulatedDoorController>("BRK-Gate-A", -60);
    gate->acceptFid("F0010001");
    ble::SimulatedAir::shared().add(gate);
    auto scanner = makeCentral(recorder);
    scanner->scanForPeripheralsWithServices();
    runFor(1ms);
    // The scanner is moved into a shared pointer so the manager can use the same central.
    std::shared_ptr<ble::CentralManager> central { std::move(scanner) };

    manager->setGattUserInfoArray({ "BRK-Gate-A" });
    manager->setGattUserFIDArray({ "F0010001" });
    manager->setGattUserKeyArray({ "key-of-gate-a" });
    manager->setFlagDefault();
    // No setUp or scan here, so no find is posted and the codes begin with the connection.
    manager->didPeripheralSelected(central, recorder->heard.at("BRK-Gate-A"));
    runFor(3s);

    EXPECT_EQ(answers->results, std::vector<int> { 0 });
    EXPECT_EQ(manager->getOpenKey(), "key-of-gate-a");
    EXPECT_EQ(codes, (Codes { 4, 5 }));
    // The scanner's own receiver hears nothing of the link any more.
    EXPECT_EQ(std::count_if(recorder->log.begin(), recorder->log.end(),
                  [](const std::string& line) { return line.rfind("connect", 0) == 0; }),
        0);
}

TEST_F(GattManagerToolsTest, ConnectionTriesRepeatEveryTwoSecondsFiveAtMost)
{
    struct Case {
        const char* what;
        int refusedTries; // after the scan's own connection, which is refused too
        int failures; // codes 6 after the scan's
        bool opened;
    };
    const Case cases[] {
        { "the first try links", 0, 0, true },
        { "the third try links", 2, 2, true },
        { "the fifth try links", 4, 4, true },
        { "five refused tries and no sixth", 6, 5, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ble::SimulatedAir::shared().reset();
        codes.clear();
        codeTimes.clear();
        answers->results.clear();
        auto gate = std::make_shared<ble::SimulatedDoorController>("BRK-Gate-A", -60);
        gate->acceptFid("F0010001");
        // The extra refusal is used up by the scan's own connection, which gives the {3, 6} below.
        gate->refuseConnections(1 + c.refusedTries);
        ble::SimulatedAir::shared().add(gate);
        start("BRK-Gate-A");
        runFor(10ms);
        ASSERT_EQ(codes, (Codes { 3, 6 }));
        codes.clear();
        codeTimes.clear();

        auto begun = foundation::Clock::now();
        // Starts the timed tries on the controller the scan found.
        manager->connectPeripheral();
        runFor(20s);
        Codes expected(static_cast<size_t>(c.failures), GattManager::kConnectFailed);
        if (c.opened) {
            // Linked, the key exchanged, and the session's own cancel after the result.
            expected.push_back(GattManager::kConnected);
            expected.push_back(GattManager::kDisconnected);
        }
        EXPECT_EQ(codes, expected);
        // Code i arrives 2 i seconds after the call, the first try being immediate. With two
        // refusals, the 6s come at 0 s and 2 s and the link at 4 s; with six refusals, five 6s end
        // at 8 s and there is no sixth try.
        for (size_t i { 0 }; i < codeTimes.size() && i <= static_cast<size_t>(c.failures); ++i)
            EXPECT_EQ(codeTimes[i] - begun, std::chrono::seconds { 2 * i }) << "code " << i;
        EXPECT_EQ(answers->results, c.opened ? std::vector<int> { 0 } : std::vector<int> {});
        // The count returns to 0 once linked and stays at kConnectTries after giving up.
        EXPECT_EQ(manager->connectTries(), c.opened ? 0 : GattManager::kConnectTries);
    }

    // After five refusals a reset starts the count again.
    manager->setFlagDefault();
    EXPECT_EQ(manager->connectTries(), 0);
}

TEST_F(GattManagerToolsTest, ATryWhileLinkedOrWithoutAControllerDoesNothing)
{
    auto bench = addBench();
    start("Bench");
    runFor(10ms);
    ASSERT_EQ(codes, (Codes { 3, 4 }));
    // Already linked, so no try is made and nothing is posted.
    manager->connectPeripheral();
    runFor(5s);
    EXPECT_EQ(manager->connectTries(), 0);
    EXPECT_EQ(codes, (Codes { 3, 4 }));

    // The reset drops the link, which posts the 5; the next call then has no controller to try.
    manager->setFlagDefault();
    runFor(10ms);
    manager->connectPeripheral();
    runFor(5s);
    EXPECT_EQ(manager->connectTries(), 0);
    EXPECT_EQ(codes, (Codes { 3, 4, 5 }));
}

TEST_F(GattManagerToolsTest, TextIsWrittenInLatinOneInEightBytePieces)
{
    auto bench = addBench();
    start("Bench");
    runFor(10ms);
    ASSERT_EQ(codes, (Codes { 3, 4 }));
    // Three characteristics: subscribed on the first, written on the second.
    EXPECT_EQ(bench->seen, (Seen { "read FFE1", "subscribe FFE1 on" }));
    bench->seen.clear();

    // Each character becomes one Latin-1 byte: 13 bytes go out on FFE2 as 8 and then 5, without
    // response.
    manager->translateData("Grüße, Tür 7!");
    runFor(1ms);
    EXPECT_EQ(bench->seen, (Seen { "command FFE2 4772FCDF652C2054", "command FFE2 FC72203721" }));
    bench->seen.clear();

    // One character past Latin-1 stops the whole text, so nothing is written and a log line names
    // the reason.
    manager->translateData("门");
    runFor(1ms);
    EXPECT_TRUE(bench->seen.empty());
    EXPECT_NE(log.find("beyond Latin-1"), std::string::npos);
}

TEST_F(GattManagerToolsTest, AScanOfEveryAdvertisementCountsEachReport)
{
    struct Case {
        bool duplicates;
        Codes codes;
    };
    for (const auto& c : { Case { true, { GattManager::kNotFound } }, Case { false, {} } }) {
        SCOPED_TRACE(c.duplicates);
        ble::SimulatedAir::shared().reset();
        codes.clear();
        // Lamp advertises every 100 ms, so the second scan can hear it many times within 1 s.
        addBench("Lamp")->setAdvertisingInterval(100ms);
        // One named device that is no door, heard once by the plain scan: the limit of 5 is not reached.
        start("BRK-Gate-A", 5);
        runFor(10ms);
        EXPECT_TRUE(codes.empty());
        // With duplicates, every advertisement counts, so five reports arrive within the second
        // and kNotFound is posted. Without duplicates, Lamp counts once and no code is posted.
        manager->scanForPeripherals(c.duplicates);
        runFor(1s);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(GattManagerToolsTest, SmallHelpers)
{
    struct Distance {
        int rssi;
        float metres;
    };
    // Distance is 10^((|rssi| - 59) / 20) metres, so -79 gives 10^1 = 10 and the sign of 59 is
    // ignored, giving 1.
    for (auto [rssi, metres] : { Distance { -59, 1.0f }, Distance { -79, 10.0f }, Distance { -39, 0.1f },
             Distance { 59, 1.0f }, Distance { -99, 100.0f } })
        EXPECT_FLOAT_EQ(GattManager::calcDistByRSSI(rssi), metres) << rssi;

    EXPECT_EQ(GattManager::CBUUIDToString(ble::Uuid::from16(0xFFE0)), "FFE0");
    // An empty UUID prints as NULL.
    EXPECT_EQ(GattManager::CBUUIDToString(ble::Uuid {}), "NULL");
    // Lower-case hex of the UTF-8 bytes, e.g. "é" as c3a9 and the space as 20.
    EXPECT_EQ(GattManager::hexStringFromString("Aé 门"), "41c3a920e997a8");
    EXPECT_EQ(GattManager::hexStringFromString(""), "");
    std::string bytes;
    // Whatever it returns decodes as base64 to between 32 and 129 bytes.
    ASSERT_TRUE(foundation::Crypto::base64Decode(GattManager::getNormalString(), bytes));
    EXPECT_GE(bytes.size(), 32u);
    EXPECT_LE(bytes.size(), 129u);

    // Ten steps of a tenth make the whole; a reset starts again.
    for (int step { 1 }; step <= 10; ++step) {
        EXPECT_FALSE(manager->nameTimerDone()) << step;
        // Each call advances the name timer by a tenth, so the tenth call completes it and
        // setFlagDefault starts it again.
        manager->getBleNameArray();
    }
    EXPECT_TRUE(manager->nameTimerDone());
    manager->setFlagDefault();
    EXPECT_FALSE(manager->nameTimerDone());
}
