/*
 * Checks a settings store that keeps typed values in a JSON file. It covers round trips across
 * restarts, private file modes, saving when the store is destroyed and on a delayed timer, and
 * clean-up of temporaries left by writes that never ended. It also covers how damaged, oversized
 * or misplaced files are set aside beside the store and salvaged key by key. A fixture gives each
 * test its own home folder, plus helpers to write the settings file raw, read any file whole and
 * list the damaged copies. Some tests swap the store's low-level write call or set an errno for
 * the store's writes through test support, and they restore the normal write before finishing. The
 * clock is set by hand wherever copy names or the save delay depend on time.
 */
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextBounds.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WriteTemporary.h"
#include "tests/foundation/LogCapture.h"
#include "tests/support/SettingsWriteFault.h"
#include "tests/support/TestHome.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace foundation;

namespace {

// Fixture whose TestHome member gives each test a home path. Every path the tests touch is built
// from it, so the store's file sits under Prefs in that home.
class UserDefaultsTest : public ::testing::Test {
protected:
    // The folder is not created here. writeFile or a save makes it, so a store opened before
    // either finds no file.
    std::filesystem::path file() const { return m_home.path() / "Prefs" / "defaults.json"; }

    // Puts exact bytes where the store will read them, creating the folder first. Binary mode
    // keeps stray bytes such as control characters or invalid UTF-8 as written.
    void writeFile(const std::string& bytes)
    {
        std::filesystem::create_directories(file().parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a store is opened on it.
        std::ofstream(file(), std::ios::binary) << bytes;
    }

    // The copies of damaged files beside the store, in the order of their names.
    std::vector<std::filesystem::path> damagedCopies() const
    {
        std::vector<std::filesystem::path> copies;
        // The error_code overload keeps a missing folder from throwing; the loop then simply finds
        // no copies.
        std::error_code error;
        for (auto& entry : std::filesystem::directory_iterator(file().parent_path(), error))
            if (entry.path().filename().string().starts_with("defaults.json.damaged"))
                copies.push_back(entry.path());
        // Directory order is unspecified, so the list is sorted. For one test's time-stamped
        // copies this matches the order they were made, because a later time sorts after an
        // earlier one and a "-2" suffix sorts after its plain name.
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    // Reads a whole file as bytes. A missing file gives an empty string, because the failed stream
    // yields an empty iterator range.
    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    testsupport::TestHome m_home;
};

// Each typed setter's value must come back with the same type from a second store on the same
// file.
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
        // reload reads the file again, which drops the in-memory "unsaved" key that synchronize
        // never wrote.
        defaults.reload();
        EXPECT_FALSE(defaults.object("unsaved"));
    }
    UserDefaults reopened(file());
    EXPECT_EQ(reopened.object("name"), Value { std::string("王小明") });
    EXPECT_EQ(reopened.object("count"), Value { int64_t(42) });
    EXPECT_EQ(reopened.object("ratio"), Value { 2.0 });
    EXPECT_EQ(reopened.object("remember"), Value { true });
    // string() answers for an integer key with its decimal text, so reading by another kind still
    // gives a value.
    EXPECT_EQ(reopened.string("count"), "42");
    // The first store's destructor ran after reload had left nothing pending, so "unsaved" never
    // reached the disk.
    EXPECT_FALSE(reopened.object("unsaved"));
}

TEST_F(UserDefaultsTest, FileIsPrivateAndLeavesNoTemporaryBehind)
{
    UserDefaults defaults(file());
    EXPECT_TRUE(defaults.synchronize()); // nothing changed: nothing to write
    // The check comes before any change, so the store has not created the file just by being
    // opened and synchronized.
    EXPECT_FALSE(std::filesystem::exists(file()));

    defaults.setString("token", "secret");
    ASSERT_TRUE(defaults.synchronize());
    struct stat info { };
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // Only the owner may read or write the file (0600) and its folder (0700), since values such as
    // the token here are kept in it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    auto entries = std::distance(std::filesystem::directory_iterator(file().parent_path()), {});
    // Exactly one entry means the atomic write's temporary was renamed into place or removed, not
    // left beside the file.
    EXPECT_EQ(entries, 1);
}

// A save the app was killed in leaves its temporary file beside the settings. The clean-up at the start removes those
// and only those: the settings themselves, a resident's own files beside them (copies, edits, whatever their names end
// in) and every look-alike stay as they were.
TEST_F(UserDefaultsTest, TheTemporariesOfWritesThatDidNotEndAreRemovedAndNothingElse)
{
    // Folder and Link entries carry names that match the writer's pattern, to show that only plain
    // files are removed.
    enum class Kind { File, Folder, Link };
    struct Entry {
        const char* name;
        Kind kind;
        bool leftover;
    };
    // Each name changes one part of the writer's pattern: a leading dot, the kept file's exact
    // name, the brellisk-write marker, then exactly six letters or digits. Only the first three
    // entries match every part.
    const Entry entries[] = {
        { ".defaults.json.brellisk-write.Ab3xZ9", Kind::File, true },
        { ".defaults.json.brellisk-write.000000", Kind::File, true },
        { ".defaults.json.brellisk-write.zzzzzz", Kind::File, true },
        // A resident's own: six letters or digits after the settings' name are no mark of the writer's.
        { "defaults.json.backup", Kind::File, false },
        { "defaults.json.Ab3xZ9", Kind::File, false },
        { "defaults.json.000000", Kind::File, false },
        { "defaults.json.brellisk-write.Ab3xZ9", Kind::File, false },
        { ".defaults.json.Ab3xZ9", Kind::File, false },
        { ".other.json.brellisk-write.Ab3xZ9", Kind::File, false },
        { ".sign-in.check.brellisk-write.Ab3xZ9", Kind::File, false },
        { ".xdefaults.json.brellisk-write.Ab3xZ9", Kind::File, false },
        { "..defaults.json.brellisk-write.Ab3xZ9", Kind::File, false },
        { ".defaults.json.brellisk-writeAb3xZ9", Kind::File, false },
        { ".defaults.json.brellisk-write-Ab3xZ9", Kind::File, false },
        { ".defaults.jsonbrellisk-write.Ab3xZ9", Kind::File, false },
        { ".defaults.json.other-write.Ab3xZ9", Kind::File, false },
        { ".defaults.json.brellisk-write.Ab3xZ", Kind::File, false },
        { ".defaults.json.brellisk-write.Ab3xZ9q", Kind::File, false },
        { ".defaults.json.brellisk-write.Ab-xZ9", Kind::File, false },
        { ".defaults.json.brellisk-write.Ab3xZ_", Kind::File, false },
        { ".defaults.json.brellisk-write.Ab3xZ9.tmp", Kind::File, false },
        { ".brellisk-write.Ab3xZ9", Kind::File, false },
        { "defaults.json.damaged-20240501-093000", Kind::File, false },
        { ".defaults.json.brellisk-write.F0lder", Kind::Folder, false },
        { ".defaults.json.brellisk-write.L1nk3d", Kind::Link, false },
    };
    {
        // A real save comes first, so the settings file exists and its bytes can be compared after
        // the clean-up.
        UserDefaults defaults(file());
        defaults.setString("projectName", "阳光花园");
        defaults.setInteger("projectId", 7);
        ASSERT_TRUE(defaults.synchronize());
    }
    auto settings = readFile(file());
    auto folder = file().parent_path();
    auto outside = m_home.path() / "outside.json";
    // A file outside the folder for the link to point at. Its unchanged content afterwards shows
    // that the clean-up does not delete through links.
    std::ofstream(outside) << "{\"elsewhere\": true}";
    for (auto& entry : entries) {
        auto path = folder / entry.name;
        if (entry.kind == Kind::Folder) {
            std::filesystem::create_directory(path);
            std::ofstream(path / "inside") << "kept";
        } else if (entry.kind == Kind::Link) {
            std::filesystem::create_symlink(outside, path);
        } else {
            // Every file holds the same cut-off settings text, so only the name can decide whether
            // it is removed.
            std::ofstream(path) << "{\n  \"projectName\": \"阳";
        }
    }
    // A temporary as the writer itself names it: its save fails once the file is made, and the file is put back as
    // a killed save leaves it.
    static std::filesystem::path made;
    // The variable is static so the captureless lambda can reach it. It is cleared because a
    // static keeps its value if the test runs again in one process.
    made.clear();
    // The replacement write reads the descriptor's path from /proc/self/fd to learn the
    // temporary's real name. It then fails with EIO, so no byte is written.
    auto previous = UserDefaults::replaceWriteCall([](int fd, const void*, size_t) -> ssize_t {
        made = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
        errno = EIO;
        return -1;
    });
    // writeFileAtomically returns the failed write's errno. The assertions below check that its
    // temporary was made in the settings folder and is gone again.
    EXPECT_EQ(UserDefaults::writeFileAtomically(file(), "{\n  \"pro"), EIO);
    UserDefaults::replaceWriteCall(previous);
    ASSERT_EQ(made.parent_path(), folder);
    ASSERT_FALSE(std::filesystem::exists(made));
    // Recreated by hand with a partial body, as a save killed after making its temporary would
    // leave it.
    std::ofstream(made) << "{\n  \"pro";

    auto leftovers = std::count_if(std::begin(entries), std::end(entries), [](auto& entry) { return entry.leftover; });
    // removeLeftovers returns how many it removed: the three entries marked as leftovers plus the
    // writer's own temporary, so 4.
    EXPECT_EQ(WriteTemporary::removeLeftovers(file()), static_cast<size_t>(leftovers) + 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(made))) << made.filename();
    for (auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        auto path = folder / entry.name;
        // symlink_status makes a link count as present without following it. The folder and the
        // link must therefore still be found.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)), !entry.leftover);
    }
    EXPECT_EQ(readFile(folder / ".defaults.json.brellisk-write.F0lder" / "inside"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".defaults.json.brellisk-write.L1nk3d"));
    EXPECT_EQ(readFile(outside), "{\"elsewhere\": true}");
    // The settings are byte for byte what the save wrote, and a store reopened on them reports no
    // problem.
    EXPECT_EQ(readFile(file()), settings);
    UserDefaults reopened(file());
    EXPECT_EQ(reopened.string("projectName"), "阳光花园");
    EXPECT_EQ(reopened.integer("projectId"), 7);
    EXPECT_EQ(reopened.takeProblem(), UserDefaults::Problem::None);
}

// The kept files of a folder may be many, named by their own rule (the album's pictures): a temporary is a leftover
// of one of them whether or not its kept file was ever put in place. The resident's own copies and edits stay.
TEST_F(UserDefaultsTest, TheTemporariesOfAFoldersKeptFilesAreRemovedByTheirNames)
{
    struct Entry {
        const char* name;
        bool leftover;
    };
    // Only temporaries whose name, between the leading dot and the marker, is a kept file's name
    // count as leftovers. The unmarked copies and edits stay whatever follows the kept name.
    const Entry entries[] = {
        { "IMG_0001.JPG", false },
        { ".IMG_0001.JPG.brellisk-write.k9Lm2P", true },
        { ".IMG_0002.JPG.brellisk-write.Ab3xZ9", true },
        { ".IMG_0002.PNG.brellisk-write.Ab3xZ9", false },
        { ".notes.txt.brellisk-write.Ab3xZ9", false },
        { "IMG_0001.JPG.k9Lm2P", false },
        { "IMG_0001.JPG.backup", false },
        { "IMG_0002.JPG.edited", false },
        { "notes.txt.Ab3xZ9", false },
    };
    auto folder = m_home.path() / "Album";
    std::filesystem::create_directories(folder);
    for (auto& entry : entries)
        std::ofstream(folder / entry.name) << "\xff\xd8\xff";
    // The predicate decides which names are kept files: IMG_ prefix and .JPG ending. So the
    // .IMG_0002.PNG temporary is not a leftover.
    auto picture = [](std::string_view name) { return name.starts_with("IMG_") && name.ends_with(".JPG"); };
    // Two are removed: the temporary of IMG_0001.JPG, which exists, and that of IMG_0002.JPG,
    // which never existed in the folder.
    EXPECT_EQ(WriteTemporary::removeLeftovers(folder, picture), 2u);
    for (auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(std::filesystem::exists(folder / entry.name), !entry.leftover);
    }
}

TEST_F(UserDefaultsTest, UnsavedChangesAreWrittenWhenTheStoreGoesAway)
{
    {
        UserDefaults defaults(file());
        defaults.setInteger("launches", 3);
    }
    // No synchronize was called, so the 3 read here reached the disk only through the first
    // store's destructor.
    EXPECT_EQ(UserDefaults(file()).integer("launches"), 3);
}

TEST_F(UserDefaultsTest, ADamagedFileIsKeptBesideAndEveryKeyThatStillReadsIsSalvaged)
{
    struct Case {
        std::string text;
        ValueMap kept;
        std::vector<std::string> lost;
    };
    // Each case pairs a damaged text with the keys that must still read, with their values, and
    // the keys counted as lost. In the last case the failed first "a" gives way to the later 2,
    // and the readable b = 1 outlives its failed later value, so nothing is lost.
    const std::vector<Case> cases {
        { "{\"a\": 1", { { "a", int64_t(1) } }, {} },
        { "{\"User_Logined\": true, \"User_UserId_Key\": \"1001\", \"projectId\": \"7",
            { { "User_Logined", true }, { "User_UserId_Key", std::string("1001") } }, { "projectId" } },
        { "{\"a\": {\"x\": 1}, \"b\": 2.5, \"c\": tru", { { "b", 2.5 } }, { "c" } },
        { "{\"a\": \"x\"} trailing", { { "a", std::string("x") } }, {} },
        { "[1, 2]", {}, {} },
        { "", {}, {} },
        { "\xFF\xFE garbage", {}, {} },
        // One stray byte: before the object, between two keys, after a value, after the end.
        { "x{\"is_first\": \"false\", \"projectId\": \"7\"}",
            { { "is_first", std::string("false") }, { "projectId", std::string("7") } }, {} },
        { "{\"is_first\": \"false\",\x07 \"projectId\": \"7\", \"n\": 3}",
            { { "is_first", std::string("false") }, { "projectId", std::string("7") }, { "n", int64_t(3) } }, {} },
        { "{\"a\": 1 ~ \"b\": true}", { { "a", int64_t(1) }, { "b", true } }, {} },
        { "{\"a\": 1}} \"b\": 2}", { { "a", int64_t(1) }, { "b", int64_t(2) } }, {} },
        // Values that do not read cost only their own keys.
        { "{\"a\": 1, \"b\": tru, \"c\": \"3\", \"d\": 12x, \"e\": [1, {\"f\": nul}], \"g\": -0.5}",
            { { "a", int64_t(1) }, { "c", std::string("3") }, { "g", -0.5 } }, { "b", "d", "e" } },
        { "{\"name\": \"x\x01y\", \"User_Logined\" true, \"n\": 2}", { { "n", int64_t(2) } },
            { "name", "User_Logined" } },
        // A later value of the same key wins, as in a whole file.
        { "{\"a\": tru, \"a\": 2, \"b\": 1, \"b\": \"x\x01\"}", { { "a", int64_t(2) }, { "b", int64_t(1) } }, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Copies from the previous case are removed, so each case must produce exactly one new
        // copy.
        for (auto& copy : damagedCopies())
            std::filesystem::remove(copy);
        writeFile(c.text);
        // Captures log output during the load, so the test can check that the damaged file's path
        // was reported.
        LogCapture log;
        UserDefaults defaults(file());
        for (auto& [key, value] : c.kept)
            EXPECT_EQ(defaults.object(key), value) << key;
        EXPECT_EQ(defaults.lostKeys(), c.lost);
        for (auto& key : c.lost)
            EXPECT_FALSE(defaults.object(key)) << "a value that does not read is not guessed: " << key;
        EXPECT_TRUE(log.anyContains(file().string()));
        EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
        // takeProblem clears the problem as it returns it, so a second call answers None.
        EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::None) << "told once";
        auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFile(copies[0]), c.text);

        // The next save writes the salvaged keys; the damaged copy stays.
        defaults.setInteger("z", 1);
        EXPECT_TRUE(defaults.synchronize());
        UserDefaults reopened(file());
        EXPECT_EQ(reopened.takeProblem(), UserDefaults::Problem::None);
        EXPECT_TRUE(reopened.lostKeys().empty());
        EXPECT_EQ(reopened.integer("z"), 1);
        for (auto& [key, value] : c.kept)
            EXPECT_EQ(reopened.object(key), value) << key;
        // Saving over the damaged file neither removes its copy nor adds another one.
        EXPECT_EQ(damagedCopies(), copies);
        EXPECT_EQ(readFile(copies[0]), c.text);
    }
}

// Nesting past the bound (a member 100,000 lists deep once overflowed the stack at every start) is damage that
// costs only the members too deep; nesting up to the bound reads.
TEST_F(UserDefaultsTest, AMemberNestedPastTheBoundIsDamageThatCostsOnlyThatMember)
{
    // lists(3) gives "[[[]]]". objects(2) gives {"a":{"a":1}}, one level per "a".
    auto lists = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto objects = [](size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += "{\"a\":";
        return text + "1" + std::string(depth, '}');
    };
    struct Case {
        const char* name;
        std::string deep;
        bool damaged;
    };
    // The deep member sits one level inside the top object. So a member of depth maxNesting - 1
    // makes the text maxNesting deep and still reads, while depth maxNesting makes it maxNesting +
    // 1 deep, which is damage.
    const Case cases[] = {
        { "lists 100,000 deep", lists(100000), true },
        { "objects 300,000 deep", objects(300000), true },
        { "lists one past the bound", lists(TextBounds::maxNesting), true },
        { "lists at the bound", lists(TextBounds::maxNesting - 1), false },
        { "objects at the bound", objects(TextBounds::maxNesting - 1), false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& copy : damagedCopies())
            std::filesystem::remove(copy);
        // The deep member sits between two plain keys, to show that the keys before and after it
        // both still read.
        std::string text = "{\"User_Logined\": true, \"deep\": " + c.deep + ", \"projectId\": \"7\"}";
        writeFile(text);
        UserDefaults defaults(file());
        EXPECT_TRUE(defaults.boolean("User_Logined"));
        EXPECT_EQ(defaults.string("projectId"), "7");
        // holdsOtherKind is expected true for the readable deep list or object, and false once the
        // too-deep member is dropped.
        EXPECT_EQ(defaults.holdsOtherKind("deep"), !c.damaged);
        EXPECT_EQ(defaults.takeProblem(), c.damaged ? UserDefaults::Problem::Damaged : UserDefaults::Problem::None);
        EXPECT_EQ(defaults.lostKeys(), c.damaged ? std::vector<std::string> { "deep" } : std::vector<std::string> {});
        ASSERT_EQ(damagedCopies().size(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            EXPECT_EQ(readFile(damagedCopies()[0]), text);
        }
        // This second store is opened while the first still exists, and this test has called no
        // save.
        UserDefaults reopened(file());
        EXPECT_EQ(reopened.takeProblem(), UserDefaults::Problem::None) << "the salvaged keys were written back";
        EXPECT_EQ(reopened.string("projectId"), "7");
    }
}

// A file past the size bound, or a device or pipe in the file's place (a link to /dev/zero once read for gigabytes),
// is not read: it is renamed aside whole, told as damage that lost every key, and a new file takes its place.
TEST_F(UserDefaultsTest, AFileThatIsTooLargeOrNoFileIsSetAsideUnread)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        { "one byte past the bound",
            [](const std::filesystem::path& path) {
                std::string text = "{\"projectId\": \"7\", \"pad\": \"\"}";
                // The x padding goes inside the empty pad string, before its closing quote. The
                // text stays valid JSON at exactly maxSettingsFileBytes + 1 bytes, so its size
                // alone makes it damage.
                text.insert(text.size() - 2, TextBounds::maxSettingsFileBytes + 1 - text.size(), 'x');
                std::ofstream(path, std::ios::binary) << text;
            } },
        { "a link to /dev/zero",
            [](const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/zero", path); } },
        { "a pipe without a writer",
            [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole folder is recreated, so the previous case's file, copy or link is gone.
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        c.make(file());
        // The kind is recorded before the load, so the copy can be shown to be the same entry
        // moved aside, not something read and written again.
        auto kind = std::filesystem::symlink_status(file()).type();
        LogCapture log;
        UserDefaults defaults(file());
        EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
        EXPECT_EQ(defaults.loss(), UserDefaultsFile::Loss::All);
        EXPECT_FALSE(defaults.string("projectId"));
        // The store is not limited to memory: the entry was moved away, so a new file can be
        // written at the path.
        EXPECT_FALSE(defaults.isInMemoryOnly());
        EXPECT_TRUE(log.anyContains(file().string()));
        auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(std::filesystem::symlink_status(copies[0]).type(), kind) << "kept as it was";
        // Nothing stands at the file's path after the load, not even a dangling link.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file())));

        defaults.setString("projectId", "8");
        EXPECT_TRUE(defaults.synchronize());
        UserDefaults reopened(file());
        EXPECT_EQ(reopened.takeProblem(), UserDefaults::Problem::None);
        EXPECT_EQ(reopened.string("projectId"), "8");
    }
}

// The loss is counted only where the text shows every member that did not read: bytes passed over without a quote
// cannot have held one, bytes with a quote may have, and a text that ends inside its object lost what followed.
TEST(UserDefaultsFileTest, TheLossIsCountedOnlyWhereTheTextShowsIt)
{
    using Loss = UserDefaultsFile::Loss;
    struct Case {
        std::string text;
        Loss loss;
        size_t lostCount;
    };
    // Counted means every lost member is known. Uncounted means skipped bytes held a quote, so a
    // member may have been lost unseen. Rest means the text ended inside its object or never was
    // an object. For example, the bad escape in b and the control byte in c's key give Counted 2.
    const std::vector<Case> cases {
        { "{\"a\": 1, \"b\": 2}", Loss::Counted, 0 },
        { "x{\"a\": 1} ~", Loss::Counted, 0 },
        { "{\"a\": 1, \"b\\x\": 2, \"c\x01d\": \"v\", \"e\": 3}", Loss::Counted, 2 },
        { "{\"a\": [1, 2}, \"b\": 3}", Loss::Counted, 1 },
        { "{\"a\": [1, \"b\": 2}, \"c\": 3}", Loss::Uncounted, 1 },
        { "{\"a\": 1, \"b\" 2, \"c\": tru}", Loss::Counted, 2 },
        { "{\"a\": 1, b\": 2, \"c\": 3}", Loss::Uncounted, 0 },
        { "{\"a\": 1, \"b\x01\" \"x\", \"c\": 3}", Loss::Uncounted, 0 },
        // Cut short: between two members, inside a value, inside a key.
        { "{\"a\": 1, \"b\": 2", Loss::Rest, 0 },
        { "{\"a\": 1, \"b\": \"tw", Loss::Rest, 1 },
        { "{\"a\": 1, \"b", Loss::Rest, 0 },
        { "{\"a\": 1} \"b", Loss::Rest, 0 },
        { "", Loss::Rest, 0 },
        { "[1, 2]", Loss::Rest, 0 },
        { "\xFF\xFE garbage", Loss::Rest, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        // read parses the text directly without any file, so only the parser's loss accounting is
        // tested here.
        auto file = UserDefaultsFile::read(c.text);
        EXPECT_EQ(file.loss, c.loss);
        EXPECT_EQ(file.lostCount(), c.lostCount);
    }
}

TEST_F(UserDefaultsTest, EachDamageKeepsItsOwnCopyNamedByTheTimeItWasFound)
{
    using namespace std::chrono_literals;
    // A fixed clock makes the time part of each copy's name predictable.
    auto first = Clock::TimePoint(1'700'000'000s);
    auto named = [this](Clock::TimePoint when) {
        return file().string() + ".damaged-" + DateFormat::format(when, "yyyyMMdd-HHmmss");
    };
    Clock::setNow(first);
    // Damage found at the first clock reading. The save then writes the salvaged key over the
    // damaged file.
    writeFile("x{\"a\": 1}");
    UserDefaults defaults(file());
    ASSERT_TRUE(defaults.synchronize());

    // Found in the same second, so the time-stamped name is already taken and this copy gets "-2".
    writeFile("{\"a\": 2,, \"b\": 3}");
    defaults.reload();
    EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
    ASSERT_TRUE(defaults.synchronize());

    // After 90 seconds the time part of the name differs, so the third copy needs no suffix.
    Clock::advance(90s);
    writeFile("{\"a\": 4 \"c\": 5}");
    defaults.reload();
    EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
    EXPECT_EQ(defaults.integer("a"), 4);
    EXPECT_EQ(defaults.integer("c"), 5);

    EXPECT_EQ(damagedCopies(),
        (std::vector<std::filesystem::path> { named(first), named(first) + "-2", named(first + 90s) }));
    EXPECT_EQ(readFile(named(first)), "x{\"a\": 1}");
    EXPECT_EQ(readFile(named(first) + "-2"), "{\"a\": 2,, \"b\": 3}") << "a second damage never replaces the first";
    EXPECT_EQ(readFile(named(first + 90s)), "{\"a\": 4 \"c\": 5}");
    struct stat info { };
    ASSERT_EQ(::stat(named(first).c_str(), &info), 0);
    // The copy is as private as the settings file itself.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Puts the system clock back for the tests that follow.
    Clock::useSystemClock();
}

// A folder where the file belongs is damage like a pipe there: kept aside as it was, never written into, and a new
// file takes its place.
TEST_F(UserDefaultsTest, AFolderWhereTheFileBelongsIsKeptAsideAndANewFileTakesItsPlace)
{
    // A folder with content stands at the file's own path.
    std::filesystem::create_directories(file() / "inside");
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
    EXPECT_FALSE(defaults.isInMemoryOnly());
    defaults.setString("User_UserId_Key", "1001");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(std::filesystem::is_regular_file(file()));
    auto copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    // The folder was moved whole, with its content.
    EXPECT_TRUE(std::filesystem::is_directory(copies[0] / "inside")) << "kept as it was";
    EXPECT_EQ(UserDefaults(file()).string("User_UserId_Key"), "1001");
}

// Damage a reader finds in a file that read whole is kept as load's damage is: a copy of the file as it stood, then the
// store writes over it. Where no copy can be kept, nothing is written over the file.
TEST_F(UserDefaultsTest, AFileFoundDamagedAfterItsLoadIsKeptBesideBeforeAnythingIsWrittenOverIt)
{
    const std::string text = "{\"User_Logined\": true, \"User_UserId_Key\": \"1100\", \"projectId\": \"7\"}";
    struct Case {
        const char* name;
        int writeFault;
        bool kept;
        UserDefaults::Problem problem;
    };
    const Case cases[] = {
        { "a copy can be written", 0, true, UserDefaults::Problem::Damaged },
        { "the disk is full", ENOSPC, false, UserDefaults::Problem::Unwritable },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& copy : damagedCopies())
            std::filesystem::remove(copy);
        writeFile(text);
        UserDefaults defaults(file());
        ASSERT_EQ(defaults.takeProblem(), UserDefaults::Problem::None);

        // Makes the store's writes fail with the given errno, the damaged copy's included; 0 lets
        // them through.
        testsupport::setSettingsWriteFault(c.writeFault);
        // keepAsDamaged copies the file as it stands and says whether the copy was made.
        EXPECT_EQ(defaults.keepAsDamaged(), c.kept);
        defaults.remove("User_UserId_Key");
        defaults.setBool("User_Logined", false);
        // Without a copy the store does not save over the file and stays in memory, so this save
        // fails as well.
        EXPECT_EQ(defaults.synchronize(), c.kept);
        testsupport::setSettingsWriteFault(0);
        EXPECT_EQ(defaults.takeProblem(), c.problem);
        EXPECT_EQ(defaults.isInMemoryOnly(), !c.kept);
        EXPECT_EQ(defaults.synchronize(), c.kept) << "never written over, even once space is freed, without a copy";

        auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(readFile(copies[0]), text) << "the file as it stood";
            EXPECT_FALSE(UserDefaults(file()).object("User_UserId_Key")) << "the store's own file written after it";
            EXPECT_EQ(UserDefaults(file()).string("projectId"), "7");
        } else {
            EXPECT_EQ(readFile(file()), text) << "left as it was";
        }
    }
}

// A full disk under the store: the save fails and says why, the file keeps what it held and no temporary is left;
// once space is freed the next save writes the change.
TEST_F(UserDefaultsTest, ASaveOnAFullDiskFailsWithItsReasonAndTheNextSaveAfterwardsWrites)
{
    UserDefaults defaults(file());
    defaults.setString("projectId", "7");
    ASSERT_TRUE(defaults.synchronize());
    auto saved = readFile(file());

    defaults.setString("projectId", "8");
    // Set after the change, so only the save meets the error.
    testsupport::setSettingsWriteFault(ENOSPC);
    LogCapture log;
    EXPECT_FALSE(defaults.synchronize());
    testsupport::setSettingsWriteFault(0);
    // saveError keeps the last failed save's errno.
    EXPECT_EQ(defaults.saveError(), ENOSPC);
    // The log carries the system's text for ENOSPC.
    EXPECT_TRUE(log.anyContains("No space left on device"));
    EXPECT_EQ(readFile(file()), saved);
    // One entry only: the failed save left no temporary behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1);

    // Only the injected error was cleared. The change is still pending, so this save writes it and
    // resets saveError to 0.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.saveError(), 0);
    EXPECT_EQ(UserDefaults(file()).string("projectId"), "8");
}

// The resident hears of failed saves once a run: the failures after the first wait for a save that works, and a
// caller that tells its own failure takes the run's turn. A store in memory only was told of at its load.
TEST_F(UserDefaultsTest, AFailedSaveIsPostedOnceForEachRunOfFailures)
{
    using enum UserDefaults::FailureNotice;
    UserDefaults defaults(file());
    // A name longer than the system takes: the file cannot even be looked for, and the store stays in memory.
    std::filesystem::create_directories(m_home.path() / "Unread");
    UserDefaults inMemory(m_home.path() / "Unread" / (std::string(300, 'x') + ".json"));
    // In memory only, this store should never post a failed save, as the last step checks.
    ASSERT_TRUE(inMemory.isInMemoryOnly());
    std::vector<std::pair<const UserDefaults*, int64_t>> posted;
    auto& center = NotificationCenter::defaultCenter();
    // Each post records which store failed and the errno carried under "error" in userInfo.
    auto token = center.addObserver(UserDefaults::SaveDidFailNotification, [&posted](const Notification& notification) {
        posted.emplace_back(
            static_cast<const UserDefaults*>(notification.object), valueAsInteger(notification.userInfo.at("error")));
    });

    struct Step {
        const char* what;
        UserDefaults* store;
        int fault;
        UserDefaults::FailureNotice notice;
        bool saved;
        size_t postedSoFar;
    };
    const Step steps[] = {
        { "the first failure is posted", &defaults, ENOSPC, Post, false, 1 },
        { "a failure of the same run is not", &defaults, EIO, Post, false, 1 },
        { "a save that works ends the run", &defaults, 0, Post, true, 1 },
        { "the first failure of a new run is posted", &defaults, EIO, Post, false, 2 },
        { "a save that works", &defaults, 0, Post, true, 2 },
        { "a failure its caller tells is not posted", &defaults, ENOSPC, ByCaller, false, 2 },
        { "and it is the run's one telling", &defaults, ENOSPC, Post, false, 2 },
        { "a store in memory only posts nothing", &inMemory, 0, Post, false, 2 },
    };
    // i numbers the steps, so each one sets a new value and every synchronize has a change to
    // write.
    for (int i = 0; auto& step : steps) {
        step.store->setInteger("step", ++i);
        testsupport::setSettingsWriteFault(step.fault);
        EXPECT_EQ(step.store->synchronize(step.notice), step.saved) << step.what;
        EXPECT_EQ(posted.size(), step.postedSoFar) << step.what;
    }
    testsupport::setSettingsWriteFault(0);
    // The observer is removed before the captured vector goes out of scope.
    center.removeObserver(token);
    using Posted = std::pair<const UserDefaults*, int64_t>;
    // Two posts: ENOSPC opening the first run and EIO opening the second. The ByCaller failure
    // used up the third run's telling, and the in-memory store posted nothing.
    EXPECT_EQ(posted, (std::vector<Posted> { { &defaults, ENOSPC }, { &defaults, EIO } }));
}

TEST_F(UserDefaultsTest, AFileStandingWhereTheFolderBelongsIsMovedAsideAndReported)
{
    std::filesystem::create_directories(file().parent_path().parent_path());
    // A plain file stands where the Prefs folder belongs.
    std::ofstream(file().parent_path()) << "not a folder";
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
    EXPECT_EQ(defaults.loss(), UserDefaultsFile::Loss::All) << "nothing of it was read";
    // The blocking file is renamed to the folder's name plus ".damaged", without a time stamp, and
    // its text is kept.
    EXPECT_EQ(readFile(file().parent_path().string() + ".damaged"), "not a folder");
    defaults.setBool("remember", true);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(UserDefaults(file()).boolean("remember"));
}

// A link in the folder's place is not followed, even to settings that would read: every setting is lost, and the
// store says so rather than that what read was kept.
TEST_F(UserDefaultsTest, ALinkWhereTheFolderBelongsIsSetAsideWithEverySettingLost)
{
    auto elsewhere = m_home.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "defaults.json") << "{\"projectName\": \"阳光花园\"}";
    // The link leads to a folder whose settings would read, so losing projectName shows the link
    // was not followed.
    std::filesystem::create_directory_symlink(elsewhere, file().parent_path());
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::Damaged);
    EXPECT_EQ(defaults.loss(), UserDefaultsFile::Loss::All);
    EXPECT_FALSE(defaults.object("projectName"));
    // Kept aside as the link it was, not as a copy of the folder it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(file().parent_path().string() + ".damaged")) << "kept aside as it was";
    // The folder the link pointed to is left untouched.
    EXPECT_EQ(readFile(elsewhere / "defaults.json"), "{\"projectName\": \"阳光花园\"}");
}

TEST_F(UserDefaultsTest, KeysOfOtherKindsReadAsAbsentButAreWrittenBackUnchanged)
{
    writeFile("{\"list\": [1, \"two\"], \"nothing\": null, \"map\": {\"k\": true}, \"n\": 1}");
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.takeProblem(), UserDefaults::Problem::None);
    // A list and a null are not values object() returns, so they read as absent; the file still
    // reads without a problem.
    EXPECT_FALSE(defaults.object("list"));
    EXPECT_FALSE(defaults.object("nothing"));
    defaults.setInteger("n", 2);
    defaults.remove("map");
    ASSERT_TRUE(defaults.synchronize());
    auto text = readFile(file());
    // Written back pretty-printed with two spaces per level, the list's values unchanged.
    EXPECT_NE(text.find("\"list\": [\n    1,\n    \"two\"\n  ]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"nothing\": null"), std::string::npos) << text;
    // remove drops a key of another kind too, so "map" is gone from the file.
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

    // remove drops only the stored values. The registered defaults still answer, so pageSize goes
    // back from 50 to 20.
    defaults.remove("pageSize");
    defaults.remove("server");
    EXPECT_EQ(defaults.integer("pageSize"), 20);
    EXPECT_EQ(defaults.string("server"), "http://127.0.0.1");
    EXPECT_FALSE(defaults.object("missing"));
    // A key with neither a value nor a default reads as 0 and false.
    EXPECT_EQ(defaults.integer("missing"), 0);
    EXPECT_FALSE(defaults.boolean("missing"));
}

// Whatever changes the app's settings, on whatever thread, the change is on disk half a second later without a save
// being asked for: a crash after that loses nothing. Changes close together share one write.
TEST_F(UserDefaultsTest, TheStandardStoreWritesEveryChangeByItselfHalfASecondLater)
{
    using namespace std::chrono_literals;
    // Static and atomic so the captureless write replacement can count writes.
    static std::atomic<int> writes { 0 };
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> change;
        std::function<void(const UserDefaults&)> expectKept;
    };
    const Case cases[] = {
        { "values set",
            [](UserDefaults& store) {
                store.setString("soundEffectSwitch", "YES");
                store.setBool("signedIn", true);
            },
            [](const UserDefaults& kept) {
                EXPECT_EQ(kept.string("soundEffectSwitch"), "YES");
                EXPECT_TRUE(kept.boolean("signedIn"));
            } },
        { "a key removed", [](UserDefaults& store) { store.remove("soundEffectSwitch"); },
            [](const UserDefaults& kept) { EXPECT_FALSE(kept.object("soundEffectSwitch")); } },
        { "a value set on another thread",
            [](UserDefaults& store) { std::thread([&store] { store.setString("lat", "30.27"); }).join(); },
            [](const UserDefaults& kept) { EXPECT_EQ(kept.string("lat"), "30.27"); } },
    };
    auto& standard = UserDefaults::standard();
    // A fixed clock, so the delay passes only as advance moves it.
    Clock::setNow(Clock::TimePoint(1'700'000'000s));
    // Each write still reaches the file, and is counted on the way.
    auto previous = UserDefaults::replaceWriteCall([](int file, const void* bytes, size_t count) {
        ++writes;
        return ::write(file, bytes, count);
    });
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        writes = 0;
        // The file's bytes before the change, or empty if there is no file yet.
        auto before = std::filesystem::exists(standard.file()) ? readFile(standard.file()) : std::string();
        c.change(standard);
        // Drains the main loop so the change's delayed save is scheduled before time moves on.
        RunLoop::main().drain();
        // At 499 ms the save is not yet due, so the file must be unchanged.
        Clock::advance(499ms);
        RunLoop::main().drain();
        EXPECT_EQ(std::filesystem::exists(standard.file()) ? readFile(standard.file()) : std::string(), before)
            << "not before its time";
        // At exactly 500 ms the pending save runs, and all of the case's changes go out in one
        // write.
        Clock::advance(1ms);
        RunLoop::main().drain();
        EXPECT_EQ(writes, 1);
        // A new store on the same path reads what that one write left.
        c.expectKept(UserDefaults(standard.file()));
    }
    UserDefaults::replaceWriteCall(previous);
}

TEST_F(UserDefaultsTest, StandardStoreFollowsTheHome)
{
    auto& standard = UserDefaults::standard();
    // The standard store's file is under Preferences in the test's home, not the fixture's Prefs
    // path.
    EXPECT_EQ(standard.file(), m_home.path() / "Preferences" / "defaults.json");
    standard.setString("saved", "yes");
    ASSERT_TRUE(standard.synchronize());
    standard.setString("pending", "yes");
    standard.registerDefaults({ { "registered", true } });

    // A second TestHome moves the home. standard() keeps the same object but points it at the new
    // file.
    testsupport::TestHome other;
    auto& reopened = UserDefaults::standard();
    EXPECT_EQ(&reopened, &standard);
    EXPECT_EQ(reopened.file(), other.path() / "Preferences" / "defaults.json");
    EXPECT_FALSE(reopened.object("saved"));
    EXPECT_FALSE(reopened.object("pending"));
    // Saved, pending and registered values all belong to the old home and are gone.
    EXPECT_FALSE(reopened.object("registered"));
    EXPECT_TRUE(reopened.synchronize());
    // With nothing changed the save succeeds and creates no file.
    EXPECT_FALSE(std::filesystem::exists(reopened.file()));
}

}
