#include "app/AppConfig.h"
#include "app/WebViewController.h"
#include "home/bills/MyPropertyBillViewController.h"
#include "home/bills/PropertyBillWebViewController.h"
#include "mall/services/DoorToDoorServiceViewController.h"
#include "mall/services/ServerOrderViewController.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/web/WebView.h"
#include "tests/journeys/SignedInJourney.h"

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr const char* kFailureText = "页面加载失败，请检查网络后重试";
constexpr const char* kServiceFailedText = "页面加载失败，服务返回有误，请稍后重试";
constexpr const char* kRecoveredText = "页面又能打开了";
constexpr const char* kPlainPagePath = "page/brellisk-plain.html";

const operatorstub::Reply& recoveredPage()
{
    static const operatorstub::Reply page { 200, "text/html;charset=UTF-8",
        std::string("<html><body><p>") + kRecoveredText + "</p></body></html>" };
    return page;
}

// A loopback port on which nothing listens.
int closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Every web page of the app, as its load fails: an empty page, an error status, a reply that is no page, nothing
// listening. The page says that it loads, then the failure text with a button that loads it again, never a blank page
// or the server's text: the service's failure when it answered, the network's when nothing did.
class WebPagesJourney : public journeytest::SignedInJourney {
protected:
    struct Page {
        const char* name;
        // Puts the page on screen without waiting for its load; gives its web view.
        std::function<std::shared_ptr<web::WebView>(WebPagesJourney&)> open;
    };

    void TearDown() override
    {
        m_fault = nullptr;
        AppConfig::useOperatorAt(server.baseURL());
        SignedInJourney::TearDown();
    }

    // 我, with nothing pushed on it.
    std::shared_ptr<ui::NavigationController> meStack()
    {
        auto tabs = shell();
        if (!tabs)
            return nullptr;
        tabs->setSelectedIndex(4);
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
        if (stack)
            stack->popToRootViewController(false);
        app->window()->layoutIfNeeded();
        return stack;
    }

    template<typename Screen>
    std::shared_ptr<web::WebView> push(std::shared_ptr<Screen> screen, std::function<std::shared_ptr<web::WebView>(Screen&)> view)
    {
        auto stack = meStack();
        if (!stack)
            return nullptr;
        stack->pushViewController(screen, false);
        app->window()->layoutIfNeeded();
        return view(*screen);
    }

    static std::vector<Page> pages()
    {
        return {
            { "到家",
                [](WebPagesJourney& journey) -> std::shared_ptr<web::WebView> {
                    auto tabs = journey.shell();
                    journey.meStack();
                    tabs->setSelectedIndex(3);
                    journey.app->window()->layoutIfNeeded();
                    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
                    auto tab = std::dynamic_pointer_cast<DoorToDoorServiceViewController>(stack->topViewController());
                    return tab ? tab->webVC() : nullptr;
                } },
            { "服务订单",
                [](WebPagesJourney& journey) {
                    return journey.push<ServiceOrderWebViewController>(std::make_shared<ServiceOrderWebViewController>(),
                        [](auto& screen) { return screen.webView(); });
                } },
            { "服务订单 (plain)",
                [](WebPagesJourney& journey) {
                    return journey.push<ServerOrderViewController>(
                        std::make_shared<ServerOrderViewController>(), [](auto& screen) { return screen.webView(); });
                } },
            { "物业缴费",
                [](WebPagesJourney& journey) {
                    return journey.push<PropertyBillWebViewController>(std::make_shared<PropertyBillWebViewController>(),
                        [](auto& screen) { return screen.webView(); });
                } },
            { "缴费订单",
                [](WebPagesJourney& journey) {
                    return journey.push<MyPropertyBillViewController>(std::make_shared<MyPropertyBillViewController>(),
                        [](auto& screen) { return screen.webView(); });
                } },
            { "网页",
                [](WebPagesJourney& journey) {
                    auto screen = std::make_shared<WebViewController>();
                    screen->setNavTitle("网页");
                    screen->setUrl(AppConfig::webAppBase() + kPlainPagePath);
                    return journey.push<WebViewController>(screen, [](auto& shown) { return shown.webView(); });
                } },
        };
    }

    // The path of a page's address below the operator's base, without its query.
    std::string pathOf(const std::string& url) const
    {
        auto base = server.baseURL();
        auto path = url.starts_with(base) ? url.substr(base.size()) : url;
        return path.substr(0, path.find('?'));
    }

    // From then on the page at the path is this journey's: the fault set, else a page of its own.
    void answerPage(const std::string& path)
    {
        server.handle(path, [this](const operatorstub::RecordedRequest&) {
            auto* fault = m_fault.load();
            return fault ? *fault : recoveredPage();
        });
    }

    std::atomic<const operatorstub::Reply*> m_fault { nullptr };
};

TEST_F(WebPagesJourney, EveryWebPageSaysItLoadsAndThatALoadFailedWithAWayToLoadAgain)
{
    answerPage(std::string("kvtapp/") + kPlainPagePath);
    launch();
    settle();
    static const operatorstub::Reply empty { 200, "text/html;charset=UTF-8", "" };
    static const operatorstub::Reply serverError { 500, "text/html;charset=UTF-8", "Internal Server Error" };
    static const operatorstub::Reply notFound { 404, "text/html;charset=UTF-8", "<html><body><h1>Not Found</h1></body></html>" };
    static const operatorstub::Reply plainText { 200, "text/plain;charset=UTF-8", "java.lang.NullPointerException" };
    struct Fault {
        const char* name;
        const operatorstub::Reply* reply;
    };
    const Fault faults[] = { { "an empty page", &empty }, { "status 500", &serverError }, { "status 404", &notFound },
        { "a reply that is no page", &plainText } };

    for (auto& page : pages()) {
        SCOPED_TRACE(page.name);
        // The page as the operator serves it, to learn its address; from then on this journey answers it.
        auto view = page.open(*this);
        ASSERT_TRUE(view);
        settle();
        ASSERT_FALSE(view->isShowingFailure()) << view->url();
        auto path = pathOf(view->url());
        ASSERT_FALSE(path.empty());
        answerPage(path);

        for (auto& fault : faults) {
            SCOPED_TRACE(fault.name);
            m_fault = fault.reply;
            view = page.open(*this);
            ASSERT_TRUE(view);
            EXPECT_TRUE(view->isShowingLoading()) << "the page says it loads";
            settle();
            EXPECT_FALSE(view->isShowingLoading());
            ASSERT_TRUE(view->isShowingFailure()) << "the failed load is said";
            EXPECT_EQ(view->failureLabel()->text(), kServiceFailedText) << "the service answered";
            EXPECT_EQ(view->text().find("NullPointerException"), std::string::npos) << "no raw reply as the page";
            ASSERT_TRUE(harness.findByText("重新加载", { .root = view.get() }));
            harness.snapshot(std::string("journey-web-failed-") + page.name);

            // The button is what a tap on it reaches; it loads the page again, and says so while it loads.
            m_fault = nullptr;
            auto button = view->reloadButton();
            auto centre = button->convertRectToView(button->bounds(), nullptr);
            EXPECT_EQ(app->window()->hitTest({ centre.midX(), centre.midY() }), button);
            button->sendActions(ui::ControlEvent::TouchUpInside);
            EXPECT_TRUE(view->isShowingLoading());
            settle();
            EXPECT_FALSE(view->isShowingFailure()) << "loaded again";
            EXPECT_NE(view->text().find(kRecoveredText), std::string::npos) << view->text();
        }

        // Nothing listening where the page is asked for.
        AppConfig::useOperatorAt("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
        view = page.open(*this);
        ASSERT_TRUE(view);
        settle();
        EXPECT_TRUE(view->isShowingFailure()) << "no reply is said: " << view->url();
        EXPECT_EQ(view->failureLabel()->text(), kFailureText) << "nothing answered";
        AppConfig::useOperatorAt(server.baseURL());
    }
    m_fault = nullptr;
}

}
