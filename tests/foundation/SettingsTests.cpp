/*
 * Checks the shared Settings store. It covers how file values, BRELLISK_ environment variables and
 * set overrides take precedence, and how file lines are parsed and bad ones reported without their
 * values. It also covers which files are refused unread and which are made private. Each test
 * writes brellisk.conf into its own TestHome and loads it through loadFile, and LogCapture
 * collects what Settings logs.
 */
#include "platform/foundation/Settings.h"
#include "platform/foundation/TextBounds.h"
#include "tests/foundation/LogCapture.h"
#include "tests/support/TestHome.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // setenv is process-wide, so the variables a test sets are removed lest they override file
    // values in later tests.
    void TearDown() override
    {
        for (auto* name : { "BRELLISK_APP_SERVER", "BRELLISK_SMS_KEY", "BRELLISK_MISSING" })
            ::unsetenv(name);
    }

    std::filesystem::path writeSettings(const std::string& text)
    {
        auto file = m_home.path() / "brellisk.conf";
        // Binary mode writes the text byte for byte, so a \r\n line reaches the parser as written.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    Settings& settings() { return Settings::shared(); }

    testsupport::TestHome m_home;
};

TEST_F(SettingsTest, OverridesBeatEnvironmentWhichBeatsTheFile)
{
    // Each key is read from its variable, BRELLISK_ followed by the key in capitals. app_server
    // comes from the environment, sms_key from set over both sources, and merchant_id from the
    // file alone.
    ASSERT_TRUE(settings().loadFile(writeSettings("app_server = http://file\n"
                                                  "sms_key = from-file\n"
                                                  "merchant_id = from-file\n")));
    ::setenv("BRELLISK_APP_SERVER", "http://env", 1);
    ::setenv("BRELLISK_SMS_KEY", "from-env", 1);
    settings().set("sms_key", "from-set");

    EXPECT_EQ(settings().get("app_server"), "http://env");
    EXPECT_EQ(settings().get("sms_key"), "from-set");
    EXPECT_EQ(settings().get("merchant_id"), "from-file");
    EXPECT_EQ(settings().get("missing"), std::nullopt);
    // The second argument is returned only when no source has the key.
    EXPECT_EQ(settings().get("missing", "fallback"), "fallback");

    // clear drops file values and set overrides but not the environment, so sms_key falls back to
    // its variable.
    settings().clear();
    EXPECT_EQ(settings().get("merchant_id"), std::nullopt);
    EXPECT_EQ(settings().get("sms_key"), "from-env");
}

TEST_F(SettingsTest, FileLinesAreTrimmedCommentsSkippedAndMalformedLinesReported)
{
    LogCapture log;
    // Keys and values are trimmed of spaces, tabs and a trailing \r. A line is split at its first
    // =, so a later = or # stays in the value, and # starts a comment only at the line's start. An
    // empty value is kept as empty text.
    auto file = writeSettings("# stand-in operator\n"
                              "\n"
                              "   app_server\t=  http://127.0.0.1:8080/?a=b  \r\n"
                              "this line has no separator hunter2\n"
                              " = orphan-value\n"
                              "sms_key = p#ss=word\n"
                              "empty =\n");
    ASSERT_TRUE(settings().loadFile(file));

    EXPECT_EQ(settings().get("app_server"), "http://127.0.0.1:8080/?a=b");
    EXPECT_EQ(settings().get("sms_key"), "p#ss=word");
    EXPECT_EQ(settings().get("empty"), "");
    EXPECT_EQ(settings().get("# stand-in operator"), std::nullopt);

    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.anyContains("line 4"));
    EXPECT_TRUE(log.anyContains("line 5"));
    // Values can be secrets, so they never reach the log.
    EXPECT_FALSE(log.anyContains("hunter2"));
    EXPECT_FALSE(log.anyContains("orphan-value"));
}

TEST_F(SettingsTest, MissingFileIsReportedAndKeepsNothing)
{
    LogCapture log;
    auto missing = m_home.path() / "absent.conf";
    // loadFile returns false and names the missing path in the log.
    EXPECT_FALSE(settings().loadFile(missing));
    EXPECT_TRUE(log.anyContains(missing.string()));
    EXPECT_EQ(settings().get("app_server"), std::nullopt);
}

}

namespace {

// A pipe (whose reading would wait for a writer), a device that never ends, or a file past the bound is not read:
// it is refused and named, and the values loaded before stay.
TEST_F(SettingsTest, AFileThatIsNoFileOrTooLargeIsRefusedUnread)
{
    // A value loaded first shows that each refusal leaves earlier values in place.
    writeSettings("app_server = http://kept\n");
    ASSERT_TRUE(settings().loadFile(m_home.path() / "brellisk.conf"));
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        { "a pipe", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
        { "a link to /dev/zero",
            [](const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/zero", path); } },
        { "one byte past the bound",
            [](const std::filesystem::path& path) {
                // The 13 characters of "app_server = ", plus maxSettingsFileBytes - 13 x's, plus
                // the newline, make the file one byte over the bound.
                std::ofstream(path, std::ios::binary)
                    << "app_server = " + std::string(TextBounds::maxSettingsFileBytes - 13, 'x') + "\n";
            } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = m_home.path() / "other.conf";
        // Each case makes a different kind of entry at the same path, so the previous entry is
        // removed first.
        std::filesystem::remove(file);
        c.make(file);
        LogCapture log;
        EXPECT_FALSE(settings().loadFile(file));
        EXPECT_TRUE(log.anyContains(file.string()));
        EXPECT_EQ(settings().get("app_server"), "http://kept");
    }
}

// Keys live in the settings file, so a file that others could read is made private when it is read.
TEST_F(SettingsTest, AFileOthersMayReadIsMadePrivateToItsOwner)
{
    namespace fs = std::filesystem;
    using fs::perms;
    struct Case {
        perms mode;
        perms expected;
    };
    // Group and other bits are dropped and owner bits are kept. A file only its owner may read
    // stays as it is and is not widened.
    for (auto& c : std::vector<Case> {
             { perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                 perms::owner_read | perms::owner_write },
             { perms::owner_read | perms::owner_write | perms::others_write, perms::owner_read | perms::owner_write },
             { perms::owner_read | perms::owner_write, perms::owner_read | perms::owner_write },
             { perms::owner_read, perms::owner_read },
         }) {
        auto file = writeSettings("alipay_private_key = MIIE\n");
        fs::permissions(file, c.mode, fs::perm_options::replace);
        ASSERT_TRUE(settings().loadFile(file));
        EXPECT_EQ(fs::status(file).permissions() & perms::all, c.expected) << static_cast<int>(c.mode);
        EXPECT_EQ(settings().get("alipay_private_key"), "MIIE");
        // Gives the owner write permission back so the next writeSettings can open the file.
        fs::permissions(file, perms::owner_read | perms::owner_write, fs::perm_options::replace);
    }
}

}
