#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

namespace web {
class WebView;
}

// The app's general web page: a web address, or else a local HTML file, under a title. Its back arrow walks
// back through the page's history and leaves the screen only when there is nothing left to go back to.
class WebViewController : public BaseViewController {
public:
    std::string className() const override { return "WebViewController"; }

    const std::string& navTitle() const { return m_navTitle; }
    void setNavTitle(const std::string& title) { m_navTitle = title; }
    const std::string& url() const { return m_url; }
    void setUrl(const std::string& url) { m_url = url; }
    // Used only when no address is set.
    const std::string& filePath() const { return m_filePath; }
    void setFilePath(const std::string& path) { m_filePath = path; }

    std::shared_ptr<web::WebView> webView() const { return m_webView; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void navBarLeftItemBackBtnClick() override;

private:
    void loadContent();

    std::string m_navTitle;
    std::string m_url;
    std::string m_filePath;
    std::shared_ptr<web::WebView> m_webView;
};
