#pragma once

#include "app/BaseViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <string>

namespace web {
class WebView;
}

// A banner's web page (surveys, votes, offers) under the banner's title. The web application's two goods
// detail pages open as the native goods page instead; a page whose first address is one of them gives its place
// on the stack to the goods page (any other page over it leaves it where it is). The back arrow walks the web history first. No script function is
// installed: the page knows the resident through the web views' user agent.
class SurveyAndVoteViewController : public BaseViewController, public web::WebViewDelegate {
public:
    static constexpr const char* kRecommendationPath { "/kvtapp/page/tazu/ownerWeixin/home/recommendation/detail.html" };
    static constexpr const char* kLimitPath { "/kvtapp/page/tazu/ownerWeixin/home/limit/detail.html" };

    std::string className() const override { return "SurveyAndVoteViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void navBarLeftItemBackBtnClick() override;

    bool shouldStartLoadWithRequest(web::WebView&, const std::string& url, web::NavigationType) override;
    void webViewDidFinishLoad(web::WebView&) override { m_isHasContent = true; }

    const std::string& navTitle() const { return m_navTitle; }
    void setNavTitle(const std::string& title) { m_navTitle = title; }
    const std::string& url() const { return m_url; }
    void setUrl(const std::string& url) { m_url = url; }
    // Set once a page that was let through has shown: a first address that redirects to an intercepted one
    // leaves the page without content.
    bool isHasContent() const { return m_isHasContent; }
    std::shared_ptr<web::WebView> webVC() const { return m_webVC; }

private:
    std::string m_navTitle;
    std::string m_url;
    std::shared_ptr<web::WebView> m_webVC;
    bool m_isHasContent { false };
};
