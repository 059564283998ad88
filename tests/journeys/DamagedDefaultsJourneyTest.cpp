#include "account/pickers/ProjectChoice.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "centre/PersonalCenterViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsFile.h"
#include "platform/ui/AlertView.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace journeytest {
namespace {

    constexpr const char* kDamagedNotice = "设置文件已损坏，已另存备查，能读出的设置已保留";
    // What is told when nothing of the file could be read: no setting was kept.
    constexpr const char* kAllLostNotice = "设置文件已损坏，已另存备查，原有的设置均未能读出";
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

        // damageFile() over the resident signed in with the project chosen, as each case starts.
        void damageSignedInFile(const std::function<std::string(const std::string&)>& damage)
        {
            LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
            defaults().setString("is_first", "false");
            defaults().setString("projectId", "7");
            defaults().setString("projectName", "阳光花园");
            LoginConfig::sealProjectChoice();
            damageFile(damage);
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

        // The sign-in's ticket beside the file.
        static std::filesystem::path ticket() { return defaults().file().parent_path() / "sign-in.check"; }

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
            { "a byte after a value", [](const std::string& text) { return replaced(text, "\"7\",", "\"7\" ~,"); } },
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
        // A text is of another kind too, whichever way it reads.
        for (const char* flag : { "{\"v\": true}", "null", "[true]", "\"yes\"", "\"no\"" }) {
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
            return replaced(
                replaced(text, "\"User_Logined\": true", "\"User_Logined\": tru"), "\"李雷\"", "\"李\x01雷\"");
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

    // A count is said only where the file shows every setting that did not read; where the rest of the file could
    // not be read, the notice says that the settings after the damage are lost.
    TEST_F(DamagedDefaultsJourney, TheNoticeGivesACountOnlyWhereTheFileShowsWhatWasLost)
    {
        const std::string restLost = std::string(kDamagedNotice) + "，损坏处之后的设置未能读出";
        struct Case {
            const char* name;
            std::function<std::string(const std::string&)> damage;
            std::vector<std::string> told;
            bool signedIn;
        };
        const std::vector<Case> cases {
            // The resident's name is lost with its key: the record is not whole.
            { "a control byte inside a key",
                [](const std::string& text) { return replaced(text, "\"User_Name_Key\"", "\"User_Na\x01me_Key\""); },
                { std::string(kDamagedNotice) + "，另有1项设置未能读出；" + kSignInNotice }, false },
            // The flag comes before the name in the file; the resident's id and account come after it.
            { "a file cut inside a value",
                [](const std::string& text) { return text.substr(0, text.find("\"李雷\"") + 4); },
                { restLost + "；" + kSignInNotice }, false },
            { "3,000 random bytes",
                [](const std::string&) {
                    std::mt19937 random(20261214);
                    std::string bytes(3000, '\0');
                    for (auto& byte : bytes)
                        byte = static_cast<char>(random() & 0xFF);
                    return bytes;
                },
                { kAllLostNotice }, false },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            damageSignedInFile(c.damage);

            launchAndSettle();
            EXPECT_EQ(notices(), c.told);
            EXPECT_EQ(LoginConfig::Instance().userLogged(), c.signedIn);
            if (c.signedIn) {
                EXPECT_TRUE(shell());
                EXPECT_EQ(LoginConfig::Instance().userID(), "1001");
            }

            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            dismissNotices();
            app.reset();
        }
    }

    // The sign-in record is whole or none: a flag that survives damage without the resident's id or account signs
    // out and says so.
    TEST_F(DamagedDefaultsJourney, ASignInWithoutTheResidentsIdOrAccountSignsOutWithANotice)
    {
        struct Case {
            const char* name;
            std::function<std::string(const std::string&)> damage;
            std::vector<std::string> told;
        };
        const std::vector<Case> cases {
            { "a file cut after the flag",
                [](const std::string& text) {
                    const std::string flag = "\"User_Logined\": true,";
                    return text.substr(0, text.find(flag) + flag.size());
                },
                { std::string(kDamagedNotice) + "，损坏处之后的设置未能读出；" + kSignInNotice } },
            { "the id's value damaged",
                [](const std::string& text) {
                    return replaced(text, "\"User_UserId_Key\": \"1001\"",
                        "\"User_UserId_Key\": \"10\x01"
                        "01\"");
                },
                { std::string(kDamagedNotice) + "，另有1项设置未能读出；" + kSignInNotice } },
            { "the account's key damaged",
                [](const std::string& text) {
                    return replaced(text, "\"User_UserAccount_Key\"",
                        "\"User_User\x01"
                        "Account_Key\"");
                },
                { std::string(kDamagedNotice) + "，另有1项设置未能读出；" + kSignInNotice } },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            damageSignedInFile(c.damage);
            EXPECT_TRUE(defaults().boolean("User_Logined")) << "the flag survives";

            launchAndSettle();
            EXPECT_EQ(notices(), c.told);
            EXPECT_FALSE(LoginConfig::Instance().userLogged());
            EXPECT_EQ(LoginConfig::Instance().userID(), "") << "no half of the record is left behind";
            EXPECT_EQ(LoginConfig::Instance().userName(), "");
            EXPECT_TRUE(app->userArray().empty());

            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            EXPECT_FALSE(LoginConfig::Instance().userLogged());
            dismissNotices();
            app.reset();
        }
    }

    // Past the readers' bounds a settings file is damage, told as other damage is: a setting nested 100,000 deep once
    // overflowed the stack at every start, a link to /dev/zero was read for gigabytes, a 200 MB file took seconds.
    TEST_F(DamagedDefaultsJourney, ASettingsFilePastTheReadersBoundsIsDamageThatIsTold)
    {
        auto withMember = [](const std::string& value) {
            return [value](const std::filesystem::path& path, const std::string& text) {
                std::ofstream(path, std::ios::binary | std::ios::trunc) << "{\"deep\": " + value + "," + text.substr(1);
            };
        };
        std::string objects;
        for (int i = 0; i < 300000; ++i)
            objects += "{\"a\":";
        objects += "1" + std::string(300000, '}');
        struct Case {
            const char* name;
            std::function<void(const std::filesystem::path&, const std::string&)> harm;
            std::vector<std::string> told;
            bool signedIn;
        };
        const std::vector<Case> cases {
            { "a setting 100,000 lists deep", withMember(std::string(100000, '[') + std::string(100000, ']')),
                { std::string(kDamagedNotice) + "，另有1项设置未能读出" }, true },
            // The objects hold keys of their own, so how many settings they held is not known.
            { "a setting of 300,000 nested objects", withMember(objects), { kDamagedNotice }, true },
            { "a file of 5 MB",
                [](const std::filesystem::path& path, const std::string& text) {
                    std::ofstream(path, std::ios::binary | std::ios::trunc)
                        << "{\"pad\": \"" + std::string(5 << 20, 'x') + "\"," + text.substr(1);
                },
                { kAllLostNotice }, false },
            { "a link to /dev/zero",
                [](const std::filesystem::path& path, const std::string&) {
                    std::filesystem::remove(path);
                    std::filesystem::create_symlink("/dev/zero", path);
                },
                { kAllLostNotice }, false },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            for (auto& copy : damagedCopies())
                std::filesystem::remove(copy);
            LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
            defaults().setString("is_first", "false");
            defaults().setString("projectId", "7");
            // Chosen as the estate pickers choose: with its check.
            LoginConfig::sealProjectChoice();
            ASSERT_TRUE(defaults().synchronize());
            c.harm(defaults().file(), readFile(defaults().file()));
            defaults().reload();

            launchAndSettle();
            EXPECT_EQ(notices(), c.told);
            EXPECT_EQ(damagedCopies().size(), 1u) << "kept aside";
            EXPECT_EQ(LoginConfig::Instance().userLogged(), c.signedIn);
            if (c.signedIn) {
                EXPECT_TRUE(shell());
                EXPECT_EQ(LoginConfig::Instance().userID(), "1001");
                EXPECT_EQ(defaults().string("projectId"), "7");
            }

            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            EXPECT_EQ(LoginConfig::Instance().userLogged(), c.signedIn);
            dismissNotices();
            app.reset();
        }
    }

    // One changed byte that leaves the file whole JSON: nothing reads as damaged, yet the record is not what was signed
    // in. The check written with the record finds it at the start, and a flag without the resident's id never holds.
    TEST_F(DamagedDefaultsJourney, ARecordThatDoesNotMatchItsCheckSignsOutWithANotice)
    {
        struct Case {
            const char* name;
            const char* part;
            const char* by;
        };
        const Case cases[] = {
            { "the id's key renamed", "\"User_UserId_Key\"", "\"UseU_UserId_Key\"" },
            { "the account's key renamed", "\"User_UserAccount_Key\"", "\"User_UserAccount_key\"" },
            { "the id another number", "\"User_UserId_Key\": \"1001\"", "\"User_UserId_Key\": \"1003\"" },
            { "the id another text", "\"User_UserId_Key\": \"1001\"", "\"User_UserId_Key\": \"10p1\"" },
            { "the account another number", "\"13800138000\"", "\"13800138001\"" },
            { "the check itself", "\"User_SignInCheck_Key\": \"", "\"User_SignInCheck_Key\": \"0" },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            damageSignedInFile([&c](const std::string& text) { return replaced(text, c.part, c.by); });
            EXPECT_TRUE(defaults().boolean("User_Logined"));
            EXPECT_EQ(defaults().takeProblem(), foundation::UserDefaults::Problem::None) << "the file reads whole";

            launchAndSettle();
            EXPECT_TRUE(showsSignIn()) << "signed out";
            EXPECT_EQ(notices(), std::vector<std::string> { kSignInNotice });
            EXPECT_FALSE(LoginConfig::Instance().userLogged());
            EXPECT_EQ(LoginConfig::Instance().userID(), "") << "no half of the record is left behind";
            EXPECT_TRUE(app->userArray().empty());
            EXPECT_EQ(defaults().string("projectId"), "7");

            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            EXPECT_TRUE(showsSignIn());
            dismissNotices();
            app.reset();
        }
    }

    // Every key of the record is held to a check: a phone, the estate's name or the kind of sign-in that reads other
    // than it was kept signs out with the same notice as a changed id. Edits made through the app keep it whole.
    TEST_F(DamagedDefaultsJourney, EveryKeyOfTheRecordIsHeldToItsCheck)
    {
        Record resident { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" },
            { "ownerPhone", "13900139000" }, { "ownerCall", "13700137000" }, { "propertyName", "阳光花园物业" },
            { "sex", "1" }, { "propertyId", "31" }, { "area", "西湖区" }, { "filePath", "/files/a.png" },
            { "openfireAccount", "lilei1001" }, { "currentIntegral", "120" }, { "membersLevel", "2" } };
        auto signInFully = [&] {
            LoginConfig::Instance().saveUserInfo(resident, 2);
            defaults().setString("is_first", "false");
            defaults().setString("projectId", "7");
            defaults().setString("projectName", "阳光花园");
            LoginConfig::sealProjectChoice();
        };
        struct Case {
            const char* name;
            const char* part;
            const char* by;
        };
        const Case cases[] = {
            { "the owner phone", "\"13900139000\"", "\"13900139001\"" },
            { "the bound phone", "\"13700137000\"", "\"13700137600\"" },
            { "the estate's name", "\"阳光花园物业\"", "\"阳光花园物亚\"" },
            { "the sign-in kind", "\"User_LoginType_Key\": 2", "\"User_LoginType_Key\": 3" },
            { "the sex's key renamed", "\"User_Sex_Key\"", "\"User_Sex_Kez\"" },
            { "the name", "\"李雷\"", "\"李雪\"" },
            { "the property's id", "\"31\"", "\"32\"" },
            { "the area", "\"西湖区\"", "\"西湖县\"" },
            { "the avatar", "\"/files/a.png\"", "\"/files/b.png\"" },
            { "the chat account", "\"lilei1001\"", "\"lilei1002\"" },
            { "the points", "\"120\"", "\"920\"" },
            { "the member level", "\"User_MembersLevel_Key\": \"2\"", "\"User_MembersLevel_Key\": \"9\"" },
            { "the record's check itself", "\"User_RecordCheck_Key\": \"", "\"User_RecordCheck_Key\": \"0" },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            signInFully();
            damageFile([&c](const std::string& text) { return replaced(text, c.part, c.by); });
            EXPECT_EQ(defaults().takeProblem(), foundation::UserDefaults::Problem::None) << "the file reads whole";

            launchAndSettle();
            EXPECT_TRUE(showsSignIn()) << "signed out";
            EXPECT_EQ(notices(), std::vector<std::string> { kSignInNotice });
            EXPECT_FALSE(LoginConfig::Instance().getOwnerPhone());
            EXPECT_FALSE(LoginConfig::Instance().getBindPhone());
            EXPECT_EQ(LoginConfig::Instance().userID(), "");
            EXPECT_EQ(defaults().string("projectId"), "7");
            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            dismissNotices();
            app.reset();
        }

        // The resident's own edits keep the record whole from one start to the next.
        signInFully();
        LoginConfig::Instance().saveBindPhone(std::string("13600136000"));
        LoginConfig::Instance().setUserIcon(std::string("http://127.0.0.1/a.png"));
        auto user = LoginConfig::Instance().getUserInfo();
        user->setOwnerPhone(std::string("13500135000"));
        user->setPropertyName(std::string("西湖印象物业"));
        LoginConfig::Instance().saveUserBase(*user);
        damageFile([](const std::string& text) { return text; });
        launchAndSettle();
        EXPECT_TRUE(shell());
        EXPECT_TRUE(notices().empty());
        EXPECT_EQ(LoginConfig::Instance().getBindPhone(), "13600136000");
        EXPECT_EQ(LoginConfig::Instance().getOwnerPhone(), "13500135000");
        dismissNotices();
        app.reset();

        // A record kept by an app from before the checks carries none of them, and no ticket: taken as it reads, and
        // held to them from then on.
        signInFully();
        damageFile([](const std::string& text) {
            auto cut = text;
            for (const char* key :
                { "\"User_RecordCheck_Key\"", "\"User_SignInCheck_Key\"", "\"User_ProjectCheck_Key\"" }) {
                auto at = cut.find(key);
                EXPECT_NE(at, std::string::npos) << cut;
                cut = cut.substr(0, at) + cut.substr(cut.find('\n', at) + 1);
            }
            std::filesystem::remove(defaults().file().parent_path() / "sign-in.check");
            return cut;
        });
        ASSERT_EQ(defaults().takeProblem(), foundation::UserDefaults::Problem::None) << readFile(defaults().file());
        ASSERT_FALSE(defaults().object("User_RecordCheck_Key"));
        launchAndSettle();
        EXPECT_TRUE(shell()) << "taken as it reads";
        EXPECT_TRUE(notices().empty());
        EXPECT_EQ(LoginConfig::Instance().getOwnerPhone(), "13900139000");
        dismissNotices();
        app.reset();
        damageFile([](const std::string& text) { return replaced(text, "\"13900139000\"", "\"13900139001\""); });
        launchAndSettle();
        EXPECT_TRUE(showsSignIn());
        EXPECT_EQ(notices(), std::vector<std::string> { kSignInNotice });
    }

    // While the sign-in's check stands, the record's and the estate's checks were written with it: one that is missing
    // (its key renamed by a flipped bit) is a failed check, never a record from before the checks sealed again under
    // what it now reads.
    TEST_F(DamagedDefaultsJourney, ACheckRenamedAwayWhileTheSignInsCheckStandsSignsOut)
    {
        Record resident { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" },
            { "ownerCall", "13700137000" }, { "area", "西湖区" }, { "currentIntegral", "120" } };
        struct Case {
            const char* name;
            const char* check;
            const char* part;
            const char* by;
        };
        const Case cases[] = {
            { "the name", "User_RecordCheck_Key", "\"李雷\"", "\"李雪\"" },
            { "the bound phone", "User_RecordCheck_Key", "\"13700137000\"", "\"13700137600\"" },
            { "the points", "User_RecordCheck_Key", "\"120\"", "\"1r0\"" },
            { "the area's key", "User_RecordCheck_Key", "\"User_Area_Key\"", "\"User_Arda_Key\"" },
            { "nothing else", "User_RecordCheck_Key", "", "" },
            { "the estate's id", "User_ProjectCheck_Key", "\"projectId\"", "\"projectIl\"" },
            { "the estate's name", "User_ProjectCheck_Key", "\"阳光花园\"", "\"阳光花囥\"" },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            LoginConfig::Instance().saveUserInfo(resident, 2);
            defaults().setString("is_first", "false");
            ASSERT_TRUE(ProjectChoice::store(std::string("7"), std::string("阳光花园"), std::string("QR-7")));
            damageFile([&c](const std::string& text) {
                std::string key = c.check;
                auto renamed = key;
                renamed[renamed.size() - 2] ^= 0x01;
                auto damaged = replaced(text, "\"" + key + "\"", "\"" + renamed + "\"");
                return *c.part ? replaced(damaged, c.part, c.by) : damaged;
            });
            ASSERT_EQ(defaults().takeProblem(), foundation::UserDefaults::Problem::None) << "the file reads whole";
            ASSERT_FALSE(defaults().object(c.check));

            launchAndSettle();
            EXPECT_TRUE(showsSignIn()) << "signed out";
            EXPECT_EQ(notices(), std::vector<std::string> { kSignInNotice });
            EXPECT_EQ(LoginConfig::Instance().userID(), "");
            EXPECT_NE(LoginConfig::Instance().userName(), "李雪") << "never kept under the changed value";
            EXPECT_FALSE(defaults().object("User_RecordCheck_Key")) << "never sealed again";
            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            EXPECT_TRUE(showsSignIn());
            dismissNotices();
            app.reset();
        }
    }

    // A file that was not whole was salvaged, even when every member it names still read: a check missing from it is a
    // failed check.
    TEST_F(DamagedDefaultsJourney, ACheckMissingFromAFileThatWasNotWholeSignsOut)
    {
        damageSignedInFile([](const std::string& text) {
            auto at = text.find("\"User_SignInCheck_Key\"");
            EXPECT_NE(at, std::string::npos) << text;
            std::filesystem::remove(defaults().file().parent_path() / "sign-in.check");
            // The check's member gone, and a stray byte that holds no quote where it was.
            return text.substr(0, at) + "#\n" + text.substr(text.find('\n', at) + 1);
        });
        ASSERT_EQ(defaults().takeProblem(), foundation::UserDefaults::Problem::Damaged);
        ASSERT_EQ(defaults().lostCount(), 0u) << "nothing named was lost";
        ASSERT_EQ(defaults().loss(), foundation::UserDefaultsFile::Loss::Counted);
        ASSERT_TRUE(defaults().salvaged());

        launchAndSettle();
        EXPECT_TRUE(showsSignIn()) << "signed out";
        auto told = notices();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(kSignInNotice), std::string::npos) << told[0];
        EXPECT_EQ(LoginConfig::Instance().userID(), "");
    }

    // A closing quote damaged can lose a key together with the record's check when the file is salvaged: a missing
    // check in a salvaged file is a failed check, signed out with the notice, never taken for a record from before
    // the check and sealed again.
    TEST_F(DamagedDefaultsJourney, ACheckLostWithTheKeysItChecksSignsOut)
    {
        // The closing quote of a text value, after `key`, with one bit changed.
        auto flipClosingQuote = [](const std::string& key) {
            return [key](const std::string& text) {
                auto at = text.find("\"" + key + "\": \"");
                EXPECT_NE(at, std::string::npos) << key << " in " << text;
                auto close = text.find('"', at + key.size() + 5);
                std::string damaged = text;
                damaged[close] = '"' ^ 0x01;
                return damaged;
            };
        };
        for (const char* key : { "User_PropertyName_Key", "User_RecordCheck_Key", "User_SignInCheck_Key" }) {
            SCOPED_TRACE(key);
            LoginConfig::Instance().saveUserInfo(
                Record { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" },
                    { "ownerPhone", "13900139000" }, { "propertyName", "阳光花园物业" }, { "sex", "1" } },
                2);
            defaults().setString("is_first", "false");
            defaults().setString("projectId", "7");
            defaults().setString("projectName", "阳光花园");
            damageFile(flipClosingQuote(key));
            ASSERT_GT(defaults().lostCount(), 0u) << "salvaged, with keys lost";

            launchAndSettle();
            EXPECT_TRUE(showsSignIn()) << "signed out";
            auto told = notices();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find(kSignInNotice), std::string::npos) << told[0];
            EXPECT_EQ(LoginConfig::Instance().userID(), "");
            EXPECT_FALSE(defaults().object("User_RecordCheck_Key")) << "never sealed again";
            restart();
            EXPECT_TRUE(showsSignIn());
            EXPECT_TRUE(notices().empty()) << "told once";
            dismissNotices();
            app.reset();
        }
    }

    // The chosen estate is held to a check of its own, written with each choice: a byte changed in its name (or its id)
    // signs out with the same notice, and the choice goes with it, so that it is chosen again rather than shown wrong.
    // A choice kept without its check (by an app from before it) is taken as it reads once and held to it from then on.
    TEST_F(DamagedDefaultsJourney, TheChosenEstateIsHeldToItsCheck)
    {
        auto signInAndChoose = [&] {
            LoginConfig::Instance().saveUserInfo(signedInUser(), 2);
            defaults().setString("is_first", "false");
            ASSERT_TRUE(ProjectChoice::store(std::string("7"), std::string("阳光花园"), std::string("QR-7")));
        };
        struct Case {
            const char* name;
            const char* part;
            const char* by;
        };
        const Case cases[] = {
            { "the estate's name", "\"阳光花园\"", "\"阳光花囥\"" },
            { "the estate's id", "\"projectId\": \"7\"", "\"projectId\": \"8\"" },
            { "the check itself", "\"User_ProjectCheck_Key\": \"", "\"User_ProjectCheck_Key\": \"0" },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            signInAndChoose();
            damageFile([&c](const std::string& text) { return replaced(text, c.part, c.by); });
            ASSERT_EQ(defaults().takeProblem(), foundation::UserDefaults::Problem::None) << "the file reads whole";

            launchAndSettle();
            EXPECT_TRUE(showsSignIn()) << "signed out";
            EXPECT_EQ(notices(), std::vector<std::string> { kSignInNotice });
            EXPECT_EQ(LoginConfig::Instance().userID(), "");
            EXPECT_FALSE(defaults().object("projectName")) << "no estate shown under a name it does not have";
            EXPECT_FALSE(defaults().object("projectId"));
            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            dismissNotices();
            app.reset();
        }

        // A choice made through the picker reads whole from one start to the next.
        signInAndChoose();
        damageFile([](const std::string& text) { return text; });
        launchAndSettle();
        EXPECT_TRUE(shell());
        EXPECT_TRUE(notices().empty());
        EXPECT_EQ(defaults().string("projectName"), "阳光花园");
        dismissNotices();
        app.reset();

        // A choice without its check, kept by an app from before the checks with a record of its own: taken as it
        // reads, and held to it from then on.
        damageFile([](const std::string& text) {
            auto cut = text;
            for (const char* key :
                { "\"User_RecordCheck_Key\"", "\"User_SignInCheck_Key\"", "\"User_ProjectCheck_Key\"" }) {
                auto at = cut.find(key);
                EXPECT_NE(at, std::string::npos) << cut;
                cut = cut.substr(0, at) + cut.substr(cut.find('\n', at) + 1);
            }
            std::filesystem::remove(defaults().file().parent_path() / "sign-in.check");
            return cut;
        });
        ASSERT_EQ(defaults().takeProblem(), foundation::UserDefaults::Problem::None) << readFile(defaults().file());
        ASSERT_FALSE(defaults().object("User_ProjectCheck_Key"));
        launchAndSettle();
        EXPECT_TRUE(shell()) << "taken as it reads";
        EXPECT_TRUE(notices().empty());
        dismissNotices();
        app.reset();
        damageFile([](const std::string& text) { return replaced(text, "\"阳光花园\"", "\"阳光花囥\""); });
        launchAndSettle();
        EXPECT_TRUE(showsSignIn());
        EXPECT_EQ(notices(), std::vector<std::string> { kSignInNotice });
    }

    // A record kept by an app from before the check carries none: it is taken as it reads once, when the resident's id
    // is there, and given its check at once, so that from the next start on it is held to it. A flag without the id
    // never holds, check or not.
    TEST_F(DamagedDefaultsJourney, ARecordFromBeforeTheCheckIsTakenOnceAndHeldToItsCheckFromThenOn)
    {
        auto withoutCheck = [](const std::string& text) {
            auto at = text.find("\"User_SignInCheck_Key\"");
            EXPECT_NE(at, std::string::npos) << text;
            auto end = text.find('\n', at);
            // The member's line, and the comma before it when it is the last member.
            auto cut = text.substr(0, at) + text.substr(end + 1);
            return cut;
        };
        damageSignedInFile([&](const std::string& text) {
            auto cut = withoutCheck(text);
            std::filesystem::remove(defaults().file().parent_path() / "sign-in.check");
            return cut;
        });
        ASSERT_EQ(defaults().takeProblem(), foundation::UserDefaults::Problem::None) << readFile(defaults().file());
        ASSERT_FALSE(defaults().object("User_SignInCheck_Key"));

        launchAndSettle();
        ASSERT_TRUE(shell()) << "taken as it reads";
        EXPECT_TRUE(notices().empty());
        EXPECT_EQ(LoginConfig::Instance().userID(), "1001");
        EXPECT_NE(readFile(defaults().file()).find("\"User_SignInCheck_Key\""), std::string::npos)
            << "given its check at once";

        // From now on one changed byte is found.
        dismissNotices();
        app.reset();
        damageFile([](const std::string& text) { return replaced(text, "\"1001\"", "\"1003\""); });
        launchAndSettle();
        EXPECT_TRUE(showsSignIn());
        EXPECT_EQ(notices(), std::vector<std::string> { kSignInNotice });
        dismissNotices();
        app.reset();

        // A flag without the id, in a file that reads whole and carries no check, signs out with the notice too.
        damageSignedInFile([&](const std::string& text) {
            return replaced(withoutCheck(text), "\"User_UserId_Key\"", "\"UseU_UserId_Key\"");
        });
        launchAndSettle();
        EXPECT_TRUE(showsSignIn());
        EXPECT_EQ(notices(), std::vector<std::string> { kSignInNotice });
        EXPECT_EQ(LoginConfig::Instance().userID(), "");
    }

    // The text without the member of each key (its line), as an app from before the checks would have written it.
    std::string withoutMembers(std::string text, const std::vector<const char*>& keys)
    {
        for (const char* key : keys) {
            auto at = text.find("\"" + std::string(key) + "\"");
            EXPECT_NE(at, std::string::npos) << key << " in " << text;
            if (at != std::string::npos)
                text = text.substr(0, at) + text.substr(text.find('\n', at) + 1);
        }
        return text;
    }

    // Only an app that writes the checks writes the sign-in's ticket. While the ticket stands, a signed-in file without
    // its checks lost them to damage or to a hand that may have changed what they checked: it is damage, kept aside
    // and told as other damage is, and signed out. Without the ticket it is a file from before the checks, taken as it
    // reads.
    TEST_F(DamagedDefaultsJourney, ASignedInFileWithoutItsChecksBesideItsTicketIsDamage)
    {
        const std::vector<const char*> bothChecks { "User_RecordCheck_Key", "User_SignInCheck_Key" };
        const std::vector<const char*> everyCheck { "User_RecordCheck_Key", "User_SignInCheck_Key",
            "User_ProjectCheck_Key" };
        enum class Ticket { AsLeft, AFolder, Gone };
        struct Case {
            const char* name;
            std::vector<const char*> removed;
            const char* part;
            const char* by;
            Ticket ticket;
            // The resident signed in afterwards, or "" when signed out.
            const char* signedInAs;
        };
        const Case cases[] = {
            { "both checks gone and the name changed", bothChecks, "\"李雷\"", "\"韩梅梅\"", Ticket::AsLeft, "" },
            { "every check gone and the id changed", everyCheck, "\"User_UserId_Key\": \"1001\"",
                "\"User_UserId_Key\": \"1100\"", Ticket::AsLeft, "" },
            { "the sign-in's check gone and the id changed", { "User_SignInCheck_Key" },
                "\"User_UserId_Key\": \"1001\"", "\"User_UserId_Key\": \"1100\"", Ticket::AsLeft, "" },
            { "every check gone beside a folder in the ticket's place", everyCheck, "", "", Ticket::AFolder, "" },
            { "both checks gone and the name changed, without a ticket", bothChecks, "\"李雷\"", "\"韩梅梅\"",
                Ticket::Gone, "1001" },
        };
        for (auto& c : cases) {
            SCOPED_TRACE(c.name);
            for (auto& copy : damagedCopies())
                std::filesystem::remove(copy);
            std::string damaged;
            damageSignedInFile([&](const std::string& text) {
                damaged = withoutMembers(text, c.removed);
                if (*c.part)
                    damaged = replaced(damaged, c.part, c.by);
                return damaged;
            });
            ASSERT_EQ(defaults().takeProblem(), foundation::UserDefaults::Problem::None) << readFile(defaults().file());
            ASSERT_FALSE(defaults().object("User_SignInCheck_Key"));
            ASSERT_TRUE(std::filesystem::is_regular_file(ticket()));
            if (c.ticket != Ticket::AsLeft)
                std::filesystem::remove(ticket());
            if (c.ticket == Ticket::AFolder)
                std::filesystem::create_directory(ticket());

            launchAndSettle();
            bool signedIn = *c.signedInAs;
            EXPECT_EQ(LoginConfig::Instance().userID(), c.signedInAs);
            EXPECT_EQ(defaults().string("projectId"), "7") << "the settings that read are kept";
            EXPECT_EQ(defaults().string("is_first"), "false");
            if (signedIn) {
                EXPECT_TRUE(shell()) << "taken as it reads";
                EXPECT_TRUE(notices().empty());
                EXPECT_TRUE(damagedCopies().empty());
            } else {
                EXPECT_TRUE(showsSignIn()) << "signed out";
                EXPECT_EQ(notices(), std::vector<std::string> { std::string(kDamagedNotice) + "；" + kSignInNotice });
                EXPECT_NE(LoginConfig::Instance().userName(), "韩梅梅");
                EXPECT_FALSE(defaults().object("User_SignInCheck_Key")) << "never sealed again";
                auto copies = damagedCopies();
                ASSERT_EQ(copies.size(), 1u) << "kept aside";
                EXPECT_EQ(readFile(copies[0]), damaged) << "as it was found";
            }
            auto copies = damagedCopies();

            restart();
            EXPECT_TRUE(notices().empty()) << "told once";
            EXPECT_EQ(LoginConfig::Instance().userID(), c.signedInAs);
            if (signedIn)
                EXPECT_TRUE(shell());
            else
                EXPECT_TRUE(showsSignIn());
            EXPECT_EQ(damagedCopies(), copies);
            dismissNotices();
            app.reset();
            for (auto& entry : std::filesystem::directory_iterator(ticket().parent_path()))
                if (entry.path().filename().string().starts_with("sign-in.check.damaged"))
                    std::filesystem::remove_all(entry.path());
        }
    }

    // A write that fails as a full disk fails it (ENOSPC) for anything longer than a ticket, until the guard goes.
    class SettingsOnlyFull {
    public:
        SettingsOnlyFull()
        {
            foundation::UserDefaults::replaceWriteCall([](int file, const void* bytes, size_t count) -> ssize_t {
                if (count > 64) {
                    errno = ENOSPC;
                    return -1;
                }
                return ::write(file, bytes, count);
            });
        }
        ~SettingsOnlyFull() { foundation::UserDefaults::replaceWriteCall(nullptr); }
        SettingsOnlyFull(const SettingsOnlyFull&) = delete;
        SettingsOnlyFull& operator=(const SettingsOnlyFull&) = delete;
    };

    // A damaged file that cannot be kept aside is never written over, and its ticket stays: the next start finds the
    // damage again, rather than a file from before the checks.
    TEST_F(DamagedDefaultsJourney, AFileWithoutItsChecksThatCannotBeKeptAsideIsFoundAgainOnceItCan)
    {
        std::string damaged;
        damageSignedInFile([&](const std::string& text) {
            damaged = replaced(
                withoutMembers(text, { "User_RecordCheck_Key", "User_SignInCheck_Key", "User_ProjectCheck_Key" }),
                "\"User_UserId_Key\": \"1001\"", "\"User_UserId_Key\": \"1100\"");
            return damaged;
        });
        {
            SettingsOnlyFull full;
            launchAndSettle();
            EXPECT_TRUE(showsSignIn());
            EXPECT_EQ(LoginConfig::Instance().userID(), "");
            EXPECT_EQ(notices(),
                std::vector<std::string> {
                    std::string("设置文件暂时无法读取或保存，本次的更改只保留到退出应用；") + kSignInNotice });
            EXPECT_TRUE(damagedCopies().empty());
            dismissNotices();
            app.reset();
        }
        EXPECT_EQ(readFile(defaults().file()), damaged) << "never written over";
        EXPECT_TRUE(std::filesystem::is_regular_file(ticket()));

        defaults().reload();
        launchAndSettle();
        EXPECT_TRUE(showsSignIn());
        EXPECT_EQ(LoginConfig::Instance().userID(), "");
        EXPECT_EQ(notices(), std::vector<std::string> { std::string(kDamagedNotice) + "；" + kSignInNotice });
        auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFile(copies[0]), damaged);
    }

    // A record from before the checks whose check could not be saved with it keeps no ticket either: the next start
    // meets it as it was kept and takes it again, never as a file that lost its checks.
    TEST_F(DamagedDefaultsJourney, ARecordFromBeforeTheChecksThatCouldNotBeSealedIsTakenAgain)
    {
        damageSignedInFile([](const std::string& text) {
            return withoutMembers(text, { "User_RecordCheck_Key", "User_SignInCheck_Key", "User_ProjectCheck_Key" });
        });
        std::filesystem::remove(ticket());
        auto kept = readFile(defaults().file());
        {
            SettingsOnlyFull full;
            launchAndSettle();
            EXPECT_TRUE(shell()) << "taken as it reads";
            EXPECT_EQ(LoginConfig::Instance().userID(), "1001");
            EXPECT_FALSE(std::filesystem::exists(ticket())) << "no ticket beside a file saved without the check";
            dismissNotices();
            app.reset();
        }
        ASSERT_EQ(readFile(defaults().file()), kept);

        defaults().reload();
        launchAndSettle();
        EXPECT_TRUE(shell()) << "taken again";
        EXPECT_TRUE(notices().empty());
        EXPECT_EQ(LoginConfig::Instance().userID(), "1001");
        EXPECT_NE(readFile(defaults().file()).find("\"User_SignInCheck_Key\""), std::string::npos)
            << "and given its check once it can be saved";
        EXPECT_TRUE(std::filesystem::is_regular_file(ticket()));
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
