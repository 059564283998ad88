#pragma once

#include "access/ble/DoorExchangeReader.h"
#include "access/ble/GattBLEDelegate.h"
#include "access/ble/ScannerDelegate.h"
#include "platform/ble/CentralManager.h"
#include "platform/ble/CentralManagerDelegate.h"
#include "platform/ble/Peripheral.h"
#include "platform/ble/PeripheralDelegate.h"
#include "platform/ble/Uuid.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <chrono>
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
                    public ScannerDelegate,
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
    static constexpr int kConnectTries { 5 };
    static constexpr std::chrono::seconds kConnectRetryDelay { 2 };

    GattManager() = default;
    ~GattManager() override;
    GattManager(const GattManager&) = delete;
    GattManager& operator=(const GattManager&) = delete;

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
    // Writes the text's bytes in Latin-1, the single-byte encoding, like a frame; nothing for text that has
    // characters beyond it or is not UTF-8.
    void translateData(const std::string& text);

    // Connects the held controller when it is not connected: a try now and, while the link is not up, another
    // every 2 seconds, five in all. The count starts again once a link is up or the attempt is reset.
    void connectPeripheral();
    int connectTries() const { return m_connectTries; }
    // Soon after the call, on the main loop: with true, a scan of every advertiser that reports each
    // advertisement (duplicates allowed); with false nothing.
    void scanForPeripherals(bool scan);
    // One step of the name timer: a tenth more, and at the tenth step nameTimerDone() is set.
    void getBleNameArray();
    bool nameTimerDone() const { return m_nameTimerDone; }

    // A distance estimate in metres from a signal strength in dBm: 10 ^ ((|rssi| - 59) / 20).
    static float calcDistByRSSI(int rssi);
    // The text's UTF-8 bytes in lower-case hexadecimal.
    static std::string hexStringFromString(const std::string& text);
    // 32 to 129 bytes from the secure random source, as Base64 text.
    static std::string getNormalString();
    // False for no text or an empty one.
    static bool isNormalString(const std::optional<std::string>& text);
    // A UUID's text for log lines, "NULL" for none.
    static std::string CBUUIDToString(const ble::Uuid& uuid);

    // Operations on a peripheral's discovered service and characteristic, found by UUID; a missing one is
    // logged and nothing is done. Writes go without response where the characteristic allows it; turning
    // notifications on or off reads the value once first.
    static void writeValueMo(const ble::Uuid& serviceUUID, const ble::Uuid& characteristicUUID, ble::Peripheral& p,
        const std::vector<uint8_t>& data);
    static void readValueMo(const ble::Uuid& serviceUUID, const ble::Uuid& characteristicUUID, ble::Peripheral& p);
    static void notificationMo(
        const ble::Uuid& serviceUUID, const ble::Uuid& characteristicUUID, ble::Peripheral& p, bool on);
    // The same, addressed by 16-bit UUIDs (0xFFE0 for "FFE0").
    static void writeValue(
        uint16_t serviceUUID, uint16_t characteristicUUID, ble::Peripheral& p, const std::vector<uint8_t>& data);
    static void readValue(uint16_t serviceUUID, uint16_t characteristicUUID, ble::Peripheral& p);
    static void notification(uint16_t serviceUUID, uint16_t characteristicUUID, ble::Peripheral& p, bool on);
    // The two bytes of the number exchanged.
    static uint16_t swap(uint16_t value);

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

    // ScannerDelegate: the picked device's central becomes this manager's, and the device is connected.
    void didPeripheralSelected(const std::shared_ptr<ble::CentralManager>& central,
        const std::shared_ptr<ble::Peripheral>& peripheral) override;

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
    static std::shared_ptr<ble::Characteristic> findForRequest(
        const ble::Uuid& serviceUUID, const ble::Uuid& characteristicUUID, ble::Peripheral& p);
    static ble::Uuid uuidFrom16(uint16_t value);
    void sendFrameLater();
    void transDataToDelegate(int result, const std::string& resultString);
    void printPeripheralInfo(const ble::Peripheral&) const;

    std::shared_ptr<ble::CentralManager> m_centrelManager;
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
    int m_connectTries { 0 };
    std::shared_ptr<foundation::Timer> m_connectTimer;
    int m_nameTimerSteps { 0 };
    bool m_nameTimerDone { false };
    ble::Uuid m_serviceUuid;
    ble::Uuid m_charUuidN;
    ble::Uuid m_charUuidW;
    uint32_t m_randomData { 0 };
    std::vector<uint8_t> m_postData;
    DoorExchangeReader m_reader;
    std::string m_gattOpenKeyString;
    std::weak_ptr<GattBLEDelegate> m_delegate;
};
