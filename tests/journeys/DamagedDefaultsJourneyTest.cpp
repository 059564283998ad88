#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "centre/PersonalCenterViewController.h"
#include "platform/foundation/UserDefaultsFile.h"
#include "platform/ui/AlertView.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace journeytest {
namespace {

    constexpr const char* kDamagedNotice = "设置文件已损坏，已另存备查，能读出的设置已保留";
    constexpr const char* kSignInNotice = "登录信息未能读出，请重新登录";

    std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    // The first occurrence of `part` in `text` replaced; the test fails when there is none.
    std::string replaced(std::string text, const std::string& part, const std::string& by)
    {
        auto at = text.find(part);
        EXPECT_NE(at, std::string::npos) << part << " in " << text;
        if (at != std::string::npos)
            text.replace(at, part.size(), by);
        return text;
    }

    // The demo resident's defaults file, as the app saved it, damaged between two launches.
    class DamagedDefaultsJourney : public SignedInJourney {
    protected:
        // Saves the store, damages the file with `damage` and reads it as the next launch would; gives the
        // file as it was saved.
        std::string damageFile(const std::function<std::string(const std::string&)>& damage)
        {
            EXPECT_TRUE(defaults().synchronize());
            auto saved = readFile(defaults().file());
            std::ofstream(defaults().file(), std::ios::binary | std::ios::trunc) << damage(saved);
            defaults().reload();
            return saved;
        }

        // Launches and waits for the check of the cart file, after which the resident hears of damaged files.
        void launchAndSettle()
        {
            launch();
            DBOperation::Instance().waitForBackgroundOpen();
            settle();
        }

        // The app ends, saving what it holds, and starts again over the file it left.
        void restart()
        {
            dismissNotices();
            app.reset();
            EXPECT_TRUE(defaults().synchronize());
            defaults().reload();
            launchAndSettle();
        }

        static std::vector<std::string> notices()
        {
            std::vector<std::string> told;
            for (auto& alert : ui::AlertView::visibleAlerts())
                told.push_back(alert->message());
            return told;
        }

        static void dismissNotices()
        {
            for (auto& alert : ui::AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(0, false);
        }

        // The copies of damaged files beside the store, in the order of their names (the time they were found).
        static std::vector<std::filesystem::path> damagedCopies()
        {
            std::vector<std::filesystem::path> copies;
            for (auto& entry : std::filesystem::directory_iterator(defaults().file().parent_path()))
                if (entry.path().filename().string().starts_with("defaults.json.damaged"))
                    copies.push_back(entry.path());
            std::sort(copies.begin(), copies.end());
            return copies;
        }

        // Whether the app shows the sign-in page at its root: nobody is signed in.
        bool showsSignIn() const
        {
            auto stack = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
            return stack && std::dynamic_pointer_cast<PersonalCenterViewController>(stack->topViewController());
        }
    };

    TEST_F(DamagedDefaultsJourney, AStrayByteLosesNoSettingAndTheResidentIsToldOnce)
    {
        struct Case {
            const char* name;
            std::function<std::string(const std::string&)> damage;
        };
        const std::vector<Case> cases {
            { "a byte before the object", [](const std::string& text) { return "x" + text; } },
            { "a byte between two keys",
                [](const std::string& text) { return replaced(text, "\"User_Name_Key\"", "\x07\"User_Name_Key\""); } },
            { "a byte after a value",
                [](const std::string& text) { return replaced(text, "\"7\",", "\"7\" ~,"); } },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            for (auto& copy : damagedCopies())
                std::filesystem::remove(copy);
            auto saved = damageFile(c.damage);
            auto kept = foundation::UserDefaultsFile::read(saved).values;
            ASSERT_GE(kept.size(), 8u) << saved;

            launchAndSettle();
            ASSERT_TRUE(shell()) << "still signed in with the project: the tab shell";
            ASSERT_EQ(app->userArray().size(), 1u);
            EXPECT_EQ(app->userArray()[0]->userId(), "1001");
            EXPECT_EQ(notices(), std::vector<std::string> { kDamagedNotice });
            for (auto& [key, value] : kept)
                EXPECT_EQ(defaults().object(key), value) << key;
            auto copies = damagedCopies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(readFile(copies[0]), c.damage(saved)) << "the damaged file is kept as it was";

            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            EXPECT_TRUE(shell());
            for (auto& [key, value] : kept)
                EXPECT_EQ(defaults().object(key), value) << key;
            EXPECT_EQ(damagedCopies(), copies);
            dismissNotices();
            app.reset();
        }
    }

    TEST_F(DamagedDefaultsJourney, ASignInFlagOfAnotherKindSignsOutWithANoticeAndKeepsTheRest)
    {
        for (const char* flag : { "{\"v\": true}", "null", "[true]" }) {
            SCOPED_TRACE(flag);
            damageFile([flag](const std::string& text) {
                return replaced(text, "\"User_Logined\": true", std::string("\"User_Logined\": ") + flag);
            });

            launchAndSettle();
            EXPECT_TRUE(showsSignIn()) << "the flag does not read: signed out";
            EXPECT_EQ(notices(), std::vector<std::string> { kSignInNotice });
            EXPECT_EQ(LoginConfig::Instance().userID(), "") << "no half of the record is left behind";
            EXPECT_EQ(defaults().string("projectId"), "7");
            EXPECT_EQ(defaults().string("projectName"), "阳光花园");
            EXPECT_EQ(defaults().string("is_first"), "false");

            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            EXPECT_TRUE(showsSignIn());
            dismissNotices();
            app.reset();

            // The resident signs in again and the road goes on.
            ASSERT_TRUE(signInByPhone());
            EXPECT_TRUE(LoginConfig::Instance().userLogged());
            EXPECT_TRUE(notices().empty());
            app.reset();
        }
    }

    TEST_F(DamagedDefaultsJourney, ValuesThatDoNotReadAreCountedInTheNotice)
    {
        damageFile([](const std::string& text) {
            return replaced(replaced(text, "\"User_Logined\": true", "\"User_Logined\": tru"), "\"李雷\"", "\"李\x01雷\"");
        });

        launchAndSettle();
        EXPECT_TRUE(showsSignIn());
        EXPECT_EQ(notices(),
            std::vector<std::string> { std::string(kDamagedNotice) + "，另有2项设置未能读出；" + kSignInNotice });
        EXPECT_EQ(defaults().string("projectId"), "7") << "the keys after the damage are kept";
        EXPECT_EQ(defaults().string("is_first"), "false");

        restart();
        EXPECT_TRUE(notices().empty()) << "told once";
    }

    TEST_F(DamagedDefaultsJourney, ASecondDamageKeepsItsOwnCopyNamedByTheTime)
    {
        auto first = [](const std::string& text) { return "x" + text; };
        auto second = [](const std::string& text) { return replaced(text, "\"7\",", "\"7\" ~,"); };
        auto original = damageFile(first);
        launchAndSettle();
        EXPECT_EQ(notices(), std::vector<std::string> { kDamagedNotice });
        dismissNotices();
        app.reset();

        auto saved = damageFile(second);
        launchAndSettle();
        EXPECT_EQ(notices(), std::vector<std::string> { kDamagedNotice }) << "a new damage is told of again";
        EXPECT_TRUE(shell());

        auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), 2u);
        const std::regex named(R"(defaults\.json\.damaged-\d{8}-\d{6}(-\d+)?)");
        for (auto& copy : copies)
            EXPECT_TRUE(std::regex_match(copy.filename().string(), named)) << copy;
        EXPECT_EQ(readFile(copies[0]), first(original)) << "the first damage is kept as it was";
        EXPECT_EQ(readFile(copies[1]), second(saved));
    }

}
}
