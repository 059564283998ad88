#include "access/DoorKeyReply.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/WMAlertView.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "home/bills/MyPropertyBillViewController.h"
#include "home/bills/PropertyBillWebViewController.h"
#include "home/butler/HouseKeepViewController.h"
#include "home/butler/MessageDetailViewController.h"
#include "home/butler/MessageViewController.h"
#include "home/tab/HomeViewController.h"
#include "home/tab/SurveyAndVoteViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/HostWindow.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "server/ChargeRecordService.h"
#include "server/DoorKeyService.h"
#include "server/HomeService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/OperatorWebPagesService.h"
#include "server/OrderService.h"
#include "server/StandInServer.h"
#include "server/WebCashierService.h"
#include "tests/app/AppTestSupport.h"
#include "tests/journeys/StandInJourney.h"
#include "tests/support/RoadsMeet.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/TapWebLink.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

namespace {

using namespace std::chrono_literals;

constexpr const char* kNoticePagePath = "kvtapp/property_GbSlideInfo_showDetailsClientPage.do";

// The demo resident signs in with the test account in project 7 and uses the butler hub, the notices, a push
// message and the framed web pages, against the stand-in operator with its demo data and service modules.
class ButlerNoticesJourney : public journeytest::StandInJourney {
protected:
    void prepareServices() override
    {
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
    }

    void signIn()
    {
        shell = signInWithSmsCode("13800138000");
        ASSERT_TRUE(shell);
        userId = LoginConfig::Instance().userID();
        ASSERT_FALSE(userId.empty());
    }

    // The resident, signed in, starts the app again: the tab shell is the window's root and the web agent
    // carries their ids, as after any later launch.
    void relaunch()
    {
        settle();
        shell.reset();
        app.reset();
        launch();
        shell = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
        ASSERT_TRUE(shell);
        settle();
    }

    std::shared_ptr<ui::NavigationController> tab(int index) const
    {
        return std::dynamic_pointer_cast<ui::NavigationController>(shell->viewControllers().at(index));
    }

    // The resident taps the link that shows this text where the page shows it.
    bool followLink(web::WebView& page, const std::string& text)
    {
        return testsupport::tapWebLink(harness, page, text);
    }

    // The signed-in resident, after a start, taps 物业缴费 on the home tab: the framed payment index, with the wallet's
    // ledger where the cashier and the books keep it.
    std::shared_ptr<PropertyBillWebViewController> openPaymentIndex()
    {
        signIn();
        if (testing::Test::HasFatalFailure())
            return nullptr;
        relaunch();
        if (testing::Test::HasFatalFailure() || !harness.tapText("物业缴费"))
            return nullptr;
        settle();
        auto ledger = home.path() / "wallet.ledger";
        services.module<operatorstub::OrderService>().setWalletLedger(ledger);
        services.module<operatorstub::WebCashierService>().setWalletLedger(ledger);
        return std::dynamic_pointer_cast<PropertyBillWebViewController>(tab(0)->topViewController());
    }

    std::shared_ptr<ui::NavigationController> selectTab(int index)
    {
        shell->setSelectedIndex(index);
        settle();
        return tab(index);
    }

    std::shared_ptr<MainViewController> shell;
    std::string userId;
};

TEST_F(ButlerNoticesJourney, HubToNoticesToADetailAndMarkAllRead)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto stack = selectTab(1);
    auto hub = std::dynamic_pointer_cast<HouseKeepViewController>(stack->topViewController());
    ASSERT_TRUE(hub);
    EXPECT_EQ(hub->PicArray().size(), 2u) << "the project's pictures";
    harness.snapshot("journey-butler-hub");

    ASSERT_TRUE(harness.tapText("物业通知"));
    settle();
    auto list = std::dynamic_pointer_cast<MessageViewController>(stack->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->dataSourceArray().size(), 20u);
    harness.snapshot("journey-notice-list");

    // Scrolling to the end asks for the second page, which is short.
    list->tableView()->setContentOffset({ 0, list->tableView()->contentSize().height }, false);
    list->loadMoreFooter()->beginLoading();
    settle();
    EXPECT_EQ(list->dataSourceArray().size(), 25u);
    EXPECT_TRUE(list->loadMoreFooter()->hasNoMoreData());
    list->tableView()->setContentOffset({ 0, 0 }, false);
    settle();

    ASSERT_TRUE(harness.tapText("小区周六上午停水"));
    settle();
    auto detail = std::dynamic_pointer_cast<MessageDetailViewController>(stack->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->messageMsgid(), "M3001");
    EXPECT_EQ(detail->webView()->title(), "【通知】小区周六上午停水");
    harness.snapshot("journey-notice-detail");
    ASSERT_TRUE(harness.tap(detail->viewNavBarLeftItem()));
    settle();
    EXPECT_EQ(stack->topViewController(), list);
    EXPECT_EQ(list->dataSourceArray().size(), 20u) << "coming back reloads the first page";
    EXPECT_NE(list->dataSourceArray().front().newsReadString, "未读") << "the opened notice is read now";

    server.clearRequests();
    ASSERT_TRUE(harness.tap(list->navRightView()->subviews().front()));
    settle();
    auto marked = server.lastRequestTo(kNoticePagePath);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->param("onekeyRead"), "yes");
    for (auto& notice : list->dataSourceArray())
        EXPECT_NE(notice.newsReadString, "未读") << notice.msgIdString.value_or("");
}

// Marking every notice read is the resident's own tap: a failure of the call is said, and the notices stay
// unread, as the operator still holds them.
TEST_F(ButlerNoticesJourney, AFailedMarkAllReadIsSaidAndTheNoticesStayUnread)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto stack = selectTab(1);
    ASSERT_TRUE(harness.tapText("物业通知"));
    settle();
    auto list = std::dynamic_pointer_cast<MessageViewController>(stack->topViewController());
    ASSERT_TRUE(list);
    auto unread = [&] {
        auto& notices = list->dataSourceArray();
        return std::count_if(notices.begin(), notices.end(), [](auto& each) { return each.newsReadString == "未读"; });
    };
    auto unreadBefore = unread();
    ASSERT_GT(unreadBefore, 0);

    struct Failing {
        const char* name;
        operatorstub::Reply reply;
        const char* told;
    };
    const Failing cases[] = {
        { "a 500", operatorstub::Reply { 500, "text/plain", "Internal Server Error" }, kServiceFailureText },
        { "an empty reply", operatorstub::Reply { 200, "text/xml", "" }, kServiceFailureText },
        { "no document", operatorstub::Reply { 200, "text/plain", "done" }, kServiceFailureText },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.handle(kNoticePagePath, [reply = c.reply](const operatorstub::RecordedRequest&) { return reply; });
        AppToast::shareInstance()->removeFromSuperview();
        ASSERT_TRUE(harness.tap(list->navRightView()->subviews().front()));
        settle();
        EXPECT_EQ(toastText(), c.told);
        EXPECT_EQ(unread(), unreadBefore);
    }

    // No reply at all: the network's failure.
    server.stop();
    AppToast::shareInstance()->removeFromSuperview();
    ASSERT_TRUE(harness.tap(list->navRightView()->subviews().front()));
    settle();
    EXPECT_EQ(toastText(), kNoNetworkText);
    EXPECT_EQ(unread(), unreadBefore);
}

// Opening the notice list asks for its first page once, and a failure of it shows the list's failure view: a
// second request on opening would hand the first one's failure to a page that no longer waits on it.
TEST_F(ButlerNoticesJourney, TheNoticeListAsksOnceOnOpeningAndSaysItsFailure)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto stack = selectTab(1);
    constexpr const char* kNoticesPath = "kvtapp/rest/goodsModuleInfo/getMsgPushDetail";
    auto asked = [&] {
        auto requests = server.requests();
        return std::count_if(
            requests.begin(), requests.end(), [&](auto& request) { return request.path == kNoticesPath; });
    };
    for (bool failing : { false, true }) {
        SCOPED_TRACE(failing ? "failing" : "answering");
        if (failing)
            server.handle(kNoticesPath, [](const operatorstub::RecordedRequest&) {
                return operatorstub::Reply { 500, "text/plain", "Internal Server Error" };
            });
        server.clearRequests();
        AppToast::shareInstance()->removeFromSuperview();
        ASSERT_TRUE(harness.tapText("物业通知"));
        settle();
        auto list = std::dynamic_pointer_cast<MessageViewController>(stack->topViewController());
        ASSERT_TRUE(list);
        EXPECT_EQ(asked(), 1);
        EXPECT_EQ(toastText(), failing ? kServiceFailureText : "");
        auto texts = harness.visibleTexts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("正在加载...")), 0)
            << "the list is not left asking";
        stack->popViewController(false);
        settle();
    }
}

TEST_F(ButlerNoticesJourney, APushOpensItsEscapedNoticeOnTheHomeTab)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(relaunch());
    selectTab(1);
    app->applicationWillResignActive();
    server.clearRequests();
    app->didReceiveRemoteNotification({ { "push_chat_msgid", foundation::Value { std::string("9&x=1") } } });
    settle();
    EXPECT_EQ(shell->selectedIndex(), 0);
    auto stack = tab(0);
    auto detail = std::dynamic_pointer_cast<MessageDetailViewController>(stack->topViewController());
    ASSERT_TRUE(detail);
    auto request = server.lastRequestTo(kNoticePagePath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->params, (operatorstub::Fields { { "userId", userId }, { "newsId", "9&x=1" } }))
        << "the id stays one value";
    ASSERT_TRUE(harness.tap(detail->viewNavBarLeftItem()));
    settle();
    EXPECT_EQ(stack->topViewController()->className(), "HomeViewController");
}

TEST_F(ButlerNoticesJourney, ThePaymentTileFramesTheIndexAndItsListOpensTheOrderPage)
{
    auto payment = openPaymentIndex();
    ASSERT_TRUE(payment);
    auto stack = tab(0);
    auto index = server.lastRequestTo(operatorstub::OperatorWebPagesService::kIndexPath);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->header("User-Agent").value_or("").ends_with(";kvtios(" + userId + ",7)"));
    harness.snapshot("journey-payment-index");
    auto web = payment->webView();
    EXPECT_NE(web->text().find("阳光花园 3栋 1单元 1202"), std::string::npos) << "the resident's house by name";

    // The resident confirms paying the unpaid lines on the pages and backs out at the wallet's cashier: nothing is
    // paid and the index comes back.
    auto& charges = services.module<operatorstub::ChargeRecordService>();
    auto recordsBefore = charges.payments().size();
    auto ledger = home.path() / "wallet.ledger";
    auto confirm = [&] {
        EXPECT_TRUE(followLink(*web, "去缴费"));
        EXPECT_TRUE(harness.runUntil([&] { return !web->isLoading() && web->title() == "确认缴费"; })) << web->text();
        std::smatch number;
        auto confirmText = web->text();
        EXPECT_TRUE(std::regex_search(confirmText, number, std::regex("订单号 (WEB[0-9]+)"))) << confirmText;
        EXPECT_TRUE(followLink(*web, "确认支付 ¥ 537.00"));
        EXPECT_TRUE(harness.runUntil([&] { return !web->isLoading() && web->title() == "支付宝收银台"; }))
            << web->text();
        return number[1].str();
    };
    auto cancelled = confirm();
    EXPECT_NE(web->text().find("订单号 " + cancelled), std::string::npos) << web->text();
    EXPECT_NE(web->text().find("金额 ¥ 537.00"), std::string::npos) << web->text();
    ASSERT_TRUE(followLink(*web, "取消"));
    ASSERT_TRUE(harness.runUntil([&] { return !web->isLoading() && web->title() == "物业缴费"; }));
    EXPECT_NE(web->text().find("待缴合计 ¥ 537.00"), std::string::npos) << web->text();
    EXPECT_EQ(charges.payments().size(), recordsBefore);

    // Again, and the resident pays at the cashier: the wallet takes it once and the result page shows it paid.
    auto serial = confirm();
    harness.snapshot("journey-payment-cashier");
    ASSERT_TRUE(followLink(*web, "确认付款"));
    ASSERT_TRUE(harness.runUntil([&] { return !web->isLoading() && web->title() == "缴费结果"; }));
    EXPECT_NE(web->text().find("缴费成功"), std::string::npos) << web->text();
    harness.snapshot("journey-payment-done");
    ASSERT_EQ(charges.payments().size(), recordsBefore + 1);
    auto paid = charges.payments().back();
    EXPECT_EQ(paid.payMentAmount, "537.00");
    EXPECT_EQ(paid.paySerNo, serial);
    std::ifstream lines(ledger);
    std::string all((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "alipay " + serial + " 537.00 payer=1001\n") << "paid by the resident's wallet account";
    ASSERT_TRUE(followLink(*web, "返回缴费首页"));
    ASSERT_TRUE(harness.runUntil([&] { return !web->isLoading() && web->title() == "物业缴费"; }));
    EXPECT_NE(web->text().find("已全部缴清"), std::string::npos) << web->text();
    harness.snapshot("journey-payment-paid");

    EXPECT_TRUE(harness.findByText("缴费记录", { .contains = true }));
    ASSERT_TRUE(followLink(*web, "缴费记录"));
    settle();
    auto orders = std::dynamic_pointer_cast<MyPropertyBillViewController>(stack->topViewController());
    ASSERT_TRUE(orders);
    // The list page starts its own load once it is on screen.
    EXPECT_TRUE(harness.runUntil([&] { return orders->webView()->text().find(paid.paySerNo) != std::string::npos; }));
    ASSERT_TRUE(harness.tap(orders->viewNavBarLeftItem()));
    settle();
    EXPECT_EQ(stack->topViewController(), payment);
    ASSERT_TRUE(harness.tap(payment->viewNavBarLeftItem()));
    settle();
    EXPECT_EQ(stack->topViewController()->className(), "HomeViewController");
}

// 管家 → 物业缴费 → 返回首页 puts a home page on the butler's stack. Each back key leaves it for the payment page, its
// content as it was; a tap on 管家 takes the stack back to the butler hub.
TEST_F(ButlerNoticesJourney, TheHomePageThePaymentIndexOpensIsLeftByEachBackKeyAndByItsTab)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    render::HostWindow host { app->window() };
    ASSERT_TRUE(harness.tap(shell->tabBar()->itemButton(1)));
    settle();
    auto stack = tab(1);
    auto hub = std::dynamic_pointer_cast<HouseKeepViewController>(stack->topViewController());
    ASSERT_TRUE(hub);
    ASSERT_TRUE(harness.tapText("物业缴费"));
    settle();
    auto payment = std::dynamic_pointer_cast<PropertyBillWebViewController>(stack->topViewController());
    ASSERT_TRUE(payment);
    auto web = payment->webView();
    ASSERT_TRUE(harness.runUntil([&] { return !web->isLoading() && web->title() == "物业缴费"; }));
    auto shown = web->text();

    struct Way {
        const char* name;
        std::function<void()> press;
        bool toTheHub;
    };
    const Way ways[] = {
        { "Esc", [&] { host.pressEscape(); }, false },
        { "Alt+Left", [&] { host.goBack(); }, false },
        { "Backspace", [&] { host.pressBackspace(); }, false },
        { "a tap on 管家", [&] { EXPECT_TRUE(harness.tap(shell->tabBar()->itemButton(1))); }, true },
    };
    for (auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(followLink(*web, "返回首页"));
        settle();
        ASSERT_EQ(stack->topViewController()->className(), "HomeViewController");
        EXPECT_EQ(shell->selectedIndex(), 1u) << "the home page comes up inside 管家";
        way.press();
        ui::View::finishAllAnimations();
        settle();
        if (way.toTheHub) {
            EXPECT_EQ(stack->viewControllers().size(), 1u);
            EXPECT_EQ(stack->topViewController(), hub);
            EXPECT_TRUE(harness.tapText("工程报修")) << "the hub's tiles take taps again";
            settle();
        } else {
            ASSERT_EQ(stack->topViewController(), payment);
            EXPECT_EQ(web->text(), shown) << "the payment page as it was";
        }
    }
}

// The resident pays the bills at the wallet's cashier and comes back to the result page while the wallet's notice of
// the same payment is paying the lines: the page waits for the notice's step and says that this payment paid them.
TEST_F(ButlerNoticesJourney, TheResultPageThatMeetsTheWalletsNoticeSaysTheBillsArePaid)
{
    auto payment = openPaymentIndex();
    ASSERT_TRUE(payment);
    auto web = payment->webView();
    auto& charges = services.module<operatorstub::ChargeRecordService>();
    auto& pages = services.module<operatorstub::OperatorWebPagesService>();
    auto& cashier = services.module<operatorstub::WebCashierService>();
    auto recordsBefore = charges.payments().size();
    auto ledger = home.path() / "wallet.ledger";
    cashier.setNotices(true);

    // The notice stops once it has paid the lines, until the result page has come and met it.
    testsupport::RoadsMeet meet(pages.stepPoints(), operatorstub::OperatorWebPagesService::kLinesPaid,
        operatorstub::OperatorWebPagesService::kResultAsked);

    ASSERT_TRUE(followLink(*web, "去缴费"));
    ASSERT_TRUE(harness.runUntil([&] { return !web->isLoading() && web->title() == "确认缴费"; })) << web->text();
    ASSERT_TRUE(followLink(*web, "确认支付 ¥ 537.00"));
    ASSERT_TRUE(harness.runUntil([&] { return !web->isLoading() && web->title() == "支付宝收银台"; })) << web->text();
    ASSERT_TRUE(followLink(*web, "确认付款"));
    bool shown = harness.runUntil([&] { return !web->isLoading() && web->title() == "缴费结果"; });
    meet.secondDone();
    ASSERT_TRUE(shown) << web->text();
    EXPECT_TRUE(cashier.waitForNotices(30s));

    ASSERT_EQ(charges.payments().size(), recordsBefore + 1);
    auto serial = charges.payments().back().paySerNo;
    EXPECT_EQ(meet.key(), serial) << "the notice of this payment was inside its step";
    EXPECT_TRUE(meet.secondWaited()) << "the result page waited for the notice's step";
    EXPECT_NE(web->text().find("缴费成功"), std::string::npos) << web->text();
    EXPECT_NE(web->text().find("已缴 ¥ 537.00，订单号 " + serial), std::string::npos) << web->text();
    EXPECT_EQ(web->text().find("没有缴任何账单"), std::string::npos) << web->text();
    std::ifstream lines(ledger);
    std::string all((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "alipay " + serial + " 537.00 payer=1001\n") << "taken once, nothing given back";
    harness.snapshot("journey-payment-met-notice");
}

TEST_F(ButlerNoticesJourney, ABannerSurveyCarriesTheResidentAndOpensNativeGoods)
{
    operatorstub::HomeService::Project project = services.module<operatorstub::HomeService>().project("7");
    project.slides = { { { "picPath", "slides/survey.jpg" }, { "relatetype", "9" }, { "title", "满意度调查" },
        { "url", server.baseURL() + "kvtapp/surveyvote/survey/default.do?surveyId=3" } } };
    services.module<operatorstub::HomeService>().setProject("7", project);
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto stack = tab(0);
    auto homePage = std::dynamic_pointer_cast<HomeViewController>(stack->topViewController());
    ASSERT_TRUE(homePage);
    homePage->adImgClick(0);
    settle();
    auto survey = std::dynamic_pointer_cast<SurveyAndVoteViewController>(stack->topViewController());
    ASSERT_TRUE(survey);
    auto asked = server.lastRequestTo(operatorstub::OperatorWebPagesService::kSurveyPath);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->param("surveyId"), "3");
    EXPECT_EQ(asked->param("appMId"), userId);
    EXPECT_EQ(survey->title(), "满意度调查");

    ASSERT_TRUE(followLink(*survey->webVC(), "参与调查赠品：限时优惠"));
    settle();
    EXPECT_EQ(stack->topViewController()->className(), "WaresDetailViewController");
    stack->popViewController(false);
    settle();
    EXPECT_EQ(stack->topViewController(), survey);
}

// The 认证中 popup of the visitor tile stands on a solid card over a dimmed hub: nothing of the page shows through
// the picture, and the page behind takes no tap while it stands.
TEST_F(ButlerNoticesJourney, TheAuthenticatingPopupIsACardOverADimmedHub)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto stack = selectTab(1);
    ASSERT_TRUE(stack);
    auto hub = std::dynamic_pointer_cast<HouseKeepViewController>(stack->topViewController());
    ASSERT_TRUE(hub);
    services.module<operatorstub::DoorKeyService>().scriptReply(
        operatorstub::DoorKeyService::codeReply(DoorKeyReply::kNotAuthenticated));
    defaults().setString("authenStatus", "MID");
    ASSERT_TRUE(harness.tapText("访客通行"));
    settle();
    auto popup = hub->alertView();
    ASSERT_TRUE(popup && popup->superview()) << "the door-key service answered: the popup shows";
    ASSERT_TRUE(popup->titleLabel());
    EXPECT_EQ(popup->titleLabel()->text(), "认证中");
    EXPECT_EQ(popup->backgroundColor().value_or(ui::Color::clear()).alpha, 1) << "a solid card";
    auto backdrop = popup->superview();
    EXPECT_NE(backdrop.get(), hub->view().get()) << "the popup stands on a backdrop, not on the page itself";
    EXPECT_EQ(backdrop->frame(), hub->view()->bounds()) << "the backdrop covers the whole page";
    EXPECT_GT(backdrop->backgroundColor().value_or(ui::Color::clear()).alpha, 0) << "and dims it";
    harness.snapshot("journey-butler-authenticating");

    // A touch on a tile behind the popup reaches the backdrop, not the tile.
    auto tile = harness.findByText("办事通");
    ASSERT_TRUE(tile);
    auto centre = tile->convertPointToView({ tile->bounds().midX(), tile->bounds().midY() }, nullptr);
    EXPECT_EQ(app->window()->hitTest(centre).get(), backdrop.get());

    // The popup goes after its time, with its backdrop.
    harness.advanceClock(HouseKeepViewController::kPopupSeconds + 0.1);
    settle();
    EXPECT_FALSE(popup->superview());
    EXPECT_FALSE(backdrop->superview());
    EXPECT_TRUE(harness.tapText("工程报修")) << "the page takes taps again";
}
// A quick double tap on the hub's 物业通知: the first tap opens the notice list, the second falls on the list while it
// comes in and opens no notice, so none is marked read that the resident did not choose.
TEST_F(ButlerNoticesJourney, ADoubleTapOnARowThatOpensAPageOpensThatPageAlone)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto stack = selectTab(1);
    auto hub = std::dynamic_pointer_cast<HouseKeepViewController>(stack->topViewController());
    ASSERT_TRUE(hub);
    auto row = harness.findByText("物业通知");
    ASSERT_TRUE(row);
    ASSERT_TRUE(harness.doubleTap(row, [&] {
        harness.runUntil([&] {
            auto list = std::dynamic_pointer_cast<MessageViewController>(stack->topViewController());
            return list && !list->dataSourceArray().empty();
        });
        settle();
    }));
    settle();
    auto list = std::dynamic_pointer_cast<MessageViewController>(stack->topViewController());
    ASSERT_TRUE(list) << stack->topViewController()->className();
    EXPECT_EQ(stack->viewControllers().size(), 2u) << "one page pushed";
    ASSERT_FALSE(list->dataSourceArray().empty());
    EXPECT_EQ(list->dataSourceArray().front().newsReadString, "未读") << "no notice was opened";
}
}
