#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/foundation/LogCapture.h"
#include "tests/support/TestHome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST_F(UserDefaultsTest, DamagedFileGivesAnEmptyStoreAndALogLine)
{
    for (std::string damaged : { "{\"a\": 1", "[1, 2]", "", "\xFF\xFE garbage" }) {
        SCOPED_TRACE(damaged);
        writeFile(damaged);
        LogCapture log;
        UserDefaults defaults(file());
        EXPECT_FALSE(defaults.object("a"));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, Log::Level::Warning);
        EXPECT_TRUE(log.anyContains(file().string()));

        defaults.setInteger("a", 1);
        EXPECT_TRUE(defaults.synchronize());
        defaults.reload();
        EXPECT_EQ(defaults.integer("a"), 1);
    }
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
