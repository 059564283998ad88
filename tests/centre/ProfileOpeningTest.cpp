/*
 * Checks that tapping the personal centre's header opens the profile page and that an avatar
 * handed back through the profile's delegate reaches the centre. SetUp answers the
 * building-location request with an empty list and signs in user 1001 before the page is shown.
 * The test opens the profile, sets an avatar through the delegate, then reopens the profile to see
 * that it starts from that avatar.
 */
#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/ImageView.h"
#include "tests/centre/PersonalCenterFixture.h"

#include <gtest/gtest.h>

namespace {

class ProfileOpeningTest : public apptest::PersonalCenterFixture {
protected:
    void SetUp() override
    {
        PersonalCenterFixture::SetUp();
        // The building-location request gets an empty list rather than going unanswered.
        server.script("kvtapp/rest/crmServiceInfo/crmBuildLocation", apptest::xmlList("buildingLocation", {}));
        Record user { { "userId", "1001" }, { "userName", "李雷" } };
        // The user is saved and added to the app's user list before showPage, so the page is built
        // with a signed-in user.
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
        showPage();
        settle();
    }

    std::shared_ptr<PersonalCenterBaseInfoViewController> profile()
    {
        // Yields null when the top page is anything else, so ASSERT_TRUE on the result fails if
        // the header opened a different page.
        return std::dynamic_pointer_cast<PersonalCenterBaseInfoViewController>(navigation->topViewController());
    }
};

TEST_F(ProfileOpeningTest, HeaderOpensTheProfileWhichHandsTheNewAvatarBack)
{
    page->loginClick();
    auto opened = profile();
    ASSERT_TRUE(opened);
    EXPECT_EQ(kits::Statistics::shared().events().back().name, "login_mobile");
    EXPECT_TRUE(opened->myAvatarImg().isEmpty()) << "no picture handed back yet";
    // The delegate is held weakly, so lock() gives null if the centre page no longer exists.
    auto delegate = opened->delegate().lock();
    ASSERT_TRUE(delegate);

    // A 4×4 image has 16 pixels, so the vector of 16 identical values fills it with one colour.
    auto uploaded = ui::Image::fromPixels(4, 4, std::vector<uint32_t>(16, 0xff3366ccu));
    delegate->setMyAvatarImg(uploaded);
    EXPECT_EQ(page->myAvatar(), uploaded);
    EXPECT_EQ(page->headIcon()->image(), uploaded) << "the header shows the new avatar";

    // Opened again, the profile starts from the picture the centre now has.
    navigation->popViewController(false);
    // Layout runs before the second tap so the header is back on screen to be tapped.
    window->layoutIfNeeded();
    page->loginClick();
    ASSERT_TRUE(profile());
    EXPECT_EQ(profile()->myAvatarImg(), uploaded);
}

}
