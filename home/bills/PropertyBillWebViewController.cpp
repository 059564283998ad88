#include "home/bills/PropertyBillWebViewController.h"

#include "app/AppConfig.h"
#include "home/WebAddress.h"
#include "home/bills/MyPropertyBillViewController.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

#include <algorithm>

namespace {

constexpr double kTopBarsHeight { 64 };

}

std::string PropertyBillWebViewController::indexURL()
{
    return AppConfig::webAppBase() + "/page/tazu/propertyPayment_Payment_indexClientPage.do";
}

void PropertyBillWebViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("物业缴费");
    setNavBarLeftItemAsBackArrow();
    auto screen = ui::Window::screenSize();
    m_webView = ui::make<web::WebView>(ui::Rect(0, 0, screen.width, screen.height - kTopBarsHeight));
    m_webView->setBackgroundColor(ui::Color::clear());
    m_webView->setScalesPageToFit(true);
    m_webView->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(
        std::static_pointer_cast<PropertyBillWebViewController>(shared_from_this())));
    view()->addSubview(m_webView);
    m_url = indexURL();
    m_webView->loadRequest(m_url);
    setHidesBottomBarWhenPushed(false);
}

void PropertyBillWebViewController::viewWillAppear(bool animated)
{
    view()->resignFirstResponder();
    BaseViewController::viewWillAppear(animated);
}

void PropertyBillWebViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    bool madeWay = m_makingWay;
    m_makingWay = false;
    // Only the native page that replaced the first load takes this page's place; any other page over it (or a
    // first load that failed) leaves it where it is, to come back to.
    if (!madeWay || m_isHasContent || !navigationController())
        return;
    // Nothing was ever shown here: the native page that replaced the first load goes back past this one.
    // The stack is changed once the transition under way has finished.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    std::weak_ptr<ui::ViewController> weakNavigation = navigationController()->shared_from_this();
    foundation::RunLoop::main().post([weak, weakNavigation] {
        auto page = weak.lock();
        auto navigation = std::static_pointer_cast<ui::NavigationController>(weakNavigation.lock());
        if (page && navigation)
            navigation->removeViewController(page.get());
    });
}

void PropertyBillWebViewController::navBarLeftItemBackBtnClick()
{
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

bool PropertyBillWebViewController::shouldStartLoadWithRequest(
    web::WebView&, const std::string& url, web::NavigationType)
{
    auto path = WebAddress::path(url);
    std::shared_ptr<ui::ViewController> replacement;
    if (path.find(kListMarker) != std::string::npos)
        replacement = std::make_shared<MyPropertyBillViewController>();
    else if (path.find(kHomeMarker) != std::string::npos)
        replacement = std::make_shared<HomeViewController>();
    if (!replacement)
        return true;
    // Pushed once the web view's own call is over: the first decision comes while this page is being pushed.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    foundation::RunLoop::main().post([weak, replacement] {
        auto page = weak.lock();
        if (page && page->navigationController()) {
            std::static_pointer_cast<PropertyBillWebViewController>(page)->m_makingWay = true;
            page->navigationController()->pushViewController(replacement, false);
        }
    });
    return false;
}
