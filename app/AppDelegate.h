#pragma once

#include "platform/foundation/Value.h"
#include "platform/kits/WeChatDelegate.h"
#include "platform/location/LocationManagerDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DBOperation;
class RequestRoad;
class UserModel;

namespace foundation {
class Timer;
}

namespace location {
class LocationManager;
}

namespace ui {
class ViewController;
class Window;
}

// The application delegate: the launch sequence with the outside kits, the choice of the window's root
// screen, and what other apps and services send back afterwards (URL hand-overs, WeChat payment results,
// push messages, location fixes). It also holds the little state that screens share through it: the
// window, the live signed-in user and the WeChat payment-result block. Made once by the program entry
// (or a test) and reached through Common::appDelegate(). Main thread only.
class AppDelegate : public std::enable_shared_from_this<AppDelegate>,
                    public location::LocationManagerDelegate,
                    public kits::WeChatDelegate {
public:
    using PaymentResult = std::function<void(bool succeeded)>;
    enum class ApplicationState { Active, Inactive, Background };

    struct LaunchOptions {
        // The payload of the push message the app was opened from.
        std::optional<foundation::ValueMap> remoteNotification;
    };

    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Launch.
    bool didFinishLaunchingWithOptions(const LaunchOptions& options = {});
    // The guide on first launch, else the main root choice.
    void loadRootVC();
    // The main root choice: tab shell, project picker or sign-in page. Also run by the guide and by the
    // WeChat sign-in.
    void loadSWRevealViewController();
    void weiXinOrIphoneLoginApp();
    // Opens and checks the cart file in the background; done(opened) runs on the main loop.
    void initializeDb(std::function<void(bool)> done);
    void initializePlat();

    // Application state.
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    // Saves the settings once more: what a failed save held (a sign-out on a disk that was full) is written if it can.
    void applicationWillTerminate();
    // Inactive from launch until the app becomes active.
    ApplicationState applicationState() const { return m_applicationState; }
    // The keep-alive handler installed on entering the background, or null.
    std::shared_ptr<foundation::Timer> keepAliveTimer() const { return m_keepAliveTimer; }

    // Other apps hand a URL back. A WeChat payment result is taken only from WeChat itself
    // (kits::WeChatClient::SourceApplication), never through handleOpenURL, which does not know the sender.
    bool openURL(const std::string& url, const std::string& sourceApplication);
    bool handleOpenURL(const std::string& url);
    void onResp(const kits::WeChatResponse&) override;

    // The WeChat payment result goes to the block of the pay-method page that set it last. The block is
    // used for one result and then dropped, so a stray or repeated answer reaches no page and the page is
    // not kept alive for ever; a page sets it again before each payment it starts.
    void setWxPayOKtoDo(PaymentResult block) { m_wxPayOKtoDo = std::move(block); }
    const PaymentResult& wxPayOKtoDo() const { return m_wxPayOKtoDo; }

    // Push messages.
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) { }
    void didReceiveRemoteNotification(const foundation::ValueMap& payload);
    // Opens the notice of the last push message on the home tab, when the tab shell is the root.
    void goMessageViewController();
    const std::optional<std::string>& messageMsgidStr() const { return m_messageMsgidStr; }

    // Location.
    void didUpdateLocation(location::LocationManager&, const location::Coordinate&) override;
    const std::string& longitude() const { return m_longitude; }
    const std::string& latitude() const { return m_latitude; }
    const std::optional<std::string>& locationCity() const { return m_locationCity; }
    location::LocationManager* locationManager() const { return m_locationManager.get(); }

    // Shared state.
    const std::shared_ptr<ui::Window>& window() const { return m_window; }
    // Element 0 is the live signed-in user; empty while nobody is signed in.
    std::vector<std::shared_ptr<UserModel>>& userArray() { return m_userArray; }
    // The local database; start-up only checks that it opens.
    DBOperation& db() const;

    // The version the app reports to the statistics service.
    static std::string shortVersionString();

    // Deletes "AlixPay-RSAPrivateKey" from the documents folder, where an earlier signer left the key.
    static void removeLeftoverPaymentKey();

private:
    void setRoot(std::shared_ptr<ui::ViewController> root);
    // Fills a cart file made anew in place of a damaged one from the server's cart, and the shared cart bar's count
    // from it; nothing while nobody is signed in.
    void refillRecoveredCart();

    std::shared_ptr<ui::Window> m_window;
    std::vector<std::shared_ptr<UserModel>> m_userArray;
    std::string m_longitude;
    std::string m_latitude;
    std::optional<std::string> m_locationCity;
    std::optional<std::string> m_messageMsgidStr;
    PaymentResult m_wxPayOKtoDo;
    std::unique_ptr<location::LocationManager> m_locationManager;
    std::shared_ptr<foundation::Timer> m_keepAliveTimer;
    std::unique_ptr<RequestRoad> m_cartRefill;
    // Tells the resident of a settings save that failed; set at launch.
    uint64_t m_saveFailureObserver { 0 };
    ApplicationState m_applicationState { ApplicationState::Inactive };
};
