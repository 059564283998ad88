/*
 * Shared support for the Bluetooth tests. Recorder turns each central and peripheral delegate
 * report into one line of text in log, so a test compares what it heard with a plain list. BleTest
 * gives each test a reset simulated air, a fixed clock, and a way to make a central whose state
 * update has already been delivered. A test acts, then drains the run loop or calls runFor, then
 * calls take to collect and clear the lines.
 */
#pragma once

#include "platform/ble/CentralManager.h"
#include "platform/ble/Peripheral.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bletest {

inline std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char digits[3];
    for (auto byte : bytes) {
        // "%02X" gives two upper-case hex digits per byte, and the 3-byte buffer holds them plus
        // the terminator. For example, {0x01, 0xAB} becomes "01AB".
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

// Hears a central and its peripherals and writes down each report as one line, e.g. "discover Gate -50",
// "connect Gate", "disconnect Gate error 7", "value 8E7F0002-... 01". It keeps the peripherals it heard by name.
class Recorder : public ble::CentralManagerDelegate, public ble::PeripheralDelegate {
public:
    void centralManagerDidUpdateState(ble::CentralManager& central) override
    {
        log.push_back(std::string("state ") + ble::toString(central.state()));
    }
    void didDiscoverPeripheral(ble::CentralManager&, const std::shared_ptr<ble::Peripheral>& peripheral,
        const ble::AdvertisementData& advertisement, int rssi) override
    {
        auto name = advertisement.localName.value_or("(nameless)");
        // Devices are keyed by advertised name, so a later device with the same name, or any
        // second nameless one, replaces the earlier entry. The log still gets a line for each.
        heard[name] = peripheral;
        log.push_back("discover " + name + " " + std::to_string(rssi));
    }
    void didConnectPeripheral(ble::CentralManager&, const std::shared_ptr<ble::Peripheral>& peripheral) override
    {
        log.push_back("connect " + nameOf(*peripheral));
    }
    void didFailToConnectPeripheral(
        ble::CentralManager&, const std::shared_ptr<ble::Peripheral>& peripheral, const ble::Error& error) override
    {
        log.push_back("fail " + nameOf(*peripheral) + " " + std::to_string(error.code));
    }
    void didDisconnectPeripheral(ble::CentralManager&, const std::shared_ptr<ble::Peripheral>& peripheral,
        const std::optional<ble::Error>& error) override
    {
        // A disconnection without an error reads as plain "disconnect Gate", which lets tests tell
        // a requested cancel from a drop.
        log.push_back("disconnect " + nameOf(*peripheral) + (error ? " error " + std::to_string(error->code) : ""));
    }
    void didDiscoverServices(ble::Peripheral& peripheral, const std::optional<ble::Error>& error) override
    {
        log.push_back("services " + nameOf(peripheral) + outcome(error, std::to_string(peripheral.services().size())));
    }
    void didDiscoverCharacteristicsForService(
        ble::Peripheral&, const std::shared_ptr<ble::Service>& service, const std::optional<ble::Error>& error) override
    {
        log.push_back("characteristics " + service->uuid().toString()
            + outcome(error, std::to_string(service->characteristics().size())));
    }
    void didUpdateNotificationStateForCharacteristic(ble::Peripheral&,
        const std::shared_ptr<ble::Characteristic>& characteristic, const std::optional<ble::Error>& error) override
    {
        log.push_back("notifying " + characteristic->uuid().toString()
            + outcome(error, characteristic->isNotifying() ? "on" : "off"));
    }
    void didUpdateValueForCharacteristic(ble::Peripheral&, const std::shared_ptr<ble::Characteristic>& characteristic,
        const std::optional<ble::Error>& error) override
    {
        // Only successful reads are kept in values. The log line reports errors as well.
        if (!error)
            values.push_back(characteristic->value());
        log.push_back("value " + characteristic->uuid().toString() + outcome(error, hex(characteristic->value())));
    }
    void didWriteValueForCharacteristic(ble::Peripheral&, const std::shared_ptr<ble::Characteristic>& characteristic,
        const std::optional<ble::Error>& error) override
    {
        log.push_back("written " + characteristic->uuid().toString() + outcome(error, ""));
    }

    std::vector<std::string> take()
    {
        // Moving out leaves log valid but unspecified, so the clear makes it certainly empty for
        // the next reports.
        auto taken = std::move(log);
        log.clear();
        return taken;
    }

    std::vector<std::string> log;
    std::vector<std::vector<uint8_t>> values;
    std::map<std::string, std::shared_ptr<ble::Peripheral>> heard;

private:
    static std::string nameOf(const ble::Peripheral& peripheral) { return peripheral.name().value_or("(nameless)"); }
    static std::string outcome(const std::optional<ble::Error>& error, const std::string& good)
    {
        // An error replaces the good text entirely. An empty good text adds nothing, so a
        // successful write reads "written FFE2".
        if (error)
            return " error " + std::to_string(error->code);
        return good.empty() ? "" : " " + good;
    }
};

// A fixed clock, an empty air and a central whose state update has arrived.
class BleTest : public ::testing::Test {
protected:
    BleTest()
    {
        // The air is a shared singleton, so it is reset here and again in the destructor, keeping
        // devices from one test out of the next.
        ble::SimulatedAir::shared().reset();
        // The clock is pinned to a fixed instant, so timings in each test count from the same
        // point.
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds(1'700'000'000) });
    }
    ~BleTest() override { ble::SimulatedAir::shared().reset(); }

    std::unique_ptr<ble::CentralManager> makeCentral(const std::shared_ptr<Recorder>& receiver)
    {
        auto central = std::make_unique<ble::CentralManager>(receiver);
        // The central posts its state update to a later turn, so one drain delivers it before the
        // caller sees the central.
        foundation::RunLoop::main().drain();
        return central;
    }

    // Moves the fixed clock on in small steps, running whatever comes due.
    static void runFor(std::chrono::milliseconds span)
    {
        // Runs what is already due first, then steps 1 ms at a time and drains after each step.
        // Timers therefore fire at their own millisecond and in order; runFor(50ms) makes 50
        // steps.
        foundation::RunLoop::main().drain();
        for (auto passed = std::chrono::milliseconds(0); passed < span; passed += std::chrono::milliseconds(1)) {
            foundation::Clock::advance(std::chrono::milliseconds(1));
            foundation::RunLoop::main().drain();
        }
    }

    testsupport::TestHome home;
    std::shared_ptr<Recorder> recorder { std::make_shared<Recorder>() };
};

}
