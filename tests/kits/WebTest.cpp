#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/web/HtmlDocument.h"
#include "platform/web/WebView.h"
#include "tests/support/TestHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <thread>

using namespace web;
using foundation::RunLoop;

namespace {

class RecordingWebDelegate : public WebViewDelegate {
public:
    bool shouldStartLoadWithRequest(WebView&, const std::string& url, NavigationType type) override
    {
        asked.emplace_back(url, type);
        return !refuse || url.find(*refuse) == std::string::npos;
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView& view) override { events.push_back("finish " + view.title()); }
    void didFailLoadWithError(WebView&, const WebError& error) override
    {
        events.push_back("fail " + std::to_string(error.code));
    }

    std::optional<std::string> refuse;
    std::vector<std::pair<std::string, NavigationType>> asked;
    std::vector<std::string> events;
};

std::string page(const std::string& title, const std::string& body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class WebTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::shared().reset();
        m_oldResources = ui::Image::resourceDirectory();
        resources = home.path() / "resources";
        std::filesystem::create_directories(resources / "html");
        ui::Image::setResourceDirectory(resources);

        auto serve = [this](const std::string& body) {
            return [this, body](const httplib::Request& request, httplib::Response& response) {
                record(request);
                response.set_content(body, "text/html; charset=utf-8");
            };
        };
        m_server.Get("/page1",
            serve("<html><head><title>第一页 &amp; more</title><script>var x = \"<p>hidden</p>\";</script></head>"
                  "<body><h1>欢迎</h1><p>Hello   <b>world</b></p><a href=\"page2\">下一页</a></body></html>"));
        m_server.Get("/page2", serve(page("Page 2", "<a href='/page3?x=1'>three</a>")));
        m_server.Get("/page3", serve(page("Page 3", "end")));
        m_server.Get("/moved", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = 302;
            response.set_header("Location", "/page2");
        });
        m_server.Get("/loop", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = 302;
            response.set_header("Location", "/loop");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        for (int i = 0; i < 1000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(m_server.is_running());
    }

    void TearDown() override
    {
        RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, std::chrono::seconds(10));
        m_server.stop();
        m_thread.join();
        ui::Image::setResourceDirectory(m_oldResources);
        ui::Application::shared().reset();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    std::shared_ptr<WebView> makeView()
    {
        auto view = ui::make<WebView>(ui::Rect(0, 0, 375, 603));
        view->setDelegate(delegate);
        return view;
    }

    // Runs the action and the loop until the web view has finished or failed one more load.
    void settle(const std::function<void()>& action)
    {
        auto ended = [this] {
            return std::count_if(delegate->events.begin(), delegate->events.end(),
                [](const std::string& event) { return event.starts_with("finish") || event.starts_with("fail"); });
        };
        auto before = ended();
        action();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return ended() > before; }, std::chrono::seconds(10)));
    }

    void record(const httplib::Request& request)
    {
        std::lock_guard lock { m_mutex };
        m_requests.push_back({ request.path, request.get_header_value("User-Agent") });
    }

    std::vector<std::pair<std::string, std::string>> requests()
    {
        std::lock_guard lock { m_mutex };
        return m_requests;
    }

    std::vector<std::string> paths()
    {
        std::vector<std::string> out;
        for (auto& [path, agent] : requests())
            out.push_back(path);
        return out;
    }

    void writeFile(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    testsupport::TestHome home;
    std::filesystem::path resources;
    std::shared_ptr<RecordingWebDelegate> delegate { std::make_shared<RecordingWebDelegate>() };

private:
    std::filesystem::path m_oldResources;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port { 0 };
    std::mutex m_mutex;
    std::vector<std::pair<std::string, std::string>> m_requests;
};

TEST_F(WebTest, LoadsAPageWithTheRegisteredUserAgent)
{
    auto before = makeView();
    const std::string agent = WebView::platformUserAgent() + ";kvtios(u1,p9)";
    WebView::setUserAgent(agent);
    auto view = makeView();

    settle([&] { view->loadRequest(url("/page1")); });

    EXPECT_EQ(requests(), (std::vector<std::pair<std::string, std::string>> { { "/page1", agent } }));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start", "finish 第一页 & more" }));
    EXPECT_EQ(view->title(), "第一页 & more");
    EXPECT_EQ(view->text(), "欢迎\nHello world\n下一页");
    EXPECT_EQ(view->url(), url("/page1"));
    EXPECT_FALSE(view->isLoading());

    EXPECT_EQ(view->evaluateJavaScript("navigator.userAgent"), agent);
    EXPECT_EQ(view->evaluateJavaScript("window.scrollTo(0, 0)"), "");
    EXPECT_EQ(view->evaluatedScripts().size(), 2u);
    EXPECT_EQ(before->customUserAgent(), WebView::platformUserAgent()) << "a view keeps the agent it was made with";
}

TEST_F(WebTest, LinksBuildAHistoryToWalkBackAndForth)
{
    auto view = makeView();
    settle([&] { view->loadRequest(url("/page1")); });
    settle([&] { view->followLink("page2"); });
    settle([&] { view->followLink(view->links().at(0).href); });
    EXPECT_EQ(view->url(), url("/page3?x=1"));
    EXPECT_EQ(view->historyLength(), 3u);

    std::vector<std::string> titles;
    while (view->canGoBack()) {
        settle([&] { view->goBack(); });
        titles.push_back(view->title());
    }
    EXPECT_EQ(titles, (std::vector<std::string> { "Page 2", "第一页 & more" }));
    EXPECT_TRUE(view->canGoForward());
    settle([&] { view->goForward(); });
    EXPECT_EQ(view->title(), "Page 2");

    // A new link from the middle of the history drops the pages ahead.
    settle([&] { view->followLink("/page1"); });
    EXPECT_FALSE(view->canGoForward());
    EXPECT_EQ(view->historyLength(), 3u);

    EXPECT_EQ(
        paths(), (std::vector<std::string> { "/page1", "/page2", "/page3", "/page2", "/page1", "/page2", "/page1" }));
    std::vector<NavigationType> types;
    for (auto& [asked, type] : delegate->asked)
        types.push_back(type);
    using enum NavigationType;
    EXPECT_EQ(types,
        (std::vector<NavigationType> {
            Other, LinkClicked, LinkClicked, BackForward, BackForward, BackForward, LinkClicked }));
}

TEST_F(WebTest, TheDelegateCanRefuseALoad)
{
    auto view = makeView();
    settle([&] { view->loadRequest(url("/page1")); });
    delegate->refuse = "page2";
    view->followLink("page2");
    RunLoop::main().drain();
    EXPECT_EQ(view->url(), url("/page1"));
    EXPECT_EQ(paths(), std::vector<std::string> { "/page1" });
    EXPECT_EQ(delegate->events.size(), 2u) << "a refused load neither starts nor fails";

    // A redirect to a refused address stops the load as well.
    settle([&] { view->loadRequest(url("/moved")); });
    EXPECT_EQ(delegate->events.back(), "fail " + std::to_string(WebError::Cancelled));
    EXPECT_EQ(view->url(), url("/page1"));
}

TEST_F(WebTest, OtherSchemesGoToTheSystemWhenTheDelegateAllows)
{
    struct Case {
        std::string href;
        bool refused;
        std::vector<std::string> opened;
    };
    for (auto& c : std::vector<Case> { { "tel:10086", false, { "tel:10086" } }, { "weixin://", false, { "weixin://" } },
             { "tel://400-800", true, {} } }) {
        ui::Application::shared().reset();
        auto view = makeView();
        delegate->refuse = c.refused ? std::optional<std::string>(c.href) : std::nullopt;
        delegate->events.clear();
        view->followLink(c.href);
        RunLoop::main().drain();
        EXPECT_EQ(ui::Application::shared().openedURLs(), c.opened) << c.href;
        EXPECT_TRUE(delegate->events.empty()) << c.href << ": no page load starts";
    }
    EXPECT_TRUE(paths().empty());
}

TEST_F(WebTest, RedirectsAreFollowedAndLoopsEnd)
{
    auto view = makeView();
    settle([&] { view->loadRequest(url("/moved")); });
    EXPECT_EQ(view->title(), "Page 2");
    EXPECT_EQ(view->url(), url("/page2"));

    settle([&] { view->loadRequest(url("/loop")); });
    EXPECT_EQ(delegate->events.back(), "fail " + std::to_string(WebError::TooManyRedirects));
    EXPECT_EQ(view->url(), url("/page2")) << "the failed load leaves the page shown";
}

TEST_F(WebTest, OnlyReachableAddressesAndResourceFilesLoad)
{
    writeFile(resources / "html" / "agreement.html", page("用户协议", "<a href=\"more.html\">more</a>"));
    writeFile(resources / "html" / "more.html", page("More", ""));
    writeFile(home.path() / "secret.html", page("Secret", ""));
    std::filesystem::create_symlink(home.path() / "secret.html", resources / "html" / "link.html");

    struct Case {
        std::string address;
        std::string event;
    };
    auto resourceURL = "file://" + (resources / "html").string();
    for (auto& c : std::vector<Case> {
             { resourceURL + "/agreement.html", "finish 用户协议" },
             { resourceURL + "/../html/more.html", "finish More" },
             { resourceURL + "/missing.html", "fail " + std::to_string(WebError::FileDoesNotExist) },
             { "file://" + (home.path() / "secret.html").string(),
                 "fail " + std::to_string(WebError::NoPermissionsToReadFile) },
             { resourceURL + "/link.html", "fail " + std::to_string(WebError::NoPermissionsToReadFile) },
             { "http://127.0.0.1:1/", "fail " + std::to_string(WebError::CannotConnectToHost) },
             { "not an address", "fail " + std::to_string(WebError::BadURL) },
         }) {
        auto view = makeView();
        settle([&] { view->loadRequest(c.address); });
        EXPECT_EQ(delegate->events.back(), c.event) << c.address;
    }
}

TEST_F(WebTest, HtmlTextResolvesLinksAgainstItsBase)
{
    writeFile(resources / "html" / "more.html", page("More", ""));
    auto view = makeView();
    auto base = (resources / "html" / "agreement.html").string();
    settle([&] { view->loadHTMLString(page("协议", "<a href=more.html>more</a>"), base); });
    EXPECT_EQ(view->title(), "协议");
    EXPECT_EQ(view->url(), "file://" + base);
    EXPECT_TRUE(delegate->asked.empty()) << "HTML text is shown without asking";

    settle([&] { view->followLink("more.html"); });
    EXPECT_EQ(view->title(), "More");
    settle([&] { view->goBack(); });
    EXPECT_EQ(view->title(), "协议") << "HTML text comes back from the history as it was given";

    settle([&] { view->loadFileURL((resources / "html" / "more.html").string()); });
    EXPECT_EQ(view->url(), "file://" + (resources / "html" / "more.html").string());
}

TEST_F(WebTest, PagesCallNativeFunctionsThroughTheBridge)
{
    auto view = makeView();
    auto& bridge = view->scriptBridge();
    ScriptBridge::Arguments received;
    bridge.setFunction("clickOnIOSForOrderInfo", [&](const ScriptBridge::Arguments& arguments) {
        received = arguments;
        auto orderNo = arguments.at(1).get<std::string>();
        return nlohmann::json("1");
    });

    auto answer = bridge.callFromPage("clickOnIOSForOrderInfo", { "id-7", "NO20240101", 88.5 });
    EXPECT_EQ(answer, nlohmann::json("1"));
    EXPECT_EQ(received, (ScriptBridge::Arguments { "id-7", "NO20240101", 88.5 }));

    EXPECT_EQ(bridge.callFromPage("clickOnIOSForOrderInfo", { 1, 2 }), std::nullopt)
        << "a page passing a number for text gets undefined rather than crashing the app";
    EXPECT_EQ(bridge.callFromPage("missing", {}), std::nullopt);

    bridge.callPageFunction("alipayinfoIOS", { "1", "NO20240101", "88.50" });
    EXPECT_EQ(bridge.pageCalls(),
        (std::vector<ScriptBridge::PageCall> { { "alipayinfoIOS", { "1", "NO20240101", "88.50" } } }));
}

TEST(HtmlDocumentTest, ReadsTitleTextAndLinks)
{
    struct Case {
        std::string html;
        std::string title;
        std::string text;
    };
    for (auto& c : std::vector<Case> {
             { "<TITLE> A \n title </TITLE><BODY>x</BODY>", "A title", "x" },
             { "<p>&lt;b&gt; &#20320;&#x597D; &yen;5&nbsp;&amp;&bogus; &#xZZ;</p>", "", "<b> 你好 ¥5 &&bogus; &#xZZ;" },
             { "<body><!-- <p>no</p> --><style>p{}</style>one<br>two<div>three</div></body>", "", "one\ntwo\nthree" },
             { "<head><meta charset=utf-8></head><body>only body</body><p>after</p>", "", "only body" },
             { "text without tags", "", "text without tags" },
             { "<p>unclosed <b", "", "unclosed" },
         }) {
        auto document = HtmlDocument::parse(c.html);
        EXPECT_EQ(document.title(), c.title) << c.html;
        EXPECT_EQ(document.text(), c.text) << c.html;
    }
    auto links
        = HtmlDocument::parse("<a class=x HREF='a.html?x=1&amp;y=2'>A <i>b</i></a><a>no href</a><a href=tel:1>call</a>")
              .links();
    EXPECT_EQ(links, (std::vector<HtmlDocument::Link> { { "a.html?x=1&y=2", "A b" }, { "tel:1", "call" } }));
}

// Keeps the text a view draws.
class TextRecorder : public ui::GraphicsContext {
public:
    void save() override { }
    void restore() override { }
    void translate(double, double) override { }
    void clipToRect(const ui::Rect&, double) override { }
    void setAlpha(double) override { }
    void fillRect(const ui::Rect&, const ui::Color&, double) override { }
    void strokeRect(const ui::Rect&, const ui::Color&, double, double) override { }
    void fillEllipse(const ui::Rect&, const ui::Color&) override { }
    void drawLine(ui::Point, ui::Point, const ui::Color&, double) override { }
    void fillPolygon(const std::vector<ui::Point>&, const ui::Color&) override { }
    void drawImage(const ui::Image&, const ui::Rect&, ui::ContentMode) override { }
    void drawText(const ui::AttributedString& text, const ui::Rect&, const ui::Font&, const ui::Color&,
        ui::TextAlignment, ui::LineBreakMode, int, bool) override
    {
        texts.push_back(text.string());
    }
    std::vector<std::string> texts;
};

TEST_F(WebTest, DrawsTheTitleAndTheText)
{
    auto view = makeView();
    settle([&] { view->loadHTMLString(page("标题", "<p>第一段</p><p>第二段</p>"), ""); });
    TextRecorder recorder;
    view->draw(recorder);
    EXPECT_EQ(recorder.texts, (std::vector<std::string> { "标题", "第一段\n第二段" }));
}

}
