/*
 * Drives one door attempt over BLE. The manager scans for an advertised name that matches a listed
 * entry, connects, discovers services and characteristics, and turns on notifications; m_reader
 * then parses what the controller sends. When the reader asks for the key frame, the frame is
 * built after a delay from the matched FID and the connection random and written in 8-byte pieces.
 * A result resets the attempt's state and goes to the delegate. Progress goes out as notifications
 * carrying a code, and failures counted in four counters end the attempt at a limit.
 * m_targetPeripheral, m_linkUp and m_linkCount let late callbacks and timers tell whether they
 * still belong to the current link.
 */
#include "access/ble/GattManager.h"

#include "access/ble/DoorKeyFrame.h"
#include "access/ble/eMBW_MoProtocol.h"
#include "app/AppConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

// The wait between the reader asking for the key frame and the frame being built and written.
constexpr auto kFrameDelay { std::chrono::milliseconds { 700 } };
// What getOpenKey returns while no key has opened a door.
const char* const kNoOpenKey { "无效的key" };

// Results completed by every door manager of the process, for the log.
int s_resultCount { 0 };
// Texts written by translateData from every door manager of the process, for the log.
int s_translateCount { 0 };
// How many getBleNameArray calls it takes to set m_nameTimerDone.
constexpr int kNameTimerSteps { 10 };

std::string nameOf(const ble::Peripheral& peripheral) { return peripheral.name().value_or("(no name)"); }

std::string errorText(const std::optional<ble::Error>& error)
{
    if (!error)
        return "no error";
    return "error " + std::to_string(error->code) + " " + error->message;
}

}

// Reads the code from any notification of this name, whatever its sender; posted is the check for
// this manager's own. The stored integer is narrowed to int.
std::optional<int> GattManager::codeOf(const foundation::Notification& notification)
{
    if (notification.name != kNotificationName)
        return std::nullopt;
    auto found = notification.userInfo.find(kCodeKey);
    if (found == notification.userInfo.end())
        return std::nullopt;
    return static_cast<int>(foundation::valueAsInteger(found->second));
}

// Compares the sender by pointer, so an observer of several managers can pick out this one's
// codes.
bool GattManager::posted(const foundation::Notification& notification) const
{
    return notification.name == kNotificationName && notification.object == this;
}

// The code is stored as int64 under kCodeKey with this manager as the object, which is what codeOf
// and posted read back.
void GattManager::post(int code)
{
    foundation::NotificationCenter::defaultCenter().post(
        foundation::Notification { kNotificationName, this, { { kCodeKey, int64_t { code } } } });
}

// The new central reports through a weak pointer to this manager. If no shared_ptr owns the
// manager, weak_from_this is empty and the central has no one to report to.
void GattManager::setUp()
{
    foundation::Log::info("setUp");
    // The old central's links end with it, silently; its controller is no longer held.
    m_targetPeripheral.reset();
    m_linkUp = false;
    m_centrelManager = std::make_shared<ble::CentralManager>(weak_from_this());
}

// Resets every per-attempt counter and the timers. It then cancels the held link, so that link's
// disconnection arrives as one this manager cancelled.
void GattManager::setFlagDefault()
{
    foundation::Log::info("setFlagDefault");
    m_countScan = 0;
    m_serverAgain = 0;
    m_charAgain = 0;
    m_updateAgain = 0;
    m_reconnectAgain = 0;
    m_fidCount = 0;
    m_isConnectAgain = false;
    m_connectTries = 0;
    if (m_connectTimer)
        m_connectTimer->invalidate();
    m_connectTimer.reset();
    m_nameTimerSteps = 0;
    m_nameTimerDone = false;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(foundation::Clock::now().time_since_epoch());
    // Keeps the low 32 bits of the milliseconds; a random reported by the reader replaces it.
    m_randomData = static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
    setPeripheralDefault();
    m_reader.reset();
}

// countSearch is how many named reports without a match end the scan with kNotFound.
void GattManager::scan(int32_t countSearch)
{
    foundation::Log::info("scan");
    m_countSearch = countSearch;
    cancelAndScanAgain();
}

void GattManager::stopScan()
{
    if (m_centrelManager)
        m_centrelManager->stopScan();
}

// Scans with no service filter.
void GattManager::cancelAndScanAgain()
{
    // The controller is dropped without cancelling its link: a rescan may find and take it again.
    m_targetPeripheral.reset();
    m_linkUp = false;
    if (m_centrelManager)
        m_centrelManager->scanForPeripheralsWithServices(std::nullopt);
}

// The controller is taken out before the cancel, so isHeld is already false when the disconnection
// is reported.
void GattManager::setPeripheralDefault()
{
    if (!m_targetPeripheral)
        return;
    auto peripheral = std::move(m_targetPeripheral);
    m_targetPeripheral.reset();
    m_linkUp = false;
    if (m_centrelManager)
        m_centrelManager->cancelPeripheralConnection(peripheral);
}

std::string GattManager::getOpenKey() const { return m_gattOpenKeyString.empty() ? kNoOpenKey : m_gattOpenKeyString; }

// Only PoweredOn starts a scan; reports from a central that isOurs rejects are ignored.
void GattManager::centralManagerDidUpdateState(ble::CentralManager& central)
{
    if (!isOurs(central))
        return;
    if (central.state() == ble::ManagerState::PoweredOn) {
        central.scanForPeripheralsWithServices(std::nullopt);
        foundation::Log::info("BLE Can Work !");
    } else {
        foundation::Log::info("BLE don't work !!!");
        foundation::Log::info("蓝牙未打开");
    }
}

void GattManager::didDiscoverPeripheral(ble::CentralManager& central,
    const std::shared_ptr<ble::Peripheral>& peripheral, const ble::AdvertisementData& advertisement, int rssi)
{
    if (!isOurs(central) || !peripheral)
        return;
    const auto& name = advertisement.localName;
    foundation::Log::debug("localName:" + name.value_or("(none)"));
    // Reports that were on their way when a controller was taken belong to the finished scan.
    if (m_targetPeripheral)
        return;

    // Every listed entry with that name counts; the last one's FID is used.
    int matches { 0 };
    // For the names ["D1", "D2", "D1"] and a report of "D1", matches is 2 and m_fidCount is 2, so
    // kConnecting goes out twice.
    if (name) {
        for (size_t i { 0 }; i < m_gattUserInfoArray.size(); ++i) {
            if (m_gattUserInfoArray[i] == *name) {
                m_fidCount = i;
                ++matches;
            }
        }
    }
    // Only names that isNormalString accepts count towards the limit, and they count before the
    // match is checked.
    if (isNormalString(name)) {
        ++m_countScan;
        foundation::Log::debug("countScan = " + std::to_string(m_countScan));
    }
    if (matches > 0) {
        central.stopScan();
        m_targetPeripheral = peripheral;
        m_linkUp = false;
        peripheral->setDelegate(weak_from_this());
        central.connectPeripheral(peripheral);
        for (int i { 0 }; i < matches; ++i)
            post(kConnecting);
        return;
    }
    // With countSearch 3, the third counted report with no match stops the scan. A countSearch of
    // 0 or less ends it at the first report with no match.
    if (m_countScan >= m_countSearch) {
        central.stopScan();
        setPeripheralDefault();
        post(kNotFound);
    }
}

// Only the held controller's link counts. Raising m_linkCount makes frame timers from earlier
// links stand down.
void GattManager::didConnectPeripheral(ble::CentralManager& central, const std::shared_ptr<ble::Peripheral>& peripheral)
{
    if (!isOurs(central) || !peripheral || !isHeld(*peripheral))
        return;
    ++m_linkCount;
    m_linkUp = true;
    m_connectTries = 0;
    if (m_connectTimer)
        m_connectTimer->invalidate();
    m_connectTimer.reset();
    // Each link starts its exchange afresh.
    m_reader.reset();
    peripheral->setDelegate(weak_from_this());
    central.stopScan();
    peripheral->discoverServices(std::nullopt);
    printPeripheralInfo(*peripheral);
    post(kConnected);
}

// Reports the failure only. Further tries come from connectPeripheral's timer or from an observer.
void GattManager::didFailToConnectPeripheral(
    ble::CentralManager& central, const std::shared_ptr<ble::Peripheral>& peripheral, const ble::Error& error)
{
    if (!isOurs(central) || !peripheral || !isHeld(*peripheral))
        return;
    foundation::Log::info("Failed to connect to " + nameOf(*peripheral) + ". (" + errorText(error) + ")");
    post(kConnectFailed);
}

void GattManager::didDisconnectPeripheral(ble::CentralManager& central,
    const std::shared_ptr<ble::Peripheral>& peripheral, const std::optional<ble::Error>& error)
{
    if (!isOurs(central) || !peripheral)
        return;
    foundation::Log::info("Disconnect to " + nameOf(*peripheral) + ". (" + errorText(error) + ")");
    // The codes go out last: an observer may start a new try from them.
    if (!isHeld(*peripheral)) {
        // A link this manager cancelled: after a result or a reset nothing more, after the fourth failed
        // set-up the attempt gives up.
        bool givingUp { anyCounterAtLimit() && !m_isConnectAgain };
        // m_isConnectAgain records that the attempt has given up, so later cancelled links post
        // only kDisconnected; setFlagDefault clears it.
        m_isConnectAgain = m_isConnectAgain || givingUp;
        post(kDisconnected);
        if (givingUp)
            post(kGaveUp);
        return;
    }

    // The held controller dropped the link before a result: whatever it had half sent is void, and a
    // frame still waiting for that link is not sent.
    m_linkUp = false;
    m_reader.reset();
    // Connection drops are counted with the set-up failures; at the limit the controller is let go
    // without a cancel.
    ++m_reconnectAgain;
    if (anyCounterAtLimit()) {
        m_targetPeripheral.reset();
        m_isConnectAgain = true;
        post(kDisconnected);
        post(kGaveUp);
        return;
    }
    // Reconnects the same controller directly, without a new scan.
    central.connectPeripheral(peripheral);
    post(kDisconnected);
}

bool GattManager::anyCounterAtLimit() const
{
    // The attempt gives up when any one of the four failure counters reaches
    // kFailuresBeforeGivingUp.
    return std::max({ m_serverAgain, m_charAgain, m_updateAgain, m_reconnectAgain }) >= kFailuresBeforeGivingUp;
}

void GattManager::setUpFailed(int& counter)
{
    // Below the limit, the controller is dropped and the scan starts again. At the limit,
    // cancelling lets didDisconnectPeripheral see anyCounterAtLimit and give up.
    ++counter;
    if (counter >= kFailuresBeforeGivingUp) {
        // The disconnection that the cancel brings ends the attempt with 5 and then 7.
        setPeripheralDefault();
        return;
    }
    cancelAndScanAgain();
}

void GattManager::didDiscoverServices(ble::Peripheral& peripheral, const std::optional<ble::Error>& error)
{
    if (!isHeld(peripheral))
        return;
    if (error) {
        foundation::Log::info("Service discoery was unsuccessfull! error:" + errorText(error));
        setUpFailed(m_serverAgain);
        return;
    }
    // Copied: discovering characteristics must not disturb the list being walked.
    auto services = peripheral.services();
    // Characteristics are asked for on every service, but m_serviceUuid ends as the last one's
    // UUID. Notifications are therefore turned on only in that service's callback.
    for (const auto& service : services) {
        m_serviceUuid = service->uuid();
        peripheral.discoverCharacteristics(std::nullopt, service);
    }
}

void GattManager::didDiscoverCharacteristicsForService(
    ble::Peripheral& peripheral, const std::shared_ptr<ble::Service>& service, const std::optional<ble::Error>& error)
{
    if (!isHeld(peripheral) || !service)
        return;
    if (error) {
        foundation::Log::info("Characteristic discorvery unsuccessfull !!!");
        setUpFailed(m_charAgain);
        return;
    }
    const auto& characteristics = service->characteristics();
    // With three characteristics the first notifies and the second takes writes; with one, it does
    // both. Other counts leave the UUIDs from before.
    if (characteristics.size() == 3) {
        m_charUuidN = characteristics[0]->uuid();
        m_charUuidW = characteristics[1]->uuid();
    } else if (characteristics.size() == 1) {
        m_charUuidN = characteristics[0]->uuid();
        m_charUuidW = characteristics[0]->uuid();
    } else {
        foundation::Log::info("搜索特征字失败");
    }
    if (compareCBUUID(service->uuid(), m_serviceUuid)) {
        foundation::Log::info("turning notifications on for " + m_charUuidN.toString());
        notify(true);
    }
}

void GattManager::notify(bool on)
{
    // Nothing happens without a held controller.
    if (m_targetPeripheral)
        notificationMo(m_serviceUuid, m_charUuidN, *m_targetPeripheral, on);
}

void GattManager::didUpdateNotificationStateForCharacteristic(ble::Peripheral& peripheral,
    const std::shared_ptr<ble::Characteristic>& characteristic, const std::optional<ble::Error>& error)
{
    if (!isHeld(peripheral))
        return;
    // Notifications are asked for once per subscription; the answer is only checked.
    if (!error)
        return;
    foundation::Log::info("特征通知状态变化错误:" + errorText(error) + " characteristic "
        + (characteristic ? characteristic->uuid().toString() : "NULL") + " service " + m_serviceUuid.toString()
        + " peripheral " + peripheral.identifier());
    setUpFailed(m_updateAgain);
}

void GattManager::didUpdateValueForCharacteristic(ble::Peripheral& peripheral,
    const std::shared_ptr<ble::Characteristic>& characteristic, const std::optional<ble::Error>& error)
{
    if (!isHeld(peripheral) || !characteristic)
        return;
    // Read errors are logged and otherwise ignored; the reader keeps what it already holds.
    foundation::Log::debug("result bytes held: " + std::to_string(m_reader.resultBytes()));
    if (error) {
        foundation::Log::info("updateValueForCharacteristic failed");
        return;
    }
    auto step = m_reader.read(characteristic->value());
    // The frame is scheduled before the random is stored. Because building waits for kFrameDelay,
    // a random from this same notification is already in m_randomData when the frame is made.
    if (step.frameRequested)
        sendFrameLater();
    if (step.random)
        m_randomData = *step.random;
    if (!step.result)
        return;

    ++s_resultCount;
    foundation::Log::info("door results so far: " + std::to_string(s_resultCount));
    // An answer of 0 records the key of the matched entry, if the key list has that index.
    if (step.result->result == 0) {
        if (m_fidCount < m_gattUserKeyArray.size())
            m_gattOpenKeyString = m_gattUserKeyArray[m_fidCount];
        foundation::Log::info("door opened: " + nameOf(peripheral));
    } else {
        foundation::Log::info("failed! (answer " + std::to_string(step.result->result) + ")");
    }
    // This resets the attempt and cancels the link before the delegate hears the result.
    transDataToDelegate(step.result->result, step.result->text);
}

void GattManager::sendFrameLater()
{
    // The strong capture keeps the manager alive until the timer fires. The link count and
    // controller captured here identify the link that asked.
    auto self = shared_from_this();
    auto link = m_linkCount;
    auto peripheral = m_targetPeripheral;
    foundation::RunLoop::main().scheduleTimer(kFrameDelay, false, [self, link, peripheral](foundation::Timer&) {
        // Only for the link that asked, while it is up and the matched entry still exists (a reset or a new
        // attempt may have come in between).
        if (!self->m_linkUp || self->m_linkCount != link || self->m_targetPeripheral != peripheral
            || self->m_fidCount >= self->m_gattUserFIDArray.size()) {
            foundation::Log::info("key frame not sent: the link that asked for it is gone");
            return;
        }
        self->getDataForTransWithFID(self->m_fidCount);
        self->translateWithData(self->m_postData);
    });
}

void GattManager::getDataForTransWithFID(size_t index)
{
    // Cleared first, so a refused index or FID leaves no frame from an earlier link to be written.
    m_postData.clear();
    if (index >= m_gattUserFIDArray.size()) {
        foundation::Log::warning("key frame not built: no FID entry " + std::to_string(index));
        return;
    }
    // The scramble byte comes from the configuration on every build.
    auto frame = DoorKeyFrame::build(m_gattUserFIDArray[index], m_randomData, AppConfig::doorScrambleByte());
    if (!frame) {
        foundation::Log::warning(
            "key frame not built: FID entry " + std::to_string(index) + " is not ASCII text of at most 127 characters");
        return;
    }
    m_postData = std::move(*frame);
    foundation::Log::info("key frame: " + std::to_string(m_postData.size()) + " bytes");
}

void GattManager::translateWithData(const std::vector<uint8_t>& data)
{
    if (!m_targetPeripheral)
        return;
    // Each piece is written as a separate write, in order.
    for (const auto& piece : DoorKeyFrame::pieces(data))
        write(piece);
}

void GattManager::write(const std::vector<uint8_t>& piece)
{
    // Dereferences the held controller, so the caller must check that one is held, as
    // translateWithData does.
    writeValueMo(m_serviceUuid, m_charUuidW, *m_targetPeripheral, piece);
}

std::shared_ptr<ble::Characteristic> GattManager::findForRequest(
    const ble::Uuid& serviceUUID, const ble::Uuid& characteristicUUID, ble::Peripheral& p)
{
    // Logs which of the two lookups failed before returning null.
    auto service = findServiceFromUUIDEx(serviceUUID, p);
    if (!service) {
        foundation::Log::info("Could not find service with UUID " + CBUUIDToString(serviceUUID)
            + " on peripheral with UUID " + p.identifier());
        return nullptr;
    }
    auto characteristic = findCharacteristicFromUUIDEx(characteristicUUID, *service);
    if (!characteristic) {
        foundation::Log::info("Could not find characteristic with UUID " + CBUUIDToString(characteristicUUID)
            + " on service with UUID " + CBUUIDToString(serviceUUID) + " on peripheral with UUID " + p.identifier());
        return nullptr;
    }
    return characteristic;
}

void GattManager::writeValueMo(const ble::Uuid& serviceUUID, const ble::Uuid& characteristicUUID, ble::Peripheral& p,
    const std::vector<uint8_t>& data)
{
    auto characteristic = findForRequest(serviceUUID, characteristicUUID, p);
    if (!characteristic)
        return;
    // Writes without response when the characteristic allows it, otherwise with response.
    auto type = (characteristic->properties() & ble::CharacteristicProperty::WriteWithoutResponse)
        ? ble::WriteType::WithoutResponse
        : ble::WriteType::WithResponse;
    p.writeValue(data, characteristic, type);
}

void GattManager::readValueMo(const ble::Uuid& serviceUUID, const ble::Uuid& characteristicUUID, ble::Peripheral& p)
{
    if (auto characteristic = findForRequest(serviceUUID, characteristicUUID, p))
        p.readValueForCharacteristic(characteristic);
}

void GattManager::notificationMo(
    const ble::Uuid& serviceUUID, const ble::Uuid& characteristicUUID, ble::Peripheral& p, bool on)
{
    auto characteristic = findForRequest(serviceUUID, characteristicUUID, p);
    if (!characteristic)
        return;
    // The current value is read once before notifications are switched.
    p.readValueForCharacteristic(characteristic);
    p.setNotifyValue(on, characteristic);
}

// Swaps the two bytes: 0xFFE0 becomes 0xE0FF.
uint16_t GattManager::swap(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

ble::Uuid GattManager::uuidFrom16(uint16_t value)
{
    // Swapped, the number's low byte is its most significant one: the UUID's first byte.
    uint16_t swapped { swap(value) };
    // For 0xFFE0, swapped is 0xE0FF, and the bytes are FF then E0, the number's most significant
    // byte first.
    return *ble::Uuid::fromBytes({ static_cast<uint8_t>(swapped & 0xFFu), static_cast<uint8_t>(swapped >> 8) });
}

void GattManager::writeValue(
    uint16_t serviceUUID, uint16_t characteristicUUID, ble::Peripheral& p, const std::vector<uint8_t>& data)
{
    writeValueMo(uuidFrom16(serviceUUID), uuidFrom16(characteristicUUID), p, data);
}

void GattManager::readValue(uint16_t serviceUUID, uint16_t characteristicUUID, ble::Peripheral& p)
{
    readValueMo(uuidFrom16(serviceUUID), uuidFrom16(characteristicUUID), p);
}

void GattManager::notification(uint16_t serviceUUID, uint16_t characteristicUUID, ble::Peripheral& p, bool on)
{
    notificationMo(uuidFrom16(serviceUUID), uuidFrom16(characteristicUUID), p, on);
}

// ASCII bytes pass as they are, and C2 or C3 pairs become one byte. Anything else, including a
// lead byte at the end, stops the whole write.
void GattManager::translateData(const std::string& text)
{
    ++s_translateCount;
    foundation::Log::debug("texts written: " + std::to_string(s_translateCount));
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size());
    for (size_t i { 0 }; i < text.size(); ++i) {
        auto lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            bytes.push_back(lead);
            continue;
        }
        // Two-byte UTF-8 from C2 and C3 covers U+0080 to U+00FF, the rest of Latin-1.
        auto next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : uint8_t { 0 };
        if ((lead != 0xC2 && lead != 0xC3) || (next & 0xC0u) != 0x80u) {
            foundation::Log::warning("text not written: it has characters beyond Latin-1");
            return;
        }
        // "é" is C3 A9: (0x03 << 6) | 0x29 gives 0xE9.
        bytes.push_back(static_cast<uint8_t>(((lead & 0x03u) << 6) | (next & 0x3Fu)));
        ++i;
    }
    translateWithData(bytes);
}

// Makes up to kConnectTries connection requests, spaced by kConnectRetryDelay. An already
// connected controller needs none, and no timer follows the last try.
void GattManager::connectPeripheral()
{
    if (!m_centrelManager || !m_targetPeripheral || m_targetPeripheral->state() == ble::PeripheralState::Connected)
        return;
    if (m_connectTries >= kConnectTries) {
        foundation::Log::info("connection not tried again: " + std::to_string(kConnectTries) + " tries made");
        return;
    }
    ++m_connectTries;
    foundation::Log::info("connection try " + std::to_string(m_connectTries));
    m_centrelManager->connectPeripheral(m_targetPeripheral);
    if (m_connectTries >= kConnectTries)
        return;
    // The weak capture lets the manager go while a retry is pending; the destructor also cancels
    // that retry.
    std::weak_ptr<GattManager> weak = weak_from_this();
    m_connectTimer = foundation::RunLoop::main().scheduleTimer(kConnectRetryDelay, false, [weak](foundation::Timer&) {
        if (auto self = weak.lock())
            self->connectPeripheral();
    });
}

void GattManager::scanForPeripherals(bool scan)
{
    std::weak_ptr<GattManager> weak = weak_from_this();
    // Runs later on the main run loop. false does nothing, not even a stop, and duplicates are
    // allowed so the same device keeps reporting.
    foundation::RunLoop::main().post([weak, scan] {
        auto self = weak.lock();
        if (!self || !scan || !self->m_centrelManager)
            return;
        self->m_centrelManager->scanForPeripheralsWithServices(
            std::nullopt, ble::ScanOptions { .allowDuplicates = true });
    });
}

void GattManager::getBleNameArray()
{
    if (m_nameTimerDone)
        return;
    // Counted in whole tenths: ten steps of 0.1 added as floating point fall short of 1.0.
    if (++m_nameTimerSteps >= kNameTimerSteps)
        m_nameTimerDone = true;
}

float GattManager::calcDistByRSSI(int rssi)
{
    // 10 to the power (|rssi| - 59) / 20: an rssi of -79 gives 10.0, and -59 gives 1.0.
    double power { (std::abs(static_cast<double>(rssi)) - 59.0) / 20.0 };
    return static_cast<float>(std::pow(10.0, power));
}

std::string GattManager::hexStringFromString(const std::string& text)
{
    return eMBW_MoProtocol::hexStringFromData(text);
}

std::string GattManager::getNormalString() { return eMBW_MoProtocol::getNormalString(); }

bool GattManager::isNormalString(const std::optional<std::string>& text)
{
    return eMBW_MoProtocol::isNormalString(text);
}

std::string GattManager::CBUUIDToString(const ble::Uuid& uuid) { return uuid.isEmpty() ? "NULL" : uuid.toString(); }

void GattManager::didPeripheralSelected(
    const std::shared_ptr<ble::CentralManager>& central, const std::shared_ptr<ble::Peripheral>& peripheral)
{
    // Either pointer null leaves everything as it was.
    if (!central || !peripheral)
        return;
    // The scanner's central reports to this manager from now on; the one made by setUp goes with its links.
    m_centrelManager = central;
    central->setDelegate(weak_from_this());
    m_targetPeripheral = peripheral;
    m_linkUp = false;
    peripheral->setDelegate(weak_from_this());
    central->connectPeripheral(peripheral);
}

GattManager::~GattManager()
{
    if (m_connectTimer)
        m_connectTimer->invalidate();
}

void GattManager::transDataToDelegate(int result, const std::string& resultString)
{
    // Resetting first lets the delegate start a new attempt from its callback. If the delegate is
    // gone, the result is dropped.
    setFlagDefault();
    if (auto delegate = m_delegate.lock())
        delegate->getBleSearchAnswer(result, resultString);
}

bool GattManager::compareCBUUID(const ble::Uuid& first, const ble::Uuid& second)
{
    const auto& a = first.data();
    const auto& b = second.data();
    // Matches when first's bytes are a prefix of second's, so FF E0 matches a 16-byte UUID
    // beginning FF E0, but not the other way round. An empty first matches only an empty second.
    if (a.size() > b.size() || (a.empty() && !b.empty()))
        return false;
    return std::equal(a.begin(), a.end(), b.begin());
}

std::shared_ptr<ble::Service> GattManager::findServiceFromUUIDEx(
    const ble::Uuid& uuid, const ble::Peripheral& peripheral)
{
    // The first service that compareCBUUID accepts is returned, and the characteristic lookup
    // below works the same way.
    for (const auto& service : peripheral.services()) {
        if (compareCBUUID(uuid, service->uuid()))
            return service;
    }
    return nullptr;
}

std::shared_ptr<ble::Characteristic> GattManager::findCharacteristicFromUUIDEx(
    const ble::Uuid& uuid, const ble::Service& service)
{
    for (const auto& characteristic : service.characteristics()) {
        if (compareCBUUID(uuid, characteristic->uuid()))
            return characteristic;
    }
    return nullptr;
}

void GattManager::printPeripheralInfo(const ble::Peripheral& peripheral) const
{
    foundation::Log::debug("----------------------------------------");
    foundation::Log::debug("peripheral " + peripheral.identifier() + " rssi " + std::to_string(peripheral.rssi())
        + " name " + nameOf(peripheral)
        + (peripheral.state() == ble::PeripheralState::Connected ? " connected" : " not connected"));
    foundation::Log::debug("----------------------------------------");
}
