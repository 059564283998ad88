#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "tests/journeys/SignedInJourney.h"

#include <cerrno>

namespace journeytest {
namespace {

    // The phone's storage fills while the resident uses the app, and space is freed again later.
    class SettingsSaveJourney : public SignedInJourney {
    protected:
        void TearDown() override
        {
            foundation::UserDefaults::setWriteFault(0);
            SignedInJourney::TearDown();
        }

        // Opens the picker from the home page's title and chooses the estate; gives the home page.
        std::shared_ptr<HomeViewController> chooseEstate(const std::string& from, const std::string& to)
        {
            EXPECT_TRUE(harness.tapText(from));
            settle();
            EXPECT_EQ(homeStack->topViewController()->className(), "QCPChooseCityController");
            EXPECT_TRUE(harness.tapText(to));
            settle();
            return home;
        }

        // From tab "我", the profile page from the centre's header, and its "退出登录": the sign-in page is the root.
        void signOut()
        {
            auto me = openMeTab();
            ASSERT_TRUE(me);
            auto centre = std::dynamic_pointer_cast<PersonalCenterViewController>(me->topViewController());
            ASSERT_TRUE(centre);
            auto header = harness.findAll<ui::Button>({ .root = centre->tableHead().get() });
            ASSERT_FALSE(header.empty());
            ASSERT_TRUE(harness.tap(header.front()));
            settle();
            ASSERT_TRUE(std::dynamic_pointer_cast<PersonalCenterBaseInfoViewController>(me->topViewController()));
            ASSERT_TRUE(harness.tapText("退出登录"));
            settle();
        }

        // The sign-in page's "登录" with the test account it starts with: the tab shell is the root.
        void signIn()
        {
            auto stack = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
            auto page
                = stack ? std::dynamic_pointer_cast<PersonalCenterViewController>(stack->topViewController()) : nullptr;
            ASSERT_TRUE(page) << "signed out: the sign-in page is the root";
            ASSERT_TRUE(harness.tapText("登录", { .root = page->loginView().get() }));
            settle();
            ASSERT_TRUE(shell()) << toastText();
        }

        static void dismissToast() { AppToast::shareInstance()->removeFromSuperview(); }

        std::shared_ptr<ui::NavigationController> homeStack;
        std::shared_ptr<HomeViewController> home;
    };

    constexpr const char* kFullDisk = "手机存储空间已满，设置未能保存";
    constexpr const char* kNotSaved = "设置未能保存，请稍后重试";

    TEST_F(SettingsSaveJourney, AFailedSaveIsToldOnceForARunOfFailuresAndAgainOnceASaveWorked)
    {
        launch();
        settle();

        // Signing out saves the settings twice; the full disk is told once, in few words.
        foundation::UserDefaults::setWriteFault(ENOSPC);
        ASSERT_NO_FATAL_FAILURE(signOut());
        EXPECT_EQ(toastText(), kFullDisk);
        dismissToast();

        // Signing in saves again while the disk is still full: the run was told.
        ASSERT_NO_FATAL_FAILURE(signIn());
        EXPECT_NE(toastText(), kFullDisk);

        // Space is freed and the next sign-out saves; a failure after it starts a new run, told in the words of
        // its error.
        foundation::UserDefaults::setWriteFault(0);
        ASSERT_NO_FATAL_FAILURE(signOut());
        EXPECT_EQ(toastText(), "");
        EXPECT_EQ(defaults().saveError(), 0);
        foundation::UserDefaults::setWriteFault(EIO);
        ASSERT_NO_FATAL_FAILURE(signIn());
        EXPECT_EQ(toastText(), kNotSaved);
    }

    TEST_F(SettingsSaveJourney, AnEstateThatCannotBeSavedIsSaidAndNotShownAndTheNextChoiceSavesOnceSpaceIsFreed)
    {
        launch();
        settle();
        homeStack = openTab(0);
        ASSERT_TRUE(homeStack);
        home = std::dynamic_pointer_cast<HomeViewController>(homeStack->topViewController());
        ASSERT_TRUE(home);

        foundation::UserDefaults::setWriteFault(ENOSPC);
        chooseEstate("阳光花园", "西湖印象");
        EXPECT_EQ(toastText(), "手机存储空间已满，所选小区未能保存");
        EXPECT_EQ(homeStack->topViewController()->className(), "QCPChooseCityController")
            << "the choice is not made: the picker stays for another try";
        EXPECT_EQ(defaults().string("projectId"), "7");
        EXPECT_EQ(defaults().string("projectName"), "阳光花园");
        homeStack->popViewController(false);
        settle();
        EXPECT_EQ(home->projectId(), "7");
        EXPECT_EQ(home->titleButton()->title(ui::Normal), "阳光花园") << "the page shows what the next start has";
        defaults().reload();
        EXPECT_EQ(defaults().string("projectId"), "7");

        // Space is freed: the next choice is saved and shown.
        foundation::UserDefaults::setWriteFault(0);
        chooseEstate("阳光花园", "西湖印象");
        EXPECT_EQ(homeStack->topViewController(), home);
        EXPECT_EQ(home->titleButton()->title(ui::Normal), "西湖印象");
        defaults().reload();
        EXPECT_EQ(defaults().string("projectId"), "8");
        EXPECT_EQ(defaults().string("projectName"), "西湖印象");
    }

}
}
