/*
 * Shows the bill page of the web app in a web view and leaves it for a native page when the web
 * view is about to open certain addresses. viewDidLoad sizes the web view to the screen, makes
 * this page its delegate and loads indexURL. shouldStartLoadWithRequest checks each address's path
 * for the list and home markers, cancels that load, and hands the chosen native page to the
 * navigation controller on the next turn of the main run loop. Whether it is pushed on top or
 * takes this page's place depends on m_isHasContent.
 */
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

// Taken off the screen height so the web view ends above the bottom of the screen instead of
// running under it.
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
    // Sized once from the screen size, not from the view's bounds, and never laid out again.
    m_webView = ui::make<web::WebView>(ui::Rect(0, 0, screen.width, screen.height - kTopBarsHeight));
    m_webView->setBackgroundColor(ui::Color::clear());
    m_webView->setScalesPageToFit(true);
    m_webView->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(
        std::static_pointer_cast<PropertyBillWebViewController>(shared_from_this())));
    view()->addSubview(m_webView);
    // The address is kept in m_url as well as loaded.
    m_url = indexURL();
    m_webView->loadRequest(m_url);
    setHidesBottomBarWhenPushed(false);
}

void PropertyBillWebViewController::viewWillAppear(bool animated)
{
    // Drops any keyboard focus held in the page before it is shown again.
    view()->resignFirstResponder();
    BaseViewController::viewWillAppear(animated);
}

void PropertyBillWebViewController::navBarLeftItemBackBtnClick()
{
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

bool PropertyBillWebViewController::shouldStartLoadWithRequest(
    web::WebView&, const std::string& url, web::NavigationType)
{
    // Only the path is matched, so the query and host do not affect which native page opens.
    auto path = WebAddress::path(url);
    std::shared_ptr<ui::ViewController> replacement;
    // The list marker is checked first; a path holding both markers opens the list page.
    if (path.find(kListMarker) != std::string::npos)
        replacement = std::make_shared<MyPropertyBillViewController>();
    else if (path.find(kHomeMarker) != std::string::npos)
        replacement = std::make_shared<HomeViewController>();
    // Any other address loads in the web view as usual.
    if (!replacement)
        return true;
    // Pushed once the web view's own call is over: the first decision comes while this page is being pushed.
    // When nothing was ever shown here, the native page takes this one's place: back from it returns past this
    // page.
    std::weak_ptr<PropertyBillWebViewController> weak
        = std::static_pointer_cast<PropertyBillWebViewController>(shared_from_this());
    foundation::RunLoop::main().post([weak, replacement] {
        auto page = weak.lock();
        if (!page || !page->navigationController())
            return;
        if (page->m_isHasContent)
            page->navigationController()->pushViewController(replacement, false);
        else
            page->giveWayTo(replacement, false);
    });
    // The web view does not load the matched address; the native page is shown instead.
    return false;
}
