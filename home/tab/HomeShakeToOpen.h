#pragma once

#include "access/DoorAttempt.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

class GattManager;
class WMAlertView;

// The home page's shake-to-open: a shake while the page is on screen starts a door attempt (DoorAttempt)
// straight away, without asking for the authentication summary first. The home page shows no pictures and
// has no search timer: its gate opens again as soon as the door right is confirmed or an attempt failed
// with a toast, and its one search pass ends at the latest 24 s after it began, so no door opens long after
// the shake. The page forwards its load, appearance, disappearance and shakes.
// Create with std::make_shared; use on the main thread only.
class HomeShakeToOpen : public std::enable_shared_from_this<HomeShakeToOpen> {
public:
    static constexpr const char* kShakeEvent { "opendoor_homepage_shake" };

    explicit HomeShakeToOpen(std::weak_ptr<ui::ViewController> page);

    // While it answers true a shake starts nothing (the page's coupon picture is up).
    std::function<bool()> isBlocked;

    // The page's viewDidLoad: the door attempt with its popup frame, empty key list and Bluetooth central.
    void viewDidLoad();
    void viewWillAppear();
    void viewWillDisappear();
    void motionBegan(ui::EventSubtype motion);

    // The attempt.
    void openDoorMethod();
    // The one search pass of an attempt, watched until it ends.
    void searchOpenDoor();

    const std::shared_ptr<DoorAttempt>& doorAttempt() const { return m_doorAttempt; }
    bool isWillClick() const { return m_doorAttempt->isWillClick(); }
    void setIsWillClick(bool open) { m_doorAttempt->setIsWillClick(open); }
    const DoorState& doorState() const { return m_doorAttempt->doorState(); }
    const std::shared_ptr<GattManager>& gattManager() const { return m_doorAttempt->gattManager(); }
    std::shared_ptr<WMAlertView> alertView() const { return m_doorAttempt->alertView(); }
    bool isWatchdogArmed() const { return m_doorAttempt->isWatchdogArmed(); }

private:
    // The home page's part of each outcome of the attempt.
    void attemptCame(DoorAttempt::Outcome outcome);

    std::shared_ptr<DoorAttempt> m_doorAttempt;
    // Whether the current search pass found a controller (notices 3 and 4).
    bool m_controllerFound { false };
};
