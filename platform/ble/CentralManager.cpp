/*
 * Runs the phone's central role over the simulated air. The manager owns a shared CentralCore, and
 * the air, peripherals and queued callbacks reach the core through weak pointers. Each scan start
 * raises scanGeneration, drops queued work and calls hear for every device in the air, sorted by
 * delay and then by signal. hear queues one delayed advertise per device, and advertise reports
 * the device and, with duplicates allowed, arms its own timer for the next report. Every delayed
 * step checks the generation and the scanning flag, so work left from an older scan does nothing.
 */
#include "platform/ble/CentralManager.h"

#include "platform/ble/CentralCore.h"
#include "platform/ble/Peripheral.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/ble/SimulatedPeripheral.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <algorithm>

namespace ble {

namespace {

    ManagerState stateFromSettings()
    {
        // A missing setting reads as "poweredOn". Any other spelling, including "unknown" or
        // "resetting" as toString writes them, is logged and also taken as PoweredOn, so the
        // settings can never produce Unknown or Resetting.
        auto text = foundation::Settings::shared().get("bluetooth_state", "poweredOn");
        if (text == "poweredOn")
            return ManagerState::PoweredOn;
        if (text == "poweredOff")
            return ManagerState::PoweredOff;
        if (text == "unauthorized")
            return ManagerState::Unauthorized;
        if (text == "unsupported")
            return ManagerState::Unsupported;
        foundation::Log::warning("CentralManager: ignoring bluetooth_state \"" + text + "\", taking poweredOn");
        return ManagerState::PoweredOn;
    }

    // Off, unauthorised or unsupported is the resident's problem to hear of; a radio still settling is not.
    void refused(const char* what, ManagerState state)
    {
        auto message = std::string("CentralManager: ") + what + " ignored, Bluetooth is " + toString(state);
        if (state == ManagerState::Unknown || state == ManagerState::Resetting)
            foundation::Log::debug(message);
        else
            foundation::Log::warning(message);
    }

    // True when any wanted UUID is among the advertised ones. An empty wanted list gives false, so
    // a filter that holds an empty vector hears no device, unlike std::nullopt, which hears every
    // device.
    bool advertisesOneOf(const SimulatedPeripheral& device, const std::vector<Uuid>& wanted)
    {
        auto advertised = device.advertisedServices();
        return std::any_of(wanted.begin(), wanted.end(), [&](const Uuid& uuid) {
            return std::find(advertised.begin(), advertised.end(), uuid) != advertised.end();
        });
    }

}

std::shared_ptr<Peripheral> CentralCore::peripheralFor(const std::shared_ptr<SimulatedPeripheral>& device)
{
    // operator[] inserts an empty entry for a device seen for the first time, which is then
    // filled, so every later discovery of the same device returns the same Peripheral object.
    auto& peripheral = peripherals[device.get()];
    if (!peripheral)
        peripheral = std::shared_ptr<Peripheral>(new Peripheral(weak_from_this(), device));
    return peripheral;
}

void CentralCore::hear(const std::shared_ptr<SimulatedPeripheral>& device)
{
    // The device is marked as heard when its report is queued, not when it is delivered, so a
    // second hear during the advertising delay (for example from deviceAppeared) does not queue it
    // twice.
    if (!scanning || !device->isInRange() || heardThisScan.contains(device.get()))
        return;
    if (scanFilter && !advertisesOneOf(*device, *scanFilter))
        return;
    heardThisScan.insert(device.get());
    std::weak_ptr<CentralCore> weakSelf = weak_from_this();
    std::weak_ptr<SimulatedPeripheral> weakDevice = device;
    // The generation is captured so that an advertise queued before a stop and restart finds a
    // newer scanGeneration and returns without reporting.
    auto generation = scanGeneration;
    // scanQueue keeps push order, so a device queued after a slower one waits for it. This is why
    // a scan start sorts devices by advertising delay before calling hear.
    scanQueue.push(device->advertisingDelay(), [weakSelf, weakDevice, generation] {
        if (auto self = weakSelf.lock())
            self->advertise(weakDevice, generation);
    });
}

void CentralCore::advertise(const std::weak_ptr<SimulatedPeripheral>& weakDevice, uint64_t generation)
{
    auto device = weakDevice.lock();
    // Nothing is reported when the device is destroyed, the scan has stopped or a newer scan has
    // started.
    if (!device || !scanning || generation != scanGeneration)
        return;
    auto& devices = SimulatedAir::shared().devices();
    // A device taken out of the air counts as gone quiet in the same way as one that is out of
    // range.
    if (!device->isInRange() || std::find(devices.begin(), devices.end(), device) == devices.end()) {
        // Gone quiet: a scan that hears every advertisement hears it again when it comes back.
        if (allowDuplicates)
            heardThisScan.erase(device.get());
        return;
    }
    auto peripheral = peripheralFor(device);
    // The peripheral's RSSI is refreshed before the report, so the delegate reads the current
    // value from the object it receives.
    peripheral->m_rssi = device->rssi();
    AdvertisementData advertisement { device->localName(), device->advertisedServices(), true };
    // The report may stop the scan or start a new one; only the scan that is still running hears it again.
    auto self = shared_from_this();
    report([&](CentralManagerDelegate& receiver, CentralManager& central) {
        receiver.didDiscoverPeripheral(central, peripheral, advertisement, device->rssi());
    });
    // Checked again after the report, because the delegate may have stopped the scan or restarted
    // it during the callback.
    if (!allowDuplicates || !scanning || generation != scanGeneration)
        return;
    // Each device keeps its own rhythm: the scan queue would hold a quick advertiser behind a slow one.
    std::weak_ptr<CentralCore> weakSelf = self;
    // The timer is not kept, so stopScan cannot cancel it. It becomes harmless because advertise
    // checks the scanning flag and the generation when it fires.
    foundation::RunLoop::main().scheduleTimer(
        device->advertisingInterval(), false, [weakSelf, weakDevice, generation](foundation::Timer&) {
            if (auto core = weakSelf.lock())
                core->advertise(weakDevice, generation);
        });
}

void CentralCore::deviceAppeared(const std::shared_ptr<SimulatedPeripheral>& device)
{
    // A running scan reports the returning device, and a Peripheral that is parked in Connecting
    // waiting for this device tries again.
    hear(device);
    auto found = peripherals.find(device.get());
    if (found != peripherals.end())
        found->second->resumeConnection();
}

// The core is shared so that the air, the peripherals and posted work can hold it by weak pointer
// and find out through owner when the manager is gone.
CentralManager::CentralManager(std::weak_ptr<CentralManagerDelegate> delegate)
    : m_core { std::make_shared<CentralCore>() }
{
    m_core->owner = this;
    m_core->delegate = std::move(delegate);
    // The simulated radio needs no time to power up: its state is known at once, and the delegate hears it
    // on the next turn of the loop, as it would from a phone.
    m_core->state = stateFromSettings();
    SimulatedAir::shared().attach(m_core.get());
    std::weak_ptr<CentralCore> weakCore = m_core;
    // The state is already set, but the update is posted so the delegate never hears it before the
    // constructor has returned. If the manager is destroyed before that turn of the loop, nothing
    // is sent.
    foundation::RunLoop::main().post([weakCore] {
        auto core = weakCore.lock();
        if (!core || !core->owner)
            return;
        core->report([](CentralManagerDelegate& receiver, CentralManager& central) {
            receiver.centralManagerDidUpdateState(central);
        });
    });
}

// owner is cleared first so that nothing after it, including endLink, can reach the delegate.
// Clearing the scan and detaching from the air stop deviceAppeared and queued reports from
// reaching this core.
CentralManager::~CentralManager()
{
    m_core->owner = nullptr;
    m_core->scanning = false;
    m_core->scanQueue.clear();
    SimulatedAir::shared().detach(m_core.get());
    // Links end silently: the devices see them go, the delegates hear nothing.
    for (auto& [device, peripheral] : m_core->peripherals)
        peripheral->endLink(std::nullopt, false);
}

ManagerState CentralManager::state() const { return m_core->state; }

bool CentralManager::isScanning() const { return m_core->scanning; }

void CentralManager::setDelegate(std::weak_ptr<CentralManagerDelegate> delegate)
{
    m_core->delegate = std::move(delegate);
}

void CentralManager::scanForPeripheralsWithServices(
    const std::optional<std::vector<Uuid>>& serviceUuids, ScanOptions options)
{
    // Only PoweredOn allows a scan. For example, a manager still in Unknown right after creation
    // refuses it with a debug message only.
    if (m_core->state != ManagerState::PoweredOn) {
        refused("scan", m_core->state);
        return;
    }
    // A restart drops the reports still queued and the heard set, so every device in range is
    // reported again, even during a scan already running.
    m_core->scanQueue.clear();
    m_core->heardThisScan.clear();
    m_core->scanning = true;
    m_core->scanFilter = serviceUuids;
    m_core->allowDuplicates = options.allowDuplicates;
    ++m_core->scanGeneration;
    auto devices = SimulatedAir::shared().devices();
    // Example: C has a 50 ms delay at -90, B 100 ms at -60 and A 100 ms at -80, giving the order
    // C, B, A. stable_sort keeps the air's order on a full tie.
    std::stable_sort(devices.begin(), devices.end(), [](auto& a, auto& b) {
        if (a->advertisingDelay() != b->advertisingDelay())
            return a->advertisingDelay() < b->advertisingDelay();
        return a->rssi() > b->rssi();
    });
    for (auto& device : devices)
        m_core->hear(device);
}

void CentralManager::stopScan()
{
    // The generation is left unchanged. Pending duplicate timers still stop, because advertise
    // also checks the scanning flag.
    m_core->scanning = false;
    m_core->scanQueue.clear();
    m_core->heardThisScan.clear();
}

void CentralManager::connectPeripheral(const std::shared_ptr<Peripheral>& peripheral)
{
    // The peripheral must come from this manager's core. One found by another manager, or whose
    // core is gone, locks to a different pointer or to null.
    if (!peripheral || peripheral->m_central.lock() != m_core) {
        foundation::Log::warning("CentralManager: connect ignored, the peripheral is not this central's");
        return;
    }
    if (m_core->state != ManagerState::PoweredOn) {
        refused("connect", m_core->state);
        return;
    }
    // While connecting this does nothing. A link already up gets its didConnectPeripheral again.
    peripheral->connect();
}

void CentralManager::cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral)
{
    if (!peripheral || peripheral->m_central.lock() != m_core) {
        foundation::Log::warning("CentralManager: cancel ignored, the peripheral is not this central's");
        return;
    }
    // Unlike connect, this is not gated on the Bluetooth state, so a link can be cancelled while
    // powered off.
    peripheral->cancel();
}

}
