/*
 * Drives the profile-edit journey from end to end. A signed-in resident opens the "我" tab and taps
 * the personal centre's header to reach the base info page. From there the editor opens and loads
 * the owner record. The test changes the customer class, then the region through the picker's
 * province step and city step, and saves. It checks the request fields, the toast, the stored
 * defaults and the user model. A second save without choosing a region must leave out the region
 * ids while the operator keeps the city.
 */
#include "account/profile/PersonalCenterAreaSelectViewController.h"
#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "account/profile/PersonalCenterCustomerClassViewController.h"
#include "account/profile/PersonalCenterModBaseInfoViewController.h"
#include "app/UserModel.h"
#include "centre/PersonalCenterViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "server/OwnerProfileService.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kOwnerListPath = "kvtapp/rest/projectSettingInfo/getOwnerList";
constexpr const char* kCityListPath = "kvtapp/rest/cityInfo/cityList";
constexpr const char* kEditPath = "kvtapp/rest/crmServiceInfo/editOwnerInfo";

// The demo resident, signed in by phone with a project chosen, edits the profile from the personal centre
// against the stand-in operator with its service modules and the demo data.
class ProfileEditJourney : public journeytest::SignedInJourney {
protected:
    // Adds sex, phone, property and area to the base record; the first save echoes sex and
    // ownerPhone from these fields.
    Record signedInUser() const override
    {
        auto user = SignedInJourney::signedInUser();
        user.insert({ { "sex", "1" }, { "ownerPhone", "13800138000" }, { "propertyId", "P7" },
            { "propertyName", "阳光物业" }, { "area", "深圳市" } });
        return user;
    }

    // Launches the app, opens tab "我" and the profile page from its header.
    void launchToTheProfilePage()
    {
        launch();
        // A fatal failure raised inside launch() does not return from this helper, so this check
        // stops the helper before it taps into an app that never launched.
        ASSERT_FALSE(HasFatalFailure());
        me = openMeTab();
        ASSERT_TRUE(me);
        auto centre = std::dynamic_pointer_cast<PersonalCenterViewController>(me->topViewController());
        ASSERT_TRUE(centre);
        // The first button found under the table head is taken as the one that opens the profile
        // page.
        auto header = harness.findAll<ui::Button>({ .root = centre->tableHead().get() });
        ASSERT_FALSE(header.empty());
        ASSERT_TRUE(harness.tap(header.front()));
        settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<PersonalCenterBaseInfoViewController>(me->topViewController()));
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; callers
    // assert on the returned pointer. It reads `me`, so launchToTheProfilePage must run first.
    std::shared_ptr<PersonalCenterModBaseInfoViewController> openEditor()
    {
        EXPECT_TRUE(harness.tapText("基本信息"));
        settle();
        auto editor = std::dynamic_pointer_cast<PersonalCenterModBaseInfoViewController>(me->topViewController());
        EXPECT_TRUE(editor);
        return editor;
    }

    // Set by launchToTheProfilePage; both helpers and the test read the top of this stack.
    std::shared_ptr<ui::NavigationController> me;
};

TEST_F(ProfileEditJourney, ClassAndRegionFromTheCentreThenASaveThatKeepsTheArea)
{
    apptest::LogCapture log;
    launchToTheProfilePage();
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "个人信息");
    EXPECT_EQ(server.lastRequestTo(kOwnerListPath)->param("infoId"), "1001");
    // The operator's stored region shows with two spaces between province and city, while a region
    // just picked shows with one space.
    EXPECT_EQ(editor->address()->text(), "广东省  深圳市") << "the demo owner record's region";
    EXPECT_EQ(editor->userName()->text(), "李雷");
    EXPECT_EQ(editor->property()->text(), "阳光物业");
    harness.snapshot("journey-profile-editor");

    // The customer class.
    ASSERT_TRUE(harness.tapText("客户属性"));
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<PersonalCenterCustomerClassViewController>(me->topViewController()));
    ASSERT_TRUE(harness.tapText("租户"));
    settle();
    ASSERT_EQ(me->topViewController(), editor);

    // The region, in the picker's two steps.
    ASSERT_TRUE(harness.tapText("所在地区"));
    settle();
    auto picker = std::dynamic_pointer_cast<PersonalCenterAreaSelectViewController>(me->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), "选择省份");
    harness.snapshot("journey-area-provinces");
    ASSERT_TRUE(harness.tapText("浙江省"));
    settle();
    EXPECT_EQ(picker->title(), "选择市");
    // The city list is asked for by the province's id, the same value that is later sent as
    // provinceId.
    EXPECT_EQ(server.lastRequestTo(kCityListPath)->param("parentId"), "330000");
    harness.snapshot("journey-area-cities");
    ASSERT_TRUE(harness.tapText("杭州市"));
    settle();
    ASSERT_EQ(me->topViewController(), editor);
    EXPECT_EQ(editor->address()->text(), "浙江省 杭州市");

    ASSERT_TRUE(harness.tap(editor->commitButton()));
    settle();
    auto save = server.lastRequestTo(kEditPath);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->params,
        (operatorstub::Fields { { "userId", "1001" }, { "userName", "李雷" }, { "sex", "1" }, { "property", "租户" },
            { "ownerPhone", "13800138000" }, { "provinceId", "330000" }, { "cityId", "330100" } }));
    EXPECT_EQ(toastText(), "修改成功");
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterBaseInfoViewController>(me->topViewController()));
    EXPECT_EQ(defaults().string("User_Area_Key"), "浙江省 杭州市");
    EXPECT_EQ(defaults().string("User_PropertyName_Key"), "租户");
    // Choosing the class replaces both the stored property name and its id; the signed-in record
    // had "P7".
    EXPECT_EQ(defaults().string("User_PropertyId_Key"), "P3");
    EXPECT_EQ(app->userArray().front()->area(), "浙江省 杭州市");

    // The next visit shows the region the operator stored; a save without choosing one keeps the area.
    editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->address()->text(), "浙江省  杭州市");
    EXPECT_EQ(editor->property()->text(), "租户");
    ASSERT_TRUE(harness.tap(editor->commitButton()));
    settle();
    // Two requests prove the second save was sent and not skipped as unchanged.
    EXPECT_EQ(server.requestsTo(kEditPath).size(), 2u);
    save = server.lastRequestTo(kEditPath);
    // An absent parameter reads as false, so the save without a new region omits both ids.
    EXPECT_FALSE(save->param("provinceId"));
    EXPECT_FALSE(save->param("cityId"));
    EXPECT_EQ(toastText(), "修改成功");
    EXPECT_EQ(defaults().string("User_Area_Key"), "浙江省 杭州市");
    auto stored = services.module<operatorstub::OwnerProfileService>().profile("1001");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->cityId, "330100");

    // The capture started at the top of the test, so nothing logged during the whole journey may
    // hold the resident's name or phone.
    for (auto* secret : { "李雷", "13800138000" })
        EXPECT_FALSE(log.contains(secret)) << secret;
}

}
