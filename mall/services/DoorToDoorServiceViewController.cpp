#include "mall/services/DoorToDoorServiceViewController.h"

#include "app/AppConfig.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "mall/services/MoreServicesViewController.h"
#include "mall/services/ServiceOrderBridge.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

namespace {

constexpr double kBarsHeight { 108 };
constexpr double kTabBarHeight { 49 };

// "scheme://host[:port]/" of an address.
std::string rootOf(const std::string& base)
{
    auto schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos)
        return base;
    auto hostEnd = base.find('/', schemeEnd + 3);
    return base.substr(0, hostEnd) + "/";
}

}

DoorToDoorServiceViewController::DoorToDoorServiceViewController() = default;
DoorToDoorServiceViewController::~DoorToDoorServiceViewController() = default;

std::string DoorToDoorServiceViewController::tabURL(const std::string& memberId, const std::string& projectId)
{
    return rootOf(AppConfig::webAppBase()) + "wechat/serviceIndex/index.do?memberId=" + net::percentEncode(memberId)
        + "&commId=" + net::percentEncode(projectId) + "&type=2";
}

void DoorToDoorServiceViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("服务");
    setNavBarRightItemTitle("更多服务", "", "");
    m_bridge = std::make_shared<ServiceOrderBridge>(*this, PageFunction);
    auto screen = ui::Window::screenSize();
    m_webVC = ui::make<web::WebView>(ui::Rect(0, 0, screen.width, screen.height - kBarsHeight));
    m_webVC->setBackgroundColor(ui::Color::clear());
    m_webVC->setScalesPageToFit(true);
    m_webVC->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(
        std::static_pointer_cast<DoorToDoorServiceViewController>(shared_from_this())));
    view()->addSubview(m_webVC);
}

void DoorToDoorServiceViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The base screen hides the tab bar; a tab's root screen shows it again.
    if (auto* tabs = tabBarController()) {
        tabs->setTabBarHidden(false);
        auto screen = ui::Window::screenSize();
        tabs->tabBar()->setFrame(ui::Rect(0, screen.height - kTabBarHeight, screen.width, kTabBarHeight));
    }
    getDoorToDoorServiceDataFromService();
}

void DoorToDoorServiceViewController::getDoorToDoorServiceDataFromService()
{
    m_projectId = foundation::UserDefaults::standard().string("projectId").value_or("");
    m_url = tabURL(LoginConfig::Instance().userID(), m_projectId);
    m_webVC->loadRequest(m_url);
}

void DoorToDoorServiceViewController::webViewDidFinishLoad(web::WebView& webView) { m_bridge->webViewDidFinishLoad(webView); }

// A page that did not come, or came unreadable (another encoding, past the size cap), is said as the native pages
// say a failed request, and the page of an earlier load (perhaps of another project) is not left standing as its
// answer. A load the page itself refused or stopped is no failure.
void DoorToDoorServiceViewController::didFailLoadWithError(web::WebView& webView, const web::WebError& error)
{
    if (error.code == web::WebError::Cancelled)
        return;
    webView.clearPage();
    // The service answered, wrongly, unless no reply came at all.
    Common::showBottomToast(error.networkFailed() ? kLoadFailureText : kServiceFailureText);
}

void DoorToDoorServiceViewController::navBarLeftItemBackBtnClick()
{
    if (m_webVC && m_webVC->canGoBack()) {
        m_webVC->goBack();
        return;
    }
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void DoorToDoorServiceViewController::navBarRightItemClick()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto more = std::make_shared<MoreServicesViewController>();
    more->setProjectId(foundation::UserDefaults::standard().string("projectId").value_or(""));
    navigation->pushViewController(more, true);
}
