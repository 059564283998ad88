#pragma once

#include "app/BaseViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <string>

class ServiceOrderBridge;

namespace web {
class WebView;
}

// The home-services page, tab "到家" of the tab shell: the operator's home-services web page, loaded
// afresh on every appearance for the signed-in resident and the chosen project. Orders paid inside the page
// go through the pay-method page (see ServiceOrderBridge); the page hears back through "alipayinfoIOS".
// The navigation bar's right item opens the more-services grid of the project.
class DoorToDoorServiceViewController : public BaseViewController, public web::WebViewDelegate {
public:
    static constexpr const char* PageFunction = "alipayinfoIOS";

    DoorToDoorServiceViewController();
    ~DoorToDoorServiceViewController() override;

    std::string className() const override { return "DoorToDoorServiceViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void navBarLeftItemBackBtnClick() override;
    void navBarRightItemClick() override;

    // Builds the tab's address from the signed-in user and the "projectId" default and loads it.
    void getDoorToDoorServiceDataFromService();
    // The operator's root address, then "wechat/serviceIndex/index.do?memberId=…&commId=…&type=2".
    static std::string tabURL(const std::string& memberId, const std::string& projectId);

    static constexpr const char* kLoadFailureText = kNoNetworkText;

    void webViewDidFinishLoad(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const web::WebError& error) override;

    const std::string& url() const { return m_url; }
    const std::string& projectId() const { return m_projectId; }
    std::shared_ptr<web::WebView> webVC() const { return m_webVC; }
    std::shared_ptr<ServiceOrderBridge> bridge() const { return m_bridge; }

private:
    std::shared_ptr<web::WebView> m_webVC;
    std::shared_ptr<ServiceOrderBridge> m_bridge;
    std::string m_url;
    std::string m_projectId;
};
