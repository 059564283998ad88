/*
 * Runs a door page's opening attempts as a chain of main-thread callbacks. start closes the gate
 * and asks the door-key service for the right, and didReceiveDoorRight either decodes the keys or
 * tells why not. searchPass hands the keys to the GattManager, and BLEmonitor and
 * getBleSearchAnswer turn its notices and the lock's answer into outcomes. Each outcome goes
 * through report to the page before the attempt's own toast, popup or open log. The open log is
 * built from m_state, so log and logFailure set or clear its fields just before sending. The
 * attempt counter and the weak self held by callbacks keep late replies from acting on a page that
 * left or an attempt that died.
 */
#include "access/DoorAttempt.h"

#include "access/DoorFeedback.h"
#include "access/ble/GattManager.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "app/Common.h"
#include "app/WMAlertView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <chrono>
#include <vector>

namespace {

constexpr const char* kFarOrUpgrading { "门禁较远或升级，请靠前或刷卡" };
constexpr const char* kOpenFailed { "开门失败" };
constexpr const char* kKeyRefused { "门禁未接受您的钥匙，开门失败" };
constexpr const char* kDidNotOpen { "门禁未能开门，请重试或刷卡" };

// Any fraction finer than the clock's tick is truncated by the cast.
foundation::Clock::Duration seconds(double value)
{
    return std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(value));
}

}

DoorAttempt::DoorAttempt(std::weak_ptr<ui::ViewController> page)
    : m_page { std::move(page) }
{
}

DoorAttempt::~DoorAttempt()
{
    if (m_observer)
        foundation::NotificationCenter::defaultCenter().removeObserver(*m_observer);
    if (m_watchdog)
        m_watchdog->invalidate();
}

void DoorAttempt::viewDidLoad()
{
    if (auto page = m_page.lock())
        m_state.rect = DoorState::popupFrame(page->view()->bounds());
    m_state.dataArray.clear();
    m_gattManager = std::make_shared<GattManager>();
    // shared_from_this needs the attempt to be owned by a shared_ptr already, so this step cannot
    // move into the constructor.
    m_gattManager->setDelegate(std::static_pointer_cast<GattBLEDelegate>(shared_from_this()));
}

void DoorAttempt::viewWillAppear()
{
    openDoor();
    m_isWillClick = true;
    // The guard keeps a second appearance without a disappearance in between from adding a second
    // observer.
    if (!m_observer) {
        std::weak_ptr<DoorAttempt> weak = shared_from_this();
        m_observer = foundation::NotificationCenter::defaultCenter().addObserver(
            GattManager::kNotificationName, [weak](const foundation::Notification& notification) {
                if (auto self = weak.lock())
                    self->BLEmonitor(notification);
            });
    }
}

void DoorAttempt::viewWillDisappear()
{
    if (m_observer) {
        foundation::NotificationCenter::defaultCenter().removeObserver(*m_observer);
        m_observer.reset();
    }
    removePopup();
    // Nothing of an attempt goes on out of sight: no search, no door opened behind the resident's back.
    ++m_attempt;
    // The watchdog and the Bluetooth search are stopped too, so neither reports anything after the
    // page has left.
    cancelWatchdog();
    resetSession();
}

void DoorAttempt::openDoor()
{
    std::weak_ptr<DoorAttempt> weak = shared_from_this();
    // The prefetch carries no attempt number, so its reply is still taken after the page went
    // away, as long as the attempt itself lives.
    DoorKeyClient::requestDoorRight([weak](const DoorKeyClient::Outcome& outcome) {
        auto self = weak.lock();
        if (!self)
            return;
        // A reply without a code (empty, or no JSON) answers nothing: the keys and the right of the last reply
        // stay, and the resident is told the failure (the network's only when the network failed).
        if (!outcome.delivered) {
            RequestFailure::toast()(outcome.error);
            return;
        }
        self->m_state.take(outcome.reply);
    });
}

void DoorAttempt::start()
{
    // This is the gate: a second tap before the running attempt has ended returns here.
    if (!m_isWillClick)
        return;
    m_isWillClick = false;
    m_attemptTime = DoorOpenLog::openTimeText(foundation::Clock::now());
    m_state.datestr = m_attemptTime;
    // Each attempt takes the next number, and viewWillDisappear also bumps it. So once the page
    // has left and the counter reads 4, a reply for attempt 3 is dropped.
    auto attempt = ++m_attempt;
    std::weak_ptr<DoorAttempt> weak = shared_from_this();
    DoorKeyClient::requestDoorRight([weak, attempt](const DoorKeyClient::Outcome& outcome) {
        if (auto self = weak.lock())
            self->didReceiveDoorRight(attempt, outcome);
    });
}

void DoorAttempt::report(Outcome outcome)
{
    if (onOutcome)
        onOutcome(outcome);
}

void DoorAttempt::didReceiveDoorRight(uint64_t attempt, const DoorKeyClient::Outcome& outcome)
{
    if (attempt != m_attempt)
        return;
    // No answer of the service is no fact about the door: its failure is said, and no failed opening is logged.
    if (!outcome.delivered) {
        report(Outcome::NoReply);
        RequestFailure::toast()(outcome.error);
        return;
    }
    const auto& reply = outcome.reply;
    if (reply.isSuccess()) {
        // The attempt decides with its own reply, not with what an earlier prefetch left.
        m_state.take(reply);
        // Here the gate opens at once, not only through the popup's cancel button.
        if (!m_state.mayOpen()) {
            report(Outcome::RightWithdrawn);
            showPopup(Outcome::RightWithdrawn, "提示", "认证失败", "好", "", true);
            m_isWillClick = true;
            return;
        }
        // This replaces any keys decoded by an earlier attempt; each key text goes in as an object
        // holding "encryptStr".
        m_moPro.emplace();
        std::vector<nlohmann::json> entries;
        for (auto& key : m_state.dataArray)
            entries.push_back(nlohmann::json { { "encryptStr", key } });
        m_moPro->decodeKey(entries);
        // The gate stays closed here, and the attempt goes on only when the page runs searchPass.
        report(Outcome::MayOpen);
    } else if (reply.is(DoorKeyReply::kNotAuthenticated)) {
        notAuthenticated();
    } else if (reply.is(DoorKeyReply::kNoDoorService)) {
        report(Outcome::NoDoorService);
        Common::showBottomToast("已认证的社区暂无开门服务哦");
        logFailure("false", kOpenFailed);
    } else {
        report(Outcome::OtherCode);
        Common::showBottomToast(kFarOrUpgrading);
        logFailure("false", kOpenFailed);
    }
}

void DoorAttempt::notAuthenticated()
{
    auto status = foundation::UserDefaults::standard().string("authenStatus").value_or("");
    bool pending = status == "MID";
    bool asks = status.empty() || status == "NO" || (asksUnlessAuthenticated && status != "YES");
    // With the flag off, "CANCLE" is neither pending nor asking and stays quiet; with the flag on
    // it asks. "YES" stays quiet either way, and "MID" always shows the waiting popup.
    if (!pending && !asks) {
        report(Outcome::NotAuthenticatedQuiet);
        return;
    }
    report(Outcome::NotAuthenticated);
    if (pending) {
        showPopup(Outcome::NotAuthenticated, "认证中", "物业人员会尽快为您认证，请等待通知哦", "好", "", true);
        logFailure("false", "认证中");
        return;
    }
    // This popup has two buttons and no timed removal. Its cancel button reopens the gate, and the
    // block set below pushes the address book, unless the page or its navigation controller is
    // gone.
    auto popup = showPopup(Outcome::NotAuthenticated, "认证", "先认证才可以开门哦!", "取消", "认证", false);
    std::weak_ptr<ui::ViewController> weakPage = m_page;
    popup->setLookBaojiaBlock([weakPage] {
        auto page = weakPage.lock();
        if (!page || !page->navigationController())
            return;
        auto addressBook = std::make_shared<RoadAddressManageViewController>();
        addressBook->setIsAddressSel(2);
        addressBook->setShowType(1);
        page->navigationController()->pushViewController(addressBook, true);
    });
    logFailure("false", "未认证");
}

void DoorAttempt::searchPass()
{
    // Before viewDidLoad there is no central, so a pass does nothing.
    if (!m_gattManager)
        return;
    // Without decoded keys, the manager keeps whatever arrays it was last given.
    if (m_moPro) {
        m_gattManager->setGattUserInfoArray(m_moPro->bleNameArray());
        m_gattManager->setGattUserFIDArray(m_moPro->FIDArray());
        m_gattManager->setGattUserKeyArray(m_moPro->keyArray());
    }
    m_gattManager->setUp();
    m_gattManager->setFlagDefault();
    m_gattManager->scan(2);
}

void DoorAttempt::BLEmonitor(const foundation::Notification& notification)
{
    // Notices posted by another manager, or notices without a code, are ignored.
    if (!m_gattManager || !m_gattManager->posted(notification))
        return;
    auto code = GattManager::codeOf(notification);
    if (!code)
        return;
    switch (*code) {
    case GattManager::kNotFound:
        cancelWatchdog();
        report(Outcome::NotFound);
        Common::showBottomToast(kFarOrUpgrading);
        logFailure("false", "未搜索到设备");
        break;
    case GattManager::kConnecting:
    // The watchdog keeps running on these notices; only the final notices below cancel it.
    case GattManager::kConnected:
        report(Outcome::Connecting);
        break;
    case GattManager::kConnectFailed:
    case GattManager::kGaveUp:
        cancelWatchdog();
        report(Outcome::ConnectFailed);
        showPopup(Outcome::ConnectFailed, kOpenFailed, "门禁设备暂时出现故障，请尝试其他途径哦", "好", "", true);
        logFailure("false", kOpenFailed);
        break;
    default:
        report(Outcome::OtherNotice);
        break;
    }
}

void DoorAttempt::getBleSearchAnswer(int result, const std::string&)
{
    // Any answer from the lock ends the watchdog.
    cancelWatchdog();
    if (result == 0) {
        report(Outcome::Opened);
        soundSetting();
        Common::showBottomToast("欢迎回家");
        m_state.key = m_gattManager->getOpenKey();
        // The time is restored because a failure log earlier in the same attempt cleared datestr.
        m_state.datestr = m_attemptTime;
        log("true", "开门成功");
    } else if (result == 1) {
        // The lock refused the key: the door stayed shut, and the resident is told so.
        report(Outcome::BluetoothOff);
        Common::showBottomToast(kKeyRefused);
        logFailure("fault", "未打开蓝牙");
    } else {
        report(Outcome::OtherAnswer);
        Common::showBottomToast(kDidNotOpen);
    }
    m_gattManager->setFlagDefault();
}

void DoorAttempt::soundSetting() { DoorFeedback::soundSetting(); }

void DoorAttempt::openDoorResult() { DoorKeyClient::sendOpenLog(m_state.openLog(DoorKeyClient::ownerId())); }

void DoorAttempt::timeOut()
{
    report(Outcome::TimedOut);
    Common::showBottomToast("搜索设备超时,开门失败!");
    logFailure("false", kOpenFailed);
    cancelWatchdog();
    resetSession();
}

void DoorAttempt::armWatchdog()
{
    if (m_watchdog)
        return;
    std::weak_ptr<DoorAttempt> weak = shared_from_this();
    // The timer clears its own handle before reporting Silent, so onOutcome may arm a new one. The
    // timer does not stop the search.
    m_watchdog = foundation::RunLoop::main().scheduleTimer(seconds(kWatchdogSeconds), false, [weak](foundation::Timer&) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_watchdog.reset();
        self->report(Outcome::Silent);
    });
}

void DoorAttempt::cancelWatchdog()
{
    if (m_watchdog) {
        m_watchdog->invalidate();
        m_watchdog.reset();
    }
}

void DoorAttempt::resetSession()
{
    if (!m_gattManager)
        return;
    m_gattManager->stopScan();
    m_gattManager->setFlagDefault();
}

void DoorAttempt::log(const std::string& result, const std::string& reason)
{
    // A success keeps key and datestr; the log goes out with the owner id as it is at the time of
    // sending.
    m_state.resultStr = result;
    m_state.resultReason = reason;
    openDoorResult();
}

void DoorAttempt::logFailure(const std::string& result, const std::string& reason)
{
    // A failure log carries no key or time, even when an earlier success left them in m_state.
    m_state.key.clear();
    m_state.datestr.clear();
    log(result, reason);
}

std::shared_ptr<WMAlertView> DoorAttempt::showPopup(Outcome told, const std::string& title, const std::string& message,
    const std::string& cancel, const std::string& other, bool removeLater)
{
    auto popup = WMAlertView::make(m_state.rect, title, message, cancel, other);
    // If the page's view is not loaded, nothing is shown, yet the popup is still kept, given its
    // actions and returned.
    if (auto page = m_page.lock(); page && page->isViewLoaded())
        popup->showOver(*page->view());
    m_alertView = popup;
    std::weak_ptr<DoorAttempt> weak = shared_from_this();
    // The cancel action captures the outcome it told, so popupCancelled learns which popup was
    // closed.
    popup->setQuxiaoBlock([weak, told] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_isWillClick = true;
        if (self->popupCancelled)
            self->popupCancelled(told);
    });
    if (removeLater) {
        // Taken off the view without running the cancel action.
        std::weak_ptr<WMAlertView> weakPopup = popup;
        // The timer holds the popup weakly, and removing it from the view leaves m_alertView as it
        // is.
        foundation::RunLoop::main().scheduleTimer(seconds(kPopupSeconds), false, [weakPopup](foundation::Timer&) {
            if (auto shown = weakPopup.lock())
                shown->removeFromSuperview();
        });
    }
    return popup;
}

void DoorAttempt::removePopup()
{
    if (m_alertView) {
        m_alertView->removeFromSuperview();
        m_alertView.reset();
    }
}
