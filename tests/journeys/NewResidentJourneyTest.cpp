#include "account/PersonalCenterSuggestViewController.h"
#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "account/profile/PersonalCenterModBaseInfoViewController.h"
#include "app/AppToast.h"
#include "app/LoginConfig.h"
#include "centre/PersonalCenterViewController.h"
#include "checkout/CommitResultViewController.h"
#include "home/repairs/PostRepairEditViewController.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "server/RepairService.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/journeys/StandInJourney.h"

#include <gtest/gtest.h>

namespace {

// A phone the operator does not know signs in by SMS code, which registers a new resident; that resident then
// saves the profile, changes the avatar, sends a suggestion and posts a repair, each taken as a seeded
// resident's would be.
class NewResidentJourney : public journeytest::StandInJourney {
protected:
    // Photo uploads may take longer than a page's replies.
    void settle() { StandInJourney::settle(std::chrono::seconds(10)); }

    template<class Page> std::shared_ptr<Page> top(const std::shared_ptr<ui::NavigationController>& tab)
    {
        return std::dynamic_pointer_cast<Page>(tab->topViewController());
    }

    void typeInto(const std::shared_ptr<ui::View>& field, const std::string& text)
    {
        ASSERT_TRUE(harness.tap(field));
        ASSERT_TRUE(harness.type(text));
    }

    // Whatever the app said last: a toast, or the text of an alert on screen.
    std::string said()
    {
        if (auto alert = ui::AlertView::visibleAlerts(); !alert.empty())
            return alert.back()->title() + " " + alert.back()->message();
        return toastText();
    }
};

TEST_F(NewResidentJourney, ANewResidentSavesTheProfileAvatarSuggestionAndRepair)
{
    ASSERT_TRUE(signInWithSmsCode("13912345678"));
    auto userId = LoginConfig::Instance().userID();
    ASSERT_FALSE(userId.empty());
    EXPECT_NE(userId, "1001") << "a resident of their own";

    // The profile: "我" → the header → "基本信息" → 保存.
    auto me = openMeTab();
    ASSERT_TRUE(me);
    auto centre = top<PersonalCenterViewController>(me);
    ASSERT_TRUE(centre);
    auto header = harness.findAll<ui::Button>({ .root = centre->tableHead().get() });
    ASSERT_FALSE(header.empty());
    ASSERT_TRUE(harness.tap(header.front()));
    settle();
    auto profile = top<PersonalCenterBaseInfoViewController>(me);
    ASSERT_TRUE(profile);
    ASSERT_TRUE(harness.tapText("基本信息"));
    settle();
    auto editor = top<PersonalCenterModBaseInfoViewController>(me);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->userName()->text(), "13912345678") << "the profile the sign-in registered";
    editor->userName()->setText("");
    typeInto(editor->userName(), "韩梅梅");
    editor->userName()->resignFirstResponder();
    ASSERT_TRUE(harness.tap(editor->commitButton()));
    settle();
    EXPECT_EQ(said(), "修改成功");
    ASSERT_EQ(top<PersonalCenterBaseInfoViewController>(me), profile);

    // The avatar, from the album.
    ASSERT_TRUE(harness.tapText("头像"));
    ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
    settle();
    auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(profile->presentedViewController());
    ASSERT_TRUE(picker);
    picker->pick(phototest::quarteredPhoto(120, 90));
    settle();
    EXPECT_EQ(said(), "头像更新成功");

    // A suggestion: "我" → "关于我们" → "改进建议".
    me->popToRootViewController(false);
    settle();
    // The avatar's toast shows over the menu for a while; the resident scrolls once it has gone.
    AppToast::shareInstance()->removeFromSuperview();
    harness.revealText("关于我们");
    ASSERT_TRUE(harness.tapText("关于我们"));
    settle();
    ASSERT_TRUE(harness.tapText("改进建议"));
    settle();
    auto suggestion = top<PersonalCenterSuggestViewController>(me);
    ASSERT_TRUE(suggestion);
    typeInto(suggestion->remarks(), "希望周末延长快递柜的开放时间");
    suggestion->remarks()->resignFirstResponder();
    ASSERT_TRUE(harness.tap(suggestion->suggestBtn()));
    ASSERT_TRUE(harness.pressAlertButton("物业改进建议"));
    ASSERT_TRUE(harness.tap(suggestion->submitBtn()));
    ASSERT_TRUE(harness.runUntil([&] { return !suggestion->isSubmitting(); }));
    settle();
    EXPECT_EQ(said(), "提交成功");

    // A repair from the home tab, with a photo.
    me->popToRootViewController(false);
    settle();
    auto home = openTab(0);
    ASSERT_TRUE(home);
    ASSERT_TRUE(harness.tapText("工程报修"));
    settle();
    ASSERT_TRUE(harness.tapText("水电维修"));
    settle();
    auto repair = top<PostRepairEditViewController>(home);
    ASSERT_TRUE(repair);
    typeInto(repair->remarks(), "厨房水管漏水");
    typeInto(repair->nameTextField(), "韩梅梅");
    typeInto(repair->telTextfield(), "13912345678");
    typeInto(repair->adressTextField(), "3栋1单元1202");
    repair->adressTextField()->resignFirstResponder();
    ASSERT_TRUE(harness.tap(repair->img(1)));
    ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
    settle();
    auto repairPicker = std::dynamic_pointer_cast<media::ImagePickerController>(repair->presentedViewController());
    ASSERT_TRUE(repairPicker);
    repairPicker->pick(phototest::quarteredPhoto(90, 120));
    settle();
    ASSERT_TRUE(harness.tap(repair->submitBtn()));
    settle();
    EXPECT_TRUE(top<CommitResultViewController>(home)) << said();
    auto post = server.lastRequestTo(operatorstub::RepairService::kPostPath);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->param("userId"), userId);
}

}
