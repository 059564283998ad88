#include "filelock/FileLock.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What another process finds when it tries the lock on the file once: "held", "in use by <pid>" ("by nobody" when
// no holder is named), or why it could not try.
std::string anotherProcessTries(const fs::path& file)
{
    int said[2];
    if (::pipe(said) != 0)
        return std::strerror(errno);
    pid_t other = ::fork();
    if (other < 0)
        return std::strerror(errno);
    if (other == 0) {
        ::close(said[0]);
        std::string found;
        auto opened = filelock::openPlain(file, O_RDONLY, filelock::Links::Followed);
        if (!opened) {
            found = opened.why(file.string());
        } else if (int refused = filelock::tryLock(opened.descriptor); refused == 0) {
            found = "held";
        } else if (refused == EWOULDBLOCK) {
            auto holder = filelock::holderOf(opened.descriptor);
            found = "in use by " + (holder ? std::to_string(*holder) : std::string("nobody"));
        } else {
            found = std::strerror(refused);
        }
        auto written = ::write(said[1], found.data(), found.size());
        ::_exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
    }
    ::close(said[1]);
    std::string found;
    char buffer[256];
    for (ssize_t length; (length = ::read(said[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, static_cast<size_t>(length));
    ::close(said[0]);
    int status = 0;
    ::waitpid(other, &status, 0);
    return found;
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// A lock on a database file must outlive SQLite closing its own descriptors of the file in the same process (a record
// lock of fcntl's is dropped with any of them), and SQLite's own locks must go on working beside it. The file is
// opened as the operator's store is at start: a connection made and closed again, then the one kept and another beside
// it, in write-ahead mode.
TEST(FileLockTest, ALockOnADatabaseOutlivesSQLiteClosingItsConnectionsOnTheFile)
{
    testsupport::TestHome home;
    auto file = home.path() / "operator.db";
    auto opened = filelock::openPlain(file, O_RDONLY | O_CREAT, filelock::Links::Followed, 0644);
    ASSERT_TRUE(opened) << opened.why(file.string());
    EXPECT_TRUE(opened.made);
    ASSERT_EQ(filelock::tryLock(opened.descriptor), 0);
    const std::string inUse = "in use by " + std::to_string(::getpid());
    ASSERT_EQ(anotherProcessTries(file), inUse);

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        sqlite3* kept = nullptr;
        sqlite3* beside = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &kept, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        ASSERT_EQ(exec(kept, "PRAGMA journal_mode=WAL"), SQLITE_OK);
        ASSERT_EQ(exec(kept, "CREATE TABLE IF NOT EXISTS answered (seq INTEGER PRIMARY KEY, path TEXT)"), SQLITE_OK);
        ASSERT_EQ(exec(kept, "INSERT INTO answered (path) VALUES ('a request')"), SQLITE_OK);
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &beside, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(beside, 0);
        // SQLite's own lock: one connection writing keeps the other from writing, and lets it once done.
        ASSERT_EQ(exec(kept, "BEGIN IMMEDIATE"), SQLITE_OK);
        EXPECT_EQ(exec(beside, "BEGIN IMMEDIATE"), SQLITE_BUSY);
        ASSERT_EQ(exec(kept, "COMMIT"), SQLITE_OK);
        EXPECT_EQ(exec(beside, "INSERT INTO answered (path) VALUES ('another')"), SQLITE_OK);
        EXPECT_EQ(sqlite3_close(beside), SQLITE_OK);
        EXPECT_EQ(anotherProcessTries(file), inUse) << "one connection closed";
        // The last connection closes the log and its index, and the file's last descriptor of SQLite's.
        EXPECT_EQ(sqlite3_close(kept), SQLITE_OK);
        EXPECT_FALSE(fs::exists(file.string() + "-wal"));
        EXPECT_EQ(anotherProcessTries(file), inUse) << "every connection closed";
    }

    ::close(opened.descriptor);
    EXPECT_EQ(anotherProcessTries(file), "held") << "closing the lock's own descriptor lets it go";
}

// The holder is named from the system's list of locks by the file's device and inode: the advisory locks of fcntl's
// (SQLite's among them), those of other files and processes waiting for the lock name nobody. Where the list numbers
// the device otherwise than stat does, as some file systems do, a lone lock on a file of that inode names its holder.
TEST(FileLockTest, TheHolderIsNamedFromTheSystemsListOfLocks)
{
    struct Case {
        const char* name;
        const char* locks;
        dev_t device;
        ino_t inode;
        std::optional<pid_t> holder;
    };
    const Case cases[] = {
        { "the lock on the file among others",
            "1: POSIX  ADVISORY  WRITE 301 fd:01:1234 0 EOF\n"
            "2: OFDLCK ADVISORY  WRITE -1 fd:01:1234 0 EOF\n"
            "3: FLOCK  ADVISORY  WRITE 302 fd:02:1234 0 EOF\n"
            "4: FLOCK  ADVISORY  WRITE 303 fd:01:1234 0 EOF\n"
            "4: -> FLOCK  ADVISORY  WRITE 304 fd:01:1234 0 EOF\n",
            makedev(0xfd, 1), 1234, 303 },
        { "only a process waiting for it", "4: -> FLOCK  ADVISORY  WRITE 304 08:01:1234 0 EOF\n", makedev(8, 1), 1234,
            std::nullopt },
        { "only SQLite's locks",
            "1: POSIX  ADVISORY  READ 301 08:01:1234 128 128\n"
            "2: POSIX  ADVISORY  WRITE 301 08:01:1234 0 EOF\n",
            makedev(8, 1), 1234, std::nullopt },
        { "a lone lock on the inode, listed under another device", "1: FLOCK  ADVISORY  WRITE 305 00:2f:77 0 EOF\n",
            makedev(0, 0x31), 77, 305 },
        { "two locks on the inode, each under another device",
            "1: FLOCK  ADVISORY  WRITE 305 00:2f:77 0 EOF\n"
            "2: FLOCK  ADVISORY  WRITE 306 00:30:77 0 EOF\n",
            makedev(0, 0x31), 77, std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filelock::holderIn(c.locks, c.device, c.inode), c.holder);
    }
}

}
