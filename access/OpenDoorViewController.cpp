/*
 * Runs the door tab. A tap on a clear layer, or a shake, asks DoorKeyClient for the authentication
 * summary, then starts the page's DoorAttempt, whose outcomes come back through attemptCame. A
 * repeating search timer is made paused on each appearance and resumed by the MayOpen outcome; it
 * drives searchOpenDoor, which runs a search pass for the first four counts and times the attempt
 * out after that. Result pictures fill three slots that removeSlotLater clears after 3 s,
 * re-allowing an attempt; the waiting picture is made once and then only shown or hidden. The
 * attempt, the timers and the gesture all hold the page weakly.
 */
#include "access/OpenDoorViewController.h"

#include "access/OpenDoorSettingViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/AnimatedImage.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

#include <chrono>

namespace {

// Room around the waiting animation inside its box.
constexpr double kWaitingPadding = 12;

foundation::Clock::Duration seconds(double value)
{
    return std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(value));
}

// The page's pictures are drawn on white for a full screen; the page is shorter (bars above and below), so
// they are shown whole on white rather than squashed into it.
void keepShape(ui::ImageView& picture)
{
    picture.setContentMode(ui::ContentMode::ScaleAspectFit);
    picture.setBackgroundColor(ui::Color::whiteColor());
}

}

std::shared_ptr<OpenDoorViewController> OpenDoorViewController::self()
{
    return std::static_pointer_cast<OpenDoorViewController>(shared_from_this());
}

void OpenDoorViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("开门");
    setNavBarRightItemTitle("设置", "", "");

    // The attempt gets only a weak pointer to the page, and every callback below captures the page
    // weakly. The page owns the attempt without a cycle.
    m_doorAttempt = std::make_shared<DoorAttempt>(weak_from_this());
    m_doorAttempt->asksUnlessAuthenticated = true;
    std::weak_ptr<OpenDoorViewController> weak = self();
    m_doorAttempt->onOutcome = [weak](DoorAttempt::Outcome outcome) {
        if (auto page = weak.lock())
            page->attemptCame(outcome);
    };
    // Only the NotAuthenticated popup is handled: cancelling it takes that slot's picture down at
    // once. The removal already scheduled still fires later and sets isWillClick.
    m_doorAttempt->popupCancelled = [weak](DoorAttempt::Outcome told) {
        auto page = weak.lock();
        if (!page || told != DoorAttempt::Outcome::NotAuthenticated)
            return;
        if (auto& picture = page->slot(Slot::NotAuthenticated)) {
            picture->removeFromSuperview();
            picture.reset();
        }
    };
    // The attempt's own viewDidLoad runs before prepareUI builds the pictures.
    m_doorAttempt->viewDidLoad();
    prepareUI();
}

void OpenDoorViewController::prepareUI()
{
    auto bounds = view()->bounds();
    // The background picture leaves 44 + 64 = 108 points for the bars. For example, a 667-high
    // view gives 559.
    m_openDoorImg1 = ui::make<ui::ImageView>(ui::Rect { 0, 0, bounds.size.width, bounds.size.height - 44 - 64 });
    m_openDoorImg1->setImage(ui::Image::named("image1.jpg"));
    keepShape(*m_openDoorImg1);
    view()->addSubview(m_openDoorImg1);

    // This clear layer covers the whole view and is added after the background, so a tap anywhere
    // above the background reaches singleTap.
    auto layer = ui::make<ui::View>(bounds);
    layer->setBackgroundColor(ui::Color::clear());
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    std::weak_ptr<OpenDoorViewController> weak = self();
    tap->onAction = [weak](ui::GestureRecognizer&) {
        if (auto page = weak.lock())
            page->singleTap();
    };
    layer->addGestureRecognizer(tap);
    view()->addSubview(layer);
}

void OpenDoorViewController::viewWillAppear(bool animated)
{
    m_doorAttempt->viewWillAppear();
    // One search timer per page: the one of an earlier appearance goes.
    m_timerCount = 0;
    if (m_timerSearch)
        m_timerSearch->invalidate();
    std::weak_ptr<OpenDoorViewController> weak = self();
    m_timerSearch = foundation::RunLoop::main().scheduleTimer(seconds(kSearchInterval), true, [weak](foundation::Timer&) {
        if (auto page = weak.lock())
            page->searchOpenDoor();
    });
    pauseTimer();

    BaseViewController::viewWillAppear(animated);
    // The base screen hides the tab bar; the door tab keeps it.
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}

void OpenDoorViewController::viewWillDisappear(bool animated)
{
    // On leaving, the passes stop, the counter returns to 0 and the waiting picture is hidden. The
    // timer stays valid but paused until the next appearance replaces it.
    BaseViewController::viewWillDisappear(animated);
    m_doorAttempt->viewWillDisappear();
    stopPasses();
    hideWaiting();
}

void OpenDoorViewController::motionBegan(ui::EventSubtype motion)
{
    // Only a shake starts an attempt; other motion subtypes are ignored.
    if (motion != ui::EventSubtype::MotionShake)
        return;
    kits::Statistics::shared().event("opendoor_opendoor_shake");
    openDoorMethod();
}

void OpenDoorViewController::singleTap()
{
    kits::Statistics::shared().event("opendoor_button");
    openDoorMethod();
}

void OpenDoorViewController::openDoorMethod() { requestAuthenData(); }

void OpenDoorViewController::requestAuthenData()
{
    std::weak_ptr<OpenDoorViewController> weak = self();
    // clickDoorMethod runs only if requestAuthenSummary calls back, and only if the page still
    // exists at that point.
    DoorKeyClient::requestAuthenSummary(*this, [weak] {
        if (auto page = weak.lock())
            page->clickDoorMethod();
    });
}

void OpenDoorViewController::clickDoorMethod() { m_doorAttempt->start(); }

void OpenDoorViewController::attemptCame(DoorAttempt::Outcome outcome)
{
    using Outcome = DoorAttempt::Outcome;
    // isWillClick becomes true when a new attempt may start: directly on NoReply and OtherNotice,
    // and 3 s after any result picture through removeSlotLater.
    switch (outcome) {
    case Outcome::NoReply:
        m_doorAttempt->setIsWillClick(true);
        break;
    case Outcome::RightWithdrawn:
        break;
    case Outcome::MayOpen:
        // The timer is resumed and the first pass runs at once on count 0. Whatever the timer
        // fires next takes counts 1, 2 and so on, and count 4 times the attempt out instead of
        // searching.
        startTimer();
        searchOpenDoor();
        break;
    case Outcome::NotAuthenticated:
        // This differs from NotAuthenticatedQuiet only in also hiding the waiting picture.
        showResultPicture(Slot::NotAuthenticated);
        hideWaiting();
        break;
    case Outcome::NotAuthenticatedQuiet:
        showResultPicture(Slot::NotAuthenticated);
        break;
    case Outcome::NoDoorService:
        showResultPicture(Slot::Failed);
        break;
    case Outcome::OtherCode:
        // No picture is shown here; only the Failed slot's removal is scheduled. Whatever failure
        // picture is shown 3 s later goes, and an attempt is allowed again.
        removeSlotLater(Slot::Failed);
        break;
    case Outcome::NotFound:
    case Outcome::ConnectFailed:
        stopPasses();
        showResultPicture(Slot::Failed);
        hideWaiting();
        break;
    case Outcome::Connecting:
        stopPasses();
        showWaiting();
        // Searching stops while a controller is being talked to. The watchdog armed here is
        // cancelled on OtherNotice.
        m_doorAttempt->armWatchdog();
        break;
    case Outcome::OtherNotice:
        stopPasses();
        m_doorAttempt->cancelWatchdog();
        m_doorAttempt->setIsWillClick(true);
        break;
    case Outcome::Opened:
        stopPasses();
        hideWaiting();
        showResultPicture(Slot::Opened);
        // The attempt is blocked while the success picture shows; removeSlotLater re-allows it 3 s
        // later.
        m_doorAttempt->setIsWillClick(false);
        break;
    case Outcome::BluetoothOff:
    case Outcome::OtherAnswer:
        // The door did not open: the failure picture, as for the other failed outcomes, and a new attempt once it
        // goes.
        stopPasses();
        hideWaiting();
        showResultPicture(Slot::Failed);
        break;
    case Outcome::Silent:
        // Silent changes nothing on the page; it only calls the attempt's timeOut.
        m_doorAttempt->timeOut();
        break;
    case Outcome::TimedOut:
        // TimedOut also hides the base screen's HUD before showing the failure picture.
        hideHUD();
        showResultPicture(Slot::Failed);
        hideWaiting();
        stopPasses();
        break;
    }
}

void OpenDoorViewController::searchOpenDoor()
{
    // The post-increment compares the count from before this call: counts 0 to 3 search, and count
    // 4 or more times out. A repeating fire keeps calling timeOut until stopPasses pauses the
    // timer.
    auto n = m_timerCount++;
    if (n < kSearchPasses)
        m_doorAttempt->searchPass();
    else
        m_doorAttempt->timeOut();
}

void OpenDoorViewController::navBarRightItemClick()
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<OpenDoorSettingViewController>(), true);
}

const DoorState& OpenDoorViewController::doorState() const
{
    // Before viewDidLoad makes the attempt, a single empty state shared by all pages is returned;
    // nothing changes it.
    static const DoorState none;
    return m_doorAttempt ? m_doorAttempt->doorState() : none;
}

bool OpenDoorViewController::isSearching() const
{
    // A paused timer has its fire date at distantFuture, so a valid but paused timer does not
    // count as searching.
    return m_timerSearch && m_timerSearch->isValid() && m_timerSearch->fireDate() != foundation::Timer::distantFuture();
}

bool OpenDoorViewController::isWaitingShown() const
{
    // "Shown" means the view has been made, is not hidden, and is still in a view.
    return m_loadimageView && !m_loadimageView->isHidden() && m_loadimageView->superview();
}

std::shared_ptr<ui::ImageView>& OpenDoorViewController::slot(Slot which)
{
    switch (which) {
    case Slot::Opened:
        return m_openDoorImg2;
    case Slot::NotAuthenticated:
        return m_openDoorImg3;
    case Slot::Failed:
        break;
    }
    // Failed falls through to this return, so every Slot value has a member.
    return m_openDoorImg4;
}

void OpenDoorViewController::showResultPicture(Slot which)
{
    // Names are indexed by the Slot value (Opened 0, NotAuthenticated 1, Failed 2), so their order
    // must match the enum.
    static constexpr const char* names[] { "image2.jpg", "image3.jpg", "image4.jpg" };
    auto bounds = view()->bounds();
    // A result picture is 64 points taller than the background and covers it from the top.
    auto picture = ui::make<ui::ImageView>(ui::Rect { 0, 0, bounds.size.width, bounds.size.height - 44 });
    picture->setImage(ui::Image::named(names[static_cast<int>(which)]));
    keepShape(*picture);
    view()->addSubview(picture);
    // The slot holds the newest picture; the removal scheduled next takes whatever picture the
    // slot holds 3 s from now.
    slot(which) = picture;
    removeSlotLater(which);
}

void OpenDoorViewController::removeSlotLater(Slot which)
{
    std::weak_ptr<OpenDoorViewController> weak = self();
    // This one-shot timer is not kept, so it cannot be cancelled. It still runs after the page
    // disappears, as long as the page itself is alive.
    foundation::RunLoop::main().scheduleTimer(seconds(kResultSeconds), false, [weak, which](foundation::Timer&) {
        auto page = weak.lock();
        if (!page)
            return;
        if (auto& picture = page->slot(which)) {
            picture->removeFromSuperview();
            picture.reset();
        }
        page->m_doorAttempt->setIsWillClick(true);
    });
}

void OpenDoorViewController::showWaiting()
{
    // The view is made only once, and only that first time does it block a new attempt. Later
    // calls only recentre and unhide it.
    if (!m_loadimageView) {
        auto frames = ui::AnimatedImage::named("openDoorLoad");
        // A box around the animation, in its own grey, with rounded corners: the animation is shown whole
        // and unstretched, and nothing of the box is a band wider than what it shows.
        ui::Size drawn = frames.isEmpty() ? ui::Size { 120, 60 } : frames.images().front().size();
        m_loadimageView = ui::make<ui::ImageView>(
            ui::Rect { 0, 0, drawn.width + 2 * kWaitingPadding, drawn.height + 2 * kWaitingPadding });
        m_loadimageView->setBackgroundColor(ui::Color::white(64.0 / 255));
        m_loadimageView->setAlpha(0.5);
        m_loadimageView->setCornerRadius(8);
        m_loadimageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        m_loadimageView->setAnimationImages(frames.images());
        m_loadimageView->setAnimationDuration(frames.duration());
        m_loadimageView->startAnimating();
        view()->addSubview(m_loadimageView);
        m_doorAttempt->setIsWillClick(false);
    }
    // In the middle of what the page shows, between the navigation bar and the tab bar.
    auto bounds = view()->bounds();
    auto size = m_loadimageView->frame().size;
    // The view is recentred on every call, so it follows any change to the view's size since it
    // was made.
    m_loadimageView->setFrame(
        ui::Rect { bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height });
    m_loadimageView->setHidden(false);
}

void OpenDoorViewController::hideWaiting()
{
    if (m_loadimageView)
        m_loadimageView->setHidden(true);
}

void OpenDoorViewController::startTimer()
{
    // A paused timer is resumed by moving its fire date to now. Before viewWillAppear makes the
    // timer, this does nothing.
    if (m_timerSearch)
        m_timerSearch->setFireDate(foundation::Clock::now());
}

void OpenDoorViewController::pauseTimer()
{
    // Pausing keeps the timer valid, unlike invalidate, and isSearching reads this distant date.
    if (m_timerSearch)
        m_timerSearch->setFireDate(foundation::Timer::distantFuture());
}

void OpenDoorViewController::stopPasses()
{
    // Resetting the counter gives the next MayOpen four full passes again.
    m_timerCount = 0;
    pauseTimer();
}
