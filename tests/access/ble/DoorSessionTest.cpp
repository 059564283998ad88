/*
 * End-to-end tests drive a GattManager against simulated door controllers and other advertisers on
 * a shared simulated radio, under a clock that moves only when the fixture advances it. Each test
 * arranges devices and faults, then calls start() the way a door page does. It runs the main run
 * loop in 1 ms steps and checks three things: the codes this manager posted, the results its
 * delegate received, and the record a simulated controller kept of its links, frames, pieces and
 * opens. The notification observer keeps only this manager's posts and counts any others in
 * foreignNotices. Most case loops empty the air, and several also replace the manager and delegate
 * before each case.
 */
#include "access/ble/GattManager.h"
#include "app/AppConfig.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/ble/SimulatedDoorController.h"
#include "platform/ble/SimulatedPeripheral.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ble::DoorFault;
using ble::SimulatedDoorController;
using Codes = std::vector<int>;

namespace {

// Name the manager is told to look for; gates from addGate advertise it by default.
const std::string kGate { "BRK-Gate-A" };
// FID the default gate accepts and start() lists; AValidKeyOpensTheDoorOnce checks it never
// reaches the log.
const std::string kFid { "F0010001" };
const std::string kKey { "key-string-of-gate-a" };

// A door page's view of one attempt: the codes its manager posted, the answers its delegate got.
class DoorSessionTest : public ::testing::Test {
protected:
    // Keeps every delegate answer in arrival order; results and texts grow in step, one entry per
    // call.
    struct Answers : GattBLEDelegate {
        void getBleSearchAnswer(int result, const std::string& text) override
        {
            results.push_back(result);
            texts.push_back(text);
        }
        std::vector<int> results;
        std::vector<std::string> texts;
    };

    // The air is emptied and the clock pinned before anything is wired, so no device from another
    // test is heard and every timestamp in a record starts from the same point.
    void SetUp() override
    {
        ble::SimulatedAir::shared().reset();
        // The expired-key case measures its expiry against this pinned now.
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
        manager->setDelegate(answers);
        m_token = foundation::NotificationCenter::defaultCenter().addObserver(
            GattManager::kNotificationName, [this](const foundation::Notification& notification) {
                // The lambda reads the manager member on each call, so after a test swaps in a new
                // manager, filtering follows the new one. Posts from any other GattManager are
                // only counted.
                if (!manager->posted(notification)) {
                    ++foreignNotices;
                    return;
                }
                // A notification without a code is kept as -1 so that it still breaks a
                // comparison.
                codes.push_back(GattManager::codeOf(notification).value_or(-1));
                // Runs inside the drain that delivered the post, so a test can change a device
                // before the next simulated event.
                if (onCode)
                    onCode(codes.back());
            });
        foundation::Log::setSink([this](foundation::Log::Level, const std::string& line) { log += line + "\n"; });
    }

    void TearDown() override
    {
        // Both the sink and the observer capture this, so both are detached before the fixture's
        // members go away.
        foundation::Log::setSink(nullptr);
        foundation::NotificationCenter::defaultCenter().removeObserver(m_token);
        ble::SimulatedAir::shared().reset();
    }

    // Adds a door controller that accepts fid. The default -60 is weaker than the -40 that
    // addNoise devices use.
    std::shared_ptr<SimulatedDoorController> addGate(
        const std::string& name = kGate, int rssi = -60, const std::string& fid = kFid)
    {
        auto gate = std::make_shared<SimulatedDoorController>(name, rssi);
        gate->acceptFid(fid);
        ble::SimulatedAir::shared().add(gate);
        return gate;
    }

    // nullopt gives a device that advertises no name. The delay sets when it is first heard, which
    // decides the order of reports.
    static std::shared_ptr<ble::SimulatedPeripheral> addNoise(
        std::optional<std::string> name, int rssi, foundation::Clock::Duration delay = 0ms)
    {
        auto device = std::make_shared<ble::SimulatedPeripheral>(std::move(name), rssi);
        device->setAdvertisingDelay(delay);
        ble::SimulatedAir::shared().add(device);
        return device;
    }

    // What a door page does for every try.
    void start(std::vector<std::string> names = { kGate }, std::vector<std::string> fids = { kFid },
        std::vector<std::string> keys = { kKey })
    {
        manager->setGattUserInfoArray(std::move(names));
        manager->setGattUserFIDArray(std::move(fids));
        manager->setGattUserKeyArray(std::move(keys));
        // setUp comes after the three lists and before setFlagDefault. scan(2) gives up once two
        // named advertisers that match no listed name have been reported, as
        // NamedAdvertisersCountTowardsGivingUp shows.
        manager->setUp();
        manager->setFlagDefault();
        manager->scan(2);
    }

    // Moves the fixed clock on in 1 ms steps, running whatever comes due.
    static void runFor(std::chrono::milliseconds span)
    {
        // The first drain runs work already due at the current instant. After that, each step
        // moves 1 ms, so a 700 ms delay lands exactly on a step, and runFor(3s) runs 3000 steps.
        foundation::RunLoop::main().drain();
        for (auto passed { 0ms }; passed < span; passed += 1ms) {
            foundation::Clock::advance(1ms);
            foundation::RunLoop::main().drain();
        }
    }

    // Counts code points by skipping UTF-8 continuation bytes (top bits 10). For example, "é" is
    // C3 A9, and only C3 counts, giving 1.
    static size_t characters(const std::string& utf8)
    {
        return static_cast<size_t>(
            std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
    }

    // Byte length of each written piece, in the order the controller received them.
    static std::vector<size_t> pieceSizes(const SimulatedDoorController& gate)
    {
        std::vector<size_t> sizes;
        for (const auto& piece : gate.record().pieces)
            sizes.push_back(piece.bytes.size());
        return sizes;
    }

    testsupport::TestHome home;
    std::shared_ptr<GattManager> manager { std::make_shared<GattManager>() };
    std::shared_ptr<Answers> answers { std::make_shared<Answers>() };
    Codes codes;
    int foreignNotices { 0 };
    // Empty unless a test sets it; a test that sets it clears it before its captures go out of
    // scope.
    std::function<void(int)> onCode;
    std::string log;

private:
    foundation::NotificationCenter::Token m_token { 0 };
};

TEST_F(DoorSessionTest, AValidKeyOpensTheDoorOnce)
{
    auto gate = addGate();
    // The random the gate hands this link; the frame it decodes must carry exactly this value.
    gate->setNextRandom(0x04030201);
    start();
    runFor(3s);

    EXPECT_EQ(answers->results, std::vector<int> { 0 });
    // Counted in code points rather than bytes, so non-ASCII text in the answer still gives 70.
    EXPECT_EQ(characters(answers->texts.at(0)), 70u);
    EXPECT_EQ(manager->getOpenKey(), kKey);
    // Found, connected, and the session's own cancel after the result.
    EXPECT_EQ(codes, (Codes { 3, 4, 5 }));
    // The manager holds no peripheral once the session has ended.
    EXPECT_FALSE(manager->targetPeripheral());

    const auto& record = gate->record();
    ASSERT_EQ(record.frames.size(), 1u);
    const auto& frame = record.frames[0];
    // An empty problem means the controller decoded the frame without objection.
    EXPECT_EQ(frame.problem, "");
    EXPECT_EQ(frame.fid, kFid);
    EXPECT_EQ(frame.random, 0x04030201u);
    EXPECT_EQ(frame.reserved, (std::array<uint8_t, 3> { 0, 0, 0 }));
    // The frame arrives as four 8-byte pieces.
    EXPECT_EQ(pieceSizes(*gate), (std::vector<size_t> { 8, 8, 8, 8 }));
    for (const auto& piece : record.pieces)
        EXPECT_EQ(piece.type, ble::WriteType::WithoutResponse);
    ASSERT_EQ(record.opens.size(), 1u);
    // Notifications were asked for once; the frame went out 0.7 s after "ready".
    EXPECT_EQ(record.subscriptions.size(), 1u);
    // The ready is the single byte 00 the gate sent, and the first piece is timed from it.
    auto ready = std::find_if(record.sent.begin(), record.sent.end(),
        [](const auto& sent) { return sent.bytes == std::vector<uint8_t> { 0x00 }; });
    ASSERT_NE(ready, record.sent.end());
    EXPECT_EQ(record.pieces.front().at - ready->at, 700ms);
    ASSERT_EQ(record.links.size(), 1u);
    // endedAt is set, so the link was closed after the answer rather than left up.
    EXPECT_TRUE(record.links[0].endedAt);

    // Secrets stay out of the log; the controller's name may be there.
    EXPECT_EQ(log.find(kFid), std::string::npos);
    EXPECT_EQ(log.find(kKey), std::string::npos);
    EXPECT_NE(log.find(kGate), std::string::npos);
}

TEST_F(DoorSessionTest, RefusedFramesAnswerOne)
{
    struct Case {
        const char* what;
        std::function<void(SimulatedDoorController&)> arrange;
    };
    // Three ways for the controller to refuse: the FID removed, the FID accepted with an expiry
    // one second before now, or a scramble byte that differs from the app's.
    const Case cases[] = {
        { "a key the controller does not know", [](auto& gate) { gate.removeFid(kFid); } },
        { "an expired key", [](auto& gate) { gate.acceptFid(kFid, foundation::Clock::now() - 1s); } },
        { "a controller with another scramble byte", [](auto& gate) { gate.setScrambleByte(0x00); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh manager and delegate, so an answer from the previous case cannot
        // be counted again.
        ble::SimulatedAir::shared().reset();
        manager = std::make_shared<GattManager>();
        answers = std::make_shared<Answers>();
        manager->setDelegate(answers);
        codes.clear();
        auto gate = addGate();
        c.arrange(*gate);
        start();
        runFor(3s);
        EXPECT_EQ(answers->results, std::vector<int> { 1 });
        // On refusal getOpenKey returns this fixed text instead of the listed key.
        EXPECT_EQ(manager->getOpenKey(), "无效的key");
        EXPECT_TRUE(gate->record().opens.empty());
        // A refusal ends with the same codes as a success, the session's cancel included.
        EXPECT_EQ(codes, (Codes { 3, 4, 5 }));
    }
}

TEST_F(DoorSessionTest, TheScrambleByteIsOneSettingForAppAndController)
{
    // Unset, hex with either prefix case, decimal, edge values and malformed texts. Whatever each
    // one maps to, the app's reading and the controller's reading must agree.
    const char* settings[] = { nullptr, "0x5A", "90", "0x33", "0X7f", "255", "0", "0x0005", "256", "zz", "0x", "-1" };
    for (const char* text : settings) {
        // Cleared per case so the previous text does not linger when the next case is unset.
        foundation::Settings::shared().clear();
        if (text)
            foundation::Settings::shared().set("door_scramble_byte", text);
        EXPECT_EQ(AppConfig::doorScrambleByte(), SimulatedDoorController::scrambleByteFromSettings())
            << (text ? text : "unset");
    }
    // With both sides reading 0x33 the exchange succeeds, and the setting's text is not written to
    // the log.
    foundation::Settings::shared().set("door_scramble_byte", "0x33");
    auto gate = addGate();
    start();
    runFor(3s);
    EXPECT_EQ(answers->results, std::vector<int> { 0 });
    EXPECT_EQ(log.find("0x33"), std::string::npos);
}

TEST_F(DoorSessionTest, SilenceLeavesTheAttemptOpen)
{
    struct Case {
        DoorFault fault;
        size_t frames;
    };
    // Without a ready no frame is sent; without a result or with a short one, the single frame
    // goes unanswered.
    const Case cases[] = { { DoorFault::NoReady, 0 }, { DoorFault::NoResult, 1 }, { DoorFault::ShortResult, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        ble::SimulatedAir::shared().reset();
        codes.clear();
        auto gate = addGate();
        gate->inject(c.fault);
        start();
        // Even 30 s of silence brings no delegate call and no cancel code, so the attempt stays at
        // found and connected.
        runFor(30s);
        EXPECT_TRUE(answers->results.empty());
        EXPECT_EQ(codes, (Codes { 3, 4 }));
        EXPECT_EQ(gate->record().frames.size(), c.frames);
    }
}

TEST_F(DoorSessionTest, ADropMidResultNeverCompletesIntoAFalseOpen)
{
    // The first link ends after 10 bytes of the answer. The next link's first values (the read's 01 and a
    // random whose second byte is 0) would put a 0 at byte 16 of a result that kept those 10 bytes.
    struct Case {
        bool keyValid;
        int answer;
    };
    // Both a success and a refusal are checked, so the answer must be the one from the second
    // exchange in either case.
    for (const auto& c : { Case { true, 0 }, Case { false, 1 } }) {
        SCOPED_TRACE(c.keyValid ? "valid key" : "unknown key");
        ble::SimulatedAir::shared().reset();
        codes.clear();
        answers->results.clear();
        manager = std::make_shared<GattManager>();
        manager->setDelegate(answers);
        auto gate = addGate();
        if (!c.keyValid)
            gate->removeFid(kFid);
        gate->setNextRandom(0x04030201);
        // The gate cuts the link once 10 bytes of its answer have gone out.
        gate->inject(DoorFault::DropAfterPartialResult);
        gate->setPartialResultLength(10);
        // When the drop is posted, the gate's next random becomes 1, which marks the second frame.
        onCode = [&gate](int code) {
            if (code == GattManager::kDisconnected)
                gate->setNextRandom(0x00000001);
        };
        start();
        runFor(5s);
        // Cleared before the loop's gate leaves scope, since the hook holds a reference to it.
        onCode = nullptr;

        EXPECT_EQ(answers->results, std::vector<int> { c.answer });
        EXPECT_EQ(manager->getOpenKey(), c.keyValid ? kKey : "无效的key");
        // Dropped, linked again, and the cancel after the answer.
        EXPECT_EQ(codes, (Codes { 3, 4, 5, 4, 5 }));
        const auto& frames = gate->record().frames;
        EXPECT_EQ(frames.size(), 2u);
        // The last frame carries the random set at the drop, so the answer came from the relinked
        // exchange.
        EXPECT_EQ(frames.empty() ? 0u : frames.back().random, 1u);
    }
}

TEST_F(DoorSessionTest, FourFailuresOfOneKindGiveUpWithFiveThenSeven)
{
    struct Case {
        const char* what;
        std::function<void(SimulatedDoorController&)> arrange;
        Codes codes;
        std::vector<int> answers;
    };
    // A discovery or set-up failure returns to finding the gate (3 then 4 again) without a 5,
    // while a drop posts 5 and links again. The fourth failure of one kind ends with 5 then 7, and
    // three failures are followed by a success. A refused connection posts 6 once.
    const Case cases[] = {
        { "four service discoveries", [](auto& gate) { gate.failServiceDiscovery(4); },
            { 3, 4, 3, 4, 3, 4, 3, 4, 5, 7 }, {} },
        { "four characteristic discoveries", [](auto& gate) { gate.failCharacteristicDiscovery(4); },
            { 3, 4, 3, 4, 3, 4, 3, 4, 5, 7 }, {} },
        { "four notification set-ups", [](auto& gate) { gate.failNotificationState(4); },
            { 3, 4, 3, 4, 3, 4, 3, 4, 5, 7 }, {} },
        { "three service discoveries", [](auto& gate) { gate.failServiceDiscovery(3); }, { 3, 4, 3, 4, 3, 4, 3, 4, 5 },
            { 0 } },
        { "four drops as soon as linked", [](auto& gate) { gate.inject(DoorFault::DropAfterLink, 4); },
            { 3, 4, 5, 4, 5, 4, 5, 4, 5, 7 }, {} },
        { "three drops after subscribing", [](auto& gate) { gate.inject(DoorFault::DropAfterSubscription, 3); },
            { 3, 4, 5, 4, 5, 4, 5, 4, 5 }, { 0 } },
        { "a refused connection", [](auto& gate) { gate.refuseConnections(); }, { 3, 6 }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ble::SimulatedAir::shared().reset();
        codes.clear();
        answers->results.clear();
        auto gate = addGate();
        c.arrange(*gate);
        start();
        runFor(10s);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(answers->results, c.answers);
        // Nothing is left linked once the attempt has given up or ended.
        for (const auto& link : gate->record().links)
            EXPECT_TRUE(link.endedAt || c.codes.back() == 6);
        // And nothing more happens afterwards.
        auto settled = codes;
        runFor(10s);
        EXPECT_EQ(codes, settled);
    }
}

TEST_F(DoorSessionTest, OnlyTheFirstReportedControllerGetsTheFrame)
{
    auto weak = addGate("BRK-Gate-Far", -80, "F0020002");
    auto strong = addGate("BRK-Gate-Near", -50, "F0030003");
    // Names, FIDs and keys are parallel lists, so the matched name's index selects the key.
    start({ "BRK-Gate-Far", "BRK-Gate-Near" }, { "F0020002", "F0030003" }, { "key-far", "key-near" });
    runFor(3s);

    EXPECT_EQ(answers->results, std::vector<int> { 0 });
    EXPECT_EQ(manager->getOpenKey(), "key-near");
    EXPECT_EQ(strong->record().opens.size(), 1u);
    // The far gate is never linked or written to, so only one controller ever receives a frame.
    EXPECT_TRUE(weak->record().links.empty());
    EXPECT_TRUE(weak->record().pieces.empty());
    EXPECT_EQ(codes, (Codes { 3, 4, 5 }));
}

TEST_F(DoorSessionTest, NamedAdvertisersCountTowardsGivingUp)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::optional<std::string>, int>> noise; // name and advertising delay in ms
        int gateDelayMs;
        Codes codes;
    };
    // Named strangers heard before the gate count toward scan(2). One stranger still lets the gate
    // be found, while two give up with 2 before the gate is heard at 10 ms. Nameless and
    // empty-named devices do not count, and a name must match in full: a longer name or a prefix
    // counts as a stranger.
    const Case cases[] = {
        { "the gate heard first", { { "Band-1", 10 } }, 0, { 3, 4, 5 } },
        { "the gate heard second", { { "Band-1", 0 } }, 10, { 3, 4, 5 } },
        { "two named strangers first", { { "Band-1", 0 }, { "TV", 5 } }, 10, { 2 } },
        { "nameless devices never count", { { std::nullopt, 0 }, { std::nullopt, 1 }, { std::nullopt, 2 } }, 10,
            { 3, 4, 5 } },
        { "an empty name does not count", { { "", 0 }, { "Band-1", 1 } }, 10, { 3, 4, 5 } },
        { "a longer name is no match", { { kGate + "-2", 0 }, { kGate.substr(0, 5), 1 } }, 10, { 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ble::SimulatedAir::shared().reset();
        codes.clear();
        answers->results.clear();
        for (const auto& [name, delay] : c.noise)
            addNoise(name, -40, std::chrono::milliseconds { delay });
        auto gate = addGate();
        gate->setAdvertisingDelay(std::chrono::milliseconds { c.gateDelayMs });
        start();
        runFor(3s);
        EXPECT_EQ(codes, c.codes);
        // An open happens only in the cases where the gate was found.
        EXPECT_EQ(gate->record().opens.size(), c.codes.front() == 3 ? 1u : 0u);
    }
}

TEST_F(DoorSessionTest, TwoEntriesWithOneNameUseTheLast)
{
    auto gate = addGate();
    // The first entry's FID is unknown to the gate, so a success shows the last entry's FID and
    // key were sent.
    start({ kGate, kGate }, { "F-unknown", kFid }, { "key-1", "key-2" });
    runFor(3s);
    // Both matching entries report a find, which is the doubled 3.
    EXPECT_EQ(codes, (Codes { 3, 3, 4, 5 }));
    EXPECT_EQ(answers->results, std::vector<int> { 0 });
    EXPECT_EQ(manager->getOpenKey(), "key-2");
}

TEST_F(DoorSessionTest, TheDelayedFrameGoesOnlyToTheLinkThatAskedForIt)
{
    struct Case {
        const char* what;
        std::function<void(GattManager&)> meanwhile;
        size_t pieces;
        size_t answers;
    };
    // A reset or emptied lists inside the 700 ms leave the pending frame unsent. A new central
    // links again and that link gets a frame of its own, while the first link gets none.
    const Case cases[] = {
        { "nothing in between", [](GattManager&) {}, 4, 1 },
        { "a reset", [](GattManager& m) { m.setFlagDefault(); }, 0, 0 },
        { "a new attempt emptied the lists",
            [](GattManager& m) {
                m.setGattUserInfoArray({});
                m.setGattUserFIDArray({});
                m.setGattUserKeyArray({});
            },
            0, 0 },
        // The new central finds the gate again and runs an exchange of its own.
        { "a new central", [](GattManager& m) { m.setUp(); }, 0, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ble::SimulatedAir::shared().reset();
        answers->results.clear();
        auto gate = addGate();
        start();
        // Up to "ready": the frame is due 0.7 s later.
        runFor(100ms);
        // Two values from the gate by 100 ms mean the ready has come and the frame is still
        // pending.
        ASSERT_EQ(gate->record().sent.size(), 2u);
        // The link the delayed frame was scheduled for.
        auto firstLink = gate->record().links.at(0).link;
        c.meanwhile(*manager);
        runFor(3s);
        auto& pieces = gate->record().pieces;
        EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(), [&](const auto& p) { return p.link == firstLink; }),
            static_cast<std::ptrdiff_t>(c.pieces));
        EXPECT_EQ(answers->results.size(), c.answers);
        // Every piece went out 0.7 s after a "ready" of its own link.
        for (const auto& piece : pieces) {
            const auto& sent = gate->record().sent;
            // Searches backwards for the latest ready on the piece's own link at or before the
            // piece; a frame sent for another link's ready would miss the 700 ms gap.
            auto ready = std::find_if(sent.rbegin(), sent.rend(), [&](const auto& value) {
                return value.link == piece.link && value.bytes == std::vector<uint8_t> { 0x00 } && value.at <= piece.at;
            });
            ASSERT_NE(ready, sent.rend());
            EXPECT_EQ(piece.at - ready->at, 700ms);
        }
    }
}

TEST_F(DoorSessionTest, EachReadySendsAFrameAndTheFirstAnswerEndsTheAttempt)
{
    auto gate = addGate();
    gate->inject(DoorFault::ReadyTwice);
    start();
    runFor(3s);
    // Each ready produces a frame, but the second answer brings no second delegate call and no
    // extra code.
    EXPECT_EQ(gate->record().frames.size(), 2u);
    EXPECT_EQ(answers->results, std::vector<int> { 0 });
    EXPECT_EQ(codes, (Codes { 3, 4, 5 }));
}

TEST_F(DoorSessionTest, ControllerQuirksStillOpen)
{
    struct Case {
        const char* what;
        DoorFault fault;
        std::vector<int> answers;
    };
    // The first four quirks still open the door. A late, short or long random makes the frame
    // carry a different random, so the controller refuses it. Values with errors produce no answer
    // at all within 3 s.
    const Case cases[] = {
        { "empty ready", DoorFault::ReadyEmpty, { 0 } },
        { "junk before the random", DoorFault::GarbageFirst, { 0 } },
        { "oversize ready and result", DoorFault::OversizeValues, { 0 } },
        { "no random: the phone's own is kept", DoorFault::RandomAbsent, { 0 } },
        // A random that arrives after the frame left does not match the frame.
        { "late random", DoorFault::RandomLate, { 1 } },
        // Bytes 4 and 5 of a 6-byte random are read; 6 and 7 lie past it and count as 0.
        { "short random", DoorFault::RandomShort, { 1 } },
        // 48 bytes collected: the random is read at bytes 43 to 46, as the controllers place it then.
        { "long random", DoorFault::RandomLong, { 1 } },
        { "values with errors", DoorFault::ValuesWithErrors, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ble::SimulatedAir::shared().reset();
        answers->results.clear();
        auto gate = addGate();
        gate->setNextRandom(0x04030201);
        gate->inject(c.fault);
        start();
        runFor(3s);
        EXPECT_EQ(answers->results, c.answers);
    }
}

TEST_F(DoorSessionTest, PagesHearOnlyTheirOwnManager)
{
    auto other = std::make_shared<GattManager>();
    auto gate = addGate();
    start();
    // The second manager looks for a name nobody advertises and gives up after one named report.
    other->setGattUserInfoArray({ "BRK-Gate-None" });
    other->setUp();
    other->setFlagDefault();
    other->scan(1);
    runFor(3s);
    EXPECT_EQ(codes, (Codes { 3, 4, 5 }));
    // Its posts reached the observer and were discarded there, so this page's codes are unchanged.
    EXPECT_GT(foreignNotices, 0);
}

TEST_F(DoorSessionTest, BluetoothOffPostsNothing)
{
    // Makes the simulated central report Bluetooth as powered off.
    foundation::Settings::shared().set("bluetooth_state", "poweredOff");
    addGate();
    start();
    runFor(3s);
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(answers->results.empty());
    // With the radio off the manager posts nothing and only logs this fixed text.
    EXPECT_NE(log.find("蓝牙未打开"), std::string::npos);
}

// A lock of another make: services as declared (a notify characteristic starts at 01, which is no "ready");
// "ready" as soon as any characteristic is subscribed; it keeps what is written and never answers.
class PlainLock : public ble::SimulatedPeripheral {
public:
    // Advertises the gate's name so that the manager links to it although it is no door
    // controller.
    PlainLock()
        : SimulatedPeripheral { std::string { kGate }, -60 }
    {
    }
    struct Write {
        std::string characteristic;
        size_t size;
        ble::WriteType type;
    };
    std::vector<std::string> subscribed;
    std::vector<Write> writes;

protected:
    // Records every subscribe, on or off, but sends the 00 ready only when notifications were
    // enabled.
    void didSubscribe(LinkId link, const ble::Uuid& characteristic, bool enabled) override
    {
        subscribed.push_back(characteristic.toString());
        if (enabled)
            notify(link, characteristic, { 0x00 });
    }
    // Keeps only the characteristic, the length and the write type.
    void didWrite(
        LinkId, const ble::Uuid& characteristic, const std::vector<uint8_t>& data, ble::WriteType type) override
    {
        writes.push_back(Write { characteristic.toString(), data.size(), type });
    }
};

TEST_F(DoorSessionTest, TheLastServiceIsSubscribedOnItsFirstCharacteristicAndWrittenOnItsSecond)
{
    using namespace ble::CharacteristicProperty;
    auto uuid = [](uint16_t value) { return ble::Uuid::from16(value); };
    auto notifyRead = static_cast<uint8_t>(Notify | Read);
    auto writeBoth = static_cast<uint8_t>(Write | WriteWithoutResponse);
    struct Case {
        const char* what;
        std::vector<ble::ServiceSpec> services;
        std::string subscribed;
        std::string written;
        ble::WriteType type;
    };
    // The write type follows the written characteristic: without response when it allows that,
    // otherwise with response. When there are two services, only the last one's characteristics
    // are used.
    const Case cases[] = {
        { "three characteristics",
            { { uuid(0xFFE0),
                { { uuid(0xFFE1), notifyRead, { 0x01 } }, { uuid(0xFFE2), writeBoth, {} },
                    { uuid(0xFFE3), Read, {} } } } },
            "FFE1", "FFE2", ble::WriteType::WithoutResponse },
        { "one characteristic for both",
            { { uuid(0xFFE0), { { uuid(0xFFE1), static_cast<uint8_t>(Notify | Write), { 0x01 } } } } }, "FFE1", "FFE1",
            ble::WriteType::WithResponse },
        { "two services: only the last one counts",
            { { uuid(0xFFD0),
                  { { uuid(0xFFD1), notifyRead, { 0x01 } }, { uuid(0xFFD2), writeBoth, {} },
                      { uuid(0xFFD3), Read, {} } } },
                { uuid(0xFFE0),
                    { { uuid(0xFFE1), notifyRead, { 0x01 } }, { uuid(0xFFE2), Write, {} },
                        { uuid(0xFFE3), Read, {} } } } },
            "FFE1", "FFE2", ble::WriteType::WithResponse },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ble::SimulatedAir::shared().reset();
        auto lock = std::make_shared<PlainLock>();
        for (const auto& service : c.services)
            lock->addService(service);
        ble::SimulatedAir::shared().add(lock);
        start();
        runFor(2s);
        // Exactly one subscription, on the first characteristic of the last service.
        EXPECT_EQ(lock->subscribed, std::vector<std::string> { c.subscribed });
        // Four writes are the frame's four pieces, all to the same characteristic.
        ASSERT_EQ(lock->writes.size(), 4u);
        for (const auto& write : lock->writes) {
            EXPECT_EQ(write.characteristic, c.written);
            EXPECT_EQ(write.type, c.type);
        }
    }
}

TEST(GattManagerUuidTest, AShorterSecondUuidIsNeverEqual)
{
    auto full = *ble::Uuid::fromString("8E7F0001-4B2C-4D1A-9C3E-5F6A7B8C9D0E");
    auto other = *ble::Uuid::fromString("8E7F0002-4B2C-4D1A-9C3E-5F6A7B8C9D0E");
    // A 16-bit UUID whose two bytes equal the leading bytes of the full ones.
    auto shortOne = ble::Uuid::from16(0x8E7F);
    EXPECT_TRUE(GattManager::compareCBUUID(full, full));
    EXPECT_FALSE(GattManager::compareCBUUID(full, other));
    EXPECT_FALSE(GattManager::compareCBUUID(full, shortOne));
    // The first's bytes are compared with the leading bytes of a longer second.
    EXPECT_TRUE(GattManager::compareCBUUID(shortOne, full));
    // An empty first UUID equals only another empty UUID, not one that has bytes.
    EXPECT_FALSE(GattManager::compareCBUUID(ble::Uuid {}, full));
    EXPECT_TRUE(GattManager::compareCBUUID(ble::Uuid {}, ble::Uuid {}));
}

}
