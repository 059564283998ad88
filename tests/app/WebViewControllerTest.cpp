#include "app/WebViewController.h"
#include "account/signin/ProtocoViewController.h"
#include "app/AppConfig.h"
#include "app/LoginConfig.h"
#include "app/UserAgent.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/render/HostWindow.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "server/StandInServer.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <tuple>

using foundation::UserDefaults;
using operatorstub::Reply;
using operatorstub::StandInServer;

namespace {

void signIn(const std::string& userId)
{
    // Stores a signed-in user whose userId fills the first place in the agent's brackets.
    LoginConfig::Instance().saveUserInfo({ { "userId", userId }, { "userAccount", "13800138000" } }, 2);
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one past each match, so overlapping matches count: occurrences("aaa",
    // "aa") is 2.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct AgentCase {
    const char* name;
    std::optional<std::string> userId;
    std::optional<std::string> projectId;
    std::string suffix;
};

TEST(UserAgentTest, TheAgentCarriesTheMarkerUserAndProject)
{
    // The agent is the platform agent with ;kvtios(userId,projectId) appended; an absent value
    // leaves its place empty, as in ;kvtios(,7).
    const std::vector<AgentCase> cases {
        { "signed in with a project", "u-1", "7", ";kvtios(u-1,7)" },
        { "nobody signed in", std::nullopt, "7", ";kvtios(,7)" },
        { "no project chosen", "u-1", std::nullopt, ";kvtios(u-1,)" },
    };
    for (auto& c : cases) {
        // A fresh home for each case, so a user or project saved by an earlier case does not carry
        // over.
        testsupport::TestHome home;
        if (c.userId)
            signIn(*c.userId);
        if (c.projectId)
            UserDefaults::standard().setString("projectId", *c.projectId);
        UserAgent::UserAgentMenthd();

        // The same string must reach the WebView class, the User-Agent default and a web view made
        // afterwards.
        auto expected = web::WebView::platformUserAgent() + c.suffix;
        EXPECT_EQ(web::WebView::userAgent(), expected) << c.name;
        EXPECT_EQ(UserDefaults::standard().string("User-Agent"), expected) << c.name;
        EXPECT_EQ(ui::make<web::WebView>()->customUserAgent(), expected) << c.name;
    }
}

TEST(UserAgentTest, RegisteringAgainReplacesTheBracketsAndKeepsOneMarker)
{
    testsupport::TestHome home;
    signIn("u-1");
    UserDefaults::standard().setString("projectId", "7");
    UserAgent::UserAgentMenthd();
    // Made under the first registration, to show that later registrations leave it alone.
    auto older = ui::make<web::WebView>();

    signIn("u-2");
    UserDefaults::standard().setString("projectId", "8");
    UserAgent::UserAgentMenthd();

    auto agent = web::WebView::userAgent();
    EXPECT_EQ(occurrences(agent, ";kvtios"), 1u) << agent;
    EXPECT_EQ(agent, web::WebView::platformUserAgent() + ";kvtios(u-2,8)");
    EXPECT_EQ(older->customUserAgent(), web::WebView::platformUserAgent() + ";kvtios(u-1,7)")
        << "a web view keeps the agent it was made with";
    // Flushes the defaults to their file so the check below reads what would persist.
    UserDefaults::standard().synchronize();
    std::ifstream stored(UserDefaults::standard().file());
    std::string contents((std::istreambuf_iterator<char>(stored)), {});
    EXPECT_EQ(contents.find("kvtios"), std::string::npos) << "the agent lives in the registration domain only";
}

// A minimal page whose <title> becomes the web view's title, which the tests wait on.
std::string page(const std::string& title, const std::string& body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class WebViewControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any page is requested from a server that did not
        // start.
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        // Page a links to b and b to c with relative hrefs, so following them builds the history
        // that the back arrow later unwinds.
        for (auto& [path, title, body] : std::vector<std::tuple<std::string, std::string, std::string>> {
                 { "web/a", "Page A", "<a href=\"b\">to b</a>" },
                 { "web/b", "Page B", "<a href=\"c\">to c</a>" },
                 { "web/c", "Page C", "the end" },
             })
            server.script(path, Reply { 200, "text/html;charset=UTF-8", page(title, body) });

        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
    }
    void TearDown() override { settle(); }

    std::shared_ptr<WebViewController> show(const std::string& url, const std::string& filePath = {})
    {
        auto screen = std::make_shared<WebViewController>();
        screen->setNavTitle("服务说明");
        screen->setUrl(url);
        screen->setFilePath(filePath);
        navigation->pushViewController(screen, true);
        window->layoutIfNeeded();
        return screen;
    }
    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        // Waits until no HTTP request is in flight, then drains twice, so work queued during the
        // first drain also runs before checks or teardown.
        EXPECT_TRUE(loop.runUntil([] { return net::HttpClient::inFlight() == 0; }));
        loop.drain();
        loop.drain();
    }
    bool waitForTitle(const std::shared_ptr<WebViewController>& screen, const std::string& title)
    {
        // Waits for loading to stop and the title to match, returning runUntil's result so callers
        // can ASSERT on it.
        return foundation::RunLoop::main().runUntil(
            [&] { return !screen->webView()->isLoading() && screen->webView()->title() == title; });
    }
    void tapBack(const std::shared_ptr<WebViewController>& screen)
    {
        // The back arrow is the first subview of the screen's left bar item, and the harness taps
        // it as a user would.
        ASSERT_TRUE(harness.tap(screen->viewNavBarLeftItem()->subviews().at(0)));
    }
    std::string address(const std::string& path) const { return server.baseURL() + path; }

    // Whether the whole of the view shows inside the web view, in window coordinates.
    static bool showsWhole(const std::shared_ptr<ui::View>& view, const std::shared_ptr<web::WebView>& web)
    {
        auto shown = view->convertRectToView(view->bounds(), nullptr);
        auto page = web->convertRectToView(web->bounds(), nullptr);
        // Only vertical extents are compared, in window coordinates, with half a point of slack
        // for fractional layout.
        return shown.minY() >= page.minY() - 0.5 && shown.maxY() <= page.maxY() + 0.5;
    }
    static ui::Point centreOf(const std::shared_ptr<web::WebView>& web)
    {
        auto page = web->convertRectToView(web->bounds(), nullptr);
        // Wheel and key events are aimed at this point so they land on the web view.
        return { page.midX(), page.midY() };
    }

    testsupport::TestHome home;
    StandInServer server;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>() };
    std::shared_ptr<BaseViewController> root { std::make_shared<BaseViewController>() };
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

TEST_F(WebViewControllerTest, ShowsTheAddressUnderItsTitleFillingThePage)
{
    auto screen = show(address("web/a"));
    ASSERT_TRUE(waitForTitle(screen, "Page A"));
    window->layoutIfNeeded();

    EXPECT_EQ(screen->title(), "服务说明");
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "服务说明");
    auto webView = screen->webView();
    EXPECT_EQ(webView->frame(), ui::Rect(0, 0, 375, 667 - 64));
    EXPECT_EQ(webView->backgroundColor(), ui::Color::clear());
    EXPECT_TRUE(webView->scalesPageToFit());
    EXPECT_EQ(webView->url(), address("web/a"));
    EXPECT_EQ(server.requestsTo("web/a").size(), 1u);
}

TEST_F(WebViewControllerTest, TheBackArrowWalksThePageHistoryBeforeLeaving)
{
    auto screen = show(address("web/a"));
    ASSERT_TRUE(waitForTitle(screen, "Page A"));
    screen->webView()->followLink("b");
    ASSERT_TRUE(waitForTitle(screen, "Page B"));
    screen->webView()->followLink("c");
    ASSERT_TRUE(waitForTitle(screen, "Page C"));

    // From Page C the arrow goes back one page at a time and the screen stays on top; only at Page
    // A does the next tap pop it.
    tapBack(screen);
    ASSERT_TRUE(waitForTitle(screen, "Page B"));
    EXPECT_EQ(navigation->topViewController(), screen);
    tapBack(screen);
    ASSERT_TRUE(waitForTitle(screen, "Page A"));
    EXPECT_EQ(navigation->topViewController(), screen);
    tapBack(screen);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(WebViewControllerTest, AFreshPageLeavesAtOnce)
{
    // With no address nothing enters the history, so the first tap already leaves.
    auto screen = show("");
    tapBack(screen);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(WebViewControllerTest, PagesAskForTheRegisteredUserAgent)
{
    signIn("u-9");
    UserDefaults::standard().setString("projectId", "12");
    UserAgent::UserAgentMenthd();
    auto screen = show(address("web/a"));
    ASSERT_TRUE(waitForTitle(screen, "Page A"));
    auto request = server.lastRequestTo("web/a");
    ASSERT_TRUE(request);
    // The request itself carries the registered agent, with user u-9 and project 12.
    EXPECT_EQ(request->header("User-Agent"), web::WebView::platformUserAgent() + ";kvtios(u-9,12)");
}

struct ContentCase {
    const char* name;
    std::string url; // "<server>" stands for the stand-in's page A
    std::string file; // "good", "latin1", "missing" or nothing
    std::string title; // what the page shows once settled
    size_t historyLength;
};

TEST_F(WebViewControllerTest, TheAddressWinsOverTheFileAndBadSourcesLeaveThePageEmpty)
{
    auto good = home.path() / "agreement.html";
    std::ofstream(good) << page("用户协议", "<p>第一条</p><a href=\"more.html\">更多</a>");
    auto latin1 = home.path() / "latin1.html";
    std::ofstream(latin1, std::ios::binary) << page("caf\xE9", "na\xEFve");

    // A non-empty address is used instead of the file, even one that cannot load; the good file is
    // then ignored and the page stays empty with no history. A file must be UTF-8 to show.
    const std::vector<ContentCase> cases {
        { "address and file", "<server>", "good", "Page A", 1 },
        { "file only", "", "good", "用户协议", 1 },
        { "not an address", "not an address", "good", "", 0 },
        { "file not UTF-8", "", "latin1", "", 0 },
        { "missing file", "", "missing", "", 0 },
        { "nothing", "", "", "", 0 },
    };
    for (auto& c : cases) {
        // The missing case points at none.html, which is never written.
        std::string file = c.file == "good" ? good.string()
            : c.file == "latin1"            ? latin1.string()
            : c.file == "missing"           ? (home.path() / "none.html").string()
                                            : std::string();
        auto screen = show(c.url == "<server>" ? address("web/a") : c.url, file);
        settle();
        auto webView = screen->webView();
        EXPECT_FALSE(webView->isLoading()) << c.name;
        EXPECT_EQ(webView->title(), c.title) << c.name;
        EXPECT_EQ(webView->historyLength(), c.historyLength) << c.name;
        EXPECT_EQ(screen->title(), "服务说明") << c.name;
        if (c.file == "good" && c.url.empty()) {
            EXPECT_EQ(webView->url(), "file://" + good.string()) << "the file's path is the base of its links";
            EXPECT_EQ(webView->links().at(0).href, "more.html");
        }
        // Popping without animation returns to the root at once, ready for the next case's push.
        navigation->popToRootViewController(false);
    }
    // Across all cases, only the first reached the server.
    EXPECT_EQ(server.requestsTo("web/a").size(), 1u);
}

TEST_F(WebViewControllerTest, ALongPageScrollsUnderTheScreensOwnTitle)
{
    std::string body = "<h1>社区团购</h1><p>本期<b>限时</b>特惠，详见<a href=\"rules\">活动规则</a>。</p>"
                       "<h3>参与方式</h3><ol><li>选择商品</li><li>提交订单<ul><li>到店自提</li></ul></li></ol>"
                       "<table><tr><th>商品</th><th>价格</th></tr><tr><td>大米 5kg</td><td>¥39.90</td></tr>"
                       "<tr><td>食用油</td><td>¥59.00</td></tr></table>";
    // Fifty more paragraphs make the page taller than the web view, so 最后一行 starts below its
    // bottom.
    for (int i = 1; i <= 50; ++i)
        body += "<p>第" + std::to_string(i) + "条：图文详情的正文，一行接着一行，直到页面的底部。</p>";
    server.script("web/long", Reply { 200, "text/html;charset=UTF-8", page("商品介绍", body + "<p>最后一行</p>") });
    auto screen = show(address("web/long"));
    ASSERT_TRUE(waitForTitle(screen, "商品介绍"));
    window->layoutIfNeeded();
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "服务说明") << "the screen keeps its own title";

    auto web = screen->webView();
    auto scroller = web->scrollView();
    auto last = harness.findByText("最后一行");
    ASSERT_TRUE(last);
    EXPECT_FALSE(showsWhole(last, web));

    harness.snapshot("web-page-top");

    render::HostWindow host { window };
    // A wheel delta of 120 scrolls exactly 120 points; the drag of 200 adds to that, giving 320.
    host.scrollWheel(centreOf(web), 0, 120);
    EXPECT_EQ(scroller->contentOffset().y, 120);
    ASSERT_TRUE(harness.scroll(web, 200));
    EXPECT_EQ(scroller->contentOffset().y, 320) << "a drag moves on from there";
    // A huge delta checks clamping: the offset stops at maximumContentOffset, where the last line
    // shows whole.
    host.scrollWheel(centreOf(web), 0, 100000);
    EXPECT_EQ(scroller->contentOffset(), scroller->maximumContentOffset()) << "the wheel stops at the end";
    EXPECT_TRUE(showsWhole(last, web));
}

TEST_F(WebViewControllerTest, TheAgreementShowsItsTitleAndReadsToTheEnd)
{
    auto agreement = std::make_shared<ProtocoViewController>();
    navigation->pushViewController(agreement, false);
    window->layoutIfNeeded();
    // The drain lets the agreement page load and report its title, and the second layout puts that
    // title in the bar.
    foundation::RunLoop::main().drain();
    window->layoutIfNeeded();
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "栖邻汇用户注册服务协议")
        << "a screen without a title of its own shows the page's";

    auto web = agreement->protocolTextWeb();
    auto scroller = web->scrollView();
    EXPECT_GT(scroller->contentSize().height, web->frame().height());
    auto lastSection = harness.findByText("七、其他");
    auto lastWords = harness.findByText("联系。", { .contains = true });
    ASSERT_TRUE(lastSection && lastWords);
    EXPECT_FALSE(showsWhole(lastWords, web));
    harness.snapshot("agreement-top");

    render::HostWindow host { window };
    // Scrolls in steps of 40 points until the end, capped at 200 steps so a scroller that never
    // reaches the end cannot loop forever.
    for (int step = 0; step < 200 && scroller->contentOffset() != scroller->maximumContentOffset(); ++step)
        host.scrollWheel(centreOf(web), 0, 40);
    EXPECT_EQ(scroller->contentOffset(), scroller->maximumContentOffset());
    EXPECT_TRUE(showsWhole(lastSection, web));
    EXPECT_TRUE(showsWhole(lastWords, web));
    harness.snapshot("agreement-end");

    // Home returns to the top, End goes to the bottom, and PageUp moves back far enough that the
    // last words leave the view.
    EXPECT_TRUE(window->sendKeyDown(ui::Key::Home, centreOf(web)));
    EXPECT_EQ(scroller->contentOffset().y, 0);
    EXPECT_TRUE(window->sendKeyDown(ui::Key::End, centreOf(web)));
    EXPECT_TRUE(showsWhole(lastWords, web));
    EXPECT_TRUE(window->sendKeyDown(ui::Key::PageUp, centreOf(web)));
    EXPECT_FALSE(showsWhole(lastWords, web));

    // The privacy policy, linked from the agreement, brings its own title.
    web->followLink(web->links().at(0).href);
    // The first link loads the privacy policy in the same web view; the bar switches to that
    // page's title and the scroll resets to the top.
    ASSERT_TRUE(harness.runUntil([&] { return !web->isLoading() && web->title() == "栖邻汇隐私政策"; }));
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "栖邻汇隐私政策");
    EXPECT_EQ(scroller->contentOffset().y, 0);
}

}
