#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "tests/journeys/FullStorage.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/SettingsWriteFault.h"
#include "tests/support/SmallDisk.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace journeytest {
namespace {

    // The phone's storage fills while the resident uses the app, and space is freed again later.
    class SettingsSaveJourney : public SignedInJourney {
    protected:
        void TearDown() override
        {
            testsupport::setSettingsWriteFault(0);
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

        // The store writes a change by itself half a second later: the clock stands still from now on, so that only
        // the saves the test makes meet the full disk, and what start-up changed is written before it fills.
        static void holdTheClock()
        {
            foundation::Clock::setNow(foundation::Clock::now());
            ASSERT_TRUE(defaults().synchronize());
        }

        std::shared_ptr<ui::NavigationController> homeStack;
        std::shared_ptr<HomeViewController> home;
    };

    constexpr const char* kFullDisk = "手机存储空间已满，设置未能保存";
    constexpr const char* kNotSaved = "设置未能保存，请稍后重试";
    constexpr const char* kSignOutNotSaved = "手机存储空间已满，退出登录尚未保存";

    TEST_F(SettingsSaveJourney, AFailedSaveIsToldOnceForARunOfFailuresAndAgainOnceASaveWorked)
    {
        launch();
        settle();
        holdTheClock();

        // The sign-out's save fails; the full disk is told once, in the sign-out's own words.
        testsupport::setSettingsWriteFault(ENOSPC);
        ASSERT_NO_FATAL_FAILURE(signOut());
        EXPECT_EQ(toastText(), kSignOutNotSaved);
        FullStorage::expectTold();
        dismissToast();

        // Signing in saves again while the disk is still full: the run was told.
        ASSERT_NO_FATAL_FAILURE(signIn());
        EXPECT_NE(toastText(), kFullDisk);
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

        // Space is freed and the next sign-out saves; a failure after it starts a new run, told in the words of
        // its error.
        testsupport::setSettingsWriteFault(0);
        ASSERT_NO_FATAL_FAILURE(signOut());
        EXPECT_EQ(toastText(), "");
        EXPECT_EQ(defaults().saveError(), 0);
        testsupport::setSettingsWriteFault(EIO);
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
        holdTheClock();

        testsupport::setSettingsWriteFault(ENOSPC);
        chooseEstate("阳光花园", "西湖印象");
        EXPECT_EQ(toastText(), "手机存储空间已满，所选小区未能保存");
        FullStorage::expectTold();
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
        testsupport::setSettingsWriteFault(0);
        chooseEstate("阳光花园", "西湖印象");
        EXPECT_EQ(homeStack->topViewController(), home);
        EXPECT_EQ(home->titleButton()->title(ui::Normal), "西湖印象");
        defaults().reload();
        EXPECT_EQ(defaults().string("projectId"), "8");
        EXPECT_EQ(defaults().string("projectName"), "西湖印象");
    }

    // A full disk under the settings, as the phone's storage fills: either the store's write call fails as a full
    // disk does, or (where the test may mount) the settings' folder is a real 4 MB tmpfs, filled up as dd would.
    enum class Disk { WriteFault, SmallTmpfs };

    class SignOutOnAFullDiskJourney : public SettingsSaveJourney, public ::testing::WithParamInterface<Disk> {
    protected:
        void SetUp() override
        {
            SettingsSaveJourney::SetUp();
            if (HasFatalFailure() || GetParam() != Disk::SmallTmpfs)
                return;
            std::string why;
            disk = testsupport::SmallDisk::mount(foundation::AppHome::preferences(), 4 << 20, why);
            if (!disk)
                GTEST_SKIP() << why;
        }

        void TearDown() override
        {
            SettingsSaveJourney::TearDown();
            disk.reset();
        }

        void fill()
        {
            if (disk)
                disk->fill();
            else
                testsupport::setSettingsWriteFault(ENOSPC);
        }

        void free()
        {
            if (disk)
                disk->free();
            else
                testsupport::setSettingsWriteFault(0);
        }

        // What the settings file says now, as the next start would read it.
        static bool fileSaysSignedIn()
        {
            foundation::UserDefaults file(defaults().file());
            return file.boolean("User_Logined") || file.object("User_UserId_Key");
        }

        // The app ends (saving nothing more: it is killed, or its last save fails too) and starts over the files it
        // left.
        void startAgain()
        {
            for (auto& alert : ui::AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
            dismissToast();
            app.reset();
            defaults().reload();
            launch();
            settle();
        }

        bool showsSignIn() const
        {
            auto stack = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
            return stack && std::dynamic_pointer_cast<PersonalCenterViewController>(stack->topViewController());
        }

        std::unique_ptr<testsupport::SmallDisk> disk;
    };

    // A sign-out that could not be saved is still a sign-out: the next start is signed out even when the disk was
    // never freed, and once space is freed the sign-out is written by whichever save comes first: the store's own
    // retry, the app's end, or the next change saved.
    TEST_P(SignOutOnAFullDiskJourney, TheSignOutHoldsAtTheNextStartAndIsWrittenOnceASaveCanBe)
    {
        using namespace std::chrono_literals;
        foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'800'000'000 } });
        struct Case {
            const char* name;
            // Frees the space and lets the app write what it holds; false: the space never comes back.
            std::function<void()> spaceComesBack;
        };
        const Case cases[] = {
            { "the disk stays full", nullptr },
            { "the store's retry",
                [this] {
                    free();
                    foundation::Clock::advance(15s);
                    settle();
                } },
            { "the app's end",
                [this] {
                    free();
                    app->applicationWillTerminate();
                } },
            { "the next change saved",
                [this] {
                    free();
                    defaults().setString("soundEffectSwitch", "1");
                    EXPECT_TRUE(defaults().synchronize());
                } },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Signed in, with the space free. The settings take more than the page the sign-in's ticket frees when
            // it is removed: on a real disk that page alone would let the sign-out be saved.
            defaults().setString("journey_padding", std::string(12 * 1024, 'x'));
            LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
            ASSERT_TRUE(defaults().synchronize());
            startAgain();
            ASSERT_TRUE(shell()) << "signed in";

            fill();
            ASSERT_NO_FATAL_FAILURE(signOut());
            EXPECT_TRUE(showsSignIn());
            EXPECT_EQ(toastText(), kSignOutNotSaved) << "the sign-out, not the settings, is not saved yet";
            FullStorage::expectTold();
            EXPECT_FALSE(LoginConfig::Instance().userLogged());
            EXPECT_TRUE(fileSaysSignedIn()) << "the full disk took nothing";

            if (c.spaceComesBack) {
                c.spaceComesBack();
                EXPECT_FALSE(fileSaysSignedIn()) << "written as soon as a save could be";
                EXPECT_EQ(defaults().saveError(), 0);
            }
            startAgain();
            EXPECT_TRUE(showsSignIn()) << "the next start is signed out";
            EXPECT_FALSE(shell());
            EXPECT_EQ(LoginConfig::Instance().userID(), "");
            if (c.spaceComesBack)
                EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "the resident signed out: nothing to tell";
            else
                FullStorage::expectTold(); // of the new run, whose first write fails as well
            if (!c.spaceComesBack) {
                // Freed at last, the start's sign-out is written too, and it stays signed out for good.
                free();
                EXPECT_TRUE(defaults().synchronize());
                EXPECT_FALSE(fileSaysSignedIn());
                startAgain();
                EXPECT_TRUE(showsSignIn());
            }
            free();
        }
    }

    INSTANTIATE_TEST_SUITE_P(FullDisk, SignOutOnAFullDiskJourney, ::testing::Values(Disk::WriteFault, Disk::SmallTmpfs),
        [](const ::testing::TestParamInfo<Disk>& info) {
            return info.param == Disk::WriteFault ? std::string("WriteFault") : std::string("SmallTmpfs");
        });

}
}
