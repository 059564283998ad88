#pragma once

#include "access/ble/DoorExchangeReader.h"
#include "access/ble/GattBLEDelegate.h"
#include "platform/ble/CentralManager.h"
#include "platform/ble/CentralManagerDelegate.h"
#include "platform/ble/Peripheral.h"
#include "platform/ble/PeripheralDelegate.h"
#include "platform/ble/Uuid.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Bluetooth central of one door page. Given the three lists of a decoded key list (controller names,
// FIDs, key strings), it scans for the first advertiser whose local name is listed, connects, discovers the
// controller's service, subscribes to its notify characteristic and runs the key exchange: the controller
// sends its random and asks for the key frame, which goes out 0.7 s later; its answer ends the attempt.
// Progress is posted as "BLENotification" with this manager as the object and the code under "code":
// 2 no listed controller among the named advertisers allowed, 3 found and connecting, 4 connected,
// 5 a link ended, 6 the connection failed, 7 gave up after four failures of one kind (discoveries,
// notification set-ups or drops). The result goes to the delegate.
// Create with std::make_shared; use on the main thread only. Key strings and FIDs never reach the log.
class GattManager : public ble::CentralManagerDelegate,
                    public ble::PeripheralDelegate,
                    public std::enable_shared_from_this<GattManager> {
public:
    static constexpr const char* kNotificationName { "BLENotification" };
    static constexpr const char* kCodeKey { "code" };
    static constexpr int kNotFound { 2 };
    static constexpr int kConnecting { 3 };
    static constexpr int kConnected { 4 };
    static constexpr int kDisconnected { 5 };
    static constexpr int kConnectFailed { 6 };
    static constexpr int kGaveUp { 7 };
    static constexpr int kFailuresBeforeGivingUp { 4 };

    // The code of a "BLENotification", or none for another notification.
    static std::optional<int> codeOf(const foundation::Notification&);
    // Whether the notification is a "BLENotification" posted by this manager.
    bool posted(const foundation::Notification&) const;

    void setGattUserInfoArray(std::vector<std::string> names) { m_gattUserInfoArray = std::move(names); }
    void setGattUserFIDArray(std::vector<std::string> fids) { m_gattUserFIDArray = std::move(fids); }
    void setGattUserKeyArray(std::vector<std::string> keys) { m_gattUserKeyArray = std::move(keys); }
    const std::vector<std::string>& gattUserInfoArray() const { return m_gattUserInfoArray; }

    std::weak_ptr<GattBLEDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<GattBLEDelegate> delegate) { m_delegate = std::move(delegate); }

    // A new central, replacing the previous one (whose links end without a report).
    void setUp();
    // Resets the attempt: counters and flags cleared, a new random, the held controller cancelled and
    // dropped, half-received data forgotten. The lists and the opened key stay.
    void setFlagDefault();
    // Scans every advertiser; gives up (code 2) at the countSearch-th named advertiser that is not listed.
    void scan(int32_t countSearch);
    void stopScan();

    // The key string of the door that last opened through this manager, or "无效的key".
    std::string getOpenKey() const;

    // Builds the key frame for FID entry index with the current random into postData(); leaves postData()
    // empty when there is no such entry or the FID cannot be framed.
    void getDataForTransWithFID(size_t index);
    // Writes the data to the held controller in 8-byte pieces, all at once.
    void translateWithData(const std::vector<uint8_t>& data);

    uint32_t randomData() const { return m_randomData; }
    const std::vector<uint8_t>& postData() const { return m_postData; }
    size_t fidCount() const { return m_fidCount; }
    const std::shared_ptr<ble::Peripheral>& targetPeripheral() const { return m_targetPeripheral; }

    // True when the first UUID's bytes equal the same number of leading bytes of the second; a second UUID
    // shorter than the first is never equal.
    static bool compareCBUUID(const ble::Uuid& first, const ble::Uuid& second);
    static std::shared_ptr<ble::Service> findServiceFromUUIDEx(const ble::Uuid&, const ble::Peripheral&);
    static std::shared_ptr<ble::Characteristic> findCharacteristicFromUUIDEx(const ble::Uuid&, const ble::Service&);

    // ble::CentralManagerDelegate
    void centralManagerDidUpdateState(ble::CentralManager&) override;
    void didDiscoverPeripheral(ble::CentralManager&, const std::shared_ptr<ble::Peripheral>&,
        const ble::AdvertisementData&, int rssi) override;
    void didConnectPeripheral(ble::CentralManager&, const std::shared_ptr<ble::Peripheral>&) override;
    void didFailToConnectPeripheral(
        ble::CentralManager&, const std::shared_ptr<ble::Peripheral>&, const ble::Error&) override;
    void didDisconnectPeripheral(
        ble::CentralManager&, const std::shared_ptr<ble::Peripheral>&, const std::optional<ble::Error>&) override;

    // ble::PeripheralDelegate
    void didDiscoverServices(ble::Peripheral&, const std::optional<ble::Error>&) override;
    void didDiscoverCharacteristicsForService(
        ble::Peripheral&, const std::shared_ptr<ble::Service>&, const std::optional<ble::Error>&) override;
    void didUpdateNotificationStateForCharacteristic(
        ble::Peripheral&, const std::shared_ptr<ble::Characteristic>&, const std::optional<ble::Error>&) override;
    void didUpdateValueForCharacteristic(
        ble::Peripheral&, const std::shared_ptr<ble::Characteristic>&, const std::optional<ble::Error>&) override;

private:
    bool isOurs(const ble::CentralManager& central) const
    {
        return m_centrelManager && &central == m_centrelManager.get();
    }
    bool isHeld(const ble::Peripheral& peripheral) const
    {
        return m_targetPeripheral && &peripheral == m_targetPeripheral.get();
    }
    void post(int code);
    void cancelAndScanAgain();
    void setPeripheralDefault();
    // A failed discovery or notification set-up: scan again, or cancel and drop the controller at the
    // fourth failure of its kind, so that its disconnection gives up with code 7.
    void setUpFailed(int& counter);
    bool anyCounterAtLimit() const;
    void notify(bool on);
    void write(const std::vector<uint8_t>& piece);
    void sendFrameLater();
    void transDataToDelegate(int result, const std::string& resultString);
    void printPeripheralInfo(const ble::Peripheral&) const;

    std::unique_ptr<ble::CentralManager> m_centrelManager;
    std::shared_ptr<ble::Peripheral> m_targetPeripheral;
    // Counts the links made to held controllers; a delayed frame belongs to the link it was asked on.
    uint64_t m_linkCount { 0 };
    bool m_linkUp { false };
    std::vector<std::string> m_gattUserInfoArray;
    std::vector<std::string> m_gattUserFIDArray;
    std::vector<std::string> m_gattUserKeyArray;
    size_t m_fidCount { 0 };
    int32_t m_countSearch { 0 };
    int32_t m_countScan { 0 };
    int m_serverAgain { 0 };
    int m_charAgain { 0 };
    int m_updateAgain { 0 };
    int m_reconnectAgain { 0 };
    bool m_isConnectAgain { false };
    ble::Uuid m_serviceUuid;
    ble::Uuid m_charUuidN;
    ble::Uuid m_charUuidW;
    uint32_t m_randomData { 0 };
    std::vector<uint8_t> m_postData;
    DoorExchangeReader m_reader;
    std::string m_gattOpenKeyString;
    std::weak_ptr<GattBLEDelegate> m_delegate;
};
