#include "account/pickers/ProjectChoice.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/MainViewController.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "home/FirstHeaderView.h"
#include "home/tab/CommunityMessageCollectionViewCell.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/HomeService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/journeys/HomeLoadPaths.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/journeys/StandInJourney.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using namespace std::chrono_literals;

using homejourney::kSellerPath;
using homejourney::kSlidePath;
using homejourney::kWorkSlidePath;
constexpr const char* kCartPath = "kvtapp/rest/goodsModuleInfo/getShoppingsDetail";

// The demo resident signs in with the test account in project 7 and uses the home tab, against the stand-in
// operator with its demo data and service modules. The first-login coupon has been handed out already.
class HomePageJourney : public journeytest::StandInJourney {
protected:
    void prepareServices() override
    {
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
    }

    std::shared_ptr<HomeViewController> signIn()
    {
        shell = signInWithSmsCode("13800138000");
        if (!shell)
            return nullptr;
        homeStack = std::dynamic_pointer_cast<ui::NavigationController>(shell->selectedViewController());
        return homeStack ? std::dynamic_pointer_cast<HomeViewController>(homeStack->topViewController()) : nullptr;
    }

    std::shared_ptr<MainViewController> shell;
    std::shared_ptr<ui::NavigationController> homeStack;
};

TEST_F(HomePageJourney, DemoResidentSeesTheHomePageAndChangesTheProject)
{
    auto page = signIn();
    ASSERT_TRUE(page);

    // Banners, a three-row ticker, the flash-sale picture and the sellers.
    EXPECT_EQ(page->slideInfoArray().size(), 3u);
    auto header = harness.findAll<FirstHeaderView>();
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0]->cycleBannerView()->numberOfPages(), 3);
    EXPECT_NE(header[0]->adImageArray().at(0).name(), FirstHeaderView::kSlidePlaceholder) << "the picture came";
    EXPECT_EQ(page->titleDatas(),
        (std::vector<std::string> { "小区周六上午停水", "冬季消防安全提示", "物业费线上缴纳已开通" }));
    ASSERT_TRUE(page->limitBuyReplaceContent());
    EXPECT_EQ(page->limitBuyReplaceContent()->picPath, "slides/limit-buy.jpg");
    EXPECT_EQ(page->easyLiveDataArray().size(), 3u);
    harness.snapshot("journey-home-page");
    page->collectionView()->setContentOffset({ 0, 400 }, false);
    settle();
    EXPECT_TRUE(harness.findByText("邻家生鲜"));
    harness.snapshot("journey-home-page-sellers");
    page->collectionView()->setContentOffset({ 0, 0 }, false);
    settle();

    // The ticker moves on after five seconds.
    auto ticker = page->cell()->scrollview();
    EXPECT_EQ(ticker->contentOffset().y, 40);
    harness.advanceClock(5);
    EXPECT_EQ(ticker->contentOffset().y, 80);

    // A tap on the ticker opens the notice list.
    ASSERT_TRUE(harness.tap(page->cell()));
    settle();
    EXPECT_EQ(homeStack->topViewController()->className(), "MessageViewController");
    homeStack->popViewController(false);
    settle();

    // The title opens the project picker; another project reloads the page's four loads once each.
    server.clearRequests();
    ASSERT_TRUE(harness.tapText("阳光花园"));
    settle();
    ASSERT_EQ(homeStack->topViewController()->className(), "QCPChooseCityController");
    ASSERT_TRUE(harness.tapText("西湖印象"));
    settle();
    EXPECT_EQ(homeStack->topViewController(), page);
    for (auto path : { kSlidePath, kSellerPath, kWorkSlidePath, kCartPath })
        EXPECT_EQ(server.requestsTo(path).size(), 1u) << path;
    EXPECT_EQ(page->projectId(), "8");
    EXPECT_EQ(page->titleButton()->title(ui::Normal), "西湖印象");
    EXPECT_EQ(page->easyLiveDataArray().size(), 1u);
    harness.snapshot("journey-home-page-other-project");
}

// Notices that did not come on the first load are said in the notice strip with the failure's text, never as "no
// new notices"; with the operator back, a refresh shows them.
TEST_F(HomePageJourney, NoticesThatDidNotComeAreSaidInTheStripNeverAsNone)
{
    const std::string noticePath = "kvtapp/rest/goodsModuleInfo/getMsgPushDetail";
    server.handle(noticePath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 500, "text/plain", "Internal Server Error" };
    });
    auto page = signIn();
    ASSERT_TRUE(page);
    ASSERT_TRUE(server.lastRequestTo(noticePath)) << "the notices were asked for";
    EXPECT_TRUE(page->titleDatas().empty());
    auto strip = page->cell()->scrollview();
    EXPECT_FALSE(harness.findByText("暂时没有新的物业通知哦～", { .root = strip.get() }));
    EXPECT_TRUE(harness.findByText(kServiceFailureText, { .root = strip.get() })) << "the service answered wrongly";
    harness.snapshot("journey-home-notices-failed");

    auto port = server.port();
    server.stop();
    page->getMessageListDataFromService();
    settle();
    strip = page->cell()->scrollview();
    EXPECT_TRUE(harness.findByText(kNoNetworkText, { .root = strip.get() })) << "no reply: the network's text";

    ASSERT_TRUE(server.start(port));
    services.install(server);
    page->getMessageListDataFromService();
    settle();
    EXPECT_EQ(page->titleDatas().size(), 3u);
    strip = page->cell()->scrollview();
    EXPECT_FALSE(harness.findByText(kNoNetworkText, { .root = strip.get() }));
    EXPECT_TRUE(harness.findByText("小区周六上午停水", { .root = strip.get(), .contains = true }));
}
// Notices shown stay when a refresh of them does not come (a pull-down, a return to the tab), and the failure of
// the refresh is told over them with its text, never as nothing or as "no new notices".
TEST_F(HomePageJourney, ANoticeRefreshThatDidNotComeIsToldOverTheNoticesShown)
{
    const std::string noticePath = "kvtapp/rest/goodsModuleInfo/getMsgPushDetail";
    auto page = signIn();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->titleDatas().size(), 3u) << "the demo's notices are shown";
    struct Refresh {
        const char* name;
        std::function<void()> ask;
    };
    const Refresh refreshes[] = {
        { "a pull-down", [&] { page->refreshControl()->beginRefreshing(); } },
        { "a return to the tab",
            [&] {
                openTab(4);
                openTab(0);
            } },
    };
    for (const auto& refresh : refreshes) {
        SCOPED_TRACE(refresh.name);
        for (auto* body : { "", "Internal Server Error" }) {
            SCOPED_TRACE(body);
            std::string reply = body;
            server.handle(noticePath, [reply](const operatorstub::RecordedRequest&) {
                return operatorstub::Reply { reply.empty() ? 200 : 500, reply.empty() ? "text/xml" : "text/plain",
                    reply };
            });
            auto asked = server.requestsTo(noticePath).size();
            AppToast::shareInstance()->removeFromSuperview();
            refresh.ask();
            settle();
            ASSERT_GT(server.requestsTo(noticePath).size(), asked) << "the notices were asked for again";
            EXPECT_EQ(toastText(), kServiceFailureText);
            EXPECT_EQ(page->titleDatas().size(), 3u) << "the notices shown stay";
            auto strip = page->cell()->scrollview();
            EXPECT_FALSE(harness.findByText("暂时没有新的物业通知哦～", { .root = strip.get() }));
            EXPECT_TRUE(harness.findByText("小区周六上午停水", { .root = strip.get(), .contains = true }));
        }
    }
    harness.snapshot("journey-home-notices-refresh-failed");

    server.clearScripts();
    services.install(server);
    AppToast::shareInstance()->removeFromSuperview();
    page->refreshControl()->beginRefreshing();
    settle();
    EXPECT_EQ(page->titleDatas().size(), 3u);
    EXPECT_TRUE(toastText().empty()) << "every road of the pull-down answered";
}

// Replies to the notices that wait until the test lets them go, so that the strip is looked at while its
// notices are asked for.
class HeldReplies {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        // Bounded, so that a test that stops early never holds the server's worker for good.
        m_released.wait_for(lock, 10s, [this] { return m_open; });
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }
    ~HeldReplies() { release(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open { false };
};

// The demo resident, signed in, starting the app on an estate of its choice.
class NoticeStripJourney : public journeytest::SignedInJourney {
protected:
    void choose(const std::string& id, const std::string& name, const std::string& qrCode)
    {
        ASSERT_TRUE(ProjectChoice::store(id, name, qrCode));
    }

    // From now on the notices are answered only once held->release() runs: by the demo's page of them, or by an
    // empty reply.
    void holdNotices(const std::shared_ptr<HeldReplies>& held, bool answered)
    {
        auto& notices = services.module<operatorstub::HomeService>();
        server.handleReading("kvtapp/rest/goodsModuleInfo/getMsgPushDetail",
            [held, answered, &notices](const operatorstub::RecordedRequest& request) {
                held->wait();
                return answered ? notices.noticePage(request) : operatorstub::Reply { 200, "text/xml", "" };
            });
    }

    std::shared_ptr<HomeViewController> homePage()
    {
        auto tabs = shell();
        auto stack
            = tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
        return stack ? std::dynamic_pointer_cast<HomeViewController>(stack->topViewController()) : nullptr;
    }

    // The texts of the strip's rows, as the window now draws them.
    std::vector<std::string> strip()
    {
        app->window()->layoutIfNeeded();
        auto page = homePage();
        if (!page || !page->cell())
            return { "no strip" };
        return testsupport::UiHarness(page->cell()->scrollview()).visibleTexts();
    }
};

// The strip says "no new notices" only once the estate's notices came and there were none: while they are asked
// for, at a start or after another estate was chosen, it says so, never the none or the notices of the estate
// before; notices that did not come are said with the failure's text in their place.
TEST_F(NoticeStripJourney, TheStripSaysNoneOnlyOnceTheEstatesNoticesCameWithNone)
{
    const std::string none = "暂时没有新的物业通知哦～";
    const std::string asking = "正在加载...";
    const std::string notice = "小区周六上午停水";
    struct Road {
        const char* name;
        // The estate the app starts on, and the one then chosen on the home page's picker (none: the start is the
        // road); the notices of the last are held.
        const char* startOn;
        const char* choose;
        bool answered;
        std::string saysAfter;
    };
    const Road roads[] = {
        { "a start, the notices failing", "阳光花园", nullptr, false, kServiceFailureText },
        { "a start on an estate without notices", "望京花园", nullptr, true, none },
        { "an estate with notices chosen after one without, its notices failing", "望京花园", "阳光花园", false,
            kServiceFailureText },
        { "an estate without notices chosen after one with them", "阳光花园", "望京花园", true, none },
        { "an estate without notices chosen after one with them, its notices failing", "阳光花园", "望京花园", false,
            kServiceFailureText },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        app.reset();
        server.clearScripts();
        services.install(server);
        if (std::string(road.startOn) == "望京花园")
            choose("21", "望京花园", "QR-21-WJHY");
        else
            choose("7", "阳光花园", "QR-7-YGHY");
        auto held = std::make_shared<HeldReplies>();
        if (road.choose) {
            launch();
            settle();
            ASSERT_TRUE(homePage());
            auto before = strip();
            bool withoutNotices = std::string(road.startOn) == "望京花园";
            EXPECT_NE(std::find(before.begin(), before.end(), withoutNotices ? none : notice), before.end())
                << "the notices of the estate started on, or its none";
            holdNotices(held, road.answered);
            ASSERT_TRUE(harness.tap(homePage()->titleButton()));
            settle();
            ASSERT_TRUE(harness.tapText(road.choose));
        } else {
            holdNotices(held, road.answered);
            launch();
        }
        auto asked = strip();
        EXPECT_EQ(asked, std::vector<std::string> { asking }) << "while the notices are asked for";
        held->release();
        settle();
        auto after = strip();
        EXPECT_EQ(after, std::vector<std::string> { road.saysAfter });
        EXPECT_EQ(homePage()->titleButton()->title(ui::Normal), road.choose ? road.choose : road.startOn);
    }
}
// The flash-sale tile's picture is the chosen estate's: an estate without one shows the tile's own picture, never
// the one of the estate chosen before.
TEST_F(NoticeStripJourney, TheFlashSaleTileShowsThePictureOfTheChosenEstateOnly)
{
    choose("7", "阳光花园", "QR-7-YGHY");
    launch();
    settle();
    ASSERT_TRUE(homePage());
    ASSERT_TRUE(homePage()->limitBuyReplaceContent()) << "阳光花园 has a flash-sale picture";
    ASSERT_TRUE(harness.tap(homePage()->titleButton()));
    settle();
    ASSERT_TRUE(harness.tapText("望京花园"));
    settle();
    EXPECT_EQ(homePage()->titleButton()->title(ui::Normal), "望京花园");
    EXPECT_FALSE(homePage()->limitBuyReplaceContent()) << "望京花园 has none of its own";
}
}
