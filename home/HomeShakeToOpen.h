#pragma once

#include "access/DoorKeyClient.h"
#include "access/DoorState.h"
#include "access/GattBLEDelegate.h"
#include "access/eMBW_MoProtocol.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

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

// The home page's door functions: a shake while the page is on screen opens the nearest estate door whose
// key the resident holds. It keeps its own door state and Bluetooth central, asks the door-key service for
// the door right and keys, runs one search pass per attempt and tells every outcome by a bottom toast or a
// popup on the page, a sound or vibration by the door settings, and one open log.
// The page forwards its load, appearance, disappearance and shakes. A search ends when the page goes and at
// the latest 24 s after it began, so no door opens long after the shake or behind the resident's back.
// Create with std::make_shared; use on the main thread only.
class HomeShakeToOpen : public GattBLEDelegate, public std::enable_shared_from_this<HomeShakeToOpen> {
public:
    static constexpr double kWatchdogSeconds { 24.0 };
    static constexpr double kPopupSeconds { 3.0 };
    static constexpr const char* kShakeEvent { "opendoor_homepage_shake" };

    explicit HomeShakeToOpen(std::weak_ptr<ui::ViewController> page);
    ~HomeShakeToOpen() override;

    // While it answers true a shake starts nothing (the page's coupon picture is up).
    std::function<bool()> isBlocked;

    // The page's viewDidLoad: popup frame, empty key list, the Bluetooth central.
    void viewDidLoad();
    // The page's viewWillAppear: the key prefetch, the gate opened, progress watched.
    void viewWillAppear();
    // The page's viewWillDisappear: progress no longer watched, the popup taken away, any search stopped.
    void viewWillDisappear();
    void motionBegan(ui::EventSubtype motion);

    // The attempt.
    void openDoorMethod();
    // The key prefetch.
    void openDoor();
    void searchOpenDoor();
    void BLEmonitor(const foundation::Notification& notification);
    void getBleSearchAnswer(int result, const std::string& resultString) override;
    void soundSetting();
    void openDoorResult();

    bool isWillClick() const { return m_isWillClick; }
    void setIsWillClick(bool open) { m_isWillClick = open; }
    const DoorState& doorState() const { return m_state; }
    const std::shared_ptr<GattManager>& gattManager() const { return m_gattManager; }
    std::shared_ptr<WMAlertView> alertView() const { return m_alertView; }
    bool isWatchdogArmed() const { return m_watchdog != nullptr; }

private:
    void didReceiveDoorRight(uint64_t attempt, const DoorKeyClient::Outcome& outcome);
    void notAuthenticated();
    void armWatchdog();
    void cancelWatchdog();
    void searchTimedOut();
    void resetSession();
    void log(const std::string& result, const std::string& reason);
    void logFailure(const std::string& result, const std::string& reason);
    // A popup on the page whose cancel button opens the gate.
    std::shared_ptr<WMAlertView> showPopup(const std::string& title, const std::string& message,
        const std::string& cancel, const std::string& other, bool removeLater);
    void removePopup();

    std::weak_ptr<ui::ViewController> m_page;
    DoorState m_state;
    bool m_isWillClick { false };
    // The local time of the shake that started the attempt, kept for its success log.
    std::string m_attemptTime;
    // Replies of an attempt that began before the page last went away are dropped.
    uint64_t m_attempt { 0 };
    // Whether the current search pass found a controller (notices 3 and 4).
    bool m_controllerFound { false };
    std::optional<eMBW_MoProtocol> m_moPro;
    std::shared_ptr<GattManager> m_gattManager;
    std::shared_ptr<WMAlertView> m_alertView;
    std::shared_ptr<foundation::Timer> m_watchdog;
    std::optional<foundation::NotificationCenter::Token> m_observer;
};
