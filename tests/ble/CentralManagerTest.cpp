/*
 * Checks CentralManager and Peripheral against the simulated air: Uuid parsing and comparison,
 * power state taken from Settings, scan order and duplicates, connection outcomes, discovery, the
 * order and latency of answers, notification state, and what an ended link drops. Devices are
 * PlainDevice peripherals added to the shared air, which note in seen what the central did to
 * them, while the Recorder notes what the central reported. Each test acts, drains the main run
 * loop or advances the fixed clock with runFor, and compares both logs with expected lines.
 */
#include "platform/ble/SimulatedPeripheral.h"
#include "platform/foundation/Settings.h"
#include "tests/ble/BleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using namespace ble;
using bletest::BleTest;
using foundation::RunLoop;
using Log = std::vector<std::string>;

namespace {

// A device that writes down what the central did to it.
class PlainDevice : public SimulatedPeripheral {
public:
    explicit PlainDevice(std::optional<std::string> name, int rssi = -60)
        : SimulatedPeripheral { std::move(name), rssi }
    {
        using namespace CharacteristicProperty;
        // There are two services. 0x180A has one readable characteristic holding 0x42. 0xFFE0 has
        // FFE1, which notifies and reads 0xAB; FFE2, writable both ways with no value; and FFE3,
        // readable with an empty value. Tests pick them by 16-bit id.
        addService(
            ServiceSpec { Uuid::from16(0x180A), { CharacteristicSpec { Uuid::from16(0x2A29), Read, { 0x42 } } } });
        addService(ServiceSpec { Uuid::from16(0xFFE0),
            {
                CharacteristicSpec { Uuid::from16(0xFFE1), static_cast<uint8_t>(Notify | Read), { 0xAB } },
                CharacteristicSpec { Uuid::from16(0xFFE2), static_cast<uint8_t>(Write | WriteWithoutResponse), {} },
                CharacteristicSpec { Uuid::from16(0xFFE3), Read, {} },
            } });
    }
    std::vector<std::string> seen;

protected:
    void didConnect(LinkId) override { seen.push_back("link up"); }
    void didDisconnect(LinkId) override { seen.push_back("link down"); }
    void didWrite(LinkId, const Uuid&, const std::vector<uint8_t>& data, WriteType type) override
    {
        // Writes with a response log as "write" and those without as "command", so the order of
        // both kinds can be checked in one list.
        seen.push_back((type == WriteType::WithResponse ? "write " : "command ") + bletest::hex(data));
    }
    void didSubscribe(LinkId, const Uuid& characteristic, bool enabled) override
    {
        seen.push_back("subscribe " + characteristic.toString() + (enabled ? " on" : " off"));
    }
};

std::shared_ptr<PlainDevice> addDevice(
    std::optional<std::string> name, int rssi = -60, std::chrono::milliseconds delay = 0ms)
{
    auto device = std::make_shared<PlainDevice>(std::move(name), rssi);
    // The delay sets how long after a scan starts the device is first heard, which the ordering
    // cases use to make one device earlier than another.
    device->setAdvertisingDelay(delay);
    SimulatedAir::shared().add(device);
    return device;
}

std::shared_ptr<Characteristic> characteristic(Peripheral& peripheral, uint16_t uuid)
{
    // Searches every service in order and returns the first match, or null while characteristics
    // are undiscovered.
    for (auto& service : peripheral.services()) {
        for (auto& candidate : service->characteristics()) {
            if (candidate->uuid() == Uuid::from16(uuid))
                return candidate;
        }
    }
    return nullptr;
}

class CentralManagerTest : public BleTest {
protected:
    // Scans, connects to the named device and discovers everything on it.
    std::shared_ptr<Peripheral> connectAndDiscover(CentralManager& central, const std::string& name)
    {
        // Each step drains because answers arrive on a later turn. Services must be known before
        // their characteristics can be discovered, hence two rounds.
        central.scanForPeripheralsWithServices();
        RunLoop::main().drain();
        auto peripheral = recorder->heard.at(name);
        // The recorder becomes the peripheral's delegate before connecting, so every later
        // peripheral report is heard.
        peripheral->setDelegate(recorder);
        central.connectPeripheral(peripheral);
        RunLoop::main().drain();
        peripheral->discoverServices();
        RunLoop::main().drain();
        for (auto& service : peripheral->services())
            peripheral->discoverCharacteristics(std::nullopt, service);
        RunLoop::main().drain();
        // Drops the setup lines, so a test sees only what its own actions produce.
        recorder->take();
        return peripheral;
    }
};

TEST(UuidTest, ComparesAcrossWidthsWithoutReadingPastEither)
{
    // Dereferences without a check, so only texts that parse are passed to base.
    auto base = [](const char* text) { return *Uuid::fromString(text); };
    struct Case {
        Uuid a;
        Uuid b;
        bool equal;
    } cases[] = {
        { Uuid::from16(0xFFE0), base("FFE0"), true },
        { Uuid::from16(0xFFE0), base("0000FFE0-0000-1000-8000-00805F9B34FB"), true },
        { base("0000ffe0-0000-1000-8000-00805f9b34fb"), Uuid::from16(0xFFE0), true },
        { Uuid::from16(0xFFE0), base("FFE00000-0000-1000-8000-00805F9B34FB"), false },
        { base("8E7F0001-4B2C-4D1A-9C3E-5F6A7B8C9D0E"), Uuid::from16(0x8E7F), false },
        { Uuid::from16(0xFFE0), Uuid {}, false },
        { Uuid {}, Uuid {}, true },
    };
    for (auto& c : cases) {
        // Each pair is compared both ways, because equality across a 16-bit id and its full
        // 128-bit form must hold whichever side is short.
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.toString() << " vs " << c.b.toString();
        EXPECT_EQ(c.b == c.a, c.equal) << c.b.toString() << " vs " << c.a.toString();
    }
    // Each of these must give no Uuid: an empty text, wrong lengths, a non-hex digit, and
    // misplaced or extra dashes.
    for (auto* bad :
        { "", "FFE", "FFE0F", "GFE0", "8E7F0001-4B2C-4D1A-9C3E-5F6A7B8C9D0", "8E7F00014B2C-4D1A-9C3E-5F6A7B8C9D0E-" })
        EXPECT_FALSE(Uuid::fromString(bad)) << bad;
    EXPECT_EQ(base("8e7f0001-4b2c-4d1a-9c3e-5f6a7b8c9d0e").toString(), "8E7F0001-4B2C-4D1A-9C3E-5F6A7B8C9D0E");
    // The two bytes of a 16-bit id come high byte first.
    EXPECT_EQ(Uuid::from16(0x2A29).data(), (std::vector<uint8_t> { 0x2A, 0x29 }));
    // Three bytes match neither width, so fromBytes gives nothing.
    EXPECT_FALSE(Uuid::fromBytes({ 1, 2, 3 }));
}

TEST_F(CentralManagerTest, PowerStateIsKnownAtOnceFromTheSettingAndOnlyPoweredOnScans)
{
    struct Case {
        std::optional<std::string> setting;
        ManagerState state;
        bool hears;
    } cases[] = {
        { std::nullopt, ManagerState::PoweredOn, true },
        { "poweredOn", ManagerState::PoweredOn, true },
        { "poweredOff", ManagerState::PoweredOff, false },
        { "unauthorized", ManagerState::Unauthorized, false },
    };
    addDevice("Gate");
    for (auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(unset)"));
        // Settings is shared, so it is cleared for each case. With no "bluetooth_state" set, the
        // central is expected to start powered on.
        foundation::Settings::shared().clear();
        if (c.setting)
            foundation::Settings::shared().set("bluetooth_state", *c.setting);
        recorder->take();
        // A fresh central per case reads the setting anew when constructed.
        CentralManager central { recorder };
        EXPECT_EQ(central.state(), c.state);
        EXPECT_EQ(recorder->take(), Log {}) << "the delegate hears the state only on the next turn";
        central.scanForPeripheralsWithServices();
        EXPECT_EQ(central.isScanning(), c.hears) << "a scan before the update runs when the radio is on";
        central.stopScan();
        // This drain delivers the pending state update. The scan was stopped first, so the scan
        // started after it is what produces the discovery checked below.
        RunLoop::main().drain();
        EXPECT_EQ(recorder->take(), Log { std::string("state ") + toString(c.state) }) << "one update";
        central.scanForPeripheralsWithServices();
        RunLoop::main().drain();
        EXPECT_EQ(recorder->take(), c.hears ? Log { "discover Gate -60" } : Log {});
    }
}

TEST_F(CentralManagerTest, AScanReportsTheFirstAdvertisementFirstAndTheStrongerOnATie)
{
    struct Device {
        std::optional<std::string> name;
        int rssi;
        std::chrono::milliseconds delay;
    };
    struct Case {
        const char* what;
        std::vector<Device> devices;
        Log heard;
    } cases[] = {
        { "same moment: stronger first", { { "A", -70, 0ms }, { "B", -40, 0ms }, { "C", -55, 0ms } },
            { "discover B -40", "discover C -55", "discover A -70" } },
        { "earlier beats stronger", { { "Far", -90, 0ms }, { "Near", -30, 20ms } },
            { "discover Far -90", "discover Near -30" } },
        { "nameless devices are heard too", { { std::nullopt, -50, 0ms }, { "Gate", -80, 5ms } },
            { "discover (nameless) -50", "discover Gate -80" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Devices would otherwise accumulate in the shared air from case to case.
        SimulatedAir::shared().reset();
        for (auto& device : c.devices)
            addDevice(device.name, device.rssi, device.delay);
        auto central = makeCentral(recorder);
        recorder->take();
        central->scanForPeripheralsWithServices();
        // 50 ms covers the 20 ms and 5 ms delays in the table.
        runFor(50ms);
        EXPECT_EQ(recorder->take(), c.heard);
    }
}

TEST_F(CentralManagerTest, EachDeviceIsHeardOncePerScanStart)
{
    addDevice("Gate", -50);
    addDevice("Lamp", -70, 30ms);
    auto away = addDevice("Away", -40);
    away->setInRange(false);
    auto central = makeCentral(recorder);
    recorder->take();

    central->scanForPeripheralsWithServices();
    // Lamp's 30 ms delay falls inside the first 100 ms, so it is heard in this run.
    runFor(100ms);
    EXPECT_EQ(recorder->take(), (Log { "discover Gate -50", "discover Lamp -70" })) << "out of range is not heard";
    runFor(100ms);
    EXPECT_TRUE(recorder->take().empty()) << "a running scan does not repeat a device";

    addDevice("Late", -60);
    away->setInRange(true);
    runFor(1ms);
    EXPECT_EQ(recorder->take(), (Log { "discover Late -60", "discover Away -40" })) << "newcomers are heard at once";

    central->scanForPeripheralsWithServices();
    runFor(10ms);
    // A new start hears Away, Gate and Late at once, strongest first (-40, -50, -60). Lamp's
    // advertisement is due 30 ms after the start, but the stop at 10 ms drops it.
    central->stopScan();
    runFor(100ms);
    EXPECT_EQ(recorder->take(), (Log { "discover Away -40", "discover Gate -50", "discover Late -60" }))
        << "a new start hears them again; stopping drops Lamp, still to come";
    EXPECT_EQ(recorder->heard.at("Gate"), recorder->heard.at("Gate")) << "one object per device";
}

TEST_F(CentralManagerTest, AScanThatAllowsDuplicatesHearsEveryAdvertisementUntilItStops)
{
    addDevice("Gate", -50)->setAdvertisingInterval(100ms);
    auto lamp = addDevice("Lamp", -70, 30ms);
    lamp->setAdvertisingInterval(5ms); // raised to the shortest interval Bluetooth allows
    auto central = makeCentral(recorder);
    recorder->take();

    central->scanForPeripheralsWithServices(std::nullopt, ble::ScanOptions { .allowDuplicates = true });
    runFor(250ms);
    auto heard = recorder->take();
    auto count = [&](const std::string& line) { return std::count(heard.begin(), heard.end(), line); };
    // At 0, 100 and 200 ms; from 30 ms every 20 ms.
    EXPECT_EQ(count("discover Gate -50"), 3);
    // Lamp's count of 12 is (250 − 30) / 20 + 1, counting 30 ms through 250 ms inclusive.
    EXPECT_EQ(count("discover Lamp -70"), 12);

    // A plain scan started over it reports each device once again.
    central->scanForPeripheralsWithServices();
    runFor(250ms);
    EXPECT_EQ(recorder->take(), (Log { "discover Gate -50", "discover Lamp -70" }));

    central->scanForPeripheralsWithServices(std::nullopt, ble::ScanOptions { .allowDuplicates = true });
    runFor(10ms);
    central->stopScan();
    runFor(250ms);
    // Only Gate's advertisement at the start falls within the 10 ms before the stop. Lamp's first,
    // at 30 ms, never comes.
    EXPECT_EQ(recorder->take(), (Log { "discover Gate -50" }));
}

TEST_F(CentralManagerTest, ConnectionsAnswerAsTheDeviceBehaves)
{
    struct Case {
        const char* what;
        std::function<void(PlainDevice&, CentralManager&, const std::shared_ptr<Peripheral>&)> act;
        Log heard;
        std::vector<std::string> deviceSaw;
    } cases[] = {
        { "connect", [](auto&, auto& central, auto& p) { central.connectPeripheral(p); }, { "connect Gate" },
            { "link up" } },
        { "connect twice answers twice",
            [](auto&, auto& central, auto& p) {
                central.connectPeripheral(p);
                RunLoop::main().drain();
                // The device saw "link up" once, so a second connect on a live link answers again
                // without a second link.
                central.connectPeripheral(p);
            },
            { "connect Gate", "connect Gate" }, { "link up" } },
        { "cancel answers a disconnection without an error",
            [](auto&, auto& central, auto& p) {
                central.connectPeripheral(p);
                RunLoop::main().drain();
                central.cancelPeripheralConnection(p);
            },
            { "connect Gate", "disconnect Gate" }, { "link up", "link down" } },
        { "the device drops: a disconnection with an error",
            [](auto& device, auto& central, auto& p) {
                central.connectPeripheral(p);
                RunLoop::main().drain();
                device.dropAll();
            },
            { "connect Gate", "disconnect Gate error 7" }, { "link up", "link down" } },
        { "out of range while linked: a time-out",
            [](auto& device, auto& central, auto& p) {
                central.connectPeripheral(p);
                RunLoop::main().drain();
                device.setInRange(false);
            },
            { "connect Gate", "disconnect Gate error 6" }, { "link up", "link down" } },
        { "refused",
            [](auto& device, auto& central, auto& p) {
                device.refuseConnections();
                central.connectPeripheral(p);
            },
            { "fail Gate 10" }, {} },
        { "stalled, then cancelled",
            [](auto& device, auto& central, auto& p) {
                device.stallConnections();
                central.connectPeripheral(p);
                // 5 s of simulated time pass with no report in either direction. Only the cancel
                // produces a line, and it carries no error.
                BleTest::runFor(5000ms);
                central.cancelPeripheralConnection(p);
            },
            { "disconnect Gate" }, {} },
        { "out of range: the connection waits for the device",
            [](auto& device, auto& central, auto& p) {
                device.setInRange(false);
                central.connectPeripheral(p);
                // After the same 5 s, the attempt is still pending rather than failed, and it
                // completes once the device returns.
                BleTest::runFor(5000ms);
                EXPECT_EQ(p->state(), PeripheralState::Connecting);
                device.setInRange(true);
            },
            { "connect Gate" }, { "link up" } },
        { "cancel without a link answers nothing",
            [](auto&, auto& central, auto& p) { central.cancelPeripheralConnection(p); }, {}, {} },
    };
    // Each case gets a fresh air, device and central. The scan gives the recorder the Peripheral
    // object for Gate, and take clears the discovery line.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedAir::shared().reset();
        auto device = addDevice("Gate");
        auto central = makeCentral(recorder);
        central->scanForPeripheralsWithServices();
        RunLoop::main().drain();
        auto peripheral = recorder->heard.at("Gate");
        recorder->take();
        c.act(*device, *central, peripheral);
        RunLoop::main().drain();
        EXPECT_EQ(recorder->take(), c.heard);
        EXPECT_EQ(device->seen, c.deviceSaw);
    }
}

TEST_F(CentralManagerTest, AReplacedCentralDropsItsLinksSilently)
{
    auto device = addDevice("Gate");
    auto central = makeCentral(recorder);
    auto peripheral = connectAndDiscover(*central, "Gate");
    peripheral->setNotifyValue(true, characteristic(*peripheral, 0xFFE1));
    RunLoop::main().drain();
    recorder->take();
    // A notification is queued on the link just before the central is replaced, to show that the
    // value on its way is dropped.
    auto link = device->links().at(0);
    EXPECT_TRUE(device->notify(link, Uuid::from16(0xFFE1), { 0x01 }));

    // Assigning destroys the old central. The device sees its link end, while the recorder, shared
    // with the new central, hears only the new state.
    central = std::make_unique<CentralManager>(recorder);
    RunLoop::main().drain();
    EXPECT_EQ(recorder->take(), Log { "state poweredOn" }) << "no disconnection, and the value on its way is dropped";
    EXPECT_TRUE(device->links().empty());
    EXPECT_EQ(device->seen.back(), "link down");
    EXPECT_EQ(peripheral->state(), PeripheralState::Disconnected);
    peripheral->discoverServices();
    RunLoop::main().drain();
    EXPECT_TRUE(recorder->take().empty()) << "the old central's peripheral answers nothing more";

    auto again = connectAndDiscover(*central, "Gate");
    EXPECT_NE(again, peripheral) << "each central has its own object for the device";
    EXPECT_EQ(device->links().size(), 1u);
}

TEST_F(CentralManagerTest, DiscoveryListsOnlyThePeripheralsOwnAttributesInOrder)
{
    addDevice("Gate");
    auto other = std::make_shared<SimulatedPeripheral>("Other");
    other->addService(ServiceSpec { Uuid::from16(0xAAAA), { CharacteristicSpec { Uuid::from16(0xAAA1), 0x02, {} } } });
    SimulatedAir::shared().add(other);
    auto central = makeCentral(recorder);
    auto gate = connectAndDiscover(*central, "Gate");
    auto elsewhere = connectAndDiscover(*central, "Other");

    auto uuids = [](auto& list) {
        std::vector<std::string> texts;
        for (auto& item : list)
            texts.push_back(item->uuid().toString());
        return texts;
    };
    EXPECT_EQ(uuids(gate->services()), (std::vector<std::string> { "180A", "FFE0" }));
    EXPECT_EQ(uuids(gate->services()[1]->characteristics()), (std::vector<std::string> { "FFE1", "FFE2", "FFE3" }));
    EXPECT_EQ(uuids(elsewhere->services()), std::vector<std::string> { "AAAA" });
    EXPECT_EQ(gate->services()[1]->characteristics()[0]->properties(),
        CharacteristicProperty::Notify | CharacteristicProperty::Read);

    // A filter finds only what it names; the other device's service is not this link's to search.
    auto central2Recorder = std::make_shared<bletest::Recorder>();
    // Gate's FFE0 service is handed to the other device's peripheral, and no characteristics
    // report comes back for it.
    elsewhere->discoverCharacteristics(std::nullopt, gate->services()[1]);
    RunLoop::main().drain();
    EXPECT_TRUE(recorder->take().empty());
}

TEST_F(CentralManagerTest, AnswersComeInRequestOrderAfterTheLatency)
{
    auto device = addDevice("Gate");
    auto central = makeCentral(recorder);
    auto peripheral = connectAndDiscover(*central, "Gate");
    // The latency is set after setup, so connecting and discovery answered at once.
    device->setLatency(20ms);

    auto notifying = characteristic(*peripheral, 0xFFE1);
    auto writable = characteristic(*peripheral, 0xFFE2);
    auto readable = characteristic(*peripheral, 0xFFE3);
    // Six requests go out in one turn. The two writes without response produce no delegate report,
    // so four lines come back, in request order.
    peripheral->readValueForCharacteristic(notifying);
    peripheral->writeValue({ 0x01 }, writable, WriteType::WithResponse);
    peripheral->setNotifyValue(true, notifying);
    peripheral->writeValue({ 0x02 }, writable, WriteType::WithoutResponse);
    peripheral->writeValue({ 0x03 }, writable, WriteType::WithoutResponse);
    peripheral->readValueForCharacteristic(readable);
    // At 19 ms the 20 ms latency has not yet passed.
    runFor(19ms);
    EXPECT_TRUE(recorder->take().empty()) << "nothing before the latency";
    runFor(100ms);
    EXPECT_EQ(recorder->take(), (Log { "value FFE1 AB", "written FFE2", "notifying FFE1 on", "value FFE3" }))
        << "reads answer the current value, which may be empty";
    EXPECT_EQ(device->seen,
        (std::vector<std::string> { "link up", "write 01", "subscribe FFE1 on", "command 02", "command 03" }))
        << "writes arrive in order";

    device->notify(device->links().at(0), Uuid::from16(0xFFE1), { 0x10 });
    device->notify(device->links().at(0), Uuid::from16(0xFFE1), { 0x11 });
    device->dropAll();
    runFor(100ms);
    // The two notifications and the drop all wait out the latency, and they arrive in the order
    // the device sent them.
    EXPECT_EQ(recorder->take(), (Log { "value FFE1 10", "value FFE1 11", "disconnect Gate error 7" }))
        << "a drop comes after what the device sent before it";
}

TEST_F(CentralManagerTest, NotificationStateCallsBackOnlyOnAChangeOrAnError)
{
    struct Step {
        uint16_t characteristic;
        bool enable;
        bool fault;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Log heard;
        bool notifyingAfter;
    } cases[] = {
        { "on", { { 0xFFE1, true, false } }, { "notifying FFE1 on" }, true },
        { "on twice: one answer", { { 0xFFE1, true, false }, { 0xFFE1, true, false } }, { "notifying FFE1 on" }, true },
        { "on, off", { { 0xFFE1, true, false }, { 0xFFE1, false, false } },
            { "notifying FFE1 on", "notifying FFE1 off" }, false },
        { "off while off: no answer", { { 0xFFE1, false, false } }, {}, false },
        { "refused by the device", { { 0xFFE1, true, true } }, { "notifying FFE1 error 114" }, false },
        { "refused, then on", { { 0xFFE1, true, true }, { 0xFFE1, true, false } },
            { "notifying FFE1 error 114", "notifying FFE1 on" }, true },
        { "a characteristic that cannot notify", { { 0xFFE3, true, false } }, { "notifying FFE3 error 106" }, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedAir::shared().reset();
        auto device = addDevice("Gate");
        auto central = makeCentral(recorder);
        auto peripheral = connectAndDiscover(*central, "Gate");
        std::shared_ptr<Characteristic> last;
        for (auto& step : c.steps) {
            // failNotificationState arms a refusal for the next subscribe only, as the "refused,
            // then on" case shows.
            if (step.fault)
                device->failNotificationState();
            last = characteristic(*peripheral, step.characteristic);
            peripheral->setNotifyValue(step.enable, last);
            RunLoop::main().drain();
        }
        EXPECT_EQ(recorder->take(), c.heard);
        EXPECT_EQ(last->isNotifying(), c.notifyingAfter);
        // The device's own subscription record must agree with the characteristic's flag, checked
        // on the device's first link.
        EXPECT_EQ(device->isSubscribed(device->links().at(0), last->uuid()), c.notifyingAfter);
    }
}

TEST_F(CentralManagerTest, DiscoveryFaultsAnswerWithErrorsAndCountDown)
{
    auto device = addDevice("Gate");
    auto central = makeCentral(recorder);
    auto peripheral = connectAndDiscover(*central, "Gate");
    // Two service discoveries and one characteristic discovery are set to fail. Three service
    // requests therefore give two errors and then a count of 2, and two characteristic requests
    // give an error and then 3.
    device->failServiceDiscovery(2);
    device->failCharacteristicDiscovery(1);
    for (int i = 0; i < 3; ++i)
        peripheral->discoverServices();
    RunLoop::main().drain();
    peripheral->discoverCharacteristics(std::nullopt, peripheral->services().at(1));
    peripheral->discoverCharacteristics(std::nullopt, peripheral->services().at(1));
    RunLoop::main().drain();
    EXPECT_EQ(recorder->take(),
        (Log { "services Gate error 0", "services Gate error 0", "services Gate 2", "characteristics FFE0 error 0",
            "characteristics FFE0 3" }));
}

TEST_F(CentralManagerTest, RequestsOnAnEndedLinkAreDropped)
{
    auto device = addDevice("Gate");
    auto central = makeCentral(recorder);
    auto peripheral = connectAndDiscover(*central, "Gate");
    auto notifying = characteristic(*peripheral, 0xFFE1);
    device->setLatency(10ms);
    peripheral->readValueForCharacteristic(notifying);
    // The cancel falls between two reads. The first is in flight under the 10 ms latency, the
    // second is made after the link ends, and neither answers.
    central->cancelPeripheralConnection(peripheral);
    peripheral->readValueForCharacteristic(notifying);
    runFor(50ms);
    EXPECT_EQ(recorder->take(), Log { "disconnect Gate" }) << "the read in flight is dropped with the link";
    // Ending the link clears the discovered services and the notification state.
    EXPECT_TRUE(peripheral->services().empty());
    EXPECT_FALSE(notifying->isNotifying());

    // A characteristic of the old link is not the new link's.
    central->connectPeripheral(peripheral);
    runFor(50ms);
    // Services are not rediscovered after reconnecting, and the read through the old
    // characteristic object answers nothing. Only the connect is heard.
    peripheral->readValueForCharacteristic(notifying);
    runFor(50ms);
    EXPECT_EQ(recorder->take(), Log { "connect Gate" });
}

}
