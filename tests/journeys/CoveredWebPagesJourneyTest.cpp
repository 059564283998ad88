#include "app/MainViewController.h"
#include "home/bills/PropertyBillWebViewController.h"
#include "home/tab/HomeViewController.h"
#include "home/tab/SurveyAndVoteViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"
#include "server/HomeService.h"
#include "server/OperatorWebPagesService.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

constexpr const char* kGoodsPagePath = "kvtapp/page/tazu/ownerWeixin/home/recommendation/detail.html";
constexpr const char* kPaymentListPath = "kvtapp/page/tazu/propertyPayment/PaymentListClientPage.jsp";

// The home tab's two web pages whose first address may be replaced by a native page: the survey of a banner and
// 物业缴费 of the tiles. Only that native page takes their place on the stack; a page that merely covers one
// before it has shown anything leaves it there, to come back to.
class CoveredWebPagesJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        setBanner(server.baseURL() + operatorstub::OperatorWebPagesService::kSurveyPath + "?surveyId=3");
        for (auto& page : pages())
            server.handle(page.path, [this, name = std::string(page.name)](const operatorstub::RecordedRequest&) {
                auto* fault = m_fault.load();
                return fault ? *fault
                             : operatorstub::Reply { .contentType = "text/html;charset=UTF-8",
                                   .body = "<html><body><p>" + name + "</p></body></html>" };
            });
        launch();
        settle();
    }

    void setBanner(const std::string& url)
    {
        auto& homes = services.module<operatorstub::HomeService>();
        auto project = homes.project("7");
        project.slides = { { { "picPath", "slides/survey.jpg" }, { "relatetype", "9" }, { "title", "满意度调查" },
            { "url", url } } };
        homes.setProject("7", project);
    }

    std::shared_ptr<ui::NavigationController> homeStack() const
    {
        return std::dynamic_pointer_cast<ui::NavigationController>(shell()->viewControllers().at(0));
    }

    struct Page {
        const char* name;
        // The address of its first load below the operator's base.
        std::string path;
        // Opens it from the home page, without waiting for its first load.
        std::function<void(HomeViewController&)> open;
        // Its web view; the page is of the page's class.
        std::function<std::shared_ptr<web::WebView>(ui::ViewController&)> webView;
    };

    static std::vector<Page> pages()
    {
        return {
            { "the banner's survey", operatorstub::OperatorWebPagesService::kSurveyPath,
                [](HomeViewController& home) { home.adImgClick(0); },
                [](ui::ViewController& page) { return dynamic_cast<SurveyAndVoteViewController&>(page).webVC(); } },
            { "物业缴费", operatorstub::OperatorWebPagesService::kIndexPath,
                [](HomeViewController& home) { home.communityServiceItemClickHandler(2); },
                [](ui::ViewController& page) { return dynamic_cast<PropertyBillWebViewController&>(page).webView(); } },
        };
    }

    // Opens the page from the home tab at its root; gives the page, its first load not yet answered.
    std::shared_ptr<ui::ViewController> open(const Page& page)
    {
        auto stack = homeStack();
        shell()->setSelectedIndex(0);
        stack->popToRootViewController(false);
        settle();
        auto home = std::dynamic_pointer_cast<HomeViewController>(stack->viewControllers().front());
        EXPECT_TRUE(home);
        if (!home)
            return nullptr;
        page.open(*home);
        app->window()->layoutIfNeeded();
        auto opened = stack->topViewController();
        EXPECT_NE(opened, stack->viewControllers().front()) << page.name << " is opened";
        return opened;
    }

    bool onHomeStack(const std::shared_ptr<ui::ViewController>& page) const
    {
        auto& stack = homeStack()->viewControllers();
        return std::find(stack.begin(), stack.end(), page) != stack.end();
    }

    // While set, the pages' first addresses answer it; else a page of their own.
    std::atomic<const operatorstub::Reply*> m_fault { nullptr };
};

// Both pages hide the tab bar: what can cover them is a page pushed over them, as a push message's notice is.
TEST_F(CoveredWebPagesJourney, ANoticeOpenedOverOneBeforeItShowsAnythingLeavesItThere)
{
    static const operatorstub::Reply serverError { .status = 500, .contentType = "text/plain", .body = "Internal Server Error" };
    struct State {
        const char* name;
        const operatorstub::Reply* fault;
    };
    const State states[] { { "its first load on its way", nullptr }, { "its first load failed", &serverError } };

    for (auto& state : states) {
        m_fault = state.fault;
        for (auto& page : pages()) {
            SCOPED_TRACE(std::string(page.name) + ", " + state.name);
            auto opened = open(page);
            ASSERT_TRUE(opened);
            auto web = page.webView(*opened);
            ASSERT_TRUE(web);
            if (state.fault)
                settle();
            else
                ASSERT_TRUE(web->isLoading()) << "covered before its first load has come";

            app->applicationWillResignActive();
            app->didReceiveRemoteNotification({ { "push_chat_msgid", foundation::Value { std::string("M3001") } } });
            app->applicationDidBecomeActive();
            settle();
            EXPECT_TRUE(onHomeStack(opened)) << "the covered page is kept";
            auto notice = std::dynamic_pointer_cast<BaseViewController>(homeStack()->topViewController());
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->className(), "MessageDetailViewController");
            ASSERT_TRUE(harness.tap(notice->viewNavBarLeftItem()));
            settle();
            EXPECT_EQ(homeStack()->topViewController().get(), opened.get()) << "back returns to the page";
            EXPECT_EQ(web->isShowingFailure(), state.fault != nullptr) << web->text();
            if (!state.fault) {
                EXPECT_NE(web->text().find(page.name), std::string::npos) << web->text();
            }
        }
    }
    m_fault = nullptr;
}

// The native page that a first address is replaced by takes the page's place: back from it goes home.
TEST_F(CoveredWebPagesJourney, TheNativePageThatReplacesAFirstAddressTakesThePagesPlace)
{
    struct Case {
        const char* page;
        std::function<void()> open;
        const char* replacement;
    };
    const operatorstub::Reply toTheList { .status = 302,
        .headers = { { "Location", server.baseURL() + kPaymentListPath } } };
    const Case cases[] {
        { "the banner's survey",
            [this] {
                setBanner(server.baseURL() + kGoodsPagePath + "?goodsId=G1001");
                auto home = std::dynamic_pointer_cast<HomeViewController>(homeStack()->viewControllers().front());
                ASSERT_TRUE(home);
                home->getSlideListDataFromService();
                settle();
                home->adImgClick(0);
            },
            "WaresDetailViewController" },
        { "物业缴费",
            [this, &toTheList] {
                m_fault = &toTheList;
                ASSERT_TRUE(harness.tapText("物业缴费"));
            },
            "MyPropertyBillViewController" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.page);
        auto stack = homeStack();
        stack->popToRootViewController(false);
        settle();
        c.open();
        settle();
        ASSERT_EQ(stack->viewControllers().size(), 2u);
        EXPECT_EQ(stack->topViewController()->className(), c.replacement);
        stack->popViewController(false);
        settle();
        EXPECT_EQ(stack->topViewController()->className(), "HomeViewController");
    }
    m_fault = nullptr;
}

}
