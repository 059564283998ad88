#include "filelock/NameLock.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A name is held in its folder whatever stands at it, by whatever path the folder is reached: the same name is refused
// (naming the holder) even once its file is moved away, another name is not, and closing the descriptor lets it go.
TEST(NameLockTest, ANameIsHeldInItsFolderWhateverStandsAtIt)
{
    testsupport::TestHome home;
    auto folder = home.path() / "st";
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, home.path() / "through");
    std::ofstream(folder / "operator.db") << "a store";
    auto held = filelock::holdName(folder / "operator.db");
    ASSERT_TRUE(held) << std::strerror(held.error);
    fs::rename(folder / "operator.db", folder / "moved.db");

    struct Case {
        const char* name;
        fs::path path;
        int error;
    };
    const Case cases[] = {
        { "the same name, its file moved away", folder / "operator.db", EADDRINUSE },
        { "the same name through a link to its folder", home.path() / "through" / "operator.db", EADDRINUSE },
        { "the same name with the folder written otherwise", folder / "." / "operator.db", EADDRINUSE },
        { "the name the file was moved to", folder / "moved.db", 0 },
        { "the same name in another folder", home.path() / "operator.db", 0 },
        { "a name in a folder that is not there", home.path() / "missing" / "operator.db", ENOENT },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto again = filelock::holdName(c.path);
        EXPECT_EQ(again.error, c.error);
        EXPECT_EQ(again.holder, c.error == EADDRINUSE ? std::optional<pid_t>(::getpid()) : std::nullopt);
        if (again)
            ::close(again.descriptor);
    }
    ::close(held.descriptor);
    auto afterwards = filelock::holdName(folder / "operator.db");
    EXPECT_TRUE(afterwards) << "let go with its descriptor";
    ::close(afterwards.descriptor);
}

// Links are followed to what they lead to, relative ones from their own folder, and through the folders on the way; a
// link to nothing leads to the name it gives in its folder's real path. A path that cannot be followed is given back.
TEST(NameLockTest, LinksAreFollowedToTheFileTheyLeadTo)
{
    testsupport::TestHome home;
    auto root = fs::canonical(home.path());
    fs::create_directories(root / "real");
    std::ofstream(root / "real" / "operator.db") << "a store";
    fs::create_directory_symlink("real", root / "folder-link");
    fs::create_symlink("../real/operator.db", root / "real" / "up-and-back");
    fs::create_symlink(root / "real" / "up-and-back", root / "chain");
    fs::create_symlink("folder-link/none-yet.db", root / "to-nothing");
    fs::create_symlink("loop-b", root / "loop-a");
    fs::create_symlink("loop-a", root / "loop-b");
    struct Case {
        const char* name;
        fs::path given;
        fs::path followed;
    };
    const Case cases[] = {
        { "a plain file", root / "real" / "operator.db", root / "real" / "operator.db" },
        { "a link leading back up and down again", root / "real" / "up-and-back", root / "real" / "operator.db" },
        { "a chain of links", root / "chain", root / "real" / "operator.db" },
        { "through a link to its folder", root / "folder-link" / "operator.db", root / "real" / "operator.db" },
        { "a file not there yet, through a link to its folder", root / "folder-link" / "new.db",
            root / "real" / "new.db" },
        { "a link to nothing", root / "to-nothing", root / "real" / "none-yet.db" },
        { "links that go round", root / "loop-a", root / "loop-a" },
        { "a folder that is not there", root / "missing" / "operator.db", root / "missing" / "operator.db" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filelock::followLinks(c.given), c.followed);
    }
}

// The socket of a name is found by its abstract name alone, in the system's list of sockets.
TEST(NameLockTest, ASocketIsFoundByItsAbstractNameInTheSystemsList)
{
    const char* sockets = "Num       RefCount Protocol Flags    Type St Inode Path\n"
                          "0000000000000000: 00000002 00000000 00010000 0001 01 20473 @/tmp/.X11-unix/X0\n"
                          "0000000000000000: 00000002 00000000 00000000 0001 01  1201 /run/brellisk-name/a\n"
                          "0000000000000000: 00000002 00000000 00000000 0001 01  1202 @brellisk-name/a/b\n"
                          "0000000000000000: 00000002 00000000 00000000 0001 01  1203 @brellisk-name/a\n"
                          "0000000000000000: 00000003 00000000 00000000 0001 03  1204\n";
    struct Case {
        const char* name;
        const char* wanted;
        std::optional<ino_t> inode;
    };
    const Case cases[] = {
        { "the abstract name, after a longer one it begins", "brellisk-name/a", 1203 },
        { "the longer one", "brellisk-name/a/b", 1202 },
        { "a name only a path of the file system has", "/run/brellisk-name/a", std::nullopt },
        { "a name no socket has", "brellisk-name/c", std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filelock::socketIn(sockets, c.wanted), c.inode);
    }
}

}
