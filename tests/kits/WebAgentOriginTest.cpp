#include "platform/ui/View.h"
#include "platform/web/WebView.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using web::WebView;

TEST(WebAgentOriginTest, OriginsCompareSchemeHostAndPort)
{
    struct Case {
        std::string url;
        std::string origin;
    };
    const Case cases[] {
        { "http://127.0.0.1:8090/kvtapp/", "http://127.0.0.1:8090" },
        { "HTTP://Example.COM/a?b", "http://example.com:80" },
        { "https://example.com", "https://example.com:443" },
        { "https://example.com:8443#x", "https://example.com:8443" },
        { "http://operator.example@evil.example/kvtapp/", "http://evil.example:80" },
        { "http://[::1]:9/", "http://[::1]:9" },
        { "file:///tmp/a.html", "" },
        { "tel://10086", "" },
        { "http:///nohost", "" },
        { "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ(WebView::originOf(c.url), c.origin) << c.url;
}

TEST(WebAgentOriginTest, TheRegisteredAgentGoesOnlyToItsOrigin)
{
    testsupport::TestHome home;
    const std::string agent = WebView::platformUserAgent() + ";kvtios(u1,p9)";
    WebView::setUserAgent(agent, "http://127.0.0.1:8090/kvtapp/");
    auto view = ui::make<WebView>();
    struct Case {
        std::string url;
        bool app;
    };
    const Case cases[] {
        { "http://127.0.0.1:8090/kvtapp/page.do", true },
        { "http://127.0.0.1:8090//other", true },
        { "http://127.0.0.1:8091/kvtapp/page.do", false },
        { "https://127.0.0.1:8090/kvtapp/page.do", false },
        { "http://127.0.0.1:8090@parcel.example/q", false },
        { "http://parcel.example/q?host=127.0.0.1:8090", false },
        { "file:///res/local.html", true },
    };
    for (auto& c : cases)
        EXPECT_EQ(view->userAgentFor(c.url), c.app ? agent : WebView::platformUserAgent()) << c.url;
    EXPECT_EQ(view->evaluateJavaScript("navigator.userAgent"), agent) << "before any page";

    // Registered without an origin, the agent goes everywhere, as before.
    WebView::setUserAgent(agent);
    EXPECT_EQ(ui::make<WebView>()->userAgentFor("http://parcel.example/"), agent);
}

}
