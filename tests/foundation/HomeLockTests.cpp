#include "platform/foundation/HomeLock.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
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

}
