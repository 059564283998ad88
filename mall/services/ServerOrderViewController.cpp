/*
 * Shows the service-order web page for the signed-in user. viewDidLoad adds a lazily created web
 * view and loads orderURL for that user, and every layout pass resizes the view to the page's
 * bounds. Each appearance shows the tab bar again.
 */
#include "mall/services/ServerOrderViewController.h"

#include "app/LoginConfig.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/web/WebView.h"

void ServerOrderViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("服务订单");
    setHidesBottomBarWhenPushed(true);
    setNavBarLeftItemAsBackArrow();
    webView()->setFrame(view()->bounds());
    view()->addSubview(webView());
    // The keyed form of the address, the same the bridged order page sends.
    m_url = ServiceOrderWebViewController::orderURL(LoginConfig::Instance().userID());
    webView()->loadRequest(m_url);
}

void ServerOrderViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* tabs = tabBarController())
        tabs->setTabBarHidden(false);
}

void ServerOrderViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    webView()->setFrame(view()->bounds());
}

std::shared_ptr<web::WebView> ServerOrderViewController::webView()
{
    // Created on the first call, so viewDidLoad and every later layout pass work on the same view.
    if (!m_webView)
        m_webView = ui::make<web::WebView>();
    return m_webView;
}
