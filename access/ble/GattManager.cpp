#include "access/ble/GattManager.h"

#include "access/ble/DoorKeyFrame.h"
#include "app/AppConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr auto kFrameDelay { std::chrono::milliseconds { 700 } };
const char* const kNoOpenKey { "无效的key" };

// Results completed by every door manager of the process, for the log.
int s_resultCount { 0 };

std::string nameOf(const ble::Peripheral& peripheral) { return peripheral.name().value_or("(no name)"); }

std::string errorText(const std::optional<ble::Error>& error)
{
    if (!error)
        return "no error";
    return "error " + std::to_string(error->code) + " " + error->message;
}

}

std::optional<int> GattManager::codeOf(const foundation::Notification& notification)
{
    if (notification.name != kNotificationName)
        return std::nullopt;
    auto found = notification.userInfo.find(kCodeKey);
    if (found == notification.userInfo.end())
        return std::nullopt;
    return static_cast<int>(foundation::valueAsInteger(found->second));
}

bool GattManager::posted(const foundation::Notification& notification) const
{
    return notification.name == kNotificationName && notification.object == this;
}

void GattManager::post(int code)
{
    foundation::NotificationCenter::defaultCenter().post(
        foundation::Notification { kNotificationName, this, { { kCodeKey, int64_t { code } } } });
}

void GattManager::setUp()
{
    foundation::Log::info("setUp");
    // The old central's links end with it, silently; its controller is no longer held.
    m_targetPeripheral.reset();
    m_linkUp = false;
    m_centrelManager = std::make_unique<ble::CentralManager>(weak_from_this());
}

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
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(foundation::Clock::now().time_since_epoch());
    m_randomData = static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
    setPeripheralDefault();
    m_reader.reset();
}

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

void GattManager::cancelAndScanAgain()
{
    // The controller is dropped without cancelling its link: a rescan may find and take it again.
    m_targetPeripheral.reset();
    m_linkUp = false;
    if (m_centrelManager)
        m_centrelManager->scanForPeripheralsWithServices(std::nullopt);
}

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
    if (name) {
        for (size_t i { 0 }; i < m_gattUserInfoArray.size(); ++i) {
            if (m_gattUserInfoArray[i] == *name) {
                m_fidCount = i;
                ++matches;
            }
        }
    }
    if (name && !name->empty()) {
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
    if (m_countScan >= m_countSearch) {
        central.stopScan();
        setPeripheralDefault();
        post(kNotFound);
    }
}

void GattManager::didConnectPeripheral(ble::CentralManager& central, const std::shared_ptr<ble::Peripheral>& peripheral)
{
    if (!isOurs(central) || !peripheral || !isHeld(*peripheral))
        return;
    ++m_linkCount;
    m_linkUp = true;
    // Each link starts its exchange afresh.
    m_reader.reset();
    peripheral->setDelegate(weak_from_this());
    central.stopScan();
    peripheral->discoverServices(std::nullopt);
    printPeripheralInfo(*peripheral);
    post(kConnected);
}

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
    ++m_reconnectAgain;
    if (anyCounterAtLimit()) {
        m_targetPeripheral.reset();
        m_isConnectAgain = true;
        post(kDisconnected);
        post(kGaveUp);
        return;
    }
    central.connectPeripheral(peripheral);
    post(kDisconnected);
}

bool GattManager::anyCounterAtLimit() const
{
    return std::max({ m_serverAgain, m_charAgain, m_updateAgain, m_reconnectAgain }) >= kFailuresBeforeGivingUp;
}

void GattManager::setUpFailed(int& counter)
{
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
    if (!m_targetPeripheral)
        return;
    auto service = findServiceFromUUIDEx(m_serviceUuid, *m_targetPeripheral);
    if (!service) {
        foundation::Log::info("Could not find service with UUID " + m_serviceUuid.toString()
            + " on peripheral with UUID " + m_targetPeripheral->identifier());
        return;
    }
    auto characteristic = findCharacteristicFromUUIDEx(m_charUuidN, *service);
    if (!characteristic) {
        foundation::Log::info("Could not find characteristic with UUID " + m_charUuidN.toString()
            + " on service with UUID " + m_serviceUuid.toString() + " on peripheral with UUID "
            + m_targetPeripheral->identifier());
        return;
    }
    m_targetPeripheral->readValueForCharacteristic(characteristic);
    m_targetPeripheral->setNotifyValue(on, characteristic);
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
    foundation::Log::debug("result bytes held: " + std::to_string(m_reader.resultBytes()));
    if (error) {
        foundation::Log::info("updateValueForCharacteristic failed");
        return;
    }
    auto step = m_reader.read(characteristic->value());
    if (step.frameRequested)
        sendFrameLater();
    if (step.random)
        m_randomData = *step.random;
    if (!step.result)
        return;

    ++s_resultCount;
    foundation::Log::info("door results so far: " + std::to_string(s_resultCount));
    if (step.result->result == 0) {
        if (m_fidCount < m_gattUserKeyArray.size())
            m_gattOpenKeyString = m_gattUserKeyArray[m_fidCount];
        foundation::Log::info("door opened: " + nameOf(peripheral));
    } else {
        foundation::Log::info("failed! (answer " + std::to_string(step.result->result) + ")");
    }
    transDataToDelegate(step.result->result, step.result->text);
}

void GattManager::sendFrameLater()
{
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
    m_postData.clear();
    if (index >= m_gattUserFIDArray.size()) {
        foundation::Log::warning("key frame not built: no FID entry " + std::to_string(index));
        return;
    }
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
    for (const auto& piece : DoorKeyFrame::pieces(data))
        write(piece);
}

void GattManager::write(const std::vector<uint8_t>& piece)
{
    auto service = findServiceFromUUIDEx(m_serviceUuid, *m_targetPeripheral);
    if (!service) {
        foundation::Log::info("Could not find service with UUID " + m_serviceUuid.toString()
            + " on peripheral with UUID " + m_targetPeripheral->identifier());
        return;
    }
    auto characteristic = findCharacteristicFromUUIDEx(m_charUuidW, *service);
    if (!characteristic) {
        foundation::Log::info("Could not find characteristic with UUID " + m_charUuidW.toString()
            + " on service with UUID " + m_serviceUuid.toString() + " on peripheral with UUID "
            + m_targetPeripheral->identifier());
        return;
    }
    auto type = (characteristic->properties() & ble::CharacteristicProperty::WriteWithoutResponse)
        ? ble::WriteType::WithoutResponse
        : ble::WriteType::WithResponse;
    m_targetPeripheral->writeValue(piece, characteristic, type);
}

void GattManager::transDataToDelegate(int result, const std::string& resultString)
{
    setFlagDefault();
    if (auto delegate = m_delegate.lock())
        delegate->getBleSearchAnswer(result, resultString);
}

bool GattManager::compareCBUUID(const ble::Uuid& first, const ble::Uuid& second)
{
    const auto& a = first.data();
    const auto& b = second.data();
    if (a.size() > b.size() || (a.empty() && !b.empty()))
        return false;
    return std::equal(a.begin(), a.end(), b.begin());
}

std::shared_ptr<ble::Service> GattManager::findServiceFromUUIDEx(
    const ble::Uuid& uuid, const ble::Peripheral& peripheral)
{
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
