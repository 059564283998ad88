#include "platform/ui/Application.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { ui::Application::shared().reset(); }
    void TearDown() override { ui::Application::shared().reset(); }

    testsupport::TestHome home;
    ui::Application& app { ui::Application::shared() };
};

TEST_F(ApplicationTest, UrlsOpenByTheirScheme)
{
    foundation::Settings::shared().set("can_open_schemes", "weixin, Tel,,alipay ");
    app.setCanOpenScheme("mqq", true);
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
    for (auto& c : cases)
        EXPECT_EQ(app.canOpenURL(c.url), c.opens) << c.url;

    // Every request is kept, opened or not.
    EXPECT_TRUE(app.openURL("tel:4008123123"));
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

    app.setApplicationIconBadgeNumber(-1);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);

    app.reset();
    EXPECT_FALSE(app.isRegisteredForRemoteNotifications());
    EXPECT_FALSE(app.currentUserNotificationSettings());
    EXPECT_TRUE(app.openedURLs().empty());
    EXPECT_FALSE(app.canOpenURL("mqq://"));
}

TEST_F(ApplicationTest, KeyWindowIsTheWindowMadeKey)
{
    EXPECT_EQ(app.keyWindow(), nullptr);
    auto window = ui::make<ui::Window>();
    window->makeKeyAndVisible();
    EXPECT_EQ(app.keyWindow(), window.get());
}

}
