/*
 * Shows the operator's order-list page in a web view that fills the screen below the top bars. The
 * back button pops the page from its navigation stack.
 */
#include "home/bills/MyPropertyBillViewController.h"

#include "app/AppConfig.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

namespace {

// The web view's height is the screen height less this amount.
constexpr double kTopBarsHeight { 64 };

}

std::string MyPropertyBillViewController::orderListURL()
{
    return AppConfig::webAppBase() + "page/tazu/propertyPayment_Payment_orderListClientPage.do";
}

void MyPropertyBillViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("缴费订单");
    setNavBarLeftItemAsBackArrow();
    auto screen = ui::Window::screenSize();
    m_webView = ui::make<web::WebView>(ui::Rect(0, 0, screen.width, screen.height - kTopBarsHeight));
    m_webView->setBackgroundColor(ui::Color::clear());
    m_webView->setScalesPageToFit(true);
    // The page is the web view's delegate. shared_from_this requires a shared_ptr to own the page
    // by the time the view loads.
    m_webView->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(
        std::static_pointer_cast<MyPropertyBillViewController>(shared_from_this())));
    view()->addSubview(m_webView);
    m_url = orderListURL();
    m_webView->loadRequest(m_url);
    setHidesBottomBarWhenPushed(false);
}

void MyPropertyBillViewController::navBarLeftItemBackBtnClick()
{
    // Without a navigation controller the back button does nothing.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
