/*
 * Drives a simulated door controller over the simulated BLE air and checks the frame exchange it
 * records: a random value, a "ready", then a 32-byte door frame and a result. handFrame builds the
 * door frame independently of the controller, so each test pins the wire format and not only the
 * controller's own encoder. Phone reacts to notifications by sending that frame in 8-byte pieces.
 * The fixture's open() walks scan, connect, discovery, read and subscribe in order, running the
 * clock after each step. Tests then read the controller's record of frames, results, opens, pieces
 * and times.
 */
#include "platform/ble/SimulatedDoorController.h"
#include "platform/ble/DemoDoorControllers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "tests/ble/BleTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace ble;
using bletest::BleTest;
using foundation::Clock;
using foundation::RunLoop;
using Log = std::vector<std::string>;

namespace {

// Little-endian bytes are 01 02 03 04, the same bytes the worked example and the expected result
// value carry.
constexpr uint32_t kControllerRandom = 0x04030201;
constexpr uint32_t kPhoneRandom = 0x11223344;
const std::string kFid = "F0010001";

// A door frame laid out byte by byte: command DD (4 bytes, little-endian), the random (4 bytes, little-endian),
// type 1, three reserved bytes, the text length (4 bytes, little-endian), then the FID scrambled and written as
// upper-case hex: each FID byte XOR k XOR the scramble byte XOR its index, k being NOT (XOR of the random's bytes).
std::vector<uint8_t> handFrame(const std::string& fid, uint32_t random, uint8_t scramble = 0x5A)
{
    // Little-endian split, so 0x04030201 gives r = { 01, 02, 03, 04 }.
    uint8_t r[4] = { static_cast<uint8_t>(random), static_cast<uint8_t>(random >> 8),
        static_cast<uint8_t>(random >> 16), static_cast<uint8_t>(random >> 24) };
    // Two hex digits per FID character, so the eight-character kFid gives a text length of 16 and
    // a 32-byte frame.
    auto length = static_cast<uint8_t>(fid.size() * 2);
    std::vector<uint8_t> frame { 0xDD, 0, 0, 0, r[0], r[1], r[2], r[3], 0x01, 0, 0, 0, length, 0, 0, 0 };
    // For the random 0x04030201 the XOR of the bytes is 04, so k is FB.
    auto k = static_cast<uint8_t>(~(r[0] ^ r[1] ^ r[2] ^ r[3]));
    char digits[3];
    for (size_t i = 0; i < fid.size(); ++i) {
        // A buffer of three holds the two digits plus the terminator; only the two digits go into
        // the frame, in upper case.
        std::snprintf(digits, sizeof digits, "%02X",
            static_cast<uint8_t>(static_cast<uint8_t>(fid[i]) ^ k ^ scramble ^ static_cast<uint8_t>(i)));
        frame.push_back(static_cast<uint8_t>(digits[0]));
        frame.push_back(static_cast<uint8_t>(digits[1]));
    }
    return frame;
}

// "DD/20" for a 20-byte value beginning DD; results also show byte 16 ("DE/20:00").
std::string describe(const std::vector<uint8_t>& value)
{
    // An empty value is shown as "-/0", which is how the ReadyEmpty fault case tells it apart.
    if (value.empty())
        return "-/0";
    auto text = bletest::hex({ value[0] }) + "/" + std::to_string(value.size());
    // Byte 16 is only shown on DE values longer than 16 bytes, so a cut-off result such as "DE/10"
    // or "DE/12" shows the length alone.
    if (value[0] == 0xDE && value.size() > 16)
        text += ":" + bletest::hex({ value[16] });
    return text;
}

// A phone that opens a door the plain way: it reads and subscribes to the first characteristic, takes the
// controller's random from bytes 4 to 7 of the last random value (its own when none came) and, at each "ready",
// writes the frame for its FID in 8-byte pieces without response.
class Phone : public bletest::Recorder {
public:
    void didUpdateValueForCharacteristic(Peripheral& peripheral, const std::shared_ptr<Characteristic>& characteristic,
        const std::optional<Error>& error) override
    {
        Recorder::didUpdateValueForCharacteristic(peripheral, characteristic, error);
        // Errored values and anything that arrives before notifications are confirmed are not
        // heard, so the answer to the read issued in open never triggers a write.
        if (error || !subscribed)
            return;
        auto value = characteristic->value();
        heardValues.push_back(describe(value));
        // Only DD and FE values replace the random; any other first byte leaves the last one, or
        // kPhoneRandom when no random came.
        if (!value.empty() && (value[0] == 0xDD || value[0] == 0xFE)) {
            // Short values are zero-padded so bytes 4 to 7 can be read; a six-byte DD value gives
            // a random whose top two bytes are 0, and the door then refuses the frame.
            value.resize(std::max<size_t>(value.size(), 8), 0);
            // value[7] is widened before the shift by 24 so the top byte is not shifted into the
            // sign bit of a promoted int.
            random = value[4] | value[5] << 8 | value[6] << 16 | static_cast<uint32_t>(value[7]) << 24;
        }
        // Each "ready" (an empty value or one starting 00) sends a full frame, so a door that
        // signals ready twice gets two frames.
        if (value.empty() || value[0] == 0x00)
            write(peripheral, makeFrame(fid, random));
    }
    void didUpdateNotificationStateForCharacteristic(Peripheral& peripheral,
        const std::shared_ptr<Characteristic>& characteristic, const std::optional<Error>& error) override
    {
        Recorder::didUpdateNotificationStateForCharacteristic(peripheral, characteristic, error);
        // Subscription follows the reported notification state, so a failed or turned-off
        // subscription stops the phone from reacting.
        subscribed = !error && characteristic->isNotifying();
    }

    void didDisconnectPeripheral(CentralManager& central, const std::shared_ptr<Peripheral>& peripheral,
        const std::optional<Error>& error) override
    {
        Recorder::didDisconnectPeripheral(central, peripheral, error);
        // Cleared on disconnect so values left over from a dropped link cannot start a write
        // before the next subscription.
        subscribed = false;
    }

    void write(Peripheral& peripheral, const std::vector<uint8_t>& frame)
    {
        // The frame goes to the service's second characteristic, the write characteristic, with no
        // response, in pieces of at most 8 bytes.
        auto target = peripheral.services().at(0)->characteristics().at(1);
        for (size_t at = 0; at < frame.size(); at += 8) {
            std::vector<uint8_t> piece(frame.begin() + static_cast<std::ptrdiff_t>(at),
                frame.begin() + static_cast<std::ptrdiff_t>(std::min(frame.size(), at + 8)));
            peripheral.writeValue(piece, target, WriteType::WithoutResponse);
        }
    }

    std::string fid { kFid };
    uint32_t random { kPhoneRandom };
    bool subscribed { false };
    // Replaceable so a case can send a changed frame while the rest of the phone's behaviour stays
    // the same.
    std::function<std::vector<uint8_t>(const std::string&, uint32_t)> makeFrame
        = [](const std::string& fid, uint32_t random) { return handFrame(fid, random); };
    std::vector<std::string> heardValues;
};

class SimulatedDoorControllerTest : public BleTest {
protected:
    // Each test starts with a door that knows kFid and hands out kControllerRandom as its next
    // random.
    SimulatedDoorControllerTest()
    {
        controller->acceptFid(kFid);
        controller->setNextRandom(kControllerRandom);
        SimulatedAir::shared().add(controller);
    }

    // Scans, connects, discovers, reads the first characteristic and turns its notifications on, running the
    // clock for `span` after each step.
    std::shared_ptr<Peripheral> open(std::chrono::milliseconds span = 1ms)
    {
        central->scanForPeripheralsWithServices();
        runFor(span);
        auto peripheral = phone->heard.at("BRK-Gate-North");
        peripheral->setDelegate(phone);
        central->connectPeripheral(peripheral);
        runFor(span);
        // Steps stop early when a link or its services are missing, so fault cases that drop the
        // link still return the peripheral.
        if (peripheral->state() != PeripheralState::Connected)
            return peripheral;
        peripheral->discoverServices();
        runFor(span);
        if (peripheral->services().empty())
            return peripheral;
        peripheral->discoverCharacteristics(std::nullopt, peripheral->services().at(0));
        runFor(span);
        if (peripheral->services().empty())
            return peripheral;
        // The read and the subscription go out together and share one run of the clock.
        auto notifying = peripheral->services().at(0)->characteristics().at(0);
        peripheral->readValueForCharacteristic(notifying);
        peripheral->setNotifyValue(true, notifying);
        runFor(span);
        return peripheral;
    }

    std::shared_ptr<SimulatedDoorController> controller { std::make_shared<SimulatedDoorController>(
        "BRK-Gate-North", -55) };
    std::shared_ptr<Phone> phone { std::make_shared<Phone>() };
    std::unique_ptr<CentralManager> central { makeCentral(phone) };
};

TEST(DoorFrameByHandTest, MatchesTheWorkedNumbers)
{
    // Random bytes 01 02 03 04: their XOR is 04, so k is FB; 'A' (41) ^ FB ^ 5A = E0, and the second 'A' is also
    // XORed with its index 1.
    EXPECT_EQ(bletest::hex(handFrame("AA", 0x04030201)), "DD00000001020304010000000400000045304531");
}

TEST_F(SimulatedDoorControllerTest, AdvertisesOneServiceWithThreeCharacteristicsInOrder)
{
    auto peripheral = open();
    ASSERT_EQ(peripheral->services().size(), 1u);
    auto& service = *peripheral->services()[0];
    EXPECT_EQ(service.uuid(), SimulatedDoorController::serviceUuid());
    EXPECT_EQ(service.uuid().data().size(), 16u);
    ASSERT_EQ(service.characteristics().size(), 3u);
    using namespace CharacteristicProperty;
    EXPECT_EQ(service.characteristics()[0]->uuid(), SimulatedDoorController::notifyCharacteristicUuid());
    EXPECT_EQ(service.characteristics()[0]->properties(), Notify | Read);
    EXPECT_EQ(service.characteristics()[1]->uuid(), SimulatedDoorController::writeCharacteristicUuid());
    EXPECT_TRUE(service.characteristics()[1]->properties() & WriteWithoutResponse);
    EXPECT_EQ(service.characteristics()[2]->uuid(), SimulatedDoorController::readCharacteristicUuid());
    EXPECT_EQ(service.characteristics()[2]->properties(), Read);
    // The read issued in open is recorded once, with the answer 01.
    ASSERT_EQ(controller->record().reads.size(), 1u);
    EXPECT_EQ(controller->record().reads[0].answer, std::vector<uint8_t> { 0x01 }) << "the read answers 01";

    // Names up to 29 characters are accepted; 30 throws invalid_argument, the same limit the demo
    // setting parser keeps.
    EXPECT_NO_THROW(SimulatedDoorController(std::string(29, 'N')));
    EXPECT_THROW(SimulatedDoorController(std::string(30, 'N')), std::invalid_argument);
}

TEST_F(SimulatedDoorControllerTest, AcceptsAFrameBuiltByHandAndRecordsTheExchangeWithItsTimes)
{
    controller->setLatency(10ms);
    auto start = Clock::now();
    // With a 30 ms step and a 10 ms latency each request is answered 10 ms into the following run.
    auto peripheral = open(30ms);
    runFor(100ms);

    // Random, ready, result; the read answer is missing because it comes before the subscription.
    EXPECT_EQ(phone->heardValues, (Log { "DD/20", "00/1", "DE/20:00" }));
    auto& record = controller->record();
    ASSERT_EQ(record.frames.size(), 1u);
    EXPECT_EQ(record.frames[0].problem, "");
    EXPECT_EQ(record.frames[0].fid, kFid);
    EXPECT_EQ(record.frames[0].random, kControllerRandom);
    EXPECT_EQ(record.frames[0].reserved, (std::array<uint8_t, 3> { 0, 0, 0 }));
    ASSERT_EQ(record.results.size(), 1u);
    EXPECT_EQ(record.results[0].code, 0);
    EXPECT_EQ(bletest::hex(record.results[0].bytes),
        "DE000000010203040000000000000000000000"
        "00");
    ASSERT_EQ(record.opens.size(), 1u);
    EXPECT_EQ(record.opens[0].fid, kFid);

    // Times: connected one latency after the connect (30 ms after the start), subscribed after the read; the
    // four pieces of the 32-byte frame arrive one after the other, the result is sent when the last is in.
    ASSERT_EQ(record.links.size(), 1u);
    // The scan runs 30 ms, then the connect is answered one 10 ms latency later: 40 ms.
    EXPECT_EQ(record.links[0].connectedAt - start, 40ms);
    // Four 30 ms runs (scan, connect, services, characteristics) put the read at 120 ms, answered
    // at 130 ms.
    EXPECT_EQ(record.reads[0].at - start, 130ms);
    EXPECT_EQ(record.subscriptions[0].at - start, 130ms);
    ASSERT_EQ(record.pieces.size(), 4u);
    EXPECT_EQ(record.pieces[0].bytes.size(), 8u);
    EXPECT_EQ(record.pieces[0].type, WriteType::WithoutResponse);
    // The result and the open share the time of the fourth piece: the door answers once the 32nd
    // byte is in.
    EXPECT_EQ(record.results[0].at, record.pieces[3].at);
    EXPECT_EQ(record.opens[0].at, record.pieces[3].at);
    EXPECT_FALSE(record.links[0].endedAt);

    central->cancelPeripheralConnection(peripheral);
    runFor(20ms);
    // The link end is stamped when the cancel is issued, not a latency later.
    EXPECT_EQ(record.links[0].endedAt, Clock::now() - 20ms);
}

TEST_F(SimulatedDoorControllerTest, RefusesFramesItCannotReadOrTrust)
{
    // Builds a frame maker that overwrites chosen byte offsets of a good frame.
    auto withBytes = [](std::vector<std::pair<size_t, uint8_t>> changes) {
        return [changes](const std::string& fid, uint32_t random) {
            auto frame = handFrame(fid, random);
            for (auto [at, byte] : changes)
                frame[at] = byte;
            return frame;
        };
    };
    // problem is empty when the frame was read in full; fid is nullopt when the frame was refused
    // before its FID was decoded.
    struct Case {
        const char* what;
        std::function<void(SimulatedDoorController&, Phone&)> arrange;
        std::string problem;
        uint8_t code;
        std::optional<std::string> fid;
    } cases[] = {
        { "a good frame", [](auto&, auto&) {}, "", 0, kFid },
        { "a FID the door does not know", [](auto&, auto& phone) { phone.fid = "F0019999"; }, "", 1, "F0019999" },
        { "an expired FID", [](auto& door, auto&) { door.acceptFid(kFid, Clock::now() - 1s); }, "", 1, kFid },
        { "a FID not valid yet", [](auto& door, auto&) { door.acceptFid(kFid, std::nullopt, Clock::now() + 1h); }, "",
            1, kFid },
        { "scrambled with another byte",
            [](auto&, auto& phone) {
                // The door decodes with its own byte 5A, so each character comes out XORed with 33
                // ^ 5A; the FID is unknown and the result is 01 with no problem.
                phone.makeFrame = [](const std::string& fid, uint32_t random) { return handFrame(fid, random, 0x33); };
            },
            "", 1,
            [] {
                // The door removes k and the index itself, which leaves only the two scramble
                // bytes on each character.
                std::string seen = kFid;
                for (auto& c : seen)
                    c = static_cast<char>(c ^ 0x33 ^ 0x5A);
                return seen;
            }() },
        { "another command",
            [&](auto&, auto& phone) {
                // Byte 0 is the command.
                phone.makeFrame = withBytes({ { 0, 0xDC } });
            },
            "command", 1, std::nullopt },
        { "type 2",
            [&](auto&, auto& phone) {
                // Byte 8 is the type.
                phone.makeFrame = withBytes({ { 8, 2 } });
            },
            "type", 1, std::nullopt },
        { "an odd length",
            [&](auto&, auto& phone) {
                // Byte 12 is the low byte of the text length; 15 is odd, so it cannot be whole hex
                // pairs.
                phone.makeFrame = withBytes({ { 12, 15 } });
            },
            "text length", 1, std::nullopt },
        { "a length over 254",
            [&](auto&, auto& phone) {
                // Bytes 12 and 13 as 00 01 give a length of 256, above the 254 the case allows.
                phone.makeFrame = withBytes({ { 12, 0 }, { 13, 1 } });
            },
            "text length", 1, std::nullopt },
        { "lower-case hex",
            [&](auto&, auto& phone) {
                // Byte 17 is the second hex digit of the first FID character, so lower case is
                // refused as text.
                phone.makeFrame = withBytes({ { 17, 'a' } });
            },
            "text", 1, std::nullopt },
        { "not its random",
            [](auto&, auto& phone) {
                // The frame carries a random one higher than the door's, so it is refused as
                // random.
                phone.makeFrame = [](const std::string& fid, uint32_t random) { return handFrame(fid, random + 1); };
            },
            "random", 1, std::nullopt },
        { "reserved bytes are not checked",
            [&](auto&, auto& phone) {
                // Byte 9 is the first reserved byte; changing it still opens.
                phone.makeFrame = withBytes({ { 9, 7 } });
            },
            "", 0, kFid },
    };
    // Every case rebuilds the air, the door, the phone and the central, replacing the fixture's
    // members so open() uses the new ones.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedAir::shared().reset();
        controller = std::make_shared<SimulatedDoorController>("BRK-Gate-North");
        controller->acceptFid(kFid);
        controller->setNextRandom(kControllerRandom);
        SimulatedAir::shared().add(controller);
        phone = std::make_shared<Phone>();
        central = makeCentral(phone);
        // Applied before open so the change holds for the first frame the phone writes.
        c.arrange(*controller, *phone);
        open();
        auto& record = controller->record();
        ASSERT_EQ(record.frames.size(), 1u);
        EXPECT_EQ(record.frames[0].problem, c.problem);
        EXPECT_EQ(record.frames[0].fid, c.fid);
        ASSERT_EQ(record.results.size(), 1u);
        EXPECT_EQ(record.results[0].code, c.code);
        // Only code 0 opens the door, and byte 16 of the result carries the same code.
        EXPECT_EQ(record.opens.size(), c.code == 0 ? 1u : 0u);
        EXPECT_EQ(phone->heardValues.back(), c.code == 0 ? "DE/20:00" : "DE/20:01");
    }
}

TEST_F(SimulatedDoorControllerTest, TheScrambleByteIsTheSharedSettingAndStaysOutOfTheLog)
{
    // byte is the value expected back; a setting that is out of range, has no digits or cannot be
    // parsed falls back to 5A.
    struct Case {
        std::optional<std::string> setting;
        uint8_t byte;
    } cases[] = {
        { std::nullopt, 0x5A },
        { "0x33", 0x33 },
        { "0XA7", 0xA7 },
        { "51", 51 },
        { "0x1FF", 0x5A },
        { "0x", 0x5A },
        { "secret-77", 0x5A },
    };
    std::vector<std::string> lines;
    // Every log line written while the settings are parsed is kept, to check afterwards that no
    // setting text reaches the log.
    foundation::Log::setSink([&](foundation::Log::Level, const std::string& line) { lines.push_back(line); });
    for (auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(unset)"));
        // Cleared so the unset case sees no value from the case before it.
        foundation::Settings::shared().clear();
        if (c.setting)
            foundation::Settings::shared().set("door_scramble_byte", *c.setting);
        EXPECT_EQ(SimulatedDoorController::scrambleByteFromSettings(), c.byte);
    }
    // Reset before the loop below so the check does not write into the list it reads.
    foundation::Log::setSink(nullptr);
    for (auto& line : lines)
        EXPECT_EQ(line.find("secret-77"), std::string::npos) << line;

    // A phone and a door that share another byte open; the frame carries it nowhere.
    foundation::Settings::shared().set("door_scramble_byte", "0x33");
    // The door, already in the air, must use 33 for this frame to open it.
    phone->makeFrame = [](const std::string& fid, uint32_t random) { return handFrame(fid, random, 0x33); };
    open();
    EXPECT_EQ(controller->record().opens.size(), 1u);
}

TEST_F(SimulatedDoorControllerTest, EachFaultShowsItsEffect)
{
    // frames, result and opens count what the door recorded; result is nullopt when no result was
    // recorded.
    struct Case {
        DoorFault fault;
        Log values; // what the phone heard, in order
        Log lastEvents; // the phone's last lines
        size_t frames;
        std::optional<uint8_t> result;
        size_t opens;
    } cases[] = {
        { DoorFault::RandomAbsent, { "00/1", "DE/20:00" }, {}, 1, 0, 1 },
        { DoorFault::RandomLate, { "00/1", "DE/20:01", "DD/20" }, {}, 1, 1, 0 },
        { DoorFault::RandomShort, { "DD/6", "00/1", "DE/20:01" }, {}, 1, 1, 0 },
        { DoorFault::RandomLong, { "DD/48", "00/1", "DE/20:00" }, {}, 1, 0, 1 },
        { DoorFault::ReadyTwice, { "DD/20", "00/1", "00/1", "DE/20:00", "DE/20:00" }, {}, 2, 0, 2 },
        { DoorFault::ReadyEmpty, { "DD/20", "-/0", "DE/20:00" }, {}, 1, 0, 1 },
        { DoorFault::NoReady, { "DD/20" }, {}, 0, std::nullopt, 0 },
        { DoorFault::NoResult, { "DD/20", "00/1" }, {}, 1, std::nullopt, 1 },
        { DoorFault::DropAfterLink, {}, { "connect BRK-Gate-North", "disconnect BRK-Gate-North error 7" }, 0,
            std::nullopt, 0 },
        { DoorFault::DropAfterSubscription, {},
            { "notifying " + SimulatedDoorController::notifyCharacteristicUuid().toString() + " on",
                "disconnect BRK-Gate-North error 7" },
            0, std::nullopt, 0 },
        { DoorFault::DropAfterPieces, { "DD/20", "00/1" }, { "disconnect BRK-Gate-North error 7" }, 0, std::nullopt,
            0 },
        { DoorFault::DropAfterPartialResult, { "DD/20", "00/1", "DE/10" }, { "disconnect BRK-Gate-North error 7" }, 1,
            0, 1 },
        { DoorFault::GarbageFirst, { "5A/8", "DD/20", "00/1", "DE/20:00" }, {}, 1, 0, 1 },
        { DoorFault::ShortResult, { "DD/20", "00/1", "DE/12" }, {}, 1, 0, 1 },
        { DoorFault::OversizeValues, { "DD/20", "00/2000", "DE/2000:00" }, {}, 1, 0, 1 },
        { DoorFault::ValuesWithErrors, {}, {}, 0, std::nullopt, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        SimulatedAir::shared().reset();
        controller = std::make_shared<SimulatedDoorController>("BRK-Gate-North");
        controller->acceptFid(kFid);
        controller->setNextRandom(kControllerRandom);
        // Set for every case but only seen in DropAfterPieces, where exactly two pieces are
        // recorded.
        controller->setDropAfterPieces(2);
        controller->inject(c.fault);
        SimulatedAir::shared().add(controller);
        phone = std::make_shared<Phone>();
        central = makeCentral(phone);
        open();
        // Two seconds lets late or dropped events land, such as the random that RandomLate sends
        // after the result.
        runFor(2s);
        auto& record = controller->record();
        EXPECT_EQ(phone->heardValues, c.values);
        // Only the tail of the phone's log is compared, since the steps before a drop vary by
        // fault.
        if (!c.lastEvents.empty()) {
            ASSERT_GE(phone->log.size(), c.lastEvents.size());
            EXPECT_EQ(Log(phone->log.end() - static_cast<std::ptrdiff_t>(c.lastEvents.size()), phone->log.end()),
                c.lastEvents);
        }
        EXPECT_EQ(record.frames.size(), c.frames);
        EXPECT_EQ(record.results.empty() ? std::nullopt : std::optional<uint8_t> { record.results[0].code }, c.result);
        EXPECT_EQ(record.opens.size(), c.opens);
        if (c.fault == DoorFault::DropAfterPieces) {
            EXPECT_EQ(record.pieces.size(), 2u);
        }
        // The phone skips errored values, so it never writes and no piece reaches the door.
        if (c.fault == DoorFault::ValuesWithErrors) {
            EXPECT_EQ(std::count_if(
                          phone->log.begin(), phone->log.end(), [](auto& line) { return line.ends_with("error 114"); }),
                2)
                << "the random and the ready came as errors";
            EXPECT_TRUE(record.pieces.empty());
        }
    }
}

TEST_F(SimulatedDoorControllerTest, AFaultTakesTheNextLinksOnly)
{
    // An inject without a count holds for the next link only, as the second open below shows.
    controller->inject(DoorFault::DropAfterPieces);
    // Three of the four pieces arrive before the drop, so no result is recorded.
    controller->setDropAfterPieces(3);
    auto peripheral = open();
    EXPECT_EQ(phone->log.back(), "disconnect BRK-Gate-North error 7");
    EXPECT_TRUE(controller->record().results.empty());

    // The next link is clean: no half frame of the dropped link is left over to complete the next one.
    phone->heardValues.clear();
    // A new random tells this link's frame apart from the dropped one.
    controller->setNextRandom(kControllerRandom + 1);
    open();
    EXPECT_EQ(phone->heardValues, (Log { "DD/20", "00/1", "DE/20:00" }));
    ASSERT_EQ(controller->record().frames.size(), 1u);
    // One frame with the new random: the three pieces of the dropped link did not join this link's
    // frame.
    EXPECT_EQ(controller->record().frames[0].random, kControllerRandom + 1);

    // With -1 the NoResult fault stays on, so two more links add no results to the one already
    // there.
    controller->inject(DoorFault::NoResult, -1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        central->cancelPeripheralConnection(peripheral);
        runFor(1ms);
        open();
    }
    EXPECT_EQ(controller->record().results.size(), 1u) << "-1 keeps the fault on every link";
}

TEST_F(SimulatedDoorControllerTest, ControllersAtDifferentStrengthsAndNoiseShareTheAir)
{
    // Four advertisers: the fixture's door at -50, this door at -80, a named peripheral at -65 and
    // a nameless one at -40.
    auto far = std::make_shared<SimulatedDoorController>("BRK-Gate-East", -80);
    SimulatedAir::shared().add(far);
    SimulatedAir::shared().add(std::make_shared<SimulatedPeripheral>("Mi Band 4", -65));
    SimulatedAir::shared().add(std::make_shared<SimulatedPeripheral>(std::nullopt, -40));
    controller->setRssi(-50);
    // Emptied first so only the discoveries from this scan are compared.
    phone->take();
    central->scanForPeripheralsWithServices();
    runFor(1ms);
    // The expected order runs from the strongest RSSI to the weakest, not the order the
    // advertisers were added.
    EXPECT_EQ(phone->take(),
        (Log { "discover (nameless) -40", "discover BRK-Gate-North -50", "discover Mi Band 4 -65",
            "discover BRK-Gate-East -80" }));
}

TEST(DemoDoorControllersTest, ReadsTheSettingAndSkipsWhatItCannotUse)
{
    // Entries split on ';', the name from its FIDs on ':' and the FIDs on ','; spaces are trimmed,
    // and entries with no name, no FIDs, a 30-character name, a 128-character FID or bytes above
    // 7F are dropped.
    struct Case {
        std::string text;
        std::vector<DemoDoorControllers::Entry> entries;
    } cases[] = {
        { "BRK-Gate-North:F0010001,F0010002;BRK-Gate-East:F0020001",
            { { "BRK-Gate-North", { "F0010001", "F0010002" } }, { "BRK-Gate-East", { "F0020001" } } } },
        { " Gate A : F1 , F2 ;; ", { { "Gate A", { "F1", "F2" } } } },
        { "NoFids;Empty:;:F1", {} },
        { std::string(30, 'N') + ":F1;Ok:F2", { { "Ok", { "F2" } } } },
        { "Long:" + std::string(128, 'F') + ";Ok:" + std::string(127, 'F'), { { "Ok", { std::string(127, 'F') } } } },
        { "Odd:F\xC3\xA9", {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The expected entries follow the order they appear in the text.
        auto entries = DemoDoorControllers::parse(c.text);
        ASSERT_EQ(entries.size(), c.entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].localName, c.entries[i].localName);
            EXPECT_EQ(entries[i].fids, c.entries[i].fids);
        }
    }
}

TEST_F(SimulatedDoorControllerTest, TheDemoSettingPutsControllersInTheAir)
{
    // The air is emptied first, so both doors found below come from the setting alone.
    SimulatedAir::shared().reset();
    foundation::Settings::shared().set("demo_door_controllers", "BRK-Gate-North:F0010001;BRK-Gate-East:F0020001");
    // Returns the number of controllers added: two for this setting.
    EXPECT_EQ(DemoDoorControllers::installFromSettings(), 2u);
    // The find result is cast down to reach the door's random and its record.
    auto north = std::dynamic_pointer_cast<SimulatedDoorController>(SimulatedAir::shared().find("BRK-Gate-North"));
    ASSERT_TRUE(north);
    EXPECT_TRUE(SimulatedAir::shared().find("BRK-Gate-East"));
    // The fixed random makes this door behave like the fixture's door; its FID F0010001 is the
    // phone's kFid, so the frame opens it.
    north->setNextRandom(kControllerRandom);
    open();
    EXPECT_EQ(north->record().opens.size(), 1u);
}

}
