#pragma once

#include "access/DoorKeyClient.h"
#include "access/DoorState.h"
#include "access/GattBLEDelegate.h"
#include "access/eMBW_MoProtocol.h"
#include "app/BaseViewController.h"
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
class ImageView;
}

// The door tab "开门": a tap on the door picture or a shake opens the nearest estate door whose key the
// resident holds. An attempt asks for the houses' authentication summary and the door right, searches for
// the door controllers of the keys in up to four passes 8 s apart, and tells its outcome with a picture,
// a toast or a popup, a sound or vibration by the door settings, and one open log.
class OpenDoorViewController : public BaseViewController, public GattBLEDelegate {
public:
    static constexpr double kSearchInterval { 8.0 };
    // A controller that stays silent after "connecting" or "connected" ends the attempt after this long.
    static constexpr double kWatchdogSeconds { 24.0 };
    static constexpr double kResultSeconds { 3.0 };
    static constexpr int kSearchPasses { 4 };

    std::string className() const override { return "OpenDoorViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    bool canBecomeFirstResponder() const override { return true; }
    void motionBegan(ui::EventSubtype motion) override;

    void singleTap();
    void openDoorMethod();
    void requestAuthenData();
    void clickDoorMethod();
    // The key prefetch of every appearance.
    void openDoor();
    void searchOpenDoor();
    void BLEmonitor(const foundation::Notification& notification);
    void getBleSearchAnswer(int result, const std::string& resultString) override;
    void soundSetting();
    void openDoorResult();
    void navBarRightItemClick() override;

    bool isWillClick() const { return m_isWillClick; }
    int64_t timerCount() const { return m_timerCount; }
    const DoorState& doorState() const { return m_state; }
    const std::shared_ptr<GattManager>& gattManager() const { return m_gattManager; }
    const std::shared_ptr<foundation::Timer>& timerSearch() const { return m_timerSearch; }
    bool isSearching() const;
    bool isWatchdogArmed() const { return m_watchdog != nullptr; }
    std::shared_ptr<ui::ImageView> openDoorImg1() const { return m_openDoorImg1; }
    std::shared_ptr<ui::ImageView> openDoorImg2() const { return m_openDoorImg2; }
    std::shared_ptr<ui::ImageView> openDoorImg3() const { return m_openDoorImg3; }
    std::shared_ptr<ui::ImageView> openDoorImg4() const { return m_openDoorImg4; }
    std::shared_ptr<ui::ImageView> loadimageView() const { return m_loadimageView; }
    bool isWaitingShown() const;
    std::shared_ptr<WMAlertView> alertView() const { return m_alertView; }

private:
    enum class Slot { Opened, NotAuthenticated, Failed };

    std::shared_ptr<OpenDoorViewController> self();
    void prepareUI();
    void didReceiveDoorRight(uint64_t attempt, const DoorKeyClient::Outcome& outcome);
    void notAuthenticated();
    std::shared_ptr<ui::ImageView>& slot(Slot which);
    void showResultPicture(Slot which);
    // After 3 s the slot's picture, whatever it is then, goes and a new attempt may start.
    void removeSlotLater(Slot which);
    void showWaiting();
    void hideWaiting();
    void startTimer();
    void pauseTimer();
    void armWatchdog();
    void cancelWatchdog();
    void timedOut();
    // Stops the Bluetooth search and drops the held controller.
    void resetSession();
    void log(const std::string& result, const std::string& reason);
    void logFailure(const std::string& result, const std::string& reason);
    std::shared_ptr<WMAlertView> showPopup(const std::string& title, const std::string& message,
        const std::string& cancel, const std::string& other, bool removeLater);
    void removePopup();

    DoorState m_state;
    bool m_isWillClick { false };
    int64_t m_timerCount { 0 };
    // Replies of an attempt that began before the page last went away are dropped.
    uint64_t m_attempt { 0 };
    std::shared_ptr<foundation::Timer> m_timerSearch;
    std::shared_ptr<foundation::Timer> m_watchdog;
    std::optional<eMBW_MoProtocol> m_moPro;
    std::shared_ptr<GattManager> m_gattManager;
    std::shared_ptr<ui::ImageView> m_openDoorImg1;
    std::shared_ptr<ui::ImageView> m_openDoorImg2;
    std::shared_ptr<ui::ImageView> m_openDoorImg3;
    std::shared_ptr<ui::ImageView> m_openDoorImg4;
    std::shared_ptr<ui::ImageView> m_loadimageView;
    std::shared_ptr<WMAlertView> m_alertView;
    std::optional<foundation::NotificationCenter::Token> m_observer;
};
