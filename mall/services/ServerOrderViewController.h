#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

namespace web {
class WebView;
}

// The service-order web page without the payment bridge: the page only. Its web view fills the page, so the
// page shows no empty band whether the tab bar shows below it or stays hidden by the stack.
class ServerOrderViewController : public BaseViewController {
public:
    std::string className() const override { return "ServerOrderViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    const std::string& url() const { return m_url; }
    std::shared_ptr<web::WebView> webView();

private:
    std::string m_url;
    std::shared_ptr<web::WebView> m_webView;
};
