#include "app/AppDelegate.h"

#include "app/AppConfig.h"
#include "app/BaseViewController.h"
#include "app/CartBottomBar.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/FullStorageNotice.h"
#include "app/GuideViewController.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/NetworkHelper.h"
#include "app/RequestRoad.h"
#include "app/Screens.h"
#include "app/UserAgent.h"
#include "app/UserModel.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/AlipayClient.h"
#include "platform/kits/AppSwitch.h"
#include "platform/kits/CrashReporter.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/kits/SocialKit.h"
#include "platform/kits/Statistics.h"
#include "platform/kits/WeChatClient.h"
#include "platform/location/Geocoder.h"
#include "platform/location/LocationManager.h"
#include "platform/media/Device.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#ifndef BRELLISK_VERSION
#    define BRELLISK_VERSION "0.1.0"
#endif

namespace {

// The delegate that Common::appDelegate() answers: the one made last and still alive.
AppDelegate* s_current { nullptr };

constexpr unsigned kAllNotificationTypes
    = ui::UserNotificationTypeBadge | ui::UserNotificationTypeSound | ui::UserNotificationTypeAlert;
constexpr auto kKeepAliveInterval = std::chrono::seconds(600);

foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool containsIgnoringCase(const std::string& text, const std::string& part)
{
    return lowercased(text).find(lowercased(part)) != std::string::npos;
}

std::string formatCoordinate(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

std::optional<std::string> noticeIdOf(const foundation::ValueMap& payload)
{
    auto it = payload.find("push_chat_msgid");
    if (it == payload.end())
        return std::nullopt;
    return foundation::valueAsString(it->second);
}

// The Alipay result without its "result" text, which repeats the whole signed order.
std::string describe(const kits::AlipayClient::Result& result)
{
    std::string text = "{";
    for (auto& [key, value] : result) {
        if (key == "result")
            continue;
        if (text.size() > 1)
            text += ", ";
        text += key + " = " + value;
    }
    return text + "}";
}

// Told once, at the launch that found the damage; answers whether the cart file was made anew, so that the caller
// refills it from the server's copy. The settings are told of in one notice: what happened to the file, how many
// settings did not read (or that those after the damage are gone), and a sign-in that was lost with them.
bool tellOfDamagedFiles(bool signInDropped)
{
    bool cartRecovered = DBOperation::Instance().takeRecovered();
    if (cartRecovered)
        Common::showNoticeAlertView("提示", "购物车文件已损坏，已另存备查并重新建立，购物车将从服务器重新获取");
    // The pictures the resident saved lived in the album: they are kept aside with what stood in its place.
    if (media::PhotoAlbum::takeDamaged())
        Common::showNoticeAlertView("提示", "相册文件夹已损坏，已另存备查并重新建立");
    auto& defaults = foundation::UserDefaults::standard();
    std::string message;
    switch (defaults.takeProblem()) {
    case foundation::UserDefaults::Problem::None:
        break;
    case foundation::UserDefaults::Problem::Damaged:
        message = "设置文件已损坏，已另存备查";
        // A count is said only where the file shows every member that did not read.
        switch (defaults.loss()) {
        case foundation::UserDefaultsFile::Loss::Counted:
            message += "，能读出的设置已保留";
            if (auto lost = defaults.lostCount())
                message += "，另有" + std::to_string(lost) + "项设置未能读出";
            break;
        case foundation::UserDefaultsFile::Loss::Uncounted:
            message += "，能读出的设置已保留";
            break;
        case foundation::UserDefaultsFile::Loss::Rest:
            message += "，能读出的设置已保留，损坏处之后的设置未能读出";
            break;
        // Where nothing was read, nothing was kept.
        case foundation::UserDefaultsFile::Loss::All:
            message += "，原有的设置均未能读出";
            break;
        }
        break;
    case foundation::UserDefaults::Problem::Unwritable:
        message = "设置文件暂时无法读取或保存，本次的更改只保留到退出应用";
        break;
    }
    if (signInDropped)
        message += std::string(message.empty() ? "" : "；") + "登录信息未能读出，请重新登录";
    if (!message.empty())
        Common::showNoticeAlertView("提示", message);
    return cartRecovered;
}

// A settings save that failed is told in a toast, on the next turn of the loop: the save may come from the middle of
// a screen's work or before the window stands. The store posts only the first failure of a run. A full storage met
// first in the app's run is told by FullStorageNotice's alert in place of the toast.
void tellOfFailedSave(const foundation::Notification& notification)
{
    if (notification.object != &foundation::UserDefaults::standard())
        return;
    auto error = notification.userInfo.find("error");
    int code = error == notification.userInfo.end() ? 0 : static_cast<int>(foundation::valueAsInteger(error->second));
    bool full = foundation::UserDefaults::lacksSpace(code);
    if (full && FullStorageNotice::tell())
        return;
    foundation::RunLoop::main().post(
        [full] { Common::showBottomToast(full ? "手机存储空间已满，设置未能保存" : "设置未能保存，请稍后重试"); });
}
}

AppDelegate* Common::appDelegate() { return s_current; }

AppDelegate::AppDelegate() { s_current = this; }

AppDelegate::~AppDelegate()
{
    if (m_saveFailureObserver)
        foundation::NotificationCenter::defaultCenter().removeObserver(m_saveFailureObserver);
    DBOperation::Instance().waitForBackgroundOpen();
    NetworkHelper::stopNetMonitoring();
    if (m_keepAliveTimer)
        m_keepAliveTimer->invalidate();
    if (s_current == this)
        s_current = nullptr;
}

DBOperation& AppDelegate::db() const { return DBOperation::Instance(); }

std::string AppDelegate::shortVersionString() { return BRELLISK_VERSION; }

// Alipay's signer once kept the merchant's private key in this file; the key is now read from memory only,
// and a copy left by an earlier version is removed.
void AppDelegate::removeLeftoverPaymentKey()
{
    std::error_code error;
    auto file = foundation::AppHome::documents() / "AlixPay-RSAPrivateKey";
    if (std::filesystem::remove(file, error))
        foundation::Log::info("removed a leftover payment key file");
    else if (error)
        foundation::Log::warning("cannot remove the leftover payment key file: " + error.message());
}

bool AppDelegate::didFinishLaunchingWithOptions(const LaunchOptions& options)
{
    auto& application = ui::Application::shared();
    auto& push = kits::PushClient::shared();
    auto appKey = AppConfig::pushAppKey();
    std::weak_ptr<AppDelegate> weak = weak_from_this();

    FullStorageNotice::startRun();
    if (!m_saveFailureObserver)
        m_saveFailureObserver = foundation::NotificationCenter::defaultCenter().addObserver(
            foundation::UserDefaults::SaveDidFailNotification, tellOfFailedSave);
    NetworkHelper::startNetMonitoring();
    net::ImageLoader::install();
    // Every web page of the app says that it loads, and when a load fails, says so with a way to load it again.
    web::WebView::setLoadStatusTexts(
        { "页面加载中…", "页面加载失败，请检查网络后重试", "重新加载", "页面加载失败，服务返回有误，请稍后重试" });
    removeLeftoverPaymentKey();

    application.setApplicationIconBadgeNumber(0);
    application.registerUserNotificationSettings({ kAllNotificationTypes, {} });
    application.registerForRemoteNotifications();

    kits::CrashReporter::shared().start(AppConfig::crashReportAppId());

    push.setLogEnabled(true);
    push.start(appKey, options.remoteNotification.value_or(foundation::ValueMap {}));
    push.setNotificationHandler([weak](const foundation::ValueMap& payload) {
        if (auto self = weak.lock())
            self->didReceiveRemoteNotification(payload);
    });
    push.setAlias(LoginConfig::Instance().userID(), defaults().string("projectId"));

    if (!media::Device::isSystemVersionAtLeast("8.0")) {
        push.registerForRemoteNotificationTypes(kAllNotificationTypes);
    } else {
        kits::NotificationAction accept { "action1_identifier", "Accept", true, false, false };
        kits::NotificationAction reject { "action2_identifier", "Reject", false, true, true };
        kits::NotificationCategory category { "category1", { accept, reject } };
        push.registerNotificationSettings(kAllNotificationTypes, { category });
        application.registerUserNotificationSettings({ kAllNotificationTypes, { category.identifier } });
        application.registerForRemoteNotifications();
    }

    kits::Statistics::shared().start(appKey, true, 1, shortVersionString());

    // The phone's wallet pays as the signed-in resident.
    kits::SimulatedWallet::shared().setAccount([] { return LoginConfig::Instance().userID(); });

    if (kits::WeChatClient::shared().registerApp(AppConfig::weChatAppId()))
        foundation::Log::info("注册微信成功");
    else
        foundation::Log::warning("注册微信失败");

    initializePlat();

    m_window = std::make_shared<ui::Window>();
    m_userArray.clear();

    // The cart file is checked off the main thread, and the resident hears of any damage once the check is done.
    // The checked connection stays open, so the first use of the cart does not check the file again.
    // Before the root is chosen, so a resident who signs in at once is never signed out by it.
    bool signInDropped = LoginConfig::Instance().dropUnreadableSignIn();
    // The kept folders that no file check reaches: anything in their place that is no folder is kept aside now.
    media::PhotoAlbum::folder();
    net::ImageLoader::shared().cacheDirectory();
    initializeDb([weak, signInDropped](bool opened) {
        if (!opened)
            foundation::Log::error("couldn't init db");
        auto self = weak.lock();
        if (self && tellOfDamagedFiles(signInDropped))
            self->refillRecoveredCart();
    });

    loadRootVC();
    m_window->makeKeyAndVisible();

    if (options.remoteNotification) {
        m_messageMsgidStr = noticeIdOf(*options.remoteNotification);
        goMessageViewController();
    }
    return true;
}

void AppDelegate::applicationWillTerminate() { defaults().synchronize(); }

void AppDelegate::initializePlat()
{
    std::weak_ptr<AppDelegate> weak = weak_from_this();

    m_locationManager = std::make_unique<location::LocationManager>();
    m_locationManager->setDelegate(weak);
    m_locationManager->startUpdatingLocation();

    auto& social = kits::SocialKit::shared();
    social.setAppKey(AppConfig::pushAppKey());
    social.setWeChat(AppConfig::weChatAppId(), AppConfig::weChatAppSecret());

    // Sign-out drops the WeChat authorisation through the social kit.
    LoginConfig::setRevokeAuthorization(
        [] { kits::SocialKit::shared().cancelAuthorize(kits::SocialPlatform::WeChatSession); });
    // Other apps return to this one through the URL routing below.
    kits::AppSwitch::shared().setHandler([weak](const std::string& url, const std::string& source) {
        auto self = weak.lock();
        return self && self->openURL(url, source);
    });
}

void AppDelegate::initializeDb(std::function<void(bool)> done)
{
    auto path = DBOperation::databasePath();
    foundation::Log::info("db path:" + path.string());
    db().openInBackground([done = std::move(done)](bool opened) {
        if (!opened)
            foundation::Log::error("Could not open db.");
        if (done)
            done(opened);
    });
}

void AppDelegate::refillRecoveredCart()
{
    if (!LoginConfig::Instance().userLogged())
        return;
    if (!m_cartRefill) {
        m_cartRefill = std::make_unique<RequestRoad>();
        // The alert tells of the refill; the screens stay usable meanwhile.
        m_cartRefill->setHudHidden(true);
    }
    BaseViewController::reloadCartFromServer(*m_cartRefill, [](bool replaced) {
        if (replaced)
            CartBottomBar::instanceCartBottomBar()->setTotalCount(
                DBOperation::Instance().getTotalWaresAndServicesCountInCart());
    });
}

void AppDelegate::setRoot(std::shared_ptr<ui::ViewController> root)
{
    if (m_window && root)
        m_window->setRootViewController(std::move(root));
}

void AppDelegate::loadRootVC()
{
    auto first = defaults().string("is_first");
    if (first && *first == "false") {
        loadSWRevealViewController();
        return;
    }
    setRoot(std::make_shared<ui::NavigationController>(std::make_shared<GuideViewController>()));
}

void AppDelegate::loadSWRevealViewController()
{
    auto project = defaults().string("projectId");
    auto& record = LoginConfig::Instance();
    if (!record.userLogged()) {
        weiXinOrIphoneLoginApp();
        return;
    }
    if (project) {
        setRoot(std::make_shared<MainViewController>());
        // A sign-in page that runs this choice again has already put its user in the list; the stored copy
        // is added only when the list is empty, so the list never holds the same resident twice.
        auto user = record.getUserInfo();
        if (user->isLogin() && m_userArray.empty())
            m_userArray.push_back(user);
        UserAgent::UserAgentMenthd();
        return;
    }
    if (auto picker = Screens::make(Screens::shared().projectPicker, "QCPChooseCityController", true, true))
        setRoot(std::make_shared<ui::NavigationController>(picker));
    m_longitude.clear();
    m_latitude.clear();
    m_locationCity = "";
}

void AppDelegate::weiXinOrIphoneLoginApp() { Common::weiXinLoginOrIphoneLogin(); }

void AppDelegate::applicationWillResignActive() { m_applicationState = ApplicationState::Inactive; }

void AppDelegate::applicationDidEnterBackground()
{
    m_applicationState = ApplicationState::Background;
    if (m_keepAliveTimer)
        m_keepAliveTimer->invalidate();
    m_keepAliveTimer = foundation::RunLoop::main().scheduleTimer(
        kKeepAliveInterval, true, [](foundation::Timer&) { foundation::Log::info("KeepAliveHandler"); });
}

void AppDelegate::applicationWillEnterForeground() { m_applicationState = ApplicationState::Inactive; }

void AppDelegate::applicationDidBecomeActive() { m_applicationState = ApplicationState::Active; }

bool AppDelegate::openURL(const std::string& url, const std::string& sourceApplication)
{
    if (containsIgnoringCase(sourceApplication, "com.alipay.")) {
        kits::AlipayClient::shared().processOrderWithPaymentResult(url,
            [](const kits::AlipayClient::Result& result) { foundation::Log::info("result = " + describe(result)); });
        return true;
    }
    auto appId = AppConfig::weChatAppId();
    if (containsIgnoringCase(url, appId + "://oauth"))
        return kits::SocialKit::shared().handleOpenURL(url);
    if (containsIgnoringCase(url, appId + "://pay")) {
        // A payment result decides whether an order shows as paid: only WeChat itself may hand one back.
        if (sourceApplication != kits::WeChatClient::SourceApplication) {
            foundation::Log::warning("a WeChat payment result from another app was refused");
            return false;
        }
        return kits::WeChatClient::shared().handleOpenURL(url, this);
    }
    return true;
}

bool AppDelegate::handleOpenURL(const std::string& url)
{
    // Without the sending app there is no telling who sent a payment result, so none is taken here.
    if (containsIgnoringCase(url, AppConfig::weChatAppId() + "://pay")) {
        foundation::Log::warning("a WeChat payment result without its sending app was refused");
        return false;
    }
    return kits::SocialKit::shared().handleOpenURL(url);
}

void AppDelegate::onResp(const kits::WeChatResponse& response)
{
    if (response.kind != kits::WeChatResponse::Kind::Pay)
        return;
    auto block = std::exchange(m_wxPayOKtoDo, nullptr);
    bool succeeded = response.errCode == kits::WeChatResponse::Success;
    if (succeeded)
        foundation::Log::info("支付成功－PaySuccess，retcode = " + std::to_string(response.errCode));
    else
        foundation::Log::warning(
            "错误，retcode = " + std::to_string(response.errCode) + ", retstr = " + response.errStr);
    if (!block) {
        foundation::Log::warning("no pay page waits for this WeChat payment result");
        return;
    }
    block(succeeded);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token)
{
    auto& push = kits::PushClient::shared();
    push.registerDeviceToken(token);
    push.setLogEnabled(true);
    push.setAutoAlert(false);
}

void AppDelegate::didReceiveRemoteNotification(const foundation::ValueMap& payload)
{
    m_messageMsgidStr = noticeIdOf(payload);
    if (m_applicationState != ApplicationState::Active)
        goMessageViewController();
    kits::PushClient::shared().didReceiveRemoteNotification(payload);
}

void AppDelegate::goMessageViewController()
{
    auto shell = std::dynamic_pointer_cast<MainViewController>(m_window ? m_window->rootViewController() : nullptr);
    if (!shell || shell->viewControllers().empty())
        return;
    shell->setSelectedIndex(0);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(shell->viewControllers().front());
    auto page
        = Screens::make(Screens::shared().messageDetail, "MessageDetailViewController", m_messageMsgidStr.value_or(""));
    if (navigation && page)
        navigation->pushViewController(page, false);
}

void AppDelegate::didUpdateLocation(location::LocationManager&, const location::Coordinate& fix)
{
    m_longitude = formatCoordinate(fix.longitude);
    m_latitude = formatCoordinate(fix.latitude);

    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Every fix asks a geocoder of its own; the request runs to its answer after the geocoder is gone.
    location::Geocoder geocoder;
    geocoder.reverseGeocodeLocation(fix,
        [weak](
            const std::vector<location::Placemark>& placemarks, const std::optional<location::LocationError>& error) {
            auto self = weak.lock();
            if (!self)
                return;
            if (placemarks.empty()) {
                if (error)
                    foundation::Log::warning(
                        "An error occurred = " + error->message + " (" + std::to_string(error->code) + ")");
                else
                    foundation::Log::info("No results were returned.");
                return;
            }
            auto& place = placemarks.front();
            auto city = place.locality ? place.locality : place.administrativeArea;
            auto& store = defaults();
            if (!self->m_locationCity || city != self->m_locationCity) {
                self->m_locationCity = city;
                if (city)
                    store.setString("locationCity", *city);
                else
                    store.remove("locationCity");
                store.synchronize();
            }
            store.setString("lon", self->m_longitude);
            store.setString("lat", self->m_latitude);
            store.synchronize();
        });
}
