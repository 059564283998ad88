#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/foundation/LogCapture.h"
#include "tests/support/TestHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace foundation;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return m_home.path() / "Prefs" / "defaults.json"; }

    void writeFile(const std::string& bytes)
    {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << bytes;
    }

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    testsupport::TestHome m_home;
};

TEST_F(UserDefaultsTest, ValuesKeepTheirTypesAcrossARestart)
{
    {
        UserDefaults defaults(file());
        defaults.setString("name", "王小明");
        defaults.setInteger("count", 42);
        defaults.setDouble("ratio", 2.0);
        defaults.setBool("remember", true);
        ASSERT_TRUE(defaults.synchronize());
        defaults.setString("unsaved", "x");
        defaults.reload();
        EXPECT_FALSE(defaults.object("unsaved"));
    }
    UserDefaults reopened(file());
    EXPECT_EQ(reopened.object("name"), Value { std::string("王小明") });
    EXPECT_EQ(reopened.object("count"), Value { int64_t(42) });
    EXPECT_EQ(reopened.object("ratio"), Value { 2.0 });
    EXPECT_EQ(reopened.object("remember"), Value { true });
    EXPECT_EQ(reopened.string("count"), "42");
    EXPECT_FALSE(reopened.object("unsaved"));
}

TEST_F(UserDefaultsTest, FileIsPrivateAndLeavesNoTemporaryBehind)
{
    UserDefaults defaults(file());
    EXPECT_TRUE(defaults.synchronize()); // nothing changed: nothing to write
    EXPECT_FALSE(std::filesystem::exists(file()));

    defaults.setString("token", "secret");
    ASSERT_TRUE(defaults.synchronize());
    struct stat info { };
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    auto entries = std::distance(std::filesystem::directory_iterator(file().parent_path()), {});
    EXPECT_EQ(entries, 1);
}

TEST_F(UserDefaultsTest, UnsavedChangesAreWrittenWhenTheStoreGoesAway)
{
    {
        UserDefaults defaults(file());
        defaults.setInteger("launches", 3);
    }
    EXPECT_EQ(UserDefaults(file()).integer("launches"), 3);
}

TEST_F(UserDefaultsTest, ADamagedFileIsKeptBesideAndTheKeysReadBeforeTheDamageAreSalvaged)
{
    struct Case {
        std::string text;
        ValueMap kept;
    };
    const std::vector<Case> cases {
        { "{\"a\": 1", { { "a", int64_t(1) } } },
        { "{\"User_Logined\": true, \"User_UserId_Key\": \"1001\", \"projectId\": \"7",
            { { "User_Logined", true }, { "User_UserId_Key", std::string("1001") } } },
        { "{\"a\": {\"x\": 1}, \"b\": 2.5, \"c\": tru", { { "b", 2.5 } } },
        { "{\"a\": \"x\"} trailing", { { "a", std::string("x") } } },
        { "[1, 2]", {} },
        { "", {} },
        { "\xFF\xFE garbage", {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove(file().string() + ".damaged");
        writeFile(c.text);
        LogCapture log;
        UserDefaults defaults(file());
        for (auto& [key, value] : c.kept)
            EXPECT_EQ(defaults.object(key), value) << key;
        EXPECT_FALSE(defaults.object("projectId")) << "a value cut off is not guessed";
        EXPECT_TRUE(log.anyContains(file().string()));
        EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
        EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::None) << "told once";
        EXPECT_EQ(readFile(file().string() + ".damaged"), c.text);

        // The next save writes the salvaged keys; the damaged copy stays.
        defaults.setInteger("z", 1);
        EXPECT_TRUE(defaults.synchronize());
        UserDefaults reopened(file());
        EXPECT_EQ(reopened.takeProblem(), UserDefaults::Problem::None);
        EXPECT_EQ(reopened.integer("z"), 1);
        for (auto& [key, value] : c.kept)
            EXPECT_EQ(reopened.object(key), value) << key;
        EXPECT_EQ(readFile(file().string() + ".damaged"), c.text);
    }
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsNeverOverwrittenAndTheStoreRunsInMemory)
{
    // A folder where the file belongs cannot be read as a file.
    std::filesystem::create_directories(file());
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Unwritable);
    EXPECT_TRUE(defaults.isInMemoryOnly());
    defaults.setString("User_UserId_Key", "1001");
    EXPECT_EQ(defaults.string("User_UserId_Key"), "1001");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(std::filesystem::is_directory(file()));

    // Once the file reads again, the store follows it and saves again.
    std::filesystem::remove(file());
    writeFile("{\"User_Logined\": true}");
    defaults.reload();
    EXPECT_FALSE(defaults.isInMemoryOnly());
    EXPECT_TRUE(defaults.boolean("User_Logined"));
    defaults.setInteger("n", 2);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(file()).integer("n"), 2);
}

TEST_F(UserDefaultsTest, AFileStandingWhereTheFolderBelongsIsMovedAsideAndReported)
{
    std::filesystem::create_directories(file().parent_path().parent_path());
    std::ofstream(file().parent_path()) << "not a folder";
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
    EXPECT_EQ(readFile(file().parent_path().string() + ".damaged"), "not a folder");
    defaults.setBool("remember", true);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(UserDefaults(file()).boolean("remember"));
}

TEST_F(UserDefaultsTest, KeysOfOtherKindsReadAsAbsentButAreWrittenBackUnchanged)
{
    writeFile("{\"list\": [1, \"two\"], \"nothing\": null, \"map\": {\"k\": true}, \"n\": 1}");
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::None);
    EXPECT_FALSE(defaults.object("list"));
    EXPECT_FALSE(defaults.object("nothing"));
    defaults.setInteger("n", 2);
    defaults.remove("map");
    ASSERT_TRUE(defaults.synchronize());
    auto text = readFile(file());
    EXPECT_NE(text.find("\"list\": [\n    1,\n    \"two\"\n  ]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"nothing\": null"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"map\""), std::string::npos) << text;
    EXPECT_EQ(UserDefaults(file()).integer("n"), 2);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerOnlyMissingKeysAndSurviveRemove)
{
    UserDefaults defaults(file());
    defaults.registerDefaults({ { "server", std::string("http://127.0.0.1") }, { "pageSize", int64_t(20) } });
    defaults.setInteger("pageSize", 50);
    EXPECT_EQ(defaults.integer("pageSize"), 50);
    EXPECT_EQ(defaults.string("server"), "http://127.0.0.1");

    defaults.remove("pageSize");
    defaults.remove("server");
    EXPECT_EQ(defaults.integer("pageSize"), 20);
    EXPECT_EQ(defaults.string("server"), "http://127.0.0.1");
    EXPECT_FALSE(defaults.object("missing"));
    EXPECT_EQ(defaults.integer("missing"), 0);
    EXPECT_FALSE(defaults.boolean("missing"));
}

TEST_F(UserDefaultsTest, StandardStoreFollowsTheHome)
{
    auto& standard = UserDefaults::standard();
    EXPECT_EQ(standard.file(), m_home.path() / "Preferences" / "defaults.json");
    standard.setString("saved", "yes");
    ASSERT_TRUE(standard.synchronize());
    standard.setString("pending", "yes");
    standard.registerDefaults({ { "registered", true } });

    testsupport::TestHome other;
    auto& reopened = UserDefaults::standard();
    EXPECT_EQ(&reopened, &standard);
    EXPECT_EQ(reopened.file(), other.path() / "Preferences" / "defaults.json");
    EXPECT_FALSE(reopened.object("saved"));
    EXPECT_FALSE(reopened.object("pending"));
    EXPECT_FALSE(reopened.object("registered"));
    EXPECT_TRUE(reopened.synchronize());
    EXPECT_FALSE(std::filesystem::exists(reopened.file()));
}

}
