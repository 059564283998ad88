#pragma once

#include "app/BaseViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <string>

class ServiceOrderBridge;

namespace web {
class WebView;
}

// The resident's service orders, the operator's web page, reloaded on every appearance. Orders paid inside
// the page go through the pay-method page (see ServiceOrderBridge); the page hears back through
// "alipayinfo". The back arrow walks back through the page's history before it leaves.
class ServiceOrderWebViewController : public BaseViewController, public web::WebViewDelegate {
public:
    static constexpr const char* PageFunction = "alipayinfo";

    ServiceOrderWebViewController();
    ~ServiceOrderWebViewController() override;

    std::string className() const override { return "ServiceOrderWebViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void navBarLeftItemBackBtnClick() override;

    // The web-app base, then "page/tazu/ownerWeixin/center/service/orderAIIOS.html?memberId=…".
    static std::string orderURL(const std::string& memberId);
    void getServiceOrderDataFromService();

    void webViewDidFinishLoad(web::WebView& webView) override;

    int orderType() const { return m_orderType; }
    void setOrderType(int type) { m_orderType = type; }
    const std::string& url() const { return m_url; }
    std::shared_ptr<web::WebView> webView() const { return m_webView; }
    std::shared_ptr<ServiceOrderBridge> bridge() const { return m_bridge; }

private:
    int m_orderType { 0 };
    std::string m_url;
    std::shared_ptr<web::WebView> m_webView;
    std::shared_ptr<ServiceOrderBridge> m_bridge;
};
