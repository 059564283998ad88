#pragma once

#include "access/DoorAttempt.h"
#include "app/BaseViewController.h"

#include <cstdint>
#include <memory>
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
// resident holds. An attempt (DoorAttempt) asks for the houses' authentication summary first; the page
// searches for the door controllers of the keys in up to four passes 8 s apart and adds to each outcome its
// result picture, shown for 3 s, and the waiting picture while a controller is talked to.
class OpenDoorViewController : public BaseViewController {
public:
    static constexpr double kSearchInterval { 8.0 };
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
    void searchOpenDoor();
    void navBarRightItemClick() override;

    const std::shared_ptr<DoorAttempt>& doorAttempt() const { return m_doorAttempt; }
    bool isWillClick() const { return m_doorAttempt && m_doorAttempt->isWillClick(); }
    int64_t timerCount() const { return m_timerCount; }
    // Empty until the page loaded.
    const DoorState& doorState() const;
    std::shared_ptr<GattManager> gattManager() const { return m_doorAttempt ? m_doorAttempt->gattManager() : nullptr; }
    const std::shared_ptr<foundation::Timer>& timerSearch() const { return m_timerSearch; }
    bool isSearching() const;
    bool isWatchdogArmed() const { return m_doorAttempt && m_doorAttempt->isWatchdogArmed(); }
    std::shared_ptr<ui::ImageView> openDoorImg1() const { return m_openDoorImg1; }
    std::shared_ptr<ui::ImageView> openDoorImg2() const { return m_openDoorImg2; }
    std::shared_ptr<ui::ImageView> openDoorImg3() const { return m_openDoorImg3; }
    std::shared_ptr<ui::ImageView> openDoorImg4() const { return m_openDoorImg4; }
    std::shared_ptr<ui::ImageView> loadimageView() const { return m_loadimageView; }
    bool isWaitingShown() const;
    std::shared_ptr<WMAlertView> alertView() const { return m_doorAttempt ? m_doorAttempt->alertView() : nullptr; }

private:
    enum class Slot { Opened, NotAuthenticated, Failed };

    std::shared_ptr<OpenDoorViewController> self();
    void prepareUI();
    // The page's part of each outcome of the attempt.
    void attemptCame(DoorAttempt::Outcome outcome);
    std::shared_ptr<ui::ImageView>& slot(Slot which);
    void showResultPicture(Slot which);
    // After 3 s the slot's picture, whatever it is then, goes and a new attempt may start.
    void removeSlotLater(Slot which);
    void showWaiting();
    void hideWaiting();
    void startTimer();
    void pauseTimer();
    // The search passes stop: a notice or an answer came, or the search ended.
    void stopPasses();

    std::shared_ptr<DoorAttempt> m_doorAttempt;
    int64_t m_timerCount { 0 };
    std::shared_ptr<foundation::Timer> m_timerSearch;
    std::shared_ptr<ui::ImageView> m_openDoorImg1;
    std::shared_ptr<ui::ImageView> m_openDoorImg2;
    std::shared_ptr<ui::ImageView> m_openDoorImg3;
    std::shared_ptr<ui::ImageView> m_openDoorImg4;
    std::shared_ptr<ui::ImageView> m_loadimageView;
};
