#include "account/signin/PersonalCenterBindTelViewController.h"
#include "account/signin/PersonalWeinXinLoginViewController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/UserModel.h"
#include "boot/RegisterScreens.h"
#include "home/parcels/MyExpressViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/OperatorServices.h"
#include "server/SignInService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/journeys/StandInJourney.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// A resident with a chosen project and WeChat on the phone signs in through WeChat against the demo operator.
TEST(WeChatSignInJourney, WeChatSignInLeadsIntoTheTabShell)
{
    // Declared first, so it is destroyed last, after the server and app that use it.
    testsupport::TestHome home;
    apptest::resetPlatform();
    registerAllScreens();
    auto& settings = foundation::Settings::shared();
    // The app sees a WeChat app id, an openable weixin scheme and WeChat installed; all three are
    // set before launch.
    settings.set("wechat_app_id", "wxjourney01");
    settings.set("can_open_schemes", "weixin");
    settings.set("wechat_installed", "true");
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setString("is_first", "false");
    // The register request must carry this project id (checked below).
    defaults.setString("projectId", "7");

    operatorstub::OperatorServices services { BRELLISK_DEMO_DATA };
    operatorstub::StandInServer server;
    server.setDataDirectory(BRELLISK_DEMO_DATA);
    services.install(server);
    ASSERT_TRUE(server.start());
    AppConfig::useOperatorAt(server.baseURL());

    auto app = std::make_shared<AppDelegate>();
    ASSERT_TRUE(app->didFinishLaunchingWithOptions());
    app->applicationDidBecomeActive();
    app->window()->layoutIfNeeded();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(navigation);
    // Signed out, the app must open on the WeChat sign-in page.
    auto page = std::dynamic_pointer_cast<PersonalWeinXinLoginViewController>(navigation->topViewController());
    ASSERT_TRUE(page);

    testsupport::UiHarness harness;
    ASSERT_TRUE(harness.tapText("微信登录"));
    // Sign-in is done when the window's root becomes the tab shell.
    ASSERT_TRUE(harness.runUntil(
        [&] { return std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController()) != nullptr; }));
    auto& record = LoginConfig::Instance();
    EXPECT_TRUE(record.userLogged());
    EXPECT_EQ(record.userID(), "1001");
    EXPECT_EQ(record.loginType(), 1);
    ASSERT_FALSE(app->userArray().empty());
    EXPECT_EQ(app->userArray()[0]->loginType(), 1);
    // The operator's register path must have been called with the WeChat openid and the chosen
    // project.
    auto request = server.lastRequestTo("kvtapp/rest/crmServiceInfo/registerOwnerByOpenid");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("openid"), "demo-unionid");
    EXPECT_EQ(request->param("projectId"), "7");

    // The app is released before the database is closed and the platform reset.
    app.reset();
    DBOperation::Instance().close();
    apptest::resetPlatform();
}

// WeChat on the phone with an account the operator has never seen: it signs in as a new resident of its own,
// never as the demo resident, and the phone's gate asks that resident to bind a phone, which then stays theirs.
class NewWeChatAccountJourney : public journeytest::StandInJourney {
protected:
    // The base SetUp runs first. The settings are in place before signInByWeChat launches the app,
    // and the unionid set here is one the demo data does not know.
    void SetUp() override
    {
        StandInJourney::SetUp();
        auto& settings = foundation::Settings::shared();
        settings.set("wechat_app_id", "wxjourney01");
        settings.set("can_open_schemes", "weixin");
        settings.set("wechat_installed", "true");
        settings.set("wechat_unionid", "journey-new-union");
    }

    // Launches signed out on the WeChat sign-in page and signs in through WeChat; gives the shell.
    std::shared_ptr<MainViewController> signInByWeChat()
    {
        launch();
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
        EXPECT_TRUE(navigation
            && std::dynamic_pointer_cast<PersonalWeinXinLoginViewController>(navigation->topViewController()));
        // Removes any earlier toast, so the text read after the tap belongs to this sign-in.
        AppToast::shareInstance()->removeFromSuperview();
        EXPECT_TRUE(harness.tapText("微信登录"));
        EXPECT_TRUE(harness.runUntil([&] { return shell() != nullptr; }));
        // Read before settle, while the sign-in toast is still shown.
        auto said = toastText();
        settle();
        EXPECT_EQ(said, "注册并登陆") << "a resident registered now";
        return shell();
    }
};

TEST_F(NewWeChatAccountJourney, ANewWeChatAccountIsAResidentOfItsOwnAndBindsAPhone)
{
    ASSERT_TRUE(signInByWeChat());
    auto& record = LoginConfig::Instance();
    auto userId = record.userID();
    EXPECT_TRUE(record.userLogged());
    EXPECT_EQ(record.loginType(), 1);
    EXPECT_FALSE(userId.empty());
    EXPECT_NE(userId, "1001") << "not the demo resident";
    EXPECT_NE(record.userName(), "李雷");
    // A new resident has no bound phone, so the parcels gate below must ask for one.
    EXPECT_EQ(record.getBindPhone().value_or(""), "") << "no phone bound yet";
    auto request = server.lastRequestTo(operatorstub::SignInService::kPath);
    ASSERT_TRUE(request);
    // The unionid set in SetUp is what the app sent as the openid.
    EXPECT_EQ(request->param("openid"), "journey-new-union");

    // The parcels need a bound phone: the gate asks for one and leads to the binding.
    auto home = openTab(0);
    ASSERT_TRUE(home);
    // The parcels page is pushed straight onto the home tab, so its gate is what raises the alert.
    home->pushViewController(std::make_shared<MyExpressViewController>(), false);
    settle();
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty()) << "the phone's gate asks";
    EXPECT_EQ(alerts.back()->message(), "亲，您还没有绑定手机号");
    ASSERT_TRUE(harness.pressAlertButton("去绑定"));
    settle();
    auto page = std::dynamic_pointer_cast<PersonalCenterBindTelViewController>(home->topViewController());
    // On failure, the message names the page that is actually on top.
    ASSERT_TRUE(page) << home->topViewController()->className();

    const std::string phone = "13912345678";
    // The gateway records each SMS. The code typed below is the text of the last one, sent to this
    // phone.
    auto& gateway = services.module<operatorstub::SmsGatewayService>();
    ASSERT_TRUE(harness.tap(page->userName()));
    ASSERT_TRUE(harness.type(phone));
    ASSERT_TRUE(harness.tap(page->btnIdCode()));
    settle();
    auto sent = gateway.sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().mobile, phone);
    ASSERT_TRUE(harness.tap(page->IdCode()));
    ASSERT_TRUE(harness.type(sent.back().text));
    // Cleared so that the toast read after commit is the binding's own.
    AppToast::shareInstance()->removeFromSuperview();
    ASSERT_TRUE(harness.tap(page->commitButton()));
    settle();
    EXPECT_EQ(toastText(), "绑定成功");
    EXPECT_EQ(record.getBindPhone().value_or(""), phone);
    // The operator's resident record must now hold the phone under the same user id.
    auto resident = services.module<operatorstub::SignInService>().residentById(userId);
    ASSERT_TRUE(resident);
    EXPECT_EQ(resident->at("ownerCall"), phone) << "the operator keeps the binding";
    EXPECT_EQ(resident->at("userId"), userId);
}


// The WeChat scheme opens but WeChat is not installed: the tap on 微信登录 is answered, and nobody is signed in.
TEST(WeChatSignInJourney, ASignInWithoutWeChatInstalledSaysSo)
{
    // The same setup as the first test, but wechat_installed is false while the scheme still
    // opens.
    testsupport::TestHome home;
    apptest::resetPlatform();
    registerAllScreens();
    auto& settings = foundation::Settings::shared();
    settings.set("wechat_app_id", "wxjourney01");
    settings.set("can_open_schemes", "weixin");
    settings.set("wechat_installed", "false");
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setString("is_first", "false");
    defaults.setString("projectId", "7");

    operatorstub::OperatorServices services { BRELLISK_DEMO_DATA };
    operatorstub::StandInServer server;
    server.setDataDirectory(BRELLISK_DEMO_DATA);
    services.install(server);
    ASSERT_TRUE(server.start());
    AppConfig::useOperatorAt(server.baseURL());

    auto app = std::make_shared<AppDelegate>();
    ASSERT_TRUE(app->didFinishLaunchingWithOptions());
    app->applicationDidBecomeActive();
    app->window()->layoutIfNeeded();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(navigation);
    ASSERT_TRUE(std::dynamic_pointer_cast<PersonalWeinXinLoginViewController>(navigation->topViewController()));

    testsupport::UiHarness harness;
    ASSERT_TRUE(harness.tapText("微信登录"));
    // The tap must answer with an alert rather than a switch to the shell.
    ASSERT_TRUE(harness.runUntil([] { return !ui::AlertView::visibleAlerts().empty(); }));
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "提示");
    EXPECT_EQ(alerts[0]->message(), "手机未安装微信，请安装微信");
    EXPECT_FALSE(LoginConfig::Instance().userLogged());
    // No register request means the app never reached the operator.
    EXPECT_FALSE(server.lastRequestTo("kvtapp/rest/crmServiceInfo/registerOwnerByOpenid"));

    // The server is stopped before the app is released and the platform reset.
    server.stop();
    app.reset();
    DBOperation::Instance().close();
    apptest::resetPlatform();
}
}
