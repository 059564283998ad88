#pragma once

#include "app/BaseViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <string>

namespace web {
class WebView;
}

// "缴费订单": the resident's property payment orders, the operator's order-list page in a web view. Every load
// goes through; the resident is known to the page only through the web views' user agent.
class MyPropertyBillViewController : public BaseViewController, public web::WebViewDelegate {
public:
    std::string className() const override { return "MyPropertyBillViewController"; }

    static std::string orderListURL();

    void viewDidLoad() override;
    void navBarLeftItemBackBtnClick() override;

    const std::string& url() const { return m_url; }
    std::shared_ptr<web::WebView> webView() const { return m_webView; }

private:
    std::string m_url;
    std::shared_ptr<web::WebView> m_webView;
};
