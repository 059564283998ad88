#pragma once

#include "app/BaseViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <string>

namespace web {
class WebView;
}

// "物业缴费": the operator's property payment pages in a web view. The payment list and the payment home of the
// web application are not shown here but replaced by the native order page and a new home page. The page
// knows the resident only through the web views' user agent; it installs no script function.
class PropertyBillWebViewController : public BaseViewController, public web::WebViewDelegate {
public:
    static constexpr const char* kListMarker { "page/tazu/propertyPayment/PaymentListClientPage.jsp" };
    static constexpr const char* kHomeMarker { "page/tazu/propertyPayment/PaymentHomeClientPage.jsp" };

    std::string className() const override { return "PropertyBillWebViewController"; }

    // The payment index: the web-app base, which ends in "/", then "/page/...": two slashes meet there.
    static std::string indexURL();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void navBarLeftItemBackBtnClick() override;

    bool shouldStartLoadWithRequest(web::WebView&, const std::string& url, web::NavigationType) override;
    void webViewDidFinishLoad(web::WebView&) override { m_isHasContent = true; }
    void didFailLoadWithError(web::WebView&, const web::WebError&) override { }

    const std::string& url() const { return m_url; }
    // Set once a page that was let through has shown: a first address that redirects to an intercepted one
    // leaves the page without content.
    bool isHasContent() const { return m_isHasContent; }
    std::shared_ptr<web::WebView> webView() const { return m_webView; }

private:
    std::string m_url;
    std::shared_ptr<web::WebView> m_webView;
    bool m_isHasContent { false };
};
