#include "platform/foundation/HomeLock.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using foundation::HomeLock;

namespace {

class HomeLockTest : public ::testing::Test {
protected:
    testsupport::TestHome home;
};

TEST_F(HomeLockTest, ASecondAppOnAHomeInUseIsRefusedUntilTheFirstLetsGo)
{
    std::optional<HomeLock> first = HomeLock::take(home.path());
    ASSERT_TRUE(first->held()) << first->problem();

    // Each take opens the file anew, as a second program would: it is refused even within this process.
    auto second = HomeLock::take(home.path());
    EXPECT_EQ(second.state(), HomeLock::State::InUse);
    EXPECT_EQ(second.holder(), ::getpid()) << "the holder is named";
    EXPECT_FALSE(second.held());

    auto elsewhere = home.path() / "another home";
    std::filesystem::create_directory(elsewhere);
    EXPECT_TRUE(HomeLock::take(elsewhere).held()) << "another home is free";

    // A lock moved on is still the one lock.
    HomeLock moved = std::move(*first);
    first.reset();
    EXPECT_EQ(HomeLock::take(home.path()).state(), HomeLock::State::InUse);

    moved = HomeLock::take(elsewhere / "missing");
    EXPECT_EQ(moved.state(), HomeLock::State::Failed) << "a home that is not there cannot be locked";
    EXPECT_FALSE(moved.problem().empty());
    EXPECT_TRUE(HomeLock::take(home.path()).held()) << "dropping the lock frees the home";
}

// The lock belongs to the process: one that is killed, and never gets to let go, leaves its home free.
TEST_F(HomeLockTest, AKilledHolderFreesItsHome)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        auto lock = HomeLock::take(home.path());
        char held = lock.held() ? '1' : '0';
        if (::write(ready[1], &held, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, '1');
    auto refused = HomeLock::take(home.path());
    EXPECT_EQ(refused.state(), HomeLock::State::InUse);
    EXPECT_EQ(refused.holder(), holder);

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFSIGNALED(status));
    auto after = HomeLock::take(home.path());
    EXPECT_TRUE(after.held()) << after.problem();
}

// Only a plain file of the lock's name is locked: whatever else stands there fails the take and says what it is, so
// that two apps never run on the home each thinking it alone.
TEST_F(HomeLockTest, WhatIsNotAPlainFileCannotBeLockedAndSaysWhy)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path& lock)> make;
        const char* problem;
    };
    const Case cases[] = {
        { "a folder", [](const fs::path& lock) { fs::create_directory(lock); }, "brellisk.lock is a folder" },
        { "a link to a plain file",
            [](const fs::path& lock) {
                std::ofstream(lock.parent_path() / "elsewhere") << "";
                fs::create_symlink(lock.parent_path() / "elsewhere", lock);
            },
            "brellisk.lock is a symbolic link" },
        { "a link to nothing", [](const fs::path& lock) { fs::create_symlink(lock.parent_path() / "gone", lock); },
            "brellisk.lock is a symbolic link" },
        { "a pipe", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
            "brellisk.lock is not a plain file" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto appHome = home.path() / c.name;
        fs::create_directory(appHome);
        c.make(appHome / HomeLock::fileName);
        auto first = HomeLock::take(appHome);
        EXPECT_EQ(first.state(), HomeLock::State::Failed);
        EXPECT_EQ(first.problem(), c.problem);
        EXPECT_EQ(HomeLock::take(appHome).state(), HomeLock::State::Failed) << "a second take fails alike";
    }
}

// A holder whose write is cut short (its file size limit, a full disk) still holds the home, knows it could not
// write itself down, and leaves no part of its id: a refused app is never told of a process that does not hold it.
TEST_F(HomeLockTest, AHolderThatCannotWriteItselfWholeNamesNobody)
{
    // An earlier holder's id is in the file.
    std::ofstream(home.path() / HomeLock::fileName) << "4242\n";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        // Room for all but the last digit and the line's end.
        auto digits = std::to_string(::getpid()).size();
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { digits - 1, digits - 1 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto lock = HomeLock::take(home.path());
        char state = !lock.held() ? '0' : lock.holderError() == EFBIG ? 'E' : 'W';
        if (::write(ready[1], &state, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(state, 'E') << "held, and the failed write is known";
    auto refused = HomeLock::take(home.path());
    EXPECT_EQ(refused.state(), HomeLock::State::InUse);
    EXPECT_EQ(refused.holder(), std::nullopt) << "neither the cut id nor the earlier holder's";
    ::kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    auto after = HomeLock::take(home.path());
    ASSERT_TRUE(after.held()) << after.problem();
    EXPECT_EQ(after.holderError(), 0);
}

// The program that starts the app (scripts/run.sh) holds the home from its check on, through a descriptor it hands
// the app: the app takes the lock through that one, writes itself down and keeps the home once the starter lets go. A
// descriptor of another file, or one that does not hold the lock, is refused as any other app is.
TEST_F(HomeLockTest, ALockHandedOverByTheStarterIsTakenThroughItsDescriptor)
{
    auto lockFile = home.path() / HomeLock::fileName;
    int starter = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(starter, 0);
    ASSERT_EQ(::flock(starter, LOCK_EX | LOCK_NB), 0);
    std::ofstream(home.path() / "other.lock") << "";
    int other = ::open((home.path() / "other.lock").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    int unheld = ::open(lockFile.c_str(), O_RDWR);
    ASSERT_GE(unheld, 0);

    EXPECT_EQ(HomeLock::take(home.path()).state(), HomeLock::State::InUse) << "nothing handed over";
    EXPECT_EQ(HomeLock::take(home.path(), other).state(), HomeLock::State::InUse) << "another file";
    EXPECT_EQ(HomeLock::take(home.path(), unheld).state(), HomeLock::State::InUse) << "a descriptor not holding it";
    ::close(other);
    ::close(unheld);

    // The starter's own copy of the descriptor goes on holding it; the app's is the one handed over.
    int handed = ::dup(starter);
    auto app = HomeLock::take(home.path(), handed);
    ASSERT_TRUE(app.held()) << app.problem();
    EXPECT_EQ(::fcntl(handed, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "not passed on to programs the app starts";
    auto refused = HomeLock::take(home.path());
    EXPECT_EQ(refused.state(), HomeLock::State::InUse);
    EXPECT_EQ(refused.holder(), ::getpid()) << "the app wrote itself down";
    ::close(starter);
    EXPECT_EQ(HomeLock::take(home.path()).state(), HomeLock::State::InUse) << "the app keeps the home";
}

}
