/*
 * Exercises the shared Application: which URL schemes it opens, what it keeps until reset, the
 * call prompt for telephone addresses, the key window, the settings address and the orientation
 * notice. The fixture resets the singleton before and after each test, so schemes, opened URLs,
 * placed calls and registrations set in one test never reach the next.
 */
#include "platform/ui/Application.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { ui::Application::shared().reset(); }
    void TearDown() override { ui::Application::shared().reset(); }

    testsupport::TestHome home;
    // Bound once to the singleton, so every test works on the same instance that SetUp and
    // TearDown reset.
    ui::Application& app { ui::Application::shared() };
};

TEST_F(ApplicationTest, UrlsOpenByTheirScheme)
{
    foundation::Settings::shared().set("can_open_schemes", "weixin, Tel,,alipay ");
    app.setCanOpenScheme("mqq", true);
    // An explicit false outweighs the setting's list, so "alipay" stays closed although the
    // setting names it.
    app.setCanOpenScheme("alipay", false);
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        { "weixin://app/pay", true },
        { "WEIXIN://app", true },
        { "tel:4008123123", true },
        { "http://example.com", true },
        { "https://example.com", true },
        { "mqq://im/chat", true },
        { "alipay://pay", false },
        { "weibo://share", false },
        { "weixinx://app", false },
        { "no scheme here", false },
        { ":nothing", false },
        { "", false },
    };
    // The scheme setting is matched without regard to case and with spaces and empty items
    // ignored, so "Tel" admits "tel:". http and https open without being listed. "weixinx" is not
    // "weixin", and ":nothing" has an empty scheme.
    for (auto& c : cases)
        EXPECT_EQ(app.canOpenURL(c.url), c.opens) << c.url;

    // Every request is kept, opened or not.
    EXPECT_TRUE(app.openURL("tel:4008123123"));
    // openURL returns whether the address opened, and the address is recorded either way.
    EXPECT_FALSE(app.openURL("weibo://share"));
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string> { "tel:4008123123", "weibo://share" }));
}

TEST_F(ApplicationTest, BadgeAndNotificationRegistrationAreKeptUntilReset)
{
    app.setApplicationIconBadgeNumber(5);
    app.registerForRemoteNotifications();
    ui::UserNotificationSettings settings { ui::UserNotificationTypeBadge | ui::UserNotificationTypeAlert,
        { "reply" } };
    app.registerUserNotificationSettings(settings);
    app.openURL("tel:1");
    EXPECT_EQ(app.applicationIconBadgeNumber(), 5);
    EXPECT_TRUE(app.isRegisteredForRemoteNotifications());
    EXPECT_EQ(app.currentUserNotificationSettings(), settings);

    // A negative badge number is stored as 0.
    app.setApplicationIconBadgeNumber(-1);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);

    // reset clears registrations, notification settings, opened URLs and explicit schemes, so
    // "mqq" no longer opens.
    app.reset();
    EXPECT_FALSE(app.isRegisteredForRemoteNotifications());
    EXPECT_FALSE(app.currentUserNotificationSettings());
    EXPECT_TRUE(app.openedURLs().empty());
    EXPECT_FALSE(app.canOpenURL("mqq://"));
}

// A telephone address asks the user, as the phone does, and only a "呼叫" places the call.
TEST_F(ApplicationTest, TelephoneAddressesShowTheCallPrompt)
{
    auto window = ui::make<ui::Window>();
    window->makeKeyAndVisible();
    testsupport::UiHarness harness;
    struct Case {
        const char* url;
        const char* number; // shown by the prompt; null when no prompt shows
        const char* answer;
        bool called;
    };
    const Case cases[] = {
        { "tel://4000000001", "4000000001", "呼叫", true },
        { "tel:4008123123", "4008123123", "取消", false },
        { "TEL:+86-10-12345678;ext=5", "+86-10-12345678", "呼叫", true },
        { "tel:", nullptr, nullptr, false },
        { "http://example.com", nullptr, nullptr, false },
    };
    std::vector<std::string> called;
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        // An address opens when it shows a prompt or is http. "tel:" has no number, so it shows
        // nothing and fails. The scheme matches in any case, and the title drops ";ext=5", so
        // "TEL:+86-10-12345678;ext=5" shows "+86-10-12345678".
        EXPECT_EQ(app.openURL(c.url), c.number != nullptr || std::string(c.url).starts_with("http"));
        auto alerts = ui::AlertView::visibleAlerts();
        if (!c.number) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), c.number);
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(alerts[0]->cancelButtonIndex()), "取消");
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(alerts[0]->firstOtherButtonIndex()), "呼叫");
        // The call is recorded only after an answer, and only when the answer is "呼叫".
        EXPECT_EQ(app.placedCalls(), called) << "nothing is called before the answer";
        ASSERT_TRUE(harness.pressAlertButton(c.answer));
        if (c.called)
            called.push_back(c.number);
        EXPECT_EQ(app.placedCalls(), called);
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    }

    // A phone that cannot call offers nothing.
    app.setCanOpenScheme("tel", false);
    // Once tel is switched off, openURL fails before any prompt is shown.
    EXPECT_FALSE(app.openURL("tel:4000000001"));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    app.reset();
    EXPECT_TRUE(app.placedCalls().empty());
}

TEST_F(ApplicationTest, KeyWindowIsTheWindowMadeKey)
{
    EXPECT_EQ(app.keyWindow(), nullptr);
    auto window = ui::make<ui::Window>();
    window->makeKeyAndVisible();
    EXPECT_EQ(app.keyWindow(), window.get());
}

TEST_F(ApplicationTest, TheSettingsAddressOpensTheAppsSettingsPage)
{
    EXPECT_EQ(ui::Application::openSettingsURLString, "app-settings:");
    EXPECT_TRUE(app.canOpenURL(ui::Application::openSettingsURLString));
    EXPECT_TRUE(app.openURL(ui::Application::openSettingsURLString));
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string> { "app-settings:" }));
    // Only the settings address itself: other addresses of the scheme belong to no app.
    EXPECT_FALSE(app.canOpenURL("app-settings:privacy"));
}

TEST_F(ApplicationTest, TurningTheScreenPostsTheOrientationNoticeOncePerChange)
{
    int notices = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        ui::Application::DidChangeStatusBarOrientationNotification,
        [&](const foundation::Notification&) { ++notices; });
    struct Step {
        const char* name;
        ui::Size window;
        ui::InterfaceOrientation orientation;
        int notices;
    };
    const Step steps[] = {
        { "a portrait window stays portrait", { 375, 667 }, ui::InterfaceOrientation::Portrait, 0 },
        { "wider than high turns it", { 667, 375 }, ui::InterfaceOrientation::LandscapeLeft, 1 },
        { "another landscape size is no turn", { 800, 400 }, ui::InterfaceOrientation::LandscapeLeft, 1 },
        { "a square window counts as portrait", { 500, 500 }, ui::InterfaceOrientation::Portrait, 2 },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.name);
        // A window wider than high is LandscapeLeft, and any other is Portrait, so 500 by 500 is
        // Portrait. The notice is posted only when the orientation changes, so 800 by 400 after
        // 667 by 375 adds nothing.
        app.windowDidResize(step.window);
        EXPECT_EQ(app.statusBarOrientation(), step.orientation);
        EXPECT_EQ(notices, step.notices);
    }

    // Turning to the other landscape side is a turn; setting the same orientation again is none.
    app.setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
    app.setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
    // The notice count of 3 means the first set posted once, while the repeated set and this
    // landscape resize posted nothing. The resize also keeps LandscapeRight rather than turning it
    // back to LandscapeLeft.
    app.windowDidResize({ 667, 375 });
    EXPECT_EQ(app.statusBarOrientation(), ui::InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(notices, 3);
    // The observer is removed so that its lambda, which holds a reference to the local counter, is
    // not called after the test ends.
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

}
