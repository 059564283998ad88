#include "account/NewNormalAddressViewController.h"
#include "account/PersonalCenterBaseInfoViewController.h"
#include "account/RoadAddressManageViewController.h"
#include "account/RoadData.h"
#include "account/RoadManageCellTableViewCell.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/AddressBookService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kSignInPath = "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid";
constexpr const char* kAddress = "西湖路 8号 2单元";

foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// The demo resident, signed in with a project, runs the app against the stand-in operator with every
// service module installed over the demo data.
class AddressBookJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        registerAllScreens();
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        // The demo resident's first-login coupon was handed out already; its overlay would cover the shell.
        services.module<operatorstub::MarketingService>().scriptReply(
            operatorstub::MarketingService::kCheckPath, R"({"code":"0","subCode":"20"})");
        services.install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        defaults().setString("is_first", "false");
        defaults().setString("projectId", "7");
        LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "userName", "李雷" } }, 2);
        app = std::make_shared<AppDelegate>();
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        app->applicationDidBecomeActive();
        app->window()->layoutIfNeeded();
        settle();
    }

    void TearDown() override
    {
        settle();
        app.reset();
        apptest::resetPlatform();
    }

    void settle()
    {
        harness.runUntil([] { return net::HttpClient::inFlight() == 0; });
        foundation::RunLoop::main().drain();
        if (app && app->window())
            app->window()->layoutIfNeeded();
    }

    // The "我" tab of the shell on screen.
    std::shared_ptr<ui::NavigationController> meTab(const std::shared_ptr<MainViewController>& shell)
    {
        EXPECT_TRUE(harness.tap(shell->tabBar()->itemButton(4)));
        settle();
        return std::dynamic_pointer_cast<ui::NavigationController>(shell->selectedViewController());
    }

    // The contact addresses, opened in manage mode as the profile page opens them.
    std::shared_ptr<RoadAddressManageViewController> openContacts(ui::NavigationController& me)
    {
        auto book = std::make_shared<RoadAddressManageViewController>();
        me.pushViewController(book, true);
        settle();
        return book;
    }

    void typeInto(const std::shared_ptr<ui::TextField>& field, const std::string& text)
    {
        ASSERT_TRUE(harness.tap(field));
        ASSERT_TRUE(harness.type(text));
    }

    // Fills the editor the add button opened and submits it; chooses the nearby project "西湖印象" first
    // when asked.
    void addAddress(ui::NavigationController& me, bool withProject)
    {
        ASSERT_TRUE(harness.tapText("新增地址"));
        auto editor = std::dynamic_pointer_cast<NewNormalAddressViewController>(me.topViewController());
        ASSERT_TRUE(editor);
        app->window()->layoutIfNeeded();
        typeInto(editor->contactName(), "韩梅梅");
        typeInto(editor->contactTel(), "13900139000");
        typeInto(editor->detailAddress(), kAddress);
        if (withProject) {
            ASSERT_TRUE(harness.tap(editor->buttonSelectNeighbood()));
            settle();
            ASSERT_TRUE(harness.tapText("西湖印象"));
            settle();
            ASSERT_EQ(me.topViewController(), editor);
            EXPECT_EQ(editor->selectedLabel()->text(), "西湖印象");
        }
        AppToast::shareInstance()->removeFromSuperview();
        ASSERT_TRUE(harness.tap(editor->buttonCommit()));
        settle();
    }

    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() ? toast->textLabel()->text() : std::string();
    }

    static std::vector<std::string> addresses(const RoadAddressManageViewController& book)
    {
        std::vector<std::string> shown;
        for (auto& record : book.roadDataArray())
            shown.push_back(record->address());
        return shown;
    }

    std::shared_ptr<MainViewController> shell() const
    {
        return std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    }

    testsupport::TestHome home;
    operatorstub::OperatorServices services { BRELLISK_DEMO_DATA };
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    testsupport::UiHarness harness;
};

TEST_F(AddressBookJourney, ContactAddressIsAddedMadeTheDefaultAndDeleted)
{
    auto tabs = shell();
    ASSERT_TRUE(tabs);
    auto me = meTab(tabs);
    ASSERT_TRUE(me);
    auto book = openContacts(*me);
    auto before = addresses(*book);
    ASSERT_EQ(before.size(), 3u) << "the demo resident's two houses and one contact address";

    addAddress(*me, true);
    EXPECT_EQ(toastText(), "提交成功");
    ASSERT_EQ(me->topViewController(), book) << "back in the book, which loads again";
    auto listed = addresses(*book);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed.back(), kAddress);
    EXPECT_EQ(book->roadDataArray().back()->projectName(), "西湖印象");
    harness.snapshot("journey-address-book-added");

    // "设为默认" on the new row puts it first.
    auto row = static_cast<int>(listed.size()) - 1;
    book->roadAddressTable()->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::Bottom, false);
    app->window()->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<RoadManageCellTableViewCell>(
        book->roadAddressTable()->cellForRowAtIndexPath({ 0, row }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->myButton()->title(ui::Normal), "设为默认");
    ASSERT_TRUE(harness.tap(cell->myButton()));
    settle();
    EXPECT_EQ(addresses(*book).front(), kAddress);
    EXPECT_EQ(book->roadDataArray().front()->isDefault(), "1");

    // Adding it again is refused on the device.
    addAddress(*me, true);
    std::vector<std::string> shown;
    for (auto& alert : ui::AlertView::visibleAlerts())
        shown.push_back(alert->message());
    EXPECT_EQ(shown, (std::vector<std::string> { "此地址已经添加过哦" }));
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    me->popViewController(false);
    settle();
    EXPECT_EQ(book->roadDataArray().size(), 4u);

    // A swipe deletes it.
    book->roadAddressTable()->scrollToRowAtIndexPath({ 0, 0 }, ui::TableViewScrollPosition::Top, false);
    app->window()->layoutIfNeeded();
    ASSERT_TRUE(book->roadAddressTable()->beginSwipeToDelete({ 0, 0 }));
    ASSERT_TRUE(harness.tap(book->roadAddressTable()->deleteButtonForRow({ 0, 0 })));
    settle();
    EXPECT_EQ(addresses(*book), before);
    EXPECT_EQ(services.module<operatorstub::AddressBookService>().contacts("1001").size(), 1u);
}

TEST_F(AddressBookJourney, AnotherResidentSignedInAfterSignOutStartsWithoutTheFirstOnesState)
{
    auto me = meTab(shell());
    ASSERT_TRUE(me);
    ASSERT_TRUE(harness.tapText("我的认证地址"));
    settle();
    auto houses = std::dynamic_pointer_cast<RoadAddressManageViewController>(me->topViewController());
    ASSERT_TRUE(houses);
    EXPECT_EQ(houses->roadDataArray().size(), 2u);
    EXPECT_EQ(defaults().string("authenStatus"), "YES");
    harness.snapshot("journey-my-houses");
    me->popViewController(false);
    auto book = openContacts(*me);
    addAddress(*me, true);
    ASSERT_EQ(defaults().string("addaddress"), kAddress);

    // Signing out from the profile page.
    auto profile = std::make_shared<PersonalCenterBaseInfoViewController>();
    me->pushViewController(profile, false);
    profile->loginOut();
    settle();
    for (auto* key : { "authenStatus", "addaddress", "addcontactTel", "addcontactName", "addprojectId", "adduserId" })
        EXPECT_FALSE(defaults().object(key)) << key;

    // Another resident signs in with the demo account's code.
    server.script(kSignInPath,
        { .body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><list><result>0</result><userId>2002</userId>"
                  "<userName>韩梅梅</userName><userAccount>13900139000</userAccount></list></root>" });
    auto signIn = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(signIn);
    auto page = std::dynamic_pointer_cast<PersonalCenterViewController>(signIn->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(harness.tap(page->loginButton()));
    settle();
    auto tabs = std::dynamic_pointer_cast<MainViewController>(page->presentedViewController());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(LoginConfig::Instance().userID(), "2002");
    app->window()->layoutIfNeeded();

    me = meTab(tabs);
    ASSERT_TRUE(me);
    book = openContacts(*me);
    EXPECT_TRUE(book->roadDataArray().empty()) << "the first resident's addresses are theirs";
    addAddress(*me, true);
    EXPECT_EQ(toastText(), "提交成功") << "the same address is new for this resident";
    EXPECT_EQ(services.module<operatorstub::AddressBookService>().contacts("2002").size(), 1u);

    me->popToRootViewController(false);
    settle();
    ASSERT_TRUE(harness.tapText("我的认证地址"));
    settle();
    EXPECT_EQ(defaults().string("authenStatus"), "") << "derived again from this resident's houses: none";
    EXPECT_TRUE(harness.findByText(RoadAddressManageViewController::NoHouseNotice));
}

}
