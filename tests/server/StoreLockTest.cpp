// The operator's lock on its store, taken while the file at the store's name changes under it.
#include "server/StoreLock.h"
#include "filelock/FileLock.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using operatorstub::StoreLock;

// Whether another opened file of the file at the path would be refused the lock, as another operator's would.
bool lockedAt(const fs::path& file)
{
    auto opened = filelock::openPlain(file, O_RDONLY, filelock::Links::Followed);
    if (!opened)
        return false;
    bool refused = filelock::tryLock(opened.descriptor) == EWOULDBLOCK;
    ::close(opened.descriptor);
    return refused;
}

// The file opened at the store's name is moved away, or another put in its place, between its open and its lock: the
// lock is then on the file that stands at the name, never on the one that left it, and a new store is made only where
// none stands.
TEST(StoreLockTest, TheFileHeldIsTheOneAtTheStoresNameOnceLocked)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& store, const fs::path& away)> meanwhile;
        bool made;
    };
    const Case cases[] = {
        { "moved away", [](auto& store, auto& away) { fs::rename(store, away); }, true },
        { "replaced",
            [](auto& store, auto& away) {
                std::ofstream(store.string() + ".new") << "another store";
                fs::rename(store, away);
                fs::rename(store.string() + ".new", store);
            },
            false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHome home;
        auto store = home.path() / "operator.db";
        auto away = home.path() / "away.db";
        std::ofstream(store) << "the store";
        int calls = 0;
        auto lock = StoreLock::take(store, [&] {
            if (++calls == 1)
                c.meanwhile(store, away);
        });
        ASSERT_TRUE(lock.held()) << lock.problem();
        EXPECT_EQ(calls, 2) << "tried again once";
        EXPECT_TRUE(lockedAt(store)) << "the file at the name is held";
        EXPECT_FALSE(lockedAt(away)) << "the file moved away is let go";
        EXPECT_EQ(lock.made(), c.made);
    }
}

}
