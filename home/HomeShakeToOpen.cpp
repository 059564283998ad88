/*
 * Drives shake-to-open for the home page. The page forwards its lifecycle and shakes, and each
 * shake must pass a gate (m_isWillClick). It then asks the door-key service for rights and keys,
 * decodes the keys into Bluetooth names, FIDs and keys for the GattManager, and runs one scan
 * watched by a 24 s timer. Progress arrives both as notifications from the manager (BLEmonitor)
 * and as the delegate answer (getBleSearchAnswer). The attempt counter is bumped on each shake and
 * each disappearance, so replies of an abandoned attempt are dropped. Each reported outcome ends
 * in a toast or popup and, through log, an open log built from the shared DoorState.
 */
#include "home/HomeShakeToOpen.h"

#include "access/DoorFeedback.h"
#include "access/GattManager.h"
#include "account/RoadAddressManageViewController.h"
#include "app/Common.h"
#include "app/WMAlertView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/NavigationController.h"

#include <chrono>
#include <vector>

namespace {

constexpr const char* kFarOrUpgrading { "门禁较远或升级，请靠前或刷卡" };
constexpr const char* kOpenFailed { "开门失败" };

// Turns seconds given as a double into the clock's duration, as the timers take it: 24.0 becomes
// 24 s, and any fraction finer than the clock's tick is truncated.
foundation::Clock::Duration seconds(double value)
{
    return std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(value));
}

}

HomeShakeToOpen::HomeShakeToOpen(std::weak_ptr<ui::ViewController> page)
    : m_page { std::move(page) }
{
}

// Unregisters the observer and stops the watchdog, so neither can call back into this object once
// it is gone.
HomeShakeToOpen::~HomeShakeToOpen()
{
    if (m_observer)
        foundation::NotificationCenter::defaultCenter().removeObserver(*m_observer);
    if (m_watchdog)
        m_watchdog->invalidate();
}

void HomeShakeToOpen::viewDidLoad()
{
    // The popup frame is taken from the page's bounds here; if the page is already gone, the
    // previous rect stays.
    if (auto page = m_page.lock())
        m_state.rect = DoorState::popupFrame(page->view()->bounds());
    m_state.dataArray.clear();
    m_gattManager = std::make_shared<GattManager>();
    // The manager answers searches through getBleSearchAnswer on this object, so this object must
    // already be owned by a shared_ptr when viewDidLoad runs.
    m_gattManager->setDelegate(std::static_pointer_cast<GattBLEDelegate>(shared_from_this()));
}

void HomeShakeToOpen::viewWillAppear()
{
    // The prefetch fills the door state ahead of the first shake; its reply is not tied to any
    // attempt.
    openDoor();
    m_isWillClick = true;
    // The observer is registered at most once while on screen, and it captures a weak pointer so a
    // late notification after destruction does nothing.
    if (!m_observer) {
        std::weak_ptr<HomeShakeToOpen> weak = shared_from_this();
        m_observer = foundation::NotificationCenter::defaultCenter().addObserver(
            GattManager::kNotificationName, [weak](const foundation::Notification& notification) {
                if (auto self = weak.lock())
                    self->BLEmonitor(notification);
            });
    }
}

void HomeShakeToOpen::viewWillDisappear()
{
    if (m_observer) {
        foundation::NotificationCenter::defaultCenter().removeObserver(*m_observer);
        m_observer.reset();
    }
    removePopup();
    // Nothing of an attempt goes on out of sight.
    ++m_attempt;
    cancelWatchdog();
    resetSession();
}

void HomeShakeToOpen::motionBegan(ui::EventSubtype motion)
{
    if (motion != ui::EventSubtype::MotionShake)
        return;
    // The shake is counted even when the page blocks it.
    kits::Statistics::shared().event(kShakeEvent);
    if (isBlocked && isBlocked())
        return;
    openDoorMethod();
}

void HomeShakeToOpen::openDoor()
{
    std::weak_ptr<HomeShakeToOpen> weak = shared_from_this();
    DoorKeyClient::requestDoorRight([weak](const DoorKeyClient::Outcome& outcome) {
        auto self = weak.lock();
        if (!self)
            return;
        // A failed delivery only toasts; a delivered reply, whatever its status, is taken into the
        // door state.
        if (!outcome.delivered) {
            Common::showBottomToast(DoorKeyClient::kNetworkFailure);
            return;
        }
        self->m_state.take(outcome.reply);
    });
}

void HomeShakeToOpen::openDoorMethod()
{
    // The gate closes here and is reopened only by the outcome paths, so repeated shakes during
    // one request start nothing.
    if (!m_isWillClick)
        return;
    m_isWillClick = false;
    // The shake time is stored both in the state and in m_attemptTime, because failure logs clear
    // the state's date.
    m_attemptTime = DoorOpenLog::openTimeText(foundation::Clock::now());
    m_state.datestr = m_attemptTime;
    // Each attempt gets a new number, and its reply must still match that number when it arrives.
    auto attempt = ++m_attempt;
    std::weak_ptr<HomeShakeToOpen> weak = shared_from_this();
    DoorKeyClient::requestDoorRight([weak, attempt](const DoorKeyClient::Outcome& outcome) {
        if (auto self = weak.lock())
            self->didReceiveDoorRight(attempt, outcome);
    });
}

void HomeShakeToOpen::didReceiveDoorRight(uint64_t attempt, const DoorKeyClient::Outcome& outcome)
{
    // A reply from an attempt that was superseded by a later shake, or by the page going away, is
    // ignored.
    if (attempt != m_attempt)
        return;
    if (!outcome.delivered) {
        // The gate stays closed until the next appearance.
        Common::showBottomToast(DoorKeyClient::kNetworkFailure);
        return;
    }
    const auto& reply = outcome.reply;
    if (reply.isSuccess()) {
        // The attempt decides with its own reply, not with what an earlier prefetch left.
        m_state.take(reply);
        // Rights that don't allow opening end here with an auto-removed popup, and the gate
        // reopens.
        if (!m_state.mayOpen()) {
            showPopup("提示", "认证失败", "好", "", true);
            m_isWillClick = true;
            return;
        }
        // The gate reopens before the scan starts, so a further shake can begin a new attempt
        // while this pass runs.
        m_isWillClick = true;
        // A fresh decoder is made for each attempt and fed each stored encrypted key as an
        // {"encryptStr": key} entry; its decoded names, FIDs and keys are what searchOpenDoor
        // hands to the manager.
        m_moPro.emplace();
        std::vector<nlohmann::json> entries;
        for (auto& key : m_state.dataArray)
            entries.push_back(nlohmann::json { { "encryptStr", key } });
        m_moPro->decodeKey(entries);
        searchOpenDoor();
    } else if (reply.is(DoorKeyReply::kNotAuthenticated)) {
        notAuthenticated();
    } else if (reply.is(DoorKeyReply::kNoDoorService)) {
        Common::showBottomToast("已认证的社区暂无开门服务哦");
        m_isWillClick = true;
        logFailure("false", kOpenFailed);
    } else {
        Common::showBottomToast(kFarOrUpgrading);
        m_isWillClick = true;
        logFailure("false", kOpenFailed);
    }
}

void HomeShakeToOpen::notAuthenticated()
{
    // A missing status counts as empty, so it is handled the same as "NO".
    auto status = foundation::UserDefaults::standard().string("authenStatus").value_or("");
    if (status.empty() || status == "NO") {
        // This popup stays until it is dismissed. Its second button opens the address book for
        // authentication, and its cancel button reopens the gate.
        auto popup = showPopup("认证", "先认证才可以开门哦!", "取消", "认证", false);
        std::weak_ptr<ui::ViewController> weakPage = m_page;
        popup->setLookBaojiaBlock([weakPage] {
            // The page is held weakly, so a tap after the page is gone, or once it is off a
            // navigation stack, does nothing.
            auto page = weakPage.lock();
            if (!page || !page->navigationController())
                return;
            auto addressBook = std::make_shared<RoadAddressManageViewController>();
            addressBook->setIsAddressSel(2);
            addressBook->setShowType(1);
            page->navigationController()->pushViewController(addressBook, true);
        });
        logFailure("false", "未认证");
    } else if (status == "MID") {
        // This popup is taken away after kPopupSeconds without reopening the gate.
        showPopup("认证中", "物业人员会尽快为您认证，请等待通知哦", "好", "", true);
        logFailure("false", "认证中");
    }
    // "CANCLE" and "YES": nothing, and the gate stays closed until the next appearance.
}

void HomeShakeToOpen::searchOpenDoor()
{
    // Nothing happens before viewDidLoad has created the manager.
    if (!m_gattManager)
        return;
    // Until a successful reply has built a decoder, the manager keeps whatever arrays it already
    // had.
    if (m_moPro) {
        m_gattManager->setGattUserInfoArray(m_moPro->bleNameArray());
        m_gattManager->setGattUserFIDArray(m_moPro->FIDArray());
        m_gattManager->setGattUserKeyArray(m_moPro->keyArray());
    }
    m_gattManager->setUp();
    m_gattManager->setFlagDefault();
    m_gattManager->scan(2);
    // The found flag and the watchdog start over for each pass; cancelling first keeps at most one
    // timer running.
    m_controllerFound = false;
    cancelWatchdog();
    armWatchdog();
}

void HomeShakeToOpen::BLEmonitor(const foundation::Notification& notification)
{
    // Notifications posted by any other manager, or carrying no code, are ignored.
    if (!m_gattManager || !m_gattManager->posted(notification))
        return;
    auto code = GattManager::codeOf(notification);
    if (!code)
        return;
    switch (*code) {
    // With no controller in range, the pass ends at once and the gate reopens.
    case GattManager::kNotFound:
        cancelWatchdog();
        Common::showBottomToast(kFarOrUpgrading);
        m_isWillClick = true;
        logFailure("false", "未搜索到设备");
        break;
    case GattManager::kConnecting:
    case GattManager::kConnected:
        // This only marks the pass, so that a later time-out is reported as a failure instead of
        // ending silently.
        m_controllerFound = true;
        break;
    case GattManager::kConnectFailed:
    case GattManager::kGaveUp:
        // A controller that could not be reached ends the pass with an auto-removed popup; the
        // gate is not reopened here.
        cancelWatchdog();
        showPopup(kOpenFailed, "门禁设备暂时出现故障，请尝试其他途径哦", "好", "", true);
        logFailure("false", kOpenFailed);
        break;
    default:
        break;
    }
}

void HomeShakeToOpen::getBleSearchAnswer(int result, const std::string&)
{
    // Any answer ends the pass's watchdog; results other than 0 and 1 log nothing.
    cancelWatchdog();
    if (result == 0) {
        soundSetting();
        Common::showBottomToast("欢迎回家");
        // The success log carries the manager's open key and the shake time saved for this
        // attempt, since an earlier failure log may have cleared the state's date.
        m_state.key = m_gattManager->getOpenKey();
        m_state.datestr = m_attemptTime;
        log("true", "开门成功");
    } else if (result == 1) {
        // Result 1 is logged with the status "fault", not "false".
        logFailure("fault", "未打开蓝牙");
    }
    m_gattManager->setFlagDefault();
}

void HomeShakeToOpen::soundSetting() { DoorFeedback::soundSetting(); }

void HomeShakeToOpen::openDoorResult() { DoorKeyClient::sendOpenLog(m_state.openLog(DoorKeyClient::ownerId())); }

void HomeShakeToOpen::armWatchdog()
{
    std::weak_ptr<HomeShakeToOpen> weak = shared_from_this();
    // The timer holds this object weakly, and it clears m_watchdog before reporting, so
    // isWatchdogArmed answers false once it has fired.
    m_watchdog = foundation::RunLoop::main().scheduleTimer(seconds(kWatchdogSeconds), false, [weak](foundation::Timer&) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_watchdog.reset();
        self->searchTimedOut();
    });
}

void HomeShakeToOpen::cancelWatchdog()
{
    if (m_watchdog) {
        m_watchdog->invalidate();
        m_watchdog.reset();
    }
}

void HomeShakeToOpen::searchTimedOut()
{
    // Stops the scan and reopens the gate in every case, before deciding whether to report.
    resetSession();
    m_isWillClick = true;
    // A search that found nothing just ends; a controller that went silent is the door tab's time-out.
    if (!m_controllerFound)
        return;
    m_controllerFound = false;
    Common::showBottomToast("搜索设备超时,开门失败!");
    logFailure("false", kOpenFailed);
}

void HomeShakeToOpen::resetSession()
{
    // A no-op until viewDidLoad has made the manager.
    if (!m_gattManager)
        return;
    m_gattManager->stopScan();
    m_gattManager->setFlagDefault();
}

void HomeShakeToOpen::log(const std::string& result, const std::string& reason)
{
    // The result and reason land in the shared state, which openDoorResult turns into one open log
    // with the owner id.
    m_state.resultStr = result;
    m_state.resultReason = reason;
    openDoorResult();
}

void HomeShakeToOpen::logFailure(const std::string& result, const std::string& reason)
{
    // Failure logs go out without a key or a time.
    m_state.key.clear();
    m_state.datestr.clear();
    log(result, reason);
}

std::shared_ptr<WMAlertView> HomeShakeToOpen::showPopup(const std::string& title, const std::string& message,
    const std::string& cancel, const std::string& other, bool removeLater)
{
    // The frame is the rect worked out in viewDidLoad. The popup is added only if the page's view
    // is loaded, but it is still returned and kept either way.
    auto popup = WMAlertView::make(m_state.rect, title, message, cancel, other);
    if (auto page = m_page.lock(); page && page->isViewLoaded())
        page->view()->addSubview(popup);
    // Only the latest popup is kept, so removePopup takes away that one alone.
    m_alertView = popup;
    std::weak_ptr<HomeShakeToOpen> weak = shared_from_this();
    // Cancel reopens the gate; the weak capture means a popup that outlives this object does
    // nothing.
    popup->setQuxiaoBlock([weak] {
        if (auto self = weak.lock())
            self->m_isWillClick = true;
    });
    if (removeLater) {
        // Taken off the view without running the cancel action.
        std::weak_ptr<WMAlertView> weakPopup = popup;
        foundation::RunLoop::main().scheduleTimer(seconds(kPopupSeconds), false, [weakPopup](foundation::Timer&) {
            if (auto shown = weakPopup.lock())
                shown->removeFromSuperview();
        });
    }
    return popup;
}

void HomeShakeToOpen::removePopup()
{
    if (m_alertView) {
        m_alertView->removeFromSuperview();
        m_alertView.reset();
    }
}
