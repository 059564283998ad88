#include "home/butler/MessageDetailViewController.h"

#include "app/LoginConfig.h"
#include "home/butler/NoticeFetcher.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebView.h"

std::shared_ptr<web::WebView> MessageDetailViewController::webView()
{
    if (!m_webView) {
        auto bounds = view()->bounds();
        m_webView = ui::make<web::WebView>(ui::Rect(0, 0, bounds.width(), bounds.height()));
        m_webView->setScalesPageToFit(true);
    }
    return m_webView;
}

void MessageDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("消息详情");
    view()->addSubview(webView());
    freshPage();
    m_webView->setBackgroundColor(ui::Color::whiteColor());
    m_webView->scrollView()->setBounces(false);
}

void MessageDetailViewController::viewDidLayoutSubviews()
{
    BaseViewController::viewDidLayoutSubviews();
    // The page fills the screen's view edge to edge.
    if (m_webView)
        m_webView->setFrame(view()->bounds());
}

void MessageDetailViewController::freshPage()
{
    // The id may come from a push message: escaped, it can only name a notice, never add a parameter.
    auto url = NoticeFetcher::detailURL(LoginConfig::Instance().userID(), m_messageMsgid);
    foundation::Log::debug("notice page " + url);
    webView()->loadRequest(url);
}
