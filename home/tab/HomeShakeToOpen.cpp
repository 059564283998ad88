/*
 * Forwards the page's lifecycle to a DoorAttempt and turns each of its outcomes into the home
 * page's gate handling: a confirmed right and some failures reopen the gate, a found controller is
 * remembered, and silence either times out the attempt or resets its session.
 */
#include "home/tab/HomeShakeToOpen.h"

#include "platform/kits/Statistics.h"

HomeShakeToOpen::HomeShakeToOpen(std::weak_ptr<ui::ViewController> page)
    : m_doorAttempt { std::make_shared<DoorAttempt>(std::move(page)) }
{
}

void HomeShakeToOpen::viewDidLoad()
{
    std::weak_ptr<HomeShakeToOpen> weak = shared_from_this();
    // The outcome handler is installed before the attempt's own viewDidLoad runs, and it holds
    // this object weakly so that the attempt does not keep it alive.
    m_doorAttempt->onOutcome = [weak](DoorAttempt::Outcome outcome) {
        if (auto self = weak.lock())
            self->attemptCame(outcome);
    };
    m_doorAttempt->viewDidLoad();
}

void HomeShakeToOpen::viewWillAppear() { m_doorAttempt->viewWillAppear(); }

void HomeShakeToOpen::viewWillDisappear() { m_doorAttempt->viewWillDisappear(); }

void HomeShakeToOpen::motionBegan(ui::EventSubtype motion)
{
    if (motion != ui::EventSubtype::MotionShake)
        return;
    // Every shake is counted, even one that the coupon picture then blocks.
    kits::Statistics::shared().event(kShakeEvent);
    if (isBlocked && isBlocked())
        return;
    openDoorMethod();
}

void HomeShakeToOpen::openDoorMethod() { m_doorAttempt->start(); }

void HomeShakeToOpen::searchOpenDoor()
{
    m_doorAttempt->searchPass();
    // Each pass starts with no controller found, and cancelling before arming leaves only the new
    // watchdog armed.
    m_controllerFound = false;
    m_doorAttempt->cancelWatchdog();
    m_doorAttempt->armWatchdog();
}

void HomeShakeToOpen::attemptCame(DoorAttempt::Outcome outcome)
{
    using Outcome = DoorAttempt::Outcome;
    switch (outcome) {
    case Outcome::MayOpen:
        setIsWillClick(true);
        searchOpenDoor();
        break;
    case Outcome::NoDoorService:
    case Outcome::OtherCode:
    case Outcome::NotFound:
        setIsWillClick(true);
        break;
    case Outcome::Connecting:
        m_controllerFound = true;
        break;
    case Outcome::Silent:
        // A search that found nothing just ends; a controller that went silent is the door tab's time-out.
        setIsWillClick(true);
        if (m_controllerFound) {
            m_controllerFound = false;
            m_doorAttempt->timeOut();
        } else {
            m_doorAttempt->resetSession();
        }
        break;
    default:
        // A failed request, "IODB0002", the lock's answer and the other notices leave the gate as it is.
        break;
    }
}
