/*
 * Drives the signed-in demo resident's address book through the app's own screens, tapping and
 * typing through the harness, and checks both what the screens list and what the
 * AddressBookService module holds. The fixture's helpers are meant to run in order. meTab selects
 * the "我" tab, openContacts pushes the address list onto that tab's stack, and addAddress fills
 * and submits the editor that the list's add button pushes onto the same stack. Each UI step is
 * followed by settle(), so pending exchanges and layout finish before the next assertion reads a
 * screen.
 */
#include "account/addresses/AddressRoadCommitedViewController.h"
#include "account/addresses/NewNormalAddressViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "account/addresses/RoadManageCellTableViewCell.h"
#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "centre/PersonalCenterViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "server/AddressBookService.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The detail address typed by addAddress and compared against the listed rows. The refusal in the
// second test depends on this same text being entered twice.
constexpr const char* kAddress = "西湖路 8号 2单元";

// The demo resident, signed in with a project, runs the app against the stand-in operator with every
// service module installed over the demo data.
class AddressBookJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        // ASSERT_FALSE returns from SetUp on a fatal base failure, so the app is never launched on
        // a broken fixture.
        SignedInJourney::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        launch();
        settle();
    }

    // The userId "1001" is the key later used to query the service's contacts and to tell the
    // first resident from the newcomer.
    Record signedInUser() const override { return { { "userId", "1001" }, { "userName", "李雷" } }; }

    // The "我" tab of the shell on screen.
    std::shared_ptr<ui::NavigationController> meTab(const std::shared_ptr<MainViewController>& shell)
    {
        // Item 4 is taken as the "我" tab. The cast yields null if the selected controller is some
        // other type, which callers check with ASSERT_TRUE.
        EXPECT_TRUE(harness.tap(shell->tabBar()->itemButton(4)));
        settle();
        return std::dynamic_pointer_cast<ui::NavigationController>(shell->selectedViewController());
    }

    // The contact addresses, opened in manage mode as the profile page opens them.
    std::shared_ptr<RoadAddressManageViewController> openContacts(ui::NavigationController& me)
    {
        // No show type is set here, unlike the first test's setShowType(1), so the list opens in
        // its default mode.
        auto book = std::make_shared<RoadAddressManageViewController>();
        me.pushViewController(book, true);
        settle();
        return book;
    }

    void typeInto(const std::shared_ptr<ui::TextField>& field, const std::string& text)
    {
        // An ASSERT in a void helper returns only from the helper, so the caller goes on after a
        // failed tap; gtest still records the failure.
        ASSERT_TRUE(harness.tap(field));
        ASSERT_TRUE(harness.type(text));
    }

    // Fills the editor the add button opened and submits it; chooses the nearby project "西湖印象" first
    // when asked.
    void addAddress(ui::NavigationController& me, bool withProject)
    {
        // Needs the address list on top so that its "新增地址" button can be found. The editor it
        // pushes then becomes the top of the stack.
        ASSERT_TRUE(harness.tapText("新增地址"));
        auto editor = std::dynamic_pointer_cast<NewNormalAddressViewController>(me.topViewController());
        ASSERT_TRUE(editor);
        // Lays out the pushed editor so that its fields have frames before they are tapped.
        app->window()->layoutIfNeeded();
        typeInto(editor->contactName(), "韩梅梅");
        typeInto(editor->contactTel(), "13900139000");
        typeInto(editor->detailAddress(), kAddress);
        if (withProject) {
            // The project picker is pushed over the editor. Tapping the project's name must return
            // to the editor, which is checked by the editor being on top and its label showing the
            // choice.
            ASSERT_TRUE(harness.tap(editor->buttonSelectNeighbood()));
            settle();
            ASSERT_TRUE(harness.tapText("西湖印象"));
            settle();
            ASSERT_EQ(me.topViewController(), editor);
            EXPECT_EQ(editor->selectedLabel()->text(), "西湖印象");
        }
        // Takes down any toast left from earlier steps before the commit is tapped, so toastText()
        // afterwards reads this submission's message.
        AppToast::shareInstance()->removeFromSuperview();
        ASSERT_TRUE(harness.tap(editor->buttonCommit()));
        settle();
    }

    static std::vector<std::string> addresses(const RoadAddressManageViewController& book)
    {
        // Copies each row's address in list order, so comparisons cover both content and order.
        std::vector<std::string> shown;
        for (auto& record : book.roadDataArray())
            shown.push_back(record->address());
        return shown;
    }
};

TEST_F(AddressBookJourney, BackToTheHomePageAfterAHouseAuthenticationShowsTheHomeTab)
{
    // Builds the stack personal centre → house list (show type 1) → committed page without
    // animation. It then checks that "返回首页" both switches the shell to tab 0 and unwinds the
    // personal-centre stack to its earlier top.
    auto tabs = shell();
    ASSERT_TRUE(tabs);
    auto me = meTab(tabs);
    ASSERT_TRUE(me);
    auto meRoot = me->topViewController();
    auto book = std::make_shared<RoadAddressManageViewController>();
    book->setShowType(1);
    me->pushViewController(book, false);
    me->pushViewController(std::make_shared<AddressRoadCommitedViewController>(), false);
    settle();
    ASSERT_TRUE(harness.tapText("返回首页"));
    settle();
    EXPECT_EQ(tabs->selectedIndex(), 0u) << "the home tab, as the button says";
    EXPECT_EQ(me->topViewController(), meRoot) << "the personal centre's stack is back at its root";
    harness.snapshot("journey-house-authentication-home");
}

TEST_F(AddressBookJourney, ContactAddressIsAddedMadeTheDefaultAndDeleted)
{
    // Starts from three rows, adds one with a project, makes it the default, fails to add it
    // again, then deletes it. It ends with the same three addresses and one contact for "1001" in
    // the service.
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
    // The new row is last: with 4 rows, row = 3. It is scrolled into view so that
    // cellForRowAtIndexPath returns a live cell.
    book->roadAddressTable()->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::Bottom, false);
    app->window()->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<RoadManageCellTableViewCell>(
        book->roadAddressTable()->cellForRowAtIndexPath({ 0, row }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->myButton()->title(ui::Normal), "设为默认");
    ASSERT_TRUE(harness.tap(cell->myButton()));
    settle();
    // Setting the default reloads the list with the new address at index 0 and its isDefault at
    // "1".
    EXPECT_EQ(addresses(*book).front(), kAddress);
    EXPECT_EQ(book->roadDataArray().front()->isDefault(), "1");

    // Adding it again is refused on the device.
    addAddress(*me, true);
    // Gathers every visible alert's message. Expecting exactly one message also means no other
    // alert may be left over.
    std::vector<std::string> shown;
    for (auto& alert : ui::AlertView::visibleAlerts())
        shown.push_back(alert->message());
    EXPECT_EQ(shown, (std::vector<std::string> { "此地址已经添加过哦" }));
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    // The refused editor stays on top after the alert closes, so it is popped by hand. The book
    // still holds 4 rows, so nothing was added.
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
    // Checks that loginOut clears "authenStatus" (set by the house list) and the add* keys (set by
    // adding). A newcomer signed in by SMS code must then see no contacts, be able to add the same
    // address, and get an empty authenStatus.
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
    // loginOut is called directly on a pushed profile page. Afterwards the window's root is
    // expected to be the sign-in navigation stack.
    profile->loginOut();
    settle();
    for (auto* key : { "authenStatus", "addaddress", "addcontactTel", "addcontactName", "addprojectId", "adduserId" })
        EXPECT_FALSE(defaults().object(key)) << key;

    // Another resident signs in with a phone of its own and the code sent to it: the operator registers it.
    auto signIn = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(signIn);
    auto page = std::dynamic_pointer_cast<PersonalCenterViewController>(signIn->topViewController());
    ASSERT_TRUE(page);
    page->loginUserName()->setText("13900139000");
    ASSERT_TRUE(harness.tapText("获取验证码"));
    settle();
    auto sent = services.module<operatorstub::SmsGatewayService>().sent();
    ASSERT_FALSE(sent.empty());
    // The code is the text of the last message the SMS gateway module recorded, so the test needs
    // no fixed code.
    page->code()->setText(sent.back().text);
    ASSERT_TRUE(harness.tap(page->loginButton()));
    settle();
    auto tabs = std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController());
    ASSERT_TRUE(tabs) << toastText();
    auto newcomer = LoginConfig::Instance().userID();
    // A non-empty id other than "1001" and "1100" shows that the operator registered a new user.
    EXPECT_FALSE(newcomer.empty() || newcomer == "1001" || newcomer == "1100") << newcomer;
    app->window()->layoutIfNeeded();

    me = meTab(tabs);
    ASSERT_TRUE(me);
    book = openContacts(*me);
    EXPECT_TRUE(book->roadDataArray().empty()) << "the first resident's addresses are theirs";
    addAddress(*me, true);
    EXPECT_EQ(toastText(), "提交成功") << "the same address is new for this resident";
    EXPECT_EQ(services.module<operatorstub::AddressBookService>().contacts(newcomer).size(), 1u);

    me->popToRootViewController(false);
    settle();
    ASSERT_TRUE(harness.tapText("我的认证地址"));
    settle();
    // Opening the house list derives "authenStatus" again; with no houses it reads as the empty
    // string and the no-house notice shows.
    EXPECT_EQ(defaults().string("authenStatus"), "") << "derived again from this resident's houses: none";
    EXPECT_TRUE(harness.findByText(RoadAddressManageViewController::NoHouseNotice));
}

}
