/*
 * UI tests for the about, hotline and agreement pages. Each test pushes a page above a plain
 * BaseViewController root inside a fresh key window after resetting the platform. TearDown
 * detaches the root and resets again, so alerts, opened URLs, calls and settings do not leak
 * between tests. show drains the main run loop after layout, and the harness taps by text and
 * presses alert buttons.
 */
#include "account/PersonalCenterAboutViewController.h"
#include "account/PersonalCenterHotlineViewController.h"
#include "account/signin/ProtocoViewController.h"
#include "app/AppDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The about, hotline and agreement pages, each pushed above a plain root.
class AccountInfoPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform is reset before the window is built, so the new window starts from clean
        // shared state.
        apptest::resetPlatform();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
        window->setRootViewController(navigation);
    }

    void TearDown() override
    {
        // The root is detached before the reset, so the pages are released while the platform
        // still exists.
        window->setRootViewController(nullptr);
        apptest::resetPlatform();
    }

    void show(const std::shared_ptr<ui::ViewController>& page)
    {
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        // Web views finish their loads on the run loop.
        foundation::RunLoop::main().drain();
    }

    // Members are built in declaration order, so the test home exists before the window and
    // harness and is destroyed after them.
    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

TEST_F(AccountInfoPagesTest, AboutPageShowsTheVersionAndOffersItsThreeActions)
{
    auto about = std::make_shared<PersonalCenterAboutViewController>();
    show(about);
    EXPECT_EQ(about->title(), "关于我们");
    EXPECT_EQ(about->versionLabel()->text(), "当前版本：V" + AppDelegate::shortVersionString());
    // 150 is two fifths of the 375-point width.
    EXPECT_EQ(about->tableHead()->frame().size, ui::Size(375, 150)) << "the screen's width by two fifths of it";
    EXPECT_EQ(about->table()->tableHeaderView(), about->tableHead());
    EXPECT_EQ(about->table()->tableFooterView(), about->tableFooter());
    harness.snapshot("about-page");

    // The update check only shows an alert, and the page stays on top afterwards.
    ASSERT_TRUE(harness.tapText("检查更新"));
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "检查更新");
    EXPECT_EQ(alerts[0]->message(), "当前已是最新版本");
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    EXPECT_EQ(navigation->topViewController(), about);

    ASSERT_TRUE(harness.tapText("客服热线"));
    // The hotline opens a tel URL. Its web view is never added to a view, and the call waits
    // behind a prompt titled with the number until the call button is pressed.
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string> { "tel://4000000000" });
    ASSERT_TRUE(about->telwebView());
    EXPECT_FALSE(about->telwebView()->superview()) << "it only places the call";
    alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u) << "the phone asks before it calls";
    EXPECT_EQ(alerts[0]->title(), "4000000000");
    ASSERT_TRUE(harness.pressAlertButton("呼叫"));
    EXPECT_EQ(ui::Application::shared().placedCalls(), std::vector<std::string> { "4000000000" });

    ASSERT_TRUE(harness.tapText("改进建议"));
    // The suggestion page is checked by its class name.
    EXPECT_EQ(navigation->topViewController()->className(), "PersonalCenterSuggestViewController");
}

TEST_F(AccountInfoPagesTest, HotlinesComeFromTheSettings)
{
    // The settings replace the built-in numbers: the about page uses customer_service_hotline and
    // the hotline page uses service_hotline.
    auto& settings = foundation::Settings::shared();
    settings.set("customer_service_hotline", "4001112222");
    settings.set("service_hotline", "4003334444");

    auto about = std::make_shared<PersonalCenterAboutViewController>();
    show(about);
    about->toTel();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->title(), "4001112222");
    // Cancelling the first prompt places no call, so placedCalls later holds only the second
    // number.
    ASSERT_TRUE(harness.pressAlertButton("取消"));
    auto hotline = std::make_shared<PersonalCenterHotlineViewController>();
    show(hotline);
    EXPECT_EQ(hotline->title(), "捷护");
    ASSERT_TRUE(harness.tap(hotline->telButton()));
    EXPECT_EQ(
        ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel://4001112222", "tel://4003334444" }));
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->title(), "4003334444") << "the call prompt names the number";
    ASSERT_TRUE(harness.pressAlertButton("呼叫"));
    EXPECT_EQ(ui::Application::shared().placedCalls(), std::vector<std::string> { "4003334444" })
        << "only the number the resident chose to call";
}

TEST_F(AccountInfoPagesTest, AgreementIsTheLocalFileWithLinksIntoTheResources)
{
    auto agreement = std::make_shared<ProtocoViewController>();
    show(agreement);
    auto web = agreement->protocolTextWeb();
    ASSERT_TRUE(web);
    EXPECT_EQ(agreement->protocolText(), web);
    // The web view fills the page.
    EXPECT_EQ(web->frame().size, agreement->view()->frame().size);
    // The navigation title is taken from the loaded document's title.
    EXPECT_EQ(agreement->navigationItem().title, "栖邻汇用户注册服务协议")
        << "the page has no title of its own and shows the agreement's";
    EXPECT_TRUE(agreement->viewNavBarLeftItem()) << "back arrow";
    EXPECT_EQ(web->title(), "栖邻汇用户注册服务协议");
    EXPECT_NE(web->text().find("账号注册与使用"), std::string::npos);
    harness.snapshot("agreement-page");

    ASSERT_FALSE(web->links().empty());
    auto& link = web->links().front();
    // The link is relative, so following it resolves against the resource directory into a file
    // URL. absolute is called with an error_code, so a failure does not throw.
    EXPECT_EQ(link.href, "栖邻汇隐私政策.html") << "relative to the file";
    web->followLink(link.href);
    foundation::RunLoop::main().drain();
    std::error_code error;
    auto resources = std::filesystem::absolute(ui::Image::resourceDirectory(), error).string();
    EXPECT_EQ(web->url(), "file://" + resources + "/栖邻汇隐私政策.html");
    EXPECT_EQ(web->title(), "栖邻汇隐私政策");
}

TEST_F(AccountInfoPagesTest, MissingAgreementLeavesThePageEmpty)
{
    // Pointing resources_dir at an empty directory leaves the agreement missing: the web text is
    // empty and no alert appears.
    auto empty = home.path() / "no-resources";
    std::filesystem::create_directories(empty);
    foundation::Settings::shared().set("resources_dir", empty.string());
    auto agreement = std::make_shared<ProtocoViewController>();
    show(agreement);
    EXPECT_EQ(agreement->protocolTextWeb()->text(), "");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

}
