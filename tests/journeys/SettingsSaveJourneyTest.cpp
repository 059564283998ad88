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

        std::shared_ptr<ui::NavigationController> homeStack;
        std::shared_ptr<HomeViewController> home;
    };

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
