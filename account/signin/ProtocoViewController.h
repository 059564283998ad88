#pragma once

#include "app/BaseViewController.h"

#include <filesystem>
#include <memory>

namespace web {
class WebView;
}

// The user registration agreement, a local HTML file among the app's resources, shown in a web view whose
// base address is the resources folder so that the file's relative links and pictures resolve there. The
// navigation bar shows the title of the page on view, as the screen has none of its own.
class ProtocoViewController : public BaseViewController {
public:
    static constexpr const char* AgreementFileName = "栖邻汇用户注册服务协议.html";

    std::string className() const override { return "ProtocoViewController"; }

    void viewDidLoad() override;
    // The web view follows the page's size once its container has laid it out.
    void viewDidLayoutSubviews() override;

    // The web view, made with the page's frame when missing.
    std::shared_ptr<web::WebView> protocolText();
    std::shared_ptr<web::WebView> protocolTextWeb() const { return m_protocolTextWeb; }

    static std::filesystem::path agreementFile();

private:
    std::shared_ptr<web::WebView> m_protocolTextWeb;
};
