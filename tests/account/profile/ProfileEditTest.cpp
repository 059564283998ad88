/*
 * Drives the profile editor (PersonalCenterModBaseInfoViewController) against the local operator
 * server that ProfileFixture seeds. It covers loading the owner record into the fields, the sex
 * sheet, the customer-class page and the two-step region picker, validation, the edit request, and
 * what each reply writes back. Most tests sign in through the fixture, push a fresh editor with
 * open() and settle, so the load query has answered before they assert. A save goes through
 * save(), which waits for one more recorded edit request; the tests then compare its parameters,
 * the toast, the live user, the reloaded UserDefaults file and the server's owner record. Looping
 * tests pop back to the root page between cases so each case starts from a newly pushed editor.
 */
#include "account/profile/PersonalCenterAreaSelectViewController.h"
#include "account/profile/PersonalCenterCustomerClassTableViewCell.h"
#include "account/profile/PersonalCenterCustomerClassViewController.h"
#include "account/profile/PersonalCenterModBaseInfoViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "tests/account/profile/ProfileEditTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace profiletest;

namespace {

// Every persisted key the tests check is read through this shared defaults object; reload()
// re-reads it from its file.
foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

class ProfileEditTest : public ProfileFixture {
protected:
    // Replaces editor with a newly pushed page and settles, so the owner-record query the page
    // sends on load has been answered and its values are in the fields before the caller asserts.
    // An editor from an earlier call stays on the navigation stack until it is popped.
    std::shared_ptr<PersonalCenterModBaseInfoViewController> open()
    {
        editor = push(std::make_shared<PersonalCenterModBaseInfoViewController>());
        settle();
        return editor;
    }

    // Writes the name and phone fields directly, with no typing through the harness; the sex field
    // is left as it is.
    void fill(const std::string& name, const std::string& phone)
    {
        editor->userName()->setText(name);
        editor->userAccount()->setText(phone);
    }

    // The picker driven to a province and a city.
    void pickRegion(const std::string& province, const std::string& city)
    {
        // The fatal assertions here return only from this helper, not from the test, so a caller
        // keeps running after a failure and its own later checks report it.
        ASSERT_TRUE(harness.tapText("所在地区"));
        auto picker = std::dynamic_pointer_cast<PersonalCenterAreaSelectViewController>(top());
        ASSERT_TRUE(picker);
        // Lets the picker's first load finish and its list lay out before the province is tapped.
        settle();
        ASSERT_TRUE(harness.tapText(province));
        settle();
        // The title confirms the picker has moved from the province list to that province's
        // cities; the city tap below depends on it.
        ASSERT_EQ(picker->title(), "选择市");
        ASSERT_TRUE(harness.tapText(city));
        settle();
        // Choosing the city closes the picker and returns to this same editor.
        ASSERT_EQ(top(), editor);
    }

    void save()
    {
        // Counting from the current total, rather than from zero, lets save() run more than once
        // in one test.
        size_t before = server.requestsTo(kEditPath).size();
        ASSERT_TRUE(harness.tap(editor->commitButton()));
        // waitForRequests gives up after five seconds and settles either way, so the reply has
        // been handled when this returns; a save stopped by validation fails here.
        ASSERT_TRUE(waitForRequests(kEditPath, before + 1));
    }

    std::shared_ptr<PersonalCenterModBaseInfoViewController> editor;
};

TEST_F(ProfileEditTest, LoadShowsTheStoredValuesAndTheOwnerRecordsRegion)
{
    signIn(demoUser());
    open();
    // The load asks for the owner list with the signed-in user's id as infoId.
    auto query = server.lastRequestTo(kOwnerListPath);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->method, "GET");
    EXPECT_EQ(query->params, (operatorstub::Fields { { "infoId", "1001" } }));
    EXPECT_EQ(editor->title(), "个人信息");
    EXPECT_EQ(editor->address()->text(), "广东省  深圳市") << "the record's values, two blanks apart";
    EXPECT_EQ(editor->userName()->text(), "韩梅");
    // The seeded record and demoUser both hold sex 1, which shows as the second choice.
    EXPECT_EQ(editor->sex()->text(), "女");
    EXPECT_EQ(editor->userAccount()->text(), "13911112222");
    EXPECT_EQ(editor->property()->text(), "业主");
    // propertyId is not in the seeded owner record; demoUser carries P1.
    EXPECT_EQ(editor->propertyId(), "P1");
    harness.snapshot("profile-editor");
}

TEST_F(ProfileEditTest, OnlyAStoredZeroShowsMale)
{
    struct Case {
        std::optional<std::string> stored;
        const char* shown;
    };
    // The seeded owner record holds sex 1 in every case, so "0" showing the first choice shows
    // that the displayed sex follows the signed-in user's record, not the owner record; 1, 2 and
    // no value all show the other choice.
    for (auto& c : std::vector<Case> { { "0", "男" }, { "1", "女" }, { "2", "女" }, { std::nullopt, "女" } }) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        auto user = demoUser();
        user.erase("sex");
        if (c.stored)
            user["sex"] = *c.stored;
        // Emptying the live users first leaves the freshly signed-in user as the one entry in the
        // list.
        app->userArray().clear();
        signIn(user);
        open();
        EXPECT_EQ(editor->sex()->text(), c.shown);
        // Pops the editor so the next case pushes and loads a fresh one.
        navigation->popToRootViewController(false);
    }
}

TEST_F(ProfileEditTest, NothingLoadsWithoutASignedInAccount)
{
    struct Case {
        const char* name;
        bool logged;
        std::vector<std::string> alerts;
        const char* toast;
    };
    // Signed out, the page raises an alert and no toast; signed in with a record lacking userId,
    // it shows a toast and no alert.
    const std::vector<Case> cases {
        { "signed out", false, { "亲，您还没有登录" }, "" },
        { "no user id", true, {}, "用户账户错误" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // LoginConfig is written directly, not through signIn, so neither case adds a live user.
        if (c.logged)
            LoginConfig::Instance().saveUserInfo({ { "userName", "韩梅" } }, 2);
        else
            LoginConfig::Instance().clearUserInfo();
        // The toast is one shared view; removing it first keeps the previous case's toast from
        // being read as this one's.
        hideToast();
        open();
        EXPECT_EQ(alertMessages(), c.alerts);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_TRUE(server.requestsTo(kOwnerListPath).empty());
        // The sex field keeps its placeholder, the same text the address shows before any load.
        EXPECT_EQ(editor->sex()->text(), "请选择");
        // Dismissed so the next case's alertMessages() starts empty.
        dismissAlerts();
        navigation->popToRootViewController(false);
    }
}

TEST_F(ProfileEditTest, AFailedOwnerQueryKeepsTheInitialTexts)
{
    signIn(demoUser());
    // The handler must be in place before open(), since the owner query goes out as soon as the
    // editor is pushed.
    server.handle(kOwnerListPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 500, "text/plain", "down" };
    });
    open();
    EXPECT_EQ(toastText(), kServiceFailureText);
    // The address keeps its placeholder and the name stays empty: a failed load writes no field.
    EXPECT_EQ(editor->address()->text(), "请选择");
    EXPECT_EQ(editor->userName()->text(), "");
}

TEST_F(ProfileEditTest, ValidationStopsTheSaveWithItsMessage)
{
    struct Case {
        const char* name;
        std::string userName, phone;
        bool clearSex;
        const char* message; // none: the save goes out
    };
    // An empty field, or a sex still at its placeholder, gives the completeness message; ten
    // digits, or eleven starting with 2, give the format message, while 13911112222 passes even
    // with a one-letter name. The passing case is last, so no later case runs on an editor that a
    // successful save may have popped.
    const std::vector<Case> cases {
        { "empty name", "", "13911112222", false, "请填写完整信息" },
        { "empty phone", "韩梅", "", false, "请填写完整信息" },
        { "sex not chosen", "韩梅", "13911112222", true, "请填写完整信息" },
        { "ten digits", "韩梅", "1391111222", false, "联系电话格式不正确" },
        { "eleven digits from 2", "韩梅", "23911112222", false, "联系电话格式不正确" },
        { "any name, a number from 1", "x", "13911112222", false, nullptr },
    };
    signIn(demoUser());
    open();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.userName, c.phone);
        editor->sex()->setText(c.clearSex ? "请选择" : "女");
        size_t before = server.requestsTo(kEditPath).size();
        // commitClick is called directly instead of tapping the button; settle then lets any
        // request finish and any alert appear.
        editor->commitClick();
        settle();
        if (c.message) {
            EXPECT_EQ(alertMessages(), (std::vector<std::string> { c.message }));
            EXPECT_EQ(server.requestsTo(kEditPath).size(), before);
        } else {
            EXPECT_TRUE(alertMessages().empty());
            EXPECT_EQ(server.requestsTo(kEditPath).size(), before + 1);
        }
        dismissAlerts();
    }
}

TEST_F(ProfileEditTest, ClassAndRegionChosenAreSavedAndWrittenBack)
{
    signIn(demoUser());
    open();

    // The sex sheet: cancel changes nothing, the first choice is male.
    ASSERT_TRUE(harness.tapText("性别"));
    ASSERT_TRUE(harness.pressAlertButton("取消"));
    EXPECT_EQ(editor->sex()->text(), "女");
    ASSERT_TRUE(harness.tapText("性别"));
    ASSERT_TRUE(harness.pressAlertButton("男"));
    EXPECT_EQ(editor->sex()->text(), "男");

    // The class page offers only the named classes.
    ASSERT_TRUE(harness.tapText("客户属性"));
    auto classes = std::dynamic_pointer_cast<PersonalCenterCustomerClassViewController>(top());
    ASSERT_TRUE(classes);
    settle();
    EXPECT_EQ(classes->title(), "客户属性");
    // The class list is fetched with a plain GET carrying no parameters.
    EXPECT_EQ(server.lastRequestTo(kClassPath)->method, "GET");
    EXPECT_TRUE(server.lastRequestTo(kClassPath)->params.empty());
    // The seed has three classes; P9 has no name and is left out, and P1 and P3 keep their seed
    // order.
    EXPECT_EQ(shownRows(*classes->tableView()), (std::vector<std::string> { "业主", "租户" }));
    harness.snapshot("profile-customer-class");
    ASSERT_TRUE(harness.tapText("租户"));
    settle();
    ASSERT_EQ(top(), editor);
    EXPECT_EQ(editor->property()->text(), "租户");
    // The editor keeps the chosen class's id as well as its name.
    EXPECT_EQ(editor->propertyId(), "P3");

    pickRegion("浙江省", "杭州市");
    // A picked region shows with one blank between the names, unlike the two blanks of a loaded
    // record.
    EXPECT_EQ(editor->address()->text(), "浙江省 杭州市");

    fill("韩梅梅", "13700001111");
    save();
    auto request = server.lastRequestTo(kEditPath);
    EXPECT_EQ(request->method, "POST");
    // sex goes out as 0 for the first choice, property as the class name, and the picked province
    // and city as their seeded ids 330000 and 330100; the class id P3 is not sent.
    EXPECT_EQ(request->params,
        (operatorstub::Fields { { "userId", "1001" }, { "userName", "韩梅梅" }, { "sex", "0" }, { "property", "租户" },
            { "ownerPhone", "13700001111" }, { "provinceId", "330000" }, { "cityId", "330100" } }));
    EXPECT_EQ(toastText(), "修改成功");
    EXPECT_NE(top(), editor) << "the editor pops";

    // The success writes back to the first live user as well as to the defaults file.
    auto& user = *app->userArray().front();
    EXPECT_EQ(user.userName(), "韩梅梅");
    EXPECT_EQ(user.area(), "浙江省 杭州市");
    // Read back from the file, as the next start reads it.
    defaults().reload();
    EXPECT_EQ(defaults().string("User_Name_Key"), "韩梅梅");
    EXPECT_EQ(defaults().string("User_Sex_Key"), "0");
    EXPECT_EQ(defaults().string("User_Area_Key"), "浙江省 杭州市");
    EXPECT_EQ(defaults().string("User_OwnerPhone_Key"), "13700001111");
    EXPECT_EQ(defaults().string("User_PropertyId_Key"), "P3") << "the id is kept only on the phone";
    EXPECT_EQ(defaults().string("User_PropertyName_Key"), "租户");

    // The server's owner record takes the new region ids and the class name.
    auto stored = owners().profile("1001");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->priviceId, "330000");
    EXPECT_EQ(stored->cityId, "330100");
    EXPECT_EQ(stored->customPropert, "租户");
}

TEST_F(ProfileEditTest, ASaveWithoutAChosenRegionKeepsTheStoredArea)
{
    struct Case {
        const char* name;
        std::optional<std::string> priviceId, cityId;
        const char* label;
    };
    // Neither case picks a region, so the request carries no province or city, and the local area
    // keeps demoUser's single-blank value whether the loaded label had two blanks or was empty.
    const std::vector<Case> cases {
        { "record with a region", "440000", "440300", "广东省  深圳市" },
        { "record without one", std::nullopt, std::nullopt, "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Re-seeds owner 1001 for this case, with or without region ids, before signing in again.
        owners().addOwner(
            "1001", { "韩梅", "1", "13911112222", "业主", c.priviceId.value_or(""), c.cityId.value_or("") });
        // Cleared so front() below is this case's user.
        app->userArray().clear();
        signIn(demoUser());
        open();
        EXPECT_EQ(editor->address()->text(), c.label);
        save();
        EXPECT_EQ(toastText(), "修改成功");
        auto request = server.lastRequestTo(kEditPath);
        EXPECT_FALSE(request->param("provinceId"));
        EXPECT_FALSE(request->param("cityId"));
        EXPECT_EQ(defaults().string("User_Area_Key"), "广东省 深圳市");
        EXPECT_EQ(app->userArray().front()->area(), "广东省 深圳市");
        EXPECT_EQ(owners().profile("1001")->cityId, c.cityId.value_or("")) << "the server keeps its region too";
        navigation->popToRootViewController(false);
    }
}

TEST_F(ProfileEditTest, OnlyTheReplyOneCountsAsSaved)
{
    struct Case {
        const char* name;
        operatorstub::Reply reply;
        const char* toast;
    };
    // An XML reply with 0 or empty text gives the refusal toast; a body that is not XML, or an
    // error status, gives the service-failure text.
    const std::vector<Case> cases {
        { "refused", { 200, "text/xml;charset=UTF-8", "<?xml version=\"1.0\"?><string>0</string>" }, "修改失败" },
        { "empty text", { 200, "text/xml;charset=UTF-8", "<?xml version=\"1.0\"?><string></string>" }, "修改失败" },
        // A reply that is no XML document (plain text, an unfinished page) is no answer: the exchange failed.
        { "plain one, not XML", { 200, "text/plain", "1" }, kServiceFailureText },
        { "an HTML page", { 200, "text/html", "<html><body>1</body>" }, kServiceFailureText },
        { "server error", { 500, "text/plain", "down" }, kServiceFailureText },
    };
    signIn(demoUser());
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is copied into the handler, so it does not refer to the loop variable; it
        // replaces the edit handler for the rest of the test.
        server.handle(kEditPath, [reply = c.reply](const operatorstub::RecordedRequest&) { return reply; });
        hideToast();
        // A fresh editor per case; the previous one is popped at the end of the loop.
        open();
        fill("李四", "13700001111");
        save();
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(top(), editor) << "the editor stays";
        EXPECT_EQ(defaults().string("User_Name_Key"), "韩梅") << "nothing is written back";
        EXPECT_EQ(app->userArray().front()->userName(), "韩梅");
        navigation->popToRootViewController(false);
    }
}

TEST_F(ProfileEditTest, TheOperatorRefusesAnOwnerItDoesNotKnow)
{
    auto stranger = demoUser();
    // 2002 has no seeded owner record.
    stranger["userId"] = "2002";
    signIn(stranger);
    open();
    EXPECT_EQ(editor->address()->text(), "") << "no owner record";
    // The request still goes out; the refusal comes from the operator.
    save();
    EXPECT_EQ(toastText(), "修改失败");
    // The refusal creates no record for 2002 and leaves owner 1001 untouched.
    EXPECT_FALSE(owners().profile("2002"));
    EXPECT_EQ(owners().profile("1001")->ownerName, "韩梅");
}

TEST_F(ProfileEditTest, NoSaveWithoutALiveSignedInUser)
{
    signIn(demoUser());
    open();
    // Only the live user list is emptied while the LoginConfig record stays signed in, and that
    // alone keeps the edit request from being sent.
    app->userArray().clear();
    editor->commitClick();
    settle();
    EXPECT_TRUE(server.requestsTo(kEditPath).empty());
}

TEST_F(ProfileEditTest, NamesAndPhonesStayOutOfTheLog)
{
    // Captures log output for the whole test, both saves included.
    apptest::LogCapture log;
    signIn(demoUser());
    open();
    pickRegion("广东省", "深圳市");
    fill("王小明", "13755556666");
    save();
    // The second save gets a non-XML reply, so the failing path is logged too; the first save
    // popped its editor, hence the second open().
    server.handle(kEditPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 200, "text/plain", "not xml" };
    });
    open();
    fill("王小明", "13755556666");
    save();
    // Checks both the new values and the seeded ones that were loaded into the fields.
    for (auto* secret : { "王小明", "13755556666", "韩梅", "13911112222" })
        EXPECT_FALSE(log.contains(secret)) << secret;
}

TEST_F(ProfileEditTest, AnEmptyClassListShowsNoRows)
{
    signIn(demoUser());
    // An XML list with no result items.
    server.handle(kClassPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 200, "text/xml;charset=UTF-8", "<?xml version=\"1.0\"?><list></list>" };
    });
    open();
    ASSERT_TRUE(harness.tapText("客户属性"));
    auto classes = std::dynamic_pointer_cast<PersonalCenterCustomerClassViewController>(top());
    ASSERT_TRUE(classes);
    settle();
    EXPECT_TRUE(classes->data().empty());
    // Going back with the back button changes no field: the loaded class stays.
    classes->navBarLeftItemBackBtnClick();
    settle();
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(editor->property()->text(), "业主");
}

}
