#include "access/OpenDoorViewController.h"

#include "access/DoorFeedback.h"
#include "access/GattManager.h"
#include "access/OpenDoorSettingViewController.h"
#include "account/RoadAddressManageViewController.h"
#include "app/Common.h"
#include "app/WMAlertView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/AnimatedImage.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <chrono>

namespace {

constexpr const char* kFarOrUpgrading { "门禁较远或升级，请靠前或刷卡" };
constexpr const char* kOpenFailed { "开门失败" };

foundation::Clock::Duration seconds(double value)
{
    return std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(value));
}

}

std::shared_ptr<OpenDoorViewController> OpenDoorViewController::self()
{
    return std::static_pointer_cast<OpenDoorViewController>(shared_from_this());
}

void OpenDoorViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    m_state.rect = DoorState::popupFrame(view()->bounds());
    m_state.dataArray.clear();
    setTitle("开门");
    setNavBarRightItemTitle("设置", "", "");

    m_gattManager = std::make_shared<GattManager>();
    m_gattManager->setDelegate(std::static_pointer_cast<GattBLEDelegate>(self()));
    prepareUI();
}

void OpenDoorViewController::prepareUI()
{
    auto bounds = view()->bounds();
    m_openDoorImg1 = ui::make<ui::ImageView>(ui::Rect { 0, 0, bounds.size.width, bounds.size.height - 44 - 64 });
    m_openDoorImg1->setImage(ui::Image::named("image1.jpg"));
    view()->addSubview(m_openDoorImg1);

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
    openDoor();
    m_isWillClick = true;
    if (!m_observer) {
        std::weak_ptr<OpenDoorViewController> weak = self();
        m_observer = foundation::NotificationCenter::defaultCenter().addObserver(
            GattManager::kNotificationName, [weak](const foundation::Notification& notification) {
                if (auto page = weak.lock())
                    page->BLEmonitor(notification);
            });
    }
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
    BaseViewController::viewWillDisappear(animated);
    if (m_observer) {
        foundation::NotificationCenter::defaultCenter().removeObserver(*m_observer);
        m_observer.reset();
    }
    removePopup();
    // Nothing of an attempt goes on out of sight: no search, no door opened behind the resident's back.
    ++m_attempt;
    pauseTimer();
    m_timerCount = 0;
    cancelWatchdog();
    resetSession();
    hideWaiting();
}

void OpenDoorViewController::motionBegan(ui::EventSubtype motion)
{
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
    DoorKeyClient::requestAuthenSummary(*this, [weak] {
        if (auto page = weak.lock())
            page->clickDoorMethod();
    });
}

void OpenDoorViewController::openDoor()
{
    std::weak_ptr<OpenDoorViewController> weak = self();
    DoorKeyClient::requestDoorRight([weak](const DoorKeyClient::Outcome& outcome) {
        auto page = weak.lock();
        if (!page)
            return;
        if (!outcome.delivered) {
            Common::showBottomToast(DoorKeyClient::kNetworkFailure);
            return;
        }
        page->m_state.take(outcome.reply);
    });
}

void OpenDoorViewController::clickDoorMethod()
{
    if (!m_isWillClick)
        return;
    m_isWillClick = false;
    m_state.datestr = DoorOpenLog::openTimeText(foundation::Clock::now());
    auto attempt = ++m_attempt;
    std::weak_ptr<OpenDoorViewController> weak = self();
    DoorKeyClient::requestDoorRight([weak, attempt](const DoorKeyClient::Outcome& outcome) {
        if (auto page = weak.lock())
            page->didReceiveDoorRight(attempt, outcome);
    });
}

void OpenDoorViewController::didReceiveDoorRight(uint64_t attempt, const DoorKeyClient::Outcome& outcome)
{
    if (attempt != m_attempt)
        return;
    if (!outcome.delivered) {
        Common::showBottomToast(DoorKeyClient::kNetworkFailure);
        m_isWillClick = true;
        return;
    }
    const auto& reply = outcome.reply;
    if (reply.isSuccess()) {
        // The attempt decides with its own reply, not with what an earlier prefetch left.
        m_state.take(reply);
        if (!m_state.mayOpen()) {
            showPopup("提示", "认证失败", "好", "", true);
            m_isWillClick = true;
            return;
        }
        startTimer();
        m_moPro.emplace();
        std::vector<nlohmann::json> entries;
        for (auto& key : m_state.dataArray)
            entries.push_back(nlohmann::json { { "encryptStr", key } });
        m_moPro->decodeKey(entries);
        searchOpenDoor();
    } else if (reply.is(DoorKeyReply::kNotAuthenticated)) {
        notAuthenticated();
    } else if (reply.is(DoorKeyReply::kNoDoorService)) {
        logFailure("false", kOpenFailed);
        showResultPicture(Slot::Failed);
        Common::showBottomToast("已认证的社区暂无开门服务哦");
    } else {
        logFailure("false", kOpenFailed);
        Common::showBottomToast(kFarOrUpgrading);
        removeSlotLater(Slot::Failed);
    }
}

void OpenDoorViewController::notAuthenticated()
{
    showResultPicture(Slot::NotAuthenticated);
    auto status = foundation::UserDefaults::standard().string("authenStatus").value_or("");
    if (status == "YES")
        return;
    hideWaiting();
    std::shared_ptr<WMAlertView> popup;
    if (status == "MID") {
        logFailure("false", "认证中");
        popup = showPopup("认证中", "物业人员会尽快为您认证，请等待通知哦", "好", "", true);
    } else {
        logFailure("false", "未认证");
        popup = showPopup("认证", "先认证才可以开门哦!", "取消", "认证", false);
        std::weak_ptr<OpenDoorViewController> weak = self();
        popup->setLookBaojiaBlock([weak] {
            auto page = weak.lock();
            if (!page || !page->navigationController())
                return;
            auto addressBook = std::make_shared<RoadAddressManageViewController>();
            addressBook->setIsAddressSel(2);
            addressBook->setShowType(1);
            page->navigationController()->pushViewController(addressBook, true);
        });
    }
    std::weak_ptr<OpenDoorViewController> weak = self();
    popup->setQuxiaoBlock([weak] {
        auto page = weak.lock();
        if (!page)
            return;
        if (auto& picture = page->slot(Slot::NotAuthenticated)) {
            picture->removeFromSuperview();
            picture.reset();
        }
        page->m_isWillClick = true;
    });
}

void OpenDoorViewController::searchOpenDoor()
{
    auto n = m_timerCount++;
    if (n < kSearchPasses) {
        if (m_moPro) {
            m_gattManager->setGattUserInfoArray(m_moPro->bleNameArray());
            m_gattManager->setGattUserFIDArray(m_moPro->FIDArray());
            m_gattManager->setGattUserKeyArray(m_moPro->keyArray());
        }
        m_gattManager->setUp();
        m_gattManager->setFlagDefault();
        m_gattManager->scan(2);
        return;
    }
    timedOut();
}

void OpenDoorViewController::timedOut()
{
    hideHUD();
    showResultPicture(Slot::Failed);
    Common::showBottomToast("搜索设备超时,开门失败!");
    hideWaiting();
    logFailure("false", kOpenFailed);
    pauseTimer();
    m_timerCount = 0;
    cancelWatchdog();
    resetSession();
}

void OpenDoorViewController::BLEmonitor(const foundation::Notification& notification)
{
    if (!m_gattManager || !m_gattManager->posted(notification))
        return;
    auto code = GattManager::codeOf(notification);
    if (!code)
        return;
    m_timerCount = 0;
    pauseTimer();
    switch (*code) {
    case GattManager::kNotFound:
        cancelWatchdog();
        showResultPicture(Slot::Failed);
        Common::showBottomToast(kFarOrUpgrading);
        hideWaiting();
        logFailure("false", "未搜索到设备");
        break;
    case GattManager::kConnecting:
    case GattManager::kConnected:
        showWaiting();
        armWatchdog();
        break;
    case GattManager::kConnectFailed:
    case GattManager::kGaveUp: {
        cancelWatchdog();
        logFailure("false", kOpenFailed);
        showResultPicture(Slot::Failed);
        auto popup = showPopup(kOpenFailed, "门禁设备暂时出现故障，请尝试其他途径哦", "好", "", true);
        std::weak_ptr<OpenDoorViewController> weak = self();
        popup->setQuxiaoBlock([weak] {
            if (auto page = weak.lock())
                page->m_isWillClick = true;
        });
        hideWaiting();
        break;
    }
    default:
        cancelWatchdog();
        m_isWillClick = true;
        break;
    }
}

void OpenDoorViewController::getBleSearchAnswer(int result, const std::string&)
{
    m_timerCount = 0;
    pauseTimer();
    cancelWatchdog();
    hideWaiting();
    if (result == 0) {
        soundSetting();
        Common::showBottomToast("欢迎回家");
        showResultPicture(Slot::Opened);
        m_isWillClick = false;
        m_state.key = m_gattManager->getOpenKey();
        log("true", "开门成功");
    } else if (result == 1) {
        logFailure("fault", "未打开蓝牙");
        m_isWillClick = true;
    } else {
        m_isWillClick = true;
    }
    m_gattManager->setFlagDefault();
}

void OpenDoorViewController::soundSetting() { DoorFeedback::soundSetting(); }

void OpenDoorViewController::openDoorResult() { DoorKeyClient::sendOpenLog(m_state.openLog(DoorKeyClient::ownerId())); }

void OpenDoorViewController::navBarRightItemClick()
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<OpenDoorSettingViewController>(), true);
}

bool OpenDoorViewController::isSearching() const
{
    return m_timerSearch && m_timerSearch->isValid() && m_timerSearch->fireDate() != foundation::Timer::distantFuture();
}

bool OpenDoorViewController::isWaitingShown() const
{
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
    return m_openDoorImg4;
}

void OpenDoorViewController::showResultPicture(Slot which)
{
    static constexpr const char* names[] { "image2.jpg", "image3.jpg", "image4.jpg" };
    auto bounds = view()->bounds();
    auto picture = ui::make<ui::ImageView>(ui::Rect { 0, 0, bounds.size.width, bounds.size.height - 44 });
    picture->setImage(ui::Image::named(names[static_cast<int>(which)]));
    view()->addSubview(picture);
    slot(which) = picture;
    removeSlotLater(which);
}

void OpenDoorViewController::removeSlotLater(Slot which)
{
    std::weak_ptr<OpenDoorViewController> weak = self();
    foundation::RunLoop::main().scheduleTimer(seconds(kResultSeconds), false, [weak, which](foundation::Timer&) {
        auto page = weak.lock();
        if (!page)
            return;
        if (auto& picture = page->slot(which)) {
            picture->removeFromSuperview();
            picture.reset();
        }
        page->m_isWillClick = true;
    });
}

void OpenDoorViewController::showWaiting()
{
    if (!m_loadimageView) {
        auto screen = ui::Window::screenSize();
        double w = screen.width;
        double h = screen.height;
        m_loadimageView = ui::make<ui::ImageView>(ui::Rect { (w - w / 1.5) / 2, h / 7, w / 1.5, h / 8 });
        m_loadimageView->setBackgroundColor(ui::Color::white(64.0 / 255));
        m_loadimageView->setAlpha(0.5);
        auto frames = ui::AnimatedImage::named("openDoorLoad");
        m_loadimageView->setAnimationImages(frames.images());
        m_loadimageView->setAnimationDuration(frames.duration());
        m_loadimageView->startAnimating();
        view()->addSubview(m_loadimageView);
        m_isWillClick = false;
    }
    m_loadimageView->setHidden(false);
}

void OpenDoorViewController::hideWaiting()
{
    if (m_loadimageView)
        m_loadimageView->setHidden(true);
}

void OpenDoorViewController::startTimer()
{
    if (m_timerSearch)
        m_timerSearch->setFireDate(foundation::Clock::now());
}

void OpenDoorViewController::pauseTimer()
{
    if (m_timerSearch)
        m_timerSearch->setFireDate(foundation::Timer::distantFuture());
}

void OpenDoorViewController::armWatchdog()
{
    if (m_watchdog)
        return;
    std::weak_ptr<OpenDoorViewController> weak = self();
    m_watchdog = foundation::RunLoop::main().scheduleTimer(seconds(kWatchdogSeconds), false, [weak](foundation::Timer&) {
        auto page = weak.lock();
        if (!page)
            return;
        page->m_watchdog.reset();
        page->timedOut();
    });
}

void OpenDoorViewController::cancelWatchdog()
{
    if (m_watchdog) {
        m_watchdog->invalidate();
        m_watchdog.reset();
    }
}

void OpenDoorViewController::resetSession()
{
    if (!m_gattManager)
        return;
    m_gattManager->stopScan();
    m_gattManager->setFlagDefault();
}

void OpenDoorViewController::log(const std::string& result, const std::string& reason)
{
    m_state.resultStr = result;
    m_state.resultReason = reason;
    openDoorResult();
}

void OpenDoorViewController::logFailure(const std::string& result, const std::string& reason)
{
    m_state.key.clear();
    m_state.datestr.clear();
    log(result, reason);
}

std::shared_ptr<WMAlertView> OpenDoorViewController::showPopup(const std::string& title, const std::string& message,
    const std::string& cancel, const std::string& other, bool removeLater)
{
    auto popup = WMAlertView::make(m_state.rect, title, message, cancel, other);
    view()->addSubview(popup);
    m_alertView = popup;
    if (removeLater) {
        std::weak_ptr<WMAlertView> weakPopup = popup;
        foundation::RunLoop::main().scheduleTimer(seconds(kResultSeconds), false, [weakPopup](foundation::Timer&) {
            if (auto shown = weakPopup.lock())
                shown->removeFromSuperview();
        });
    }
    return popup;
}

void OpenDoorViewController::removePopup()
{
    if (m_alertView) {
        m_alertView->removeFromSuperview();
        m_alertView.reset();
    }
}
