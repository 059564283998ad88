/*
 * Shows the resident's service orders as a web page in a web view that fills the screen less the
 * top bars. The page URL is rebuilt from the logged-in user's ID and loaded again on every
 * appearance. A ServiceOrderBridge, made at load with the page function name, is handed each
 * finished load. The back arrow steps back through the web view's history first and pops the
 * screen only when no history is left.
 */
#include "mall/services/ServiceOrderWebViewController.h"

#include "app/AppConfig.h"
#include "app/LoginConfig.h"
#include "mall/services/ServiceOrderBridge.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

namespace {

constexpr double kTopBarsHeight { 64 };

}

ServiceOrderWebViewController::ServiceOrderWebViewController() = default;
ServiceOrderWebViewController::~ServiceOrderWebViewController() = default;

std::string ServiceOrderWebViewController::orderURL(const std::string& memberId)
{
    // The member ID is percent-encoded so characters such as '&' or spaces in it cannot break the
    // query string.
    return AppConfig::webAppBase() + "page/tazu/ownerWeixin/center/service/orderAIIOS.html?memberId="
        + net::percentEncode(memberId);
}

void ServiceOrderWebViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("服务订单");
    setNavBarLeftItemAsBackArrow();
    m_bridge = std::make_shared<ServiceOrderBridge>(*this, PageFunction);
    auto screen = ui::Window::screenSize();
    // The height subtracts kTopBarsHeight, so a screen 667 high gives a web view 603 high.
    m_webView = ui::make<web::WebView>(ui::Rect(0, 0, screen.width, screen.height - kTopBarsHeight));
    m_webView->setBackgroundColor(ui::Color::clear());
    m_webView->setScalesPageToFit(true);
    // shared_from_this requires the controller to be owned by a shared_ptr before viewDidLoad
    // runs; the cast goes through the derived type to reach the delegate base.
    m_webView->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(
        std::static_pointer_cast<ServiceOrderWebViewController>(shared_from_this())));
    view()->addSubview(m_webView);
}

void ServiceOrderWebViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    getServiceOrderDataFromService();
}

void ServiceOrderWebViewController::getServiceOrderDataFromService()
{
    // m_url is recomputed on each call, so it always follows the user logged in at that moment.
    m_url = orderURL(LoginConfig::Instance().userID());
    m_webView->loadRequest(m_url);
}

void ServiceOrderWebViewController::webViewDidFinishLoad(web::WebView& webView)
{
    m_bridge->webViewDidFinishLoad(webView);
}

void ServiceOrderWebViewController::navBarLeftItemBackBtnClick()
{
    if (m_webView && m_webView->canGoBack()) {
        m_webView->goBack();
        return;
    }
    // Without a navigation controller the tap does nothing.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
