#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

namespace web {
class WebView;
}

// "消息详情": one notice as the app server's web page for the signed-in resident. Opened from a notice card,
// a notice banner and a push message; the caller sets the notice id before the page loads.
class MessageDetailViewController : public BaseViewController {
public:
    std::string className() const override { return "MessageDetailViewController"; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    const std::string& messageMsgid() const { return m_messageMsgid; }
    void setMessageMsgid(const std::string& msgid) { m_messageMsgid = msgid; }

    // Loads the notice's page into the web view.
    void freshPage();
    std::shared_ptr<web::WebView> webView();

private:
    std::string m_messageMsgid;
    std::shared_ptr<web::WebView> m_webView;
};
