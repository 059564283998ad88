/*
 * Drives the web-framed pages against the operator server: the payment index, the order list, the
 * survey and the notice detail. It checks which native pages their links push, which agent header
 * each host receives, and how the back buttons behave. Each page is pushed without animation and
 * the run loop is settled, so its loads are answered before the checks run. stack gives the
 * navigation stack by class name, and servePage registers an HTML answer for a path. The closing
 * test checks how WebAddress splits an address into path and query.
 */
#include "app/UserAgent.h"
#include "home/WebAddress.h"
#include "home/bills/MyPropertyBillViewController.h"
#include "home/bills/PropertyBillWebViewController.h"
#include "home/butler/MessageDetailViewController.h"
#include "home/tab/SurveyAndVoteViewController.h"
#include "platform/web/WebView.h"
#include "server/OperatorWebPagesService.h"
#include "tests/home/HomePageFixture.h"

namespace homepage {
namespace {

    using Pages = operatorstub::OperatorWebPagesService;

    // These two page paths, found in a link's path, decide which native page the payment index
    // pushes: the list path leads to the order page and the home path to the home screen.
    const std::string kListPage = "kvtapp/page/tazu/propertyPayment/PaymentListClientPage.jsp";
    const std::string kHomePage = "kvtapp/page/tazu/propertyPayment/PaymentHomeClientPage.jsp";

    // The framed web pages pushed over a plain root page, signed in as 1001 in project 7, with the app's
    // agent registered as at start-up.
    class WebFramedPagesTest : public HomePageFixture {
    protected:
        void SetUp() override
        {
            // The base fixture runs first; the agent is registered before any page is made, and
            // the root is in place and settled before a test pushes.
            HomePageFixture::SetUp();
            UserAgent::UserAgentMenthd();
            root = std::make_shared<BaseViewController>();
            navigation = std::make_shared<ui::NavigationController>(root);
            window->setRootViewController(navigation);
            settle();
        }

        void push(const std::shared_ptr<ui::ViewController>& page)
        {
            // The settle after the push means the page's first load has been answered by the time
            // push returns.
            navigation->pushViewController(page, false);
            settle();
        }

        std::vector<std::string> stack() const
        {
            std::vector<std::string> names;
            for (auto& screen : navigation->viewControllers())
                names.push_back(screen->className());
            return names;
        }

        static std::string html(const std::string& body)
        {
            // Every served page is wrapped in this minimal document with a title.
            return "<html><head><title>页</title></head><body>" + body + "</body></html>";
        }

        void servePage(const std::string& path, const std::string& body)
        {
            // The body is captured by value, so the handler stays valid after the caller's string
            // is gone.
            server.handle(path, [body](const operatorstub::RecordedRequest&) {
                return operatorstub::Reply { .contentType = "text/html", .body = html(body) };
            });
        }

        // The web view's current default agent, which the request to the operator's own
        // redirecting page must carry.
        static std::string appAgent() { return web::WebView::userAgent(); }

        std::shared_ptr<BaseViewController> root;
    };

    TEST_F(WebFramedPagesTest, ThePaymentIndexLoadsAtItsDoubleSlashAddressWithTheAppsAgent)
    {
        EXPECT_EQ(PropertyBillWebViewController::indexURL(),
            server.baseURL() + "kvtapp//page/tazu/propertyPayment_Payment_indexClientPage.do");
        EXPECT_EQ(MyPropertyBillViewController::orderListURL(),
            server.baseURL() + "kvtapp/page/tazu/propertyPayment_Payment_orderListClientPage.do");

        auto payment = std::make_shared<PropertyBillWebViewController>();
        push(payment);
        // The request is looked up by the service's index path, so an address built differently by
        // the app leaves it empty.
        auto index = server.lastRequestTo(Pages::kIndexPath);
        ASSERT_TRUE(index) << "the stand-in answers the address the app builds";
        // The agent is the platform's, followed by the signed-in user id and project id, here 1001
        // and 7.
        EXPECT_EQ(index->header("User-Agent"), web::WebView::platformUserAgent() + ";kvtios(1001,7)");
        EXPECT_EQ(payment->title(), "物业缴费");
        EXPECT_NE(payment->webView()->text().find("阳光花园 3栋 1单元 1202"), std::string::npos)
            << "the resident's house by name: " << payment->webView()->text();
        EXPECT_TRUE(payment->isHasContent());
        EXPECT_FALSE(payment->webView()->scriptBridge().hasFunctions()) << "no script function on these pages";

        // The page's link to the payment list opens the native order page above it, without animation.
        payment->webView()->followLink("/" + kListPage);
        settle();
        EXPECT_EQ(stack(), (std::vector<std::string> { "BaseViewController", "PropertyBillWebViewController",
                               "MyPropertyBillViewController" }));
        // The followed link is not loaded in place: the payment page keeps its index address while
        // the order page is pushed.
        EXPECT_EQ(payment->webView()->url(), PropertyBillWebViewController::indexURL()) << "the load was refused";
        auto orders = std::dynamic_pointer_cast<MyPropertyBillViewController>(topScreen());
        ASSERT_TRUE(orders);
        EXPECT_EQ(orders->title(), "缴费订单");
        EXPECT_NE(orders->webView()->text().find("已支付"), std::string::npos);
        EXPECT_FALSE(orders->webView()->scriptBridge().hasFunctions());

        popBack();
        EXPECT_EQ(topScreen(), payment) << "back returns to the payment page with its content";
        EXPECT_NE(payment->webView()->text().find("阳光花园 3栋 1单元 1202"), std::string::npos);
    }

    TEST_F(WebFramedPagesTest, PaymentMarkersAreLookedForInThePathOnly)
    {
        struct Case {
            std::string path;
            std::string pushed;
        };
        // Only the path counts, and the match is case-sensitive: a marker only in the query, or in
        // lower case, pushes nothing. A path holding both markers pushes the order page.
        const Case cases[] {
            { "/" + kListPage, "MyPropertyBillViewController" },
            { "/" + kHomePage, "HomeViewController" },
            { "/kvtapp/x/" + kListPage + "/" + kHomePage, "MyPropertyBillViewController" },
            { "/kvtapp/other.do?next=" + kListPage, "" },
            { "/kvtapp/page/tazu/propertyPayment/paymentlistclientpage.jsp", "" },
        };
        for (auto& c : cases) {
            auto payment = std::make_shared<PropertyBillWebViewController>();
            push(payment);
            payment->webView()->followLink(c.path);
            settle();
            auto top = topScreen();
            // An empty name stands for the payment page itself staying on top.
            EXPECT_EQ(top == payment ? "" : top->className(), c.pushed) << c.path;
            // Each case starts again from the root, so no page from the previous case stays in the
            // stack.
            navigation->popToRootViewController(false);
            settle();
        }
    }

    TEST_F(WebFramedPagesTest, AnIndexThatRedirectsToTheListLeavesNoEmptyPaymentPage)
    {
        server.handle(Pages::kIndexPath, [](const operatorstub::RecordedRequest&) {
            // The index answers with a redirect to the list page, so the order page takes the
            // payment page's place instead of sitting above an empty one.
            return operatorstub::Reply { .status = 302, .headers = { { "Location", "/" + kListPage } } };
        });
        push(std::make_shared<PropertyBillWebViewController>());
        EXPECT_EQ(stack(), (std::vector<std::string> { "BaseViewController", "MyPropertyBillViewController" }));
        popBack();
        EXPECT_EQ(topScreen(), root);
    }

    TEST_F(WebFramedPagesTest, TheBackArrowsPopEvenWhenTheWebHistoryCouldGoBack)
    {
        servePage("kvtapp/step2.do", "<p>第二步</p>");
        auto payment = std::make_shared<PropertyBillWebViewController>();
        push(payment);
        payment->webView()->followLink("/kvtapp/step2.do");
        settle();
        // This precondition makes the pop meaningful: the payment page's back arrow leaves even
        // though the web view has history to go back to.
        ASSERT_TRUE(payment->webView()->canGoBack());
        payment->navBarLeftItemBackBtnClick();
        settle();
        EXPECT_EQ(topScreen(), root);
    }

    TEST_F(WebFramedPagesTest, SurveyGoodsPagesOpenTheNativeGoodsPage)
    {
        servePage("kvtapp/survey.do", "<p>问卷</p>");
        servePage("kvtapp/survey2.do", "<p>问卷第二页</p>");
        auto survey = std::make_shared<SurveyAndVoteViewController>();
        survey->setNavTitle("满意度调查");
        survey->setUrl(server.baseURL() + "kvtapp/survey.do");
        push(survey);
        EXPECT_EQ(survey->title(), "满意度调查");
        EXPECT_FALSE(survey->webVC()->scriptBridge().hasFunctions());

        struct Case {
            std::string link;
            std::string goods; // empty: the link loads as a web page
        };
        // The goods id comes from the query's goodsId parameter, percent-decoded. A detail page
        // without that parameter opens the goods page with an empty argument, written "(none)" in
        // the table. An extra segment after detail.html keeps the link inside the survey as an
        // ordinary load.
        const Case cases[] {
            { "/kvtapp/page/tazu/ownerWeixin/home/limit/detail.html?goodsId=G%201", "G 1" },
            { "/kvtapp/page/tazu/ownerWeixin/home/recommendation/detail.html?a=1&goodsId=G7", "G7" },
            { "/kvtapp/page/tazu/ownerWeixin/home/recommendation/detail.html", "(none)" },
            { "/kvtapp/page/tazu/ownerWeixin/home/limit/detail.html/more?goodsId=G8", "" },
        };
        for (auto& c : cases) {
            // Serves the page that the last case loads; registering it again on each pass gives
            // the same answer.
            servePage("kvtapp/page/tazu/ownerWeixin/home/limit/detail.html/more", "<p>更多</p>");
            // The history length is read first to tell a native push from a web load: a load adds
            // one entry and a push adds none.
            auto before = survey->webVC()->historyLength();
            survey->webVC()->followLink(c.link);
            settle();
            if (c.goods.empty()) {
                EXPECT_EQ(topScreen(), survey) << c.link;
                EXPECT_EQ(survey->webVC()->historyLength(), before + 1) << c.link;
                continue;
            }
            // A goods link pushes a probe screen registered under the goods page's class name,
            // carrying the id it was made with.
            auto goods = std::dynamic_pointer_cast<ProbeScreen>(topScreen());
            ASSERT_TRUE(goods) << c.link;
            EXPECT_EQ(goods->className(), "WaresDetailViewController");
            EXPECT_EQ(goods->argument(), c.goods == "(none)" ? "" : c.goods) << c.link;
            EXPECT_EQ(survey->webVC()->historyLength(), before) << "the survey's history is unchanged";
            popBack();
            EXPECT_EQ(topScreen(), survey);
        }

        // Back walks the web history before it pops the page.
        survey->webVC()->loadRequest(server.baseURL() + "kvtapp/survey2.do");
        settle();
        auto steps = survey->webVC()->historyLength();
        // With n history entries, the first n minus one taps go back inside the web view and the
        // next pops the page. For example, three entries take two taps that keep the survey on top
        // and a third that returns to the root.
        for (size_t step = 1; step < steps; ++step) {
            survey->navBarLeftItemBackBtnClick();
            settle();
            EXPECT_EQ(topScreen(), survey);
        }
        survey->navBarLeftItemBackBtnClick();
        settle();
        EXPECT_EQ(topScreen(), root);
    }

    TEST_F(WebFramedPagesTest, ABannerThatIsAGoodsPageLeavesNoEmptySurveyPage)
    {
        auto survey = std::make_shared<SurveyAndVoteViewController>();
        // The survey's own address is a goods page, so pushing it leaves the goods page in its
        // place.
        survey->setUrl(server.baseURL() + "kvtapp/page/tazu/ownerWeixin/home/recommendation/detail.html?goodsId=G1");
        push(survey);
        EXPECT_EQ(stack(), (std::vector<std::string> { "BaseViewController", "WaresDetailViewController" }));
        popBack();
        EXPECT_EQ(topScreen(), root);
    }

    TEST_F(WebFramedPagesTest, TheResidentsAgentGoesToTheOperatorsHostOnly)
    {
        operatorstub::StandInServer outside;
        outside.handle("parcel", [](const operatorstub::RecordedRequest&) {
            return operatorstub::Reply { .contentType = "text/html", .body = html("<p>快递</p>") };
        });
        ASSERT_TRUE(outside.start());
        // By value: the fixture's server outlives this test's own.
        server.handle("kvtapp/away.do", [away = outside.baseURL() + "parcel"](const operatorstub::RecordedRequest&) {
            return operatorstub::Reply { .status = 302, .headers = { { "Location", away } } };
        });
        auto survey = std::make_shared<SurveyAndVoteViewController>();
        survey->setUrl(outside.baseURL() + "parcel?no=1");
        push(survey);
        ASSERT_TRUE(outside.lastRequestTo("parcel"));
        // The other host gets the plain platform agent, both in its request header and as
        // navigator.userAgent inside the page.
        EXPECT_EQ(outside.lastRequestTo("parcel")->header("User-Agent"), web::WebView::platformUserAgent());
        EXPECT_EQ(survey->webVC()->evaluateJavaScript("navigator.userAgent"), web::WebView::platformUserAgent());

        // A redirect from the operator to another host does not carry the ids along either.
        outside.clearRequests();
        survey->webVC()->loadRequest(server.baseURL() + "kvtapp/away.do");
        settle();
        // The operator's redirecting request carries the app agent, while the host it redirects to
        // receives only the platform's.
        EXPECT_EQ(server.lastRequestTo("kvtapp/away.do")->header("User-Agent"), appAgent());
        ASSERT_TRUE(outside.lastRequestTo("parcel"));
        EXPECT_EQ(outside.lastRequestTo("parcel")->header("User-Agent"), web::WebView::platformUserAgent());
        outside.stop();
    }

    TEST_F(WebFramedPagesTest, ThePushedNoticeIdCannotChangeWhoseNoticeIsFetched)
    {
        auto detail = std::make_shared<MessageDetailViewController>();
        // The pushed id holds an ampersand and a second userId.
        detail->setMessageMsgid("123&userId=456");
        push(detail);
        auto request = server.lastRequestTo("kvtapp/property_GbSlideInfo_showDetailsClientPage.do");
        ASSERT_TRUE(request);
        // The id travels as one encoded value, so the request keeps a single userId, the signed-in
        // 1001, and newsId holds the whole pushed text.
        EXPECT_EQ(params(*request), (std::vector<std::string> { "userId=1001", "newsId=123&userId=456" }));
        EXPECT_EQ(detail->title(), "消息详情");
        EXPECT_NE(detail->webView()->text().find("不存在"), std::string::npos) << "an unknown notice's page";
        // The web view fills the detail page's view.
        EXPECT_EQ(detail->webView()->frame(), detail->view()->bounds());
    }

    TEST(WebAddressTest, PathAndQueryAsTheAddressTypeGivesThem)
    {
        struct Case {
            std::string url;
            std::string path;
            std::optional<std::string> query;
        };
        // Paths come back percent-decoded with doubled slashes kept. The fragment is not part of
        // the query, and an address with no path gives an empty path. A question mark with nothing
        // after it gives an empty query, distinct from none. User info before the host is not part
        // of the path.
        const Case cases[] {
            { "http://h:1/kvtapp//page/a.do?x=1#f", "/kvtapp//page/a.do", "x=1" },
            { "https://h/a%20b/c.jsp", "/a b/c.jsp", std::nullopt },
            { "http://h", "", std::nullopt },
            { "http://h?q=/p", "", "q=/p" },
            { "http://u@h/p?", "/p", "" },
        };
        for (auto& c : cases) {
            EXPECT_EQ(WebAddress::path(c.url), c.path) << c.url;
            EXPECT_EQ(WebAddress::query(c.url), c.query) << c.url;
        }
    }

}
}
