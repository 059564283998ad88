#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "platform/web/HtmlDocument.h"
#include "platform/web/PageLayout.h"
#include "platform/web/WebView.h"
#include "tests/support/TestHome.h"

#include <algorithm>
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

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Many screens of text, ending in a last line to look for.
std::string longPage()
{
    std::string body = "<h1>长页</h1>";
    for (int i = 1; i <= 60; ++i)
        body += "<p>第" + std::to_string(i) + "段：物业服务、门禁开门、快递代收、社区商城、到家服务、邻里交流等服务。</p>";
    return page("长页面", body + "<h2>最后</h2><p>全文完</p>");
}

// The labels under a view, depth first.
std::vector<std::shared_ptr<ui::Label>> labelsIn(const std::shared_ptr<ui::View>& view)
{
    std::vector<std::shared_ptr<ui::Label>> found;
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view))
        found.push_back(label);
    for (auto& subview : view->subviews()) {
        auto more = labelsIn(subview);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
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
        m_server.Get("/long", serve(longPage()));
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

// One block as a short text: kind ("p", "h2", "li1•", "tr"), then its text with bold runs in *stars*, linked
// runs in [brackets] and table cells after "|" ("|!" for a header cell).
std::string describe(const HtmlDocument::Block& block)
{
    auto runs = [](const std::vector<HtmlDocument::Run>& list) {
        std::string out;
        for (auto& run : list) {
            auto text = run.text;
            if (run.bold)
                text = "*" + text + "*";
            if (run.link >= 0)
                text = "[" + text + "]";
            out += text;
        }
        return out;
    };
    using Kind = HtmlDocument::Block::Kind;
    switch (block.kind) {
    case Kind::Heading:
        return "h" + std::to_string(block.level) + ":" + runs(block.runs);
    case Kind::ListItem:
        return "li" + std::to_string(block.level) + block.marker + ":" + runs(block.runs);
    case Kind::TableRow: {
        std::string out = "tr:";
        for (auto& cell : block.cells)
            out += (cell.header ? "|!" : "|") + runs(cell.runs);
        return out;
    }
    case Kind::Paragraph:
        break;
    }
    return "p:" + runs(block.runs);
}

std::vector<std::string> describe(const HtmlDocument& document)
{
    std::vector<std::string> out;
    for (auto& block : document.blocks())
        out.push_back(describe(block));
    return out;
}

TEST(HtmlDocumentTest, ReadsBlocksWithTheirKindsAndStyles)
{
    struct Case {
        std::string html;
        std::vector<std::string> blocks;
    };
    for (auto& c : std::vector<Case> {
             { "<h1>协议</h1><p>Hello   <b>world</b>, <STRONG>all</STRONG></p>",
                 { "h1:协议", "p:Hello *world*, *all*" } },
             { "<h2>一</h2>text<h4>四</h4><h6>六</h6>", { "h2:一", "p:text", "h4:四", "h6:六" } },
             { "<p>line one<br>line two<br/>\n</p>", { "p:line one\nline two" } },
             { "<p>first<br><br><br>second</p>", { "p:first", "p:second" } },
             { "<p>one<p>two<div>three</div>four", { "p:one", "p:two", "p:three", "p:four" } },
             { "<p>see <a href=x.html>the <b>terms</b></a> now</p>", { "p:see [the ][*terms*] now" } },
             { "<ul><li>甲<li>乙</li></ul><ol><li>one</li><li>two<ol><li>nested</li></ol></li></ol>",
                 { "li1•:甲", "li1•:乙", "li11.:one", "li12.:two", "li21.:nested" } },
             { "<ul><li>outer<ul><li>inner</li></ul></li></ul>", { "li1•:outer", "li2◦:inner" } },
             { "<ol start=\"7\"><li>seven</li><li>eight</li></ol>", { "li17.:seven", "li18.:eight" } },
             { "<li><p>para one</p><p>para two</p></li>", { "li1•:para one", "li1:para two" } },
             { "<table><tr><th>项目</th><th>费用</th></tr><tr><td>水</td><td><b>5</b> 元</td></tr></table>",
                 { "tr:|!项目|!费用", "tr:|水|*5* 元" } },
             { "<table><tr><td>a<div>b</div></td><td>c</td></tr></table>", { "tr:|a\nb|c" } },
             { "<table><td>no row<td>cells</table>after", { "tr:|no row|cells", "p:after" } },
         }) {
        EXPECT_EQ(describe(HtmlDocument::parse(c.html)), c.blocks) << c.html;
    }
    auto document = HtmlDocument::parse("<table><tr><td>a</td><td>b</td></tr></table><p>x<br>y</p>");
    EXPECT_EQ(document.text(), "a\tb\nx\ny") << "one line per block and per break, cells apart by tabs";
}

TEST(HtmlDocumentTest, MalformedPagesAreReadAsFarAsTheyMakeSense)
{
    struct Case {
        const char* name;
        std::string html;
        std::string text;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    for (auto& c : std::vector<Case> {
             { "unterminated tag", "<p>shown</p><div class=" + repeat("x", 5000), "shown" },
             { "'<' before a tag", "<<<b>x</b>", "<<x" },
             { "unterminated quote", "<p>ok</p><a href=\"x>never", "ok" },
             { "quoted '>' in an attribute", "<a title='a>b' href=\"t>u\">link</a>", "link" },
             { "'<' that starts no tag", "a < b and 3<4 > 2", "a < b and 3<4 > 2" },
             { "bogus end tag", "x</ y>z</>w", "xzw" },
             { "end tag of nothing open", "</p></li></table>y", "y" },
             { "</br> breaks a line", "one</br>two", "one\ntwo" },
             { "script never closed", "<p>shown</p><script>var x = '<p>hidden</p>';", "shown" },
             { "comment never closed", "<p>shown</p><!-- <p>hidden</p>", "shown" },
             { "bad UTF-8", "\xFF\xFE<p>\xC3</p>", replacement + replacement + "\n" + replacement },
             { "entities out of range", "&#0; &#x110000; &#xD800; &#99999999;", replacement + " " + replacement + " "
                   + replacement + " &#99999999;" },
             { "ordered list starting beyond reason", "<ol start=99999999999><li>x</li></ol>", "x" },
             { "nesting deeper than read", repeat("<div><b>", 5000) + "deep" + repeat("</b></div>", 5000), "deep" },
             { "many unmatched closings", repeat("<span>", 600) + repeat("</em>", 3000) + "z", "z" },
         }) {
        auto document = HtmlDocument::parse(c.html);
        EXPECT_EQ(document.text(), c.text) << c.name;
        EXPECT_TRUE(foundation::isValidUtf8(document.text())) << c.name;
        EXPECT_TRUE(foundation::isValidUtf8(document.title())) << c.name;
    }
    EXPECT_EQ(HtmlDocument::parse("<a title='a>b' href=\"t>u\">link</a>").links(),
        (std::vector<HtmlDocument::Link> { { "t>u", "link" } }));
    EXPECT_EQ(HtmlDocument::parse("<ol start=99999999999><li>x</li></ol>").blocks().at(0).marker, "1.");
    EXPECT_EQ(HtmlDocument::decodeEntities("&ldquo;协议&rdquo;&mdash;&hellip;&middot;&copy;"), "“协议”—…·©");
}

// A page of the fixed measurer's metrics: body lines 18 points high, a wide character 15 points wide.
PageLayout layOut(const std::string& html, double width = 375)
{
    return PageLayout(HtmlDocument::parse(html), width, ui::FixedTextMeasurer(0.5));
}

const PageLayout::Piece& pieceShowing(const PageLayout& layout, const std::string& text)
{
    auto found = std::find_if(layout.pieces().begin(), layout.pieces().end(),
        [&](const PageLayout::Piece& piece) { return piece.text.string() == text; });
    if (found == layout.pieces().end())
        throw std::runtime_error("no piece shows " + text);
    return *found;
}

TEST(PageLayoutTest, HeadingsStandOutAndParagraphsAreSpacedWithinMargins)
{
    auto layout = layOut("<h1>用户协议</h1><p>第一段</p><p>第二段</p><p>第三段</p><h2>一、服务</h2><h3>细则</h3><p>正文</p>");
    auto& h1 = pieceShowing(layout, "用户协议");
    auto& h2 = pieceShowing(layout, "一、服务");
    auto& h3 = pieceShowing(layout, "细则");
    auto& first = pieceShowing(layout, "第一段");
    auto& second = pieceShowing(layout, "第二段");
    auto& third = pieceShowing(layout, "第三段");
    auto& body = pieceShowing(layout, "正文");

    for (auto* heading : { &h1, &h2, &h3 })
        EXPECT_TRUE(heading->font.bold) << heading->text.string();
    EXPECT_GT(h1.font.size, h2.font.size);
    EXPECT_GT(h2.font.size, h3.font.size);
    EXPECT_GT(h3.font.size, body.font.size);
    EXPECT_FALSE(body.font.bold);

    for (auto& piece : layout.pieces()) {
        EXPECT_GE(piece.frame.x(), 12) << piece.text.string();
        EXPECT_DOUBLE_EQ(piece.frame.x(), 375 - piece.frame.maxX()) << "even side margins: " << piece.text.string();
    }
    EXPECT_GE(h1.frame.y(), 8) << "room above the first line";
    double gap = second.frame.y() - first.frame.maxY();
    EXPECT_GE(gap, 8) << "paragraphs stand apart";
    EXPECT_DOUBLE_EQ(third.frame.y() - second.frame.maxY(), gap) << "evenly";
    EXPECT_GT(h2.frame.y() - third.frame.maxY(), gap) << "a section heading has more room above it than a paragraph";
    EXPECT_LT(h2.frame.y() - third.frame.maxY(), 3 * gap);
    EXPECT_GE(layout.height(), body.frame.maxY() + 16) << "room below the last line";
}

TEST(PageLayoutTest, ListsIndentBehindTheirMarkersAndTablesReadAsRows)
{
    auto layout = layOut("<p>前言</p><ul><li>甲</li><li>乙<ul><li>丙</li></ul></li></ul>"
                         "<table><tr><th>项目</th><th>费用</th></tr><tr><td>水费</td><td>五元</td></tr></table>");
    auto& intro = pieceShowing(layout, "前言");
    auto& first = pieceShowing(layout, "甲");
    auto& nested = pieceShowing(layout, "丙");
    auto markers = std::count_if(layout.pieces().begin(), layout.pieces().end(),
        [](const PageLayout::Piece& piece) { return piece.text.string() == "•"; });
    EXPECT_EQ(markers, 2);
    auto& marker = pieceShowing(layout, "•");
    EXPECT_EQ(marker.frame.y(), first.frame.y()) << "the marker sits on the item's first line";
    EXPECT_GE(first.frame.x(), marker.frame.maxX());
    EXPECT_GT(first.frame.x(), intro.frame.x());
    EXPECT_GT(nested.frame.x(), first.frame.x()) << "a nested list goes further in";
    EXPECT_DOUBLE_EQ(pieceShowing(layout, "◦").frame.y(), nested.frame.y());

    auto& item = pieceShowing(layout, "项目");
    auto& fee = pieceShowing(layout, "费用");
    auto& water = pieceShowing(layout, "水费");
    auto& amount = pieceShowing(layout, "五元");
    EXPECT_TRUE(item.font.bold) << "header cells are bold";
    EXPECT_FALSE(water.font.bold);
    EXPECT_EQ(item.frame.y(), fee.frame.y()) << "cells of a row side by side";
    EXPECT_EQ(water.frame.y(), amount.frame.y());
    EXPECT_GT(water.frame.y(), item.frame.maxY()) << "rows one below the other";
    EXPECT_EQ(item.frame.x(), water.frame.x()) << "columns line up";
    EXPECT_EQ(fee.frame.x(), amount.frame.x());
    EXPECT_DOUBLE_EQ(fee.frame.x() - item.frame.x(), (375 - 2 * PageLayout::SideMargin) / 2) << "equal columns";
    ASSERT_EQ(layout.rules().size(), 3u) << "above the first row and below each";
    EXPECT_LT(layout.rules()[0].y(), item.frame.y());
    EXPECT_GT(layout.rules()[1].y(), item.frame.maxY());
    EXPECT_LT(layout.rules()[1].y(), water.frame.y());
    EXPECT_GT(layout.rules()[2].y(), water.frame.maxY());
}

TEST(PageLayoutTest, TextWrapsAtTheWidthAndStyledRunsKeepTheirAttributes)
{
    std::string paragraph = "<p>" + repeat("字", 60) + "<b>重要</b><a href=x>链接</a></p>";
    auto wide = layOut(paragraph, 375);
    auto narrow = layOut(paragraph, 200);
    ASSERT_EQ(wide.pieces().size(), 1u);
    ASSERT_EQ(narrow.pieces().size(), 1u);
    EXPECT_GT(narrow.pieces()[0].frame.height(), wide.pieces()[0].frame.height());
    EXPECT_GT(narrow.height(), wide.height());
    EXPECT_EQ(narrow.pieces()[0].frame.width(), 200 - 2 * PageLayout::SideMargin);

    auto& text = wide.pieces()[0].text;
    EXPECT_EQ(text.attributesAt(0), ui::TextAttributes {});
    EXPECT_EQ(text.attributesAt(60).font, ui::Font::boldSystemFont(PageLayout::BodyFontSize));
    EXPECT_EQ(text.attributesAt(62).color, PageLayout::linkColor());
    EXPECT_TRUE(text.attributesAt(62).underline);

    EXPECT_TRUE(layOut("").pieces().empty());
    EXPECT_TRUE(layOut("<p>x</p>", 0).pieces().size() <= 1) << "a view of no width lays out without failing";
}

// A web view in a window, with a long page (from the server) to scroll.
class WebScrollingTest : public WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        window->addSubview(view);
        view->setDelegate(delegate);
        window->layoutIfNeeded();
        settle([&] { view->loadRequest(url("/long")); });
        window->layoutIfNeeded();
        scroller = view->scrollView();
    }

    double offset() const { return scroller->contentOffset().y; }
    double bottom() const { return scroller->maximumContentOffset().y; }
    ui::Point centre() const { return { 187, 300 }; }

    // A finger comes down once the page stands still.
    void touch(void (ui::Window::*send)(const ui::Touch&), ui::Point point)
    {
        auto at = send == &ui::Window::sendTouchBegan ? window->touchableFrom() : foundation::Clock::now();
        (window.get()->*send)({ point, at, 1 });
    }
    // A finger that goes down at the centre and moves up by dy (the content follows), in small steps.
    void dragUp(double dy)
    {
        touch(&ui::Window::sendTouchBegan, centre());
        for (int i = 1; i <= 20; ++i)
            touch(&ui::Window::sendTouchMoved, { centre().x, centre().y - dy * i / 20 });
    }
    void lift(double dy) { touch(&ui::Window::sendTouchEnded, { centre().x, centre().y - dy }); }

    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>() };
    std::shared_ptr<WebView> view { ui::make<WebView>(ui::Rect(0, 64, 375, 603)) };
    std::shared_ptr<ui::ScrollView> scroller;
};

TEST_F(WebScrollingTest, ALongPageIsTallerThanTheViewAndShowsItsTextAsLabels)
{
    ASSERT_TRUE(scroller);
    EXPECT_EQ(scroller->superview().get(), view.get());
    EXPECT_EQ(scroller->frame(), ui::Rect(0, 0, 375, 603));
    EXPECT_EQ(scroller->contentSize().width, 375);
    EXPECT_GT(scroller->contentSize().height, 3 * 603);
    EXPECT_EQ(scroller->contentSize().height, view->pageLayout().height());
    EXPECT_EQ(offset(), 0);

    std::vector<std::string> shown;
    for (auto& label : labelsIn(view))
        shown.push_back(label->text());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "长页") << "the h1, not the <title>";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "长页面"), 0) << "the <title> is not drawn";
    EXPECT_EQ(shown.back(), "全文完");
}

TEST_F(WebScrollingTest, DraggingMovesTheContentAndBouncesBackAtTheEnds)
{
    dragUp(300);
    EXPECT_EQ(offset(), 300) << "the content follows the finger";
    EXPECT_TRUE(scroller->isDragging());
    lift(300);
    EXPECT_EQ(offset(), 300) << "within the content nothing springs";

    scroller->setContentOffset({ 0, bottom() - 50 });
    dragUp(200);
    EXPECT_GT(offset(), bottom()) << "past the end while the finger holds on";
    lift(200);
    ui::View::finishAllAnimations();
    EXPECT_EQ(offset(), bottom()) << "and back to the end when it lets go";

    scroller->setContentOffset({ 0, 0 });
    dragUp(-120);
    EXPECT_LT(offset(), 0) << "past the top as well";
    lift(-120);
    ui::View::finishAllAnimations();
    EXPECT_EQ(offset(), 0);
}

TEST_F(WebScrollingTest, ScrollingKeysMoveByLinesPagesAndToTheEnds)
{
    const double page = 603 - 40;
    ASSERT_GT(bottom(), 2 * page);
    struct Case {
        const char* name;
        double from; // below zero: from the end
        ui::Key key;
        double to; // below zero: the end
    };
    for (auto& c : std::vector<Case> {
             { "down a line", 0, ui::Key::Down, 40 },
             { "up a line", 100, ui::Key::Up, 60 },
             { "up at the top", 0, ui::Key::Up, 0 },
             { "page down", 0, ui::Key::PageDown, page },
             { "space pages down", page, ui::Key::Space, 2 * page },
             { "page up", page + 10, ui::Key::PageUp, 10 },
             { "page up near the top", 100, ui::Key::PageUp, 0 },
             { "end", 0, ui::Key::End, -1 },
             { "down at the end", -1, ui::Key::Down, -1 },
             { "page down near the end", -100, ui::Key::PageDown, -1 },
             { "home", -1, ui::Key::Home, 0 },
         }) {
        scroller->setContentOffset({ 0, c.from < 0 ? bottom() + c.from + 1 : c.from });
        EXPECT_TRUE(window->sendKeyDown(c.key, centre())) << c.name;
        EXPECT_EQ(offset(), c.to < 0 ? bottom() : c.to) << c.name;
    }

    scroller->setContentOffset({ 0, 80 });
    EXPECT_FALSE(window->sendKeyDown(ui::Key::Right, centre())) << "nothing to move sideways";
    EXPECT_FALSE(window->sendKeyDown(ui::Key::Down, { 187, 30 })) << "the pointer is not over the page";
    EXPECT_EQ(offset(), 80);
}

TEST_F(WebScrollingTest, ATextInputKeepsTheKeysWhileItIsFirstResponder)
{
    auto field = ui::make<ui::TextField>(ui::Rect(10, 10, 200, 30));
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    for (auto key : { ui::Key::Space, ui::Key::PageDown, ui::Key::Down, ui::Key::End })
        window->sendKeyDown(key, centre());
    EXPECT_EQ(offset(), 0);
    field->resignFirstResponder();
    EXPECT_TRUE(window->sendKeyDown(ui::Key::Space, centre()));
    EXPECT_GT(offset(), 0);
}

TEST_F(WebScrollingTest, EveryPageOpensAtItsTopAndFollowsTheViewsWidth)
{
    window->sendKeyDown(ui::Key::End, centre());
    ASSERT_GT(offset(), 0);
    settle([&] { view->followLink("page2"); });
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(scroller->contentSize().height, view->pageLayout().height()) << "the short page's own height";
    EXPECT_EQ(bottom(), 0);
    settle([&] { view->goBack(); });
    EXPECT_EQ(offset(), 0);

    double wide = scroller->contentSize().height;
    view->setFrame({ 0, 64, 200, 603 });
    window->layoutIfNeeded();
    EXPECT_EQ(scroller->frame().size, (ui::Size { 200, 603 }));
    EXPECT_GT(scroller->contentSize().height, wide) << "narrower lines make a taller page";
    for (auto& label : labelsIn(view))
        EXPECT_LE(label->frame().maxX(), 200 - PageLayout::SideMargin + 0.001) << label->text();

    window->sendKeyDown(ui::Key::End, centre());
    view->setFrame({ 0, 64, 375, 603 });
    window->layoutIfNeeded();
    EXPECT_EQ(offset(), bottom()) << "a shorter page does not leave the view past its end";
}

TEST_F(WebScrollingTest, ScreensHearOfEachNewTitle)
{
    std::vector<std::string> titles;
    view->onTitleChange = [&](const std::string& title) { titles.push_back(title); };
    settle([&] { view->followLink("page2"); });
    settle([&] { view->reload(); });
    settle([&] { view->loadHTMLString("<p>no title</p>", ""); });
    settle([&] { view->goBack(); });
    EXPECT_EQ(titles, (std::vector<std::string> { "Page 2", "", "Page 2" })) << "a reload of the same title is no news";
}

}

namespace {

// Where a link's first character is drawn on the page, or none when no link shows the text.
std::optional<ui::Point> linkPoint(const WebView& view, const std::string& text)
{
    for (const auto& piece : view.pageLayout().pieces()) {
        for (const auto& span : piece.links) {
            if (view.links().at(static_cast<size_t>(span.link)).text != text)
                continue;
            auto before = piece.text.string().substr(0, piece.text.byteOffset(span.location));
            double x = piece.frame.minX() + ui::TextMeasurer::shared().measure(before, piece.measureFont, 0, 0).width;
            return ui::Point { x + 3, piece.frame.minY() + 3 };
        }
    }
    return std::nullopt;
}

}

TEST_F(WebTest, ATapFollowsTheLinkUnderItOnlyToWebAddressesOrTheAppsFunctions)
{
    auto view = makeView();
    std::vector<ScriptBridge::Arguments> paid;
    view->scriptBridge().setFunction("payOrder", [&](const ScriptBridge::Arguments& arguments) {
        paid.push_back(arguments);
        return nlohmann::json();
    });
    auto html = page("Links",
        "<p>前文说明 <a href=\"page2\">第二页</a> 后文</p><p><a href=\"tel:10086\">电话</a></p>"
        "<p><a href=\"javascript:alert(1)\">脚本</a></p><p><a href=\"weixin://pay\">微信</a></p>"
        "<p><button onclick=\"payOrder('S1', 25.50)\">去支付</button> <button>无事</button></p>");
    settle([&] { view->loadHTMLString(html, url("/start")); });
    ASSERT_EQ(view->links().size(), 5u) << "a button without onclick is no link";
    EXPECT_EQ(view->links()[4].href, "javascript:payOrder('S1', 25.50)");

    // Taps that reach no page: plain text, another app's scheme, a script the app does not offer.
    auto text = view->pageLayout().pieces().at(0).frame.origin;
    EXPECT_FALSE(view->tapPage({ text.x + 3, text.y + 3 })) << "the text before the link";
    for (auto* link : { "电话", "脚本", "微信" }) {
        auto at = linkPoint(*view, link);
        ASSERT_TRUE(at) << link;
        EXPECT_TRUE(view->tapPage(*at)) << link;
    }
    RunLoop::main().drain();
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty()) << "a tap opens no other app";
    EXPECT_TRUE(paths().empty());
    EXPECT_TRUE(paid.empty());

    // The page's button calls the app's function with its arguments.
    auto button = linkPoint(*view, "去支付");
    ASSERT_TRUE(button);
    EXPECT_TRUE(view->tapPage(*button));
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0], (ScriptBridge::Arguments { "S1", 25.5 }));

    // The link in the middle of the text loads, asked as a link, and joins the history.
    auto second = linkPoint(*view, "第二页");
    ASSERT_TRUE(second);
    delegate->asked.clear();
    settle([&] { EXPECT_TRUE(view->tapPage(*second)); });
    EXPECT_EQ(view->url(), url("/page2"));
    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(delegate->asked[0].second, NavigationType::LinkClicked);
    EXPECT_TRUE(view->canGoBack());
}

namespace {

// A page that a tap opens comes under the finger as a screen does: the second tap of a double tap falls on nothing
// of it, even on a button right where the first tap's link was; a tap once it stands still is taken.
TEST_F(WebTest, TheSecondTapOfADoubleTapFallsOnNothingOfThePageTheFirstOpened)
{
    auto window = ui::make<ui::Window>();
    window->makeKeyAndVisible();
    auto view = makeView();
    window->addSubview(view);
    int answered = 0;
    view->scriptBridge().setFunction("answer", [&](const ScriptBridge::Arguments&) {
        ++answered;
        return nlohmann::json();
    });
    auto questions = page("Questions", "<p><button onclick=\"answer('1')\">非常满意</button></p>");
    view->scriptBridge().setFunction("takePart", [&](const ScriptBridge::Arguments&) {
        view->loadHTMLString(questions, url("/survey"));
        return nlohmann::json();
    });
    settle([&] {
        view->loadHTMLString(page("Surveys", "<p><button onclick=\"takePart()\">参与调查</button></p>"), url("/start"));
    });
    auto takePart = linkPoint(*view, "参与调查");
    ASSERT_TRUE(takePart);
    auto at = view->convertPointToView(*takePart, nullptr);
    auto first = window->touchableFrom();
    auto second = first + std::chrono::milliseconds(120);
    window->sendTouchBegan({ at, first, 1 });
    window->sendTouchEnded({ at, first, 1 });
    RunLoop::main().runUntil([&] { return view->title() == "Questions"; }, std::chrono::seconds(10));
    ASSERT_EQ(view->title(), "Questions");
    auto answer = linkPoint(*view, "非常满意");
    ASSERT_TRUE(answer);
    ASSERT_TRUE(ui::Rect(answer->x - 3, answer->y - 3, 40, 20).contains(*takePart)) << "the answer is under the finger";
    window->sendTouchBegan({ at, second, 2 });
    window->sendTouchEnded({ at, second, 2 });
    RunLoop::main().drain();
    EXPECT_EQ(answered, 0);

    auto later = window->touchableFrom();
    window->sendTouchBegan({ at, later, 1 });
    window->sendTouchEnded({ at, later, 1 });
    RunLoop::main().drain();
    EXPECT_EQ(answered, 1);
}

}
