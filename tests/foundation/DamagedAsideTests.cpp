#include "aside/SetAside.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/KeptFile.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/foundation/LogCapture.h"
#include "tests/support/TestHome.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using namespace foundation;

namespace {

std::string bytesAt(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Takes one name just before the app renames something to it, as another program could.
std::string s_takenAtTheLastMoment;
aside::RenameCall s_systemRename = nullptr;

int renameAfterAnotherTakesTheName(const char* from, const char* to)
{
    if (to == s_takenAtTheLastMoment)
        std::ofstream(to) << "taken at the last moment";
    return s_systemRename(from, to);
}

// A companion that cannot follow (as across disks), and the name the file is put back to taken meanwhile.
int renameWhereTheIndexCannotFollow(const char* from, const char* to)
{
    if (std::string(from).ends_with("-shm")) {
        errno = EXDEV;
        return -1;
    }
    return renameAfterAnotherTakesTheName(from, to);
}

class DamagedAsideTest : public ::testing::Test {
protected:
    void TearDown() override { aside::replaceRenameCall(nullptr); }

    testsupport::TestHome m_home;
};

// The app's names for what it sets aside are checked before the move, and the name can be taken after the check: the
// thing set aside then takes the next name, and what took the name stays as it is.
TEST_F(DamagedAsideTest, ANameTakenJustBeforeTheMoveIsNotReplaced)
{
    Clock::setNow(std::chrono::system_clock::from_time_t(1714550000));
    auto stamp = DateFormat::format(Clock::now(), "yyyyMMdd-HHmmss");
    struct Case {
        const char* what;
        std::filesystem::path damaged;
        std::string firstName;
        std::function<void(const std::filesystem::path&)> setAside;
    };
    auto folder = m_home.path() / "Prefs";
    auto cache = m_home.path() / "cache.db";
    const Case cases[] = {
        { "a kept file", cache, cache.string() + ".damaged-" + stamp,
            [](const std::filesystem::path& path) { EXPECT_TRUE(KeptFile::moveAside(path)); } },
        { "the settings' folder found as a file", folder, folder.string() + ".damaged",
            [](const std::filesystem::path& path) {
                UserDefaults defaults(path / "defaults.json");
                EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
                EXPECT_FALSE(defaults.isInMemoryOnly());
            } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        std::ofstream(c.damaged) << "damaged";
        s_takenAtTheLastMoment = c.firstName;
        s_systemRename = aside::replaceRenameCall(&renameAfterAnotherTakesTheName);
        c.setAside(c.damaged);
        aside::replaceRenameCall(nullptr);
        EXPECT_EQ(bytesAt(c.firstName), "taken at the last moment");
        EXPECT_EQ(bytesAt(c.firstName + "-2"), "damaged");
        EXPECT_TRUE(log.anyContains(" is kept as " + c.firstName + "-2")) << "the log names where it went";
    }
}

// A thousand damaged copies of one file are a loop, not bad luck: the last name is not taken over either.
TEST_F(DamagedAsideTest, WhenEveryNameIsTakenTheFileStaysAndNothingIsReplaced)
{
    Clock::setNow(std::chrono::system_clock::from_time_t(1714550000));
    auto file = m_home.path() / "cache.db";
    auto first = file.string() + ".damaged-" + DateFormat::format(Clock::now(), "yyyyMMdd-HHmmss");
    for (int number = 1; number <= 999; ++number)
        std::ofstream(number == 1 ? first : first + "-" + std::to_string(number)) << number;
    std::ofstream(file) << "damaged";
    LogCapture log;
    EXPECT_FALSE(KeptFile::moveAside(file));
    EXPECT_EQ(bytesAt(file), "damaged");
    EXPECT_EQ(bytesAt(first), "1");
    EXPECT_EQ(bytesAt(first + "-999"), "999");
    EXPECT_TRUE(log.anyContains("cannot move the damaged " + file.string() + " aside"));
}

// A file that cannot be put back once its companion could not follow stays under its new name: the log says where
// it and the companion that followed it are kept, never that it stayed.
TEST_F(DamagedAsideTest, AFileThatCannotBePutBackIsSaidToBeKeptWhereItIs)
{
    Clock::setNow(std::chrono::system_clock::from_time_t(1714550000));
    auto file = m_home.path() / "cache.db";
    auto first = file.string() + ".damaged-" + DateFormat::format(Clock::now(), "yyyyMMdd-HHmmss");
    std::ofstream(file) << "damaged";
    std::ofstream(file.string() + "-wal") << "log";
    std::ofstream(file.string() + "-shm") << "index";
    LogCapture log;
    s_takenAtTheLastMoment = file.string();
    s_systemRename = aside::replaceRenameCall(&renameWhereTheIndexCannotFollow);
    EXPECT_FALSE(KeptFile::moveAside(file, { "-wal", "-shm" }));
    aside::replaceRenameCall(nullptr);
    EXPECT_EQ(bytesAt(file), "taken at the last moment");
    EXPECT_EQ(bytesAt(first), "damaged");
    EXPECT_EQ(bytesAt(first + "-wal"), "log");
    EXPECT_EQ(bytesAt(file.string() + "-shm"), "index");
    EXPECT_TRUE(log.anyContains("cannot move the damaged " + file.string() + " aside: its " + file.string()
        + "-shm cannot follow it to " + first
        + "-shm: Invalid cross-device link; it cannot be put back (File "
          "exists) and is kept as "
        + first + ", its " + file.string() + "-wal as " + first + "-wal"));
}

}
