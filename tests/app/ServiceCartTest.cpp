/*
 * Checks how the cart's local store takes service lines. A service added under the signed-in user
 * and the current project reads back as a type-1 line with its booking and prices. A second add of
 * the same service id in the same project is refused with a one-button alert and leaves the lines
 * unchanged. Nothing is added while nobody is signed in. Each test starts with a shown window, a
 * signed-in account and project "7", and ends by dismissing any alert and closing the cart.
 */
#include "app/CartService.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/ShopCartModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using foundation::UserDefaults;
using Texts = std::vector<std::string>;

// Builds a service whose name and picture path come from the id and whose price is a fixed 88.00,
// so a read-back line can be checked against the id alone; the default is booking type 2 with a
// set time.
CartService service(const std::string& id, int64_t appointmentType = 2, const std::string& time = "2024-05-01 09:30")
{
    CartService service;
    service.serviceId = id;
    service.serviceName = "Service " + id;
    service.servicePrice = "88.00";
    service.servicePicUrl = "upload/" + id + ".jpg";
    service.appointmentType = appointmentType;
    service.serviceTime = time;
    return service;
}

// A goods line that shares an id with a service shows that the duplicate check looks at the line
// type as well as the id.
CartWares wares(const std::string& id)
{
    CartWares wares;
    wares.goodsId = id;
    wares.goodsName = "Goods " + id;
    wares.goodsPrice = "5.00";
    wares.selectedStyle = "red";
    return wares;
}

// "id" of each line of the type in the current project, newest first.
Texts lines(int64_t type)
{
    Texts ids;
    for (auto& line : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(type))
        ids.push_back(line->wsId().value_or("-"));
    return ids;
}

class ServiceCartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->makeKeyAndVisible();
        // Each insert checks sign-in and reads the project from defaults, so both are set before
        // any test body runs.
        signIn("13800138000");
        setProject("7");
    }
    void TearDown() override
    {
        // Dismissing without animation leaves no alert behind for the next test's empty-alert
        // checks.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        cart.close();
    }

    static void signIn(const std::string& account)
    {
        LoginConfig::Instance().saveUserInfo({ { "userId", "u-" + account }, { "userAccount", account } }, 2);
    }
    static void setProject(const std::string& project) { UserDefaults::standard().setString("projectId", project); }

    // Presses the refusal's one button; false when no such alert is up.
    bool dismissRefusal()
    {
        auto alerts = ui::AlertView::visibleAlerts();
        if (alerts.size() != 1)
            return false;
        // The refusal must carry exactly this title and message and a single button.
        EXPECT_EQ(alerts[0]->title(), "提示");
        EXPECT_EQ(alerts[0]->message(), "该服务已经在购物车中");
        EXPECT_EQ(alerts[0]->numberOfButtons(), 1);
        bool pressed = harness.pressAlertButton("确定");
        ui::View::finishAllAnimations();
        // True only if the button was found and pressing it removed the alert once animations
        // finished.
        return pressed && ui::AlertView::visibleAlerts().empty();
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
    testsupport::UiHarness harness { window };
    DBOperation& cart { DBOperation::Instance() };
};

TEST_F(ServiceCartTest, AServiceLineReadsBackWithItsTypeBookingAndPrices)
{
    struct Case {
        std::string id;
        int64_t appointmentType;
        std::string time;
    };
    const Case cases[] = {
        { "s-now", 1, "半小时内" },
        { "s-booked", 2, "2024-05-01 09:30" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(cart.insertServiceData(service(c.id, c.appointmentType, c.time)));
        auto found = cart.getAllWaresOrServiceDataInCartByType(1);
        ASSERT_FALSE(found.empty());
        auto& line = *found.front(); // the newest
        EXPECT_EQ(line.type(), 1);
        EXPECT_EQ(line.wsId(), c.id);
        EXPECT_EQ(line.wsName(), "Service " + c.id);
        EXPECT_EQ(line.count(), 1);
        EXPECT_EQ(line.currentPrice(), "88.00");
        EXPECT_EQ(line.originalPrice(), "88.00");
        EXPECT_EQ(line.picUrl(), "upload/" + c.id + ".jpg");
        EXPECT_EQ(line.appointmentType(), c.appointmentType);
        EXPECT_EQ(line.serviceTime(), c.time);
        EXPECT_EQ(line.projectId(), "7");
        // The cart's latest-inserted line is the one just added, and it matches the front of the
        // type-1 list.
        EXPECT_EQ(cart.selectLatestDataFromCart()->wsId(), c.id);
    }
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    // Newest first: s-booked was added second, so it leads; no goods (type 0) line was created.
    EXPECT_EQ(lines(1), (Texts { "s-booked", "s-now" }));
    EXPECT_TRUE(lines(0).empty());
    // The total counts lines of both types: here two services and no goods.
    EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), 2);
}

TEST_F(ServiceCartTest, AServiceAlreadyInTheProjectsCartIsRefusedWithAnAlert)
{
    ASSERT_TRUE(cart.insertWaresData(wares("shared-id"))); // a goods line does not count as the service
    ASSERT_TRUE(cart.insertServiceData(service("s1")));
    ASSERT_TRUE(cart.insertServiceData(service("o'1")));

    struct Case {
        std::string project;
        std::string id;
        bool added;
    };
    // Cases run in order and build on each other: the fifth adds s1 to project 8, so the sixth,
    // with the same project and id, is refused.
    const Case cases[] = {
        { "7", "s1", false },
        { "7", "o'1", false },
        { "7", "o'1' OR '1'='1", true }, // matched exactly, not as a statement
        { "7", "shared-id", true },
        { "8", "s1", true }, // another project's cart
        { "8", "s1", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.project + " " + c.id);
        setProject(c.project);
        auto before = lines(1);
        // Another booking of the same service is still the same service.
        EXPECT_EQ(cart.insertServiceData(service(c.id, 1, "半小时内")), c.added);
        // An accepted add shows no alert and adds exactly one line; a refused one leaves the list
        // as it was.
        if (c.added) {
            EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
            EXPECT_EQ(lines(1).size(), before.size() + 1);
        } else {
            EXPECT_TRUE(dismissRefusal());
            EXPECT_EQ(lines(1), before);
        }
    }
    setProject("7");
    // Project 7 ends with the three first inserts plus the two accepted project-7 cases, newest
    // first; the project-8 s1 is not listed.
    EXPECT_EQ(lines(1), (Texts { "shared-id", "o'1' OR '1'='1", "o'1", "s1" }));
    EXPECT_EQ(lines(0), (Texts { "shared-id" }));
    // The refused booking left the first one as it was.
    EXPECT_EQ(cart.getAllWaresOrServiceDataInCartByType(1).back()->serviceTime(), "2024-05-01 09:30");
}

TEST_F(ServiceCartTest, NobodySignedInAddsNothingAndShowsNothing)
{
    ASSERT_TRUE(cart.insertServiceData(service("s1")));
    // After sign-out, inserts fail quietly, returning false with no alert, for a new id as well as
    // a duplicate.
    LoginConfig::Instance().clearUserInfo();

    EXPECT_FALSE(cart.insertServiceData(service("s1")));
    EXPECT_FALSE(cart.insertServiceData(service("s2")));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    signIn("13800138000");
    // Once the account is back, only the line added before sign-out is there.
    EXPECT_EQ(lines(1), (Texts { "s1" }));
}

}
