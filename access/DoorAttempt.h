#pragma once

#include "access/DoorKeyClient.h"
#include "access/DoorState.h"
#include "access/ble/GattBLEDelegate.h"
#include "access/ble/eMBW_MoProtocol.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class GattManager;
class WMAlertView;

namespace foundation {
class Timer;
}

namespace ui {
class ViewController;
}

// A door page's attempts to open the nearest estate door whose key the resident holds: its door state and
// Bluetooth central, the gate that lets one attempt run at a time, the door right and keys asked of the
// door-key service, the search passes, the lock's answer, and for each outcome the bottom toast or popup on
// the page, the success sound and one open log. The page adds its own part of an outcome (pictures, its
// search, when its gate reopens) in onOutcome, which runs before the attempt's own messages so that a popup
// lies above a page's picture. The page forwards its load, appearance and disappearance; nothing of an
// attempt goes on while the page is away.
// Create with std::make_shared; use on the main thread only.
class DoorAttempt : public GattBLEDelegate, public std::enable_shared_from_this<DoorAttempt> {
public:
    static constexpr double kWatchdogSeconds { 24.0 };
    static constexpr double kPopupSeconds { 3.0 };

    enum class Outcome {
        // The door-key service did not answer: toast.
        NoReply,
        // "IOD00000" with a door right other than "1": popup "提示", nothing searched, the gate open again.
        RightWithdrawn,
        // "IOD00000" with the door right "1": the keys are decoded; the page starts its search.
        MayOpen,
        // "IODB0002" with a popup that asks to authenticate or to wait, and a log.
        NotAuthenticated,
        // "IODB0002" that the attempt leaves without popup or log.
        NotAuthenticatedQuiet,
        // "IOD0020": toast and log.
        NoDoorService,
        // Any other code, or no JSON: toast and log.
        OtherCode,
        // Notice 2: no controller of the keys among the named advertisers; toast and log.
        NotFound,
        // Notices 3 and 4: a controller was found and is being talked to.
        Connecting,
        // Notices 6 and 7: the link failed or the exchange gave up; popup and log.
        ConnectFailed,
        // Notice 5 and any other code.
        OtherNotice,
        // The lock's answer 0: sound, toast and log.
        Opened,
        // The lock's answer 1, it refused the key (logged as "未打开蓝牙"): toast and log; the door stayed shut.
        BluetoothOff,
        // Any other answer of the lock: toast; the door stayed shut.
        OtherAnswer,
        // The watchdog ran out: the search or the controller stayed silent for kWatchdogSeconds.
        Silent,
        // timeOut(): toast and log; the search is over.
        TimedOut,
    };

    explicit DoorAttempt(std::weak_ptr<ui::ViewController> page);
    ~DoorAttempt() override;

    // The page's own part of each outcome.
    std::function<void(Outcome)> onOutcome;
    // Run when the cancel button of a popup took it away and opened the gate, with the outcome it told.
    std::function<void(Outcome)> popupCancelled;
    // On "IODB0002": whether every authentication summary but "YES" (so also "CANCLE") asks to authenticate;
    // otherwise only an empty summary or "NO" does.
    bool asksUnlessAuthenticated { false };

    // The page's viewDidLoad: popup frame, empty key list, the Bluetooth central.
    void viewDidLoad();
    // The page's viewWillAppear: the key prefetch, the gate opened, progress watched.
    void viewWillAppear();
    // The page's viewWillDisappear: progress no longer watched, the popup taken away, any search stopped and
    // any reply still on its way dropped.
    void viewWillDisappear();

    // Starts an attempt unless one is running: closes the gate, notes the time and asks for the door right.
    void start();
    // The key prefetch.
    void openDoor();
    // One Bluetooth search pass with the decoded keys.
    void searchPass();
    void BLEmonitor(const foundation::Notification& notification);
    void getBleSearchAnswer(int result, const std::string& resultString) override;
    void soundSetting();
    void openDoorResult();
    // The search failed for good: toast "搜索设备超时,开门失败!", a log, and the search stopped.
    void timeOut();

    // At most one watchdog runs; arming an armed one keeps it.
    void armWatchdog();
    void cancelWatchdog();
    // Stops the Bluetooth search and drops the held controller.
    void resetSession();

    bool isWillClick() const { return m_isWillClick; }
    void setIsWillClick(bool open) { m_isWillClick = open; }
    const DoorState& doorState() const { return m_state; }
    const std::shared_ptr<GattManager>& gattManager() const { return m_gattManager; }
    std::shared_ptr<WMAlertView> alertView() const { return m_alertView; }
    bool isWatchdogArmed() const { return m_watchdog != nullptr; }

private:
    void report(Outcome outcome);
    void didReceiveDoorRight(uint64_t attempt, const DoorKeyClient::Outcome& outcome);
    void notAuthenticated();
    void log(const std::string& result, const std::string& reason);
    void logFailure(const std::string& result, const std::string& reason);
    // A popup on the page whose cancel button opens the gate.
    std::shared_ptr<WMAlertView> showPopup(Outcome told, const std::string& title, const std::string& message,
        const std::string& cancel, const std::string& other, bool removeLater);
    void removePopup();

    std::weak_ptr<ui::ViewController> m_page;
    DoorState m_state;
    bool m_isWillClick { false };
    // The local time of the attempt, kept for its success log when a failure of the same attempt cleared it.
    std::string m_attemptTime;
    // Replies of an attempt that began before the page last went away are dropped.
    uint64_t m_attempt { 0 };
    std::optional<eMBW_MoProtocol> m_moPro;
    std::shared_ptr<GattManager> m_gattManager;
    std::shared_ptr<WMAlertView> m_alertView;
    std::shared_ptr<foundation::Timer> m_watchdog;
    std::optional<foundation::NotificationCenter::Token> m_observer;
};
