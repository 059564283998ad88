/*
 * Exercises aside::moveAside and aside::copyAside, which set a damaged file aside under a name
 * built from the local time it was found, against real files in a fresh temporary folder for each
 * test. Each case is written into the folder with make, the call runs, and snapshot reads the
 * folder back to compare with the expected table, in which "@" stands for the first damaged name.
 * Rename races and failures are staged by swapping the rename call for faultyRename through
 * aside::replaceRenameCall. fail() arms it with a RenameFault kept in s_fault, and the system
 * rename is put back before the folder is inspected or removed.
 */
#include "aside/SetAside.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder's content as one map of name to what stands there: a file's bytes, "link:<target>" for a link, and
// "folder:" followed by the names of what a folder holds. Written from a table, read back to compare.
using Folder = std::map<std::string, std::string>;

std::string readFile(const fs::path& path)
{
    // Binary mode keeps the bytes exactly as make wrote them, so comparisons see no newline
    // translation.
    std::ifstream stream(path, std::ios::binary);
    // The empty braces give the end-of-stream iterator, so the string takes everything up to end
    // of file. A file that cannot be opened reads as empty.
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

Folder snapshot(const fs::path& folder)
{
    Folder found;
    for (auto& entry : fs::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        // Links are tested first because is_directory follows a link, so a link to a folder would
        // otherwise be read as a folder. The target is recorded as text and never resolved, so a
        // link that leads nowhere still compares.
        if (entry.is_symlink()) {
            found[name] = "link:" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            std::string held = "folder:";
            // Only the inner names are kept, each followed by ';', in the map's sorted order. A
            // folder holding b and a reads "folder:a;b;", and the inner files' bytes are dropped.
            for (auto& inner : snapshot(entry.path()))
                held += inner.first + ";";
            found[name] = held;
        } else {
            found[name] = readFile(entry.path());
        }
    }
    return found;
}

void make(const fs::path& folder, const Folder& content)
{
    // This is the inverse of snapshot for the same table format. A folder entry must end each name
    // with ';' as snapshot writes it, because the split below relies on finding that ';'.
    for (auto& [name, what] : content) {
        auto path = folder / name;
        if (what.starts_with("link:")) {
            // The text after "link:" becomes the target as given, so the target need not exist.
            fs::create_symlink(what.substr(5), path);
        } else if (what.starts_with("folder:")) {
            fs::create_directory(path);
            // Seven characters drop "folder:". Each listed name becomes a file holding "held",
            // which snapshot will not show because it keeps only inner names.
            std::string names = what.substr(7);
            for (size_t at = 0; at < names.size();) {
                auto end = names.find(';', at);
                std::ofstream(path / names.substr(at, end - at)) << "held";
                at = end + 1;
            }
        } else {
            std::ofstream(path, std::ios::binary) << what;
        }
    }
}

// 1 May 2024, 09:30:00 as the local clock reads it, whatever the zone.
std::chrono::system_clock::time_point foundAt()
{
    // tm_mon counts from 0, so 4 is May, and tm_year counts from 1900. tm_isdst = -1 lets mktime
    // decide whether daylight saving applies, so the instant reads 09:30 on the local clock either
    // way. tm_sec stays 0 from the value-initialisation.
    std::tm local {};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 1;
    local.tm_hour = 9;
    local.tm_min = 30;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// This is what damagedName is expected to give for store.db at foundAt: the file name,
// ".damaged-", then the date and time as YYYYMMDD-HHMMSS.
constexpr const char* kFirst = "store.db.damaged-20240501-093000";

// Table names use "@" for the first name the damaged file is set aside under.
std::string named(std::string text)
{
    // Each search starts again from the front. The loop ends because kFirst holds no '@'. For
    // example, "@-2-wal" becomes "store.db.damaged-20240501-093000-2-wal".
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, kFirst);
    return text;
}

Folder named(const Folder& folder)
{
    Folder result;
    for (auto& [name, what] : folder)
        result[named(name)] = what;
    return result;
}

// The rename the piece makes, as the test would have the system make it.
struct RenameFault {
    // A name something else takes just before the piece renames to it.
    std::string takenAtTheLastMoment;
    // Another name taken so, when the piece renames to it later.
    std::string takenLater;
    // What stands there then: bytes, or "folder:" for an empty folder.
    std::string takenBy { "taken at the last moment" };
    // The file system cannot rename without replacing (EINVAL), so the piece must find another way.
    bool noReplaceUnsupported { false };
    // Renames from a path with this ending fail with EXDEV.
    std::string failsFrom;
};

// This is global because faultyRename is a plain function pointer and cannot capture anything.
// fail() fills it, and TearDown resets it.
RenameFault s_fault;
// Holds what replaceRenameCall returned when fail() installed the hook. faultyRename passes every
// rename it does not fail on to it.
aside::RenameCall s_systemRename = nullptr;

int faultyRename(const char* from, const char* to)
{
    // Both planted names are checked on every rename. A match is cleared before anything is
    // written so it fires only once. Something is then placed at the destination just before the
    // real rename runs, which is how a race with another writer is staged. takenBy decides whether
    // that is a file with those bytes or an empty folder.
    for (auto* taken : { &s_fault.takenAtTheLastMoment, &s_fault.takenLater }) {
        if (taken->empty() || to != *taken)
            continue;
        taken->clear();
        if (s_fault.takenBy == "folder:")
            fs::create_directory(to);
        else
            std::ofstream(to, std::ios::binary) << s_fault.takenBy;
    }
    // The EXDEV check comes after the plant, so a name planted for a failing rename is still
    // created. It also comes before the EINVAL check, so a cross-device failure wins when both are
    // set.
    if (!s_fault.failsFrom.empty() && std::string(from).ends_with(s_fault.failsFrom)) {
        errno = EXDEV;
        return -1;
    }
    // Every call through the hook then fails with EINVAL, standing for a file system without a
    // no-replace rename. The cases that still expect success show moveAside reaching its result
    // some other way.
    if (s_fault.noReplaceUnsupported) {
        errno = EINVAL;
        return -1;
    }
    return s_systemRename(from, to);
}

class SetAsideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable
        // string passed through data(). A null result stops the test before any case runs.
        std::string pattern = (fs::temp_directory_path() / "set-aside-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }

    void TearDown() override
    {
        // Restores the system rename and clears s_fault, so a fault from one test cannot reach the
        // next. The error_code overload keeps a failed cleanup from throwing out of TearDown.
        aside::replaceRenameCall(nullptr);
        s_fault = {};
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    void fail(RenameFault fault)
    {
        s_fault = std::move(fault);
        // Planted names in a table use '@', so they are expanded and made absolute here to match
        // the full path faultyRename receives as 'to'. An empty name stays empty, and faultyRename
        // reads that as nothing to plant.
        for (auto* taken : { &s_fault.takenAtTheLastMoment, &s_fault.takenLater }) {
            if (!taken->empty())
                *taken = (m_folder / named(*taken)).string();
        }
        // The hook is installed only once s_fault is complete, so no rename sees a half-set fault.
        s_systemRename = aside::replaceRenameCall(&faultyRename);
    }

    fs::path file() const { return m_folder / "store.db"; }

    fs::path m_folder;
};

TEST_F(SetAsideTest, TheNameIsTheFileNameWithTheLocalTimeItWasFound)
{
    // The expected value is kFirst in the same folder as store.db, with foundAt's local time
    // written after ".damaged-".
    EXPECT_EQ(aside::damagedName(file(), foundAt()), (m_folder / kFirst).string());
}

// One row of the move table: the folder before, the companion suffixes to carry along, the staged
// fault, what moveAside should report, and what it should leave behind.
struct MoveCase {
    const char* what;
    Folder before;
    std::vector<std::string> companions;
    RenameFault fault;
    // What the outcome tells: the name ("@-2"), the error and the companion that could not follow.
    std::string name;
    int error;
    std::string companion;
    Folder after;
    // What had moved and could not be put back: the file, the companions, and the error of the move back.
    bool fileStaysAside { false };
    // Suffixes, such as "-wal", of companions left under the new name after a failed move back.
    std::vector<std::string> companionsStayAside {};
    int backError { 0 };
};

TEST_F(SetAsideTest, ADamagedFileIsMovedUnderAFreeNameAndNothingIsReplaced)
{
    // These are suffixes added to the file's name. The cases show that only companions that exist
    // beside the file are moved: a missing "-journal" neither moves nor blocks a name.
    const std::vector<std::string> journals { "-wal", "-shm", "-journal" };
    const std::vector<MoveCase> cases {
        { "a file alone", { { "store.db", "damaged" } }, {}, {}, "@", 0, "", { { "@", "damaged" } } },
        { "names of earlier damaged files are kept",
            { { "store.db", "damaged" }, { "@", "first" }, { "@-2", "second" } }, {}, {}, "@-3", 0, "",
            { { "@", "first" }, { "@-2", "second" }, { "@-3", "damaged" } } },
        { "a name taken by a link that leads nowhere is taken", { { "store.db", "damaged" }, { "@", "link:nowhere" } },
            {}, {}, "@-2", 0, "", { { "@", "link:nowhere" }, { "@-2", "damaged" } } },
        { "a name taken just before the move", { { "store.db", "damaged" } }, {}, { .takenAtTheLastMoment = "@" },
            "@-2", 0, "", { { "@", "taken at the last moment" }, { "@-2", "damaged" } } },
        { "a name taken just before the move, where no rename can refuse to replace", { { "store.db", "damaged" } }, {},
            { .takenAtTheLastMoment = "@", .noReplaceUnsupported = true }, "@-2", 0, "",
            { { "@", "taken at the last moment" }, { "@-2", "damaged" } } },
        { "a file where no rename can refuse to replace", { { "store.db", "damaged" } }, {},
            { .noReplaceUnsupported = true }, "@", 0, "", { { "@", "damaged" } } },
        { "companions that stand beside it follow it",
            { { "store.db", "damaged" }, { "store.db-wal", "log" }, { "store.db-shm", "index" } }, journals, {}, "@", 0,
            "", { { "@", "damaged" }, { "@-wal", "log" }, { "@-shm", "index" } } },
        { "a name is taken when a companion's name beside it is",
            { { "store.db", "damaged" }, { "store.db-wal", "log" }, { "@-journal", "another's journal" } }, journals,
            {}, "@-2", 0, "", { { "@-journal", "another's journal" }, { "@-2", "damaged" }, { "@-2-wal", "log" } } },
        { "a companion's name taken just before the move", { { "store.db", "damaged" }, { "store.db-wal", "log" } },
            journals, { .takenAtTheLastMoment = "@-wal" }, "@-2", 0, "",
            { { "@-wal", "taken at the last moment" }, { "@-2", "damaged" }, { "@-2-wal", "log" } } },
        { "companions where no rename can refuse to replace", { { "store.db", "damaged" }, { "store.db-wal", "log" } },
            journals, { .noReplaceUnsupported = true }, "@", 0, "", { { "@", "damaged" }, { "@-wal", "log" } } },
        { "a companion that cannot move takes the file and the others back",
            { { "store.db", "damaged" }, { "store.db-wal", "log" }, { "store.db-shm", "index" } }, journals,
            { .failsFrom = "-shm" }, "@", EXDEV, "-shm",
            { { "store.db", "damaged" }, { "store.db-wal", "log" }, { "store.db-shm", "index" } } },
        { "a file that cannot move stays", { { "store.db", "damaged" } }, journals, { .failsFrom = "store.db" }, "@",
            EXDEV, "", { { "store.db", "damaged" } } },
        // Something new at the file's name by the time it is put back is not the damaged file: it is never moved,
        // and the file stays under its new name with what followed it.
        { "a file that cannot be put back stays aside with the companions that followed it",
            { { "store.db", "damaged" }, { "store.db-wal", "log" }, { "store.db-shm", "index" } }, journals,
            { .takenAtTheLastMoment = "store.db", .failsFrom = "-shm" }, "@", EXDEV, "-shm",
            { { "store.db", "taken at the last moment" }, { "@", "damaged" }, { "@-wal", "log" },
                { "store.db-shm", "index" } },
            true, { "-wal" }, EEXIST },
        { "a file that cannot be put back after a companion's name was taken ends the search",
            { { "store.db", "damaged" }, { "store.db-wal", "log" } }, journals,
            { .takenAtTheLastMoment = "@-wal", .takenLater = "store.db" }, "@", EEXIST, "-wal",
            { { "store.db", "taken at the last moment" }, { "@", "damaged" }, { "@-wal", "taken at the last moment" },
                { "store.db-wal", "log" } },
            true, {}, EEXIST },
        { "a companion that cannot be put back stays aside, and the others go back",
            { { "store.db", "damaged" }, { "store.db-wal", "log" }, { "store.db-shm", "index" },
                { "store.db-journal", "journal" } },
            journals, { .takenAtTheLastMoment = "store.db-wal", .failsFrom = "-journal" }, "@", EXDEV, "-journal",
            { { "store.db", "damaged" }, { "store.db-wal", "taken at the last moment" }, { "@-wal", "log" },
                { "store.db-shm", "index" }, { "store.db-journal", "journal" } },
            false, { "-wal" }, EEXIST },
        { "a companion that cannot be put back after its name was taken ends the search",
            { { "store.db", "damaged" }, { "store.db-wal", "log" }, { "store.db-shm", "index" } }, journals,
            { .takenAtTheLastMoment = "@-shm", .takenLater = "store.db-wal" }, "@", EEXIST, "-shm",
            { { "store.db", "damaged" }, { "store.db-wal", "taken at the last moment" }, { "@-wal", "log" },
                { "@-shm", "taken at the last moment" }, { "store.db-shm", "index" } },
            false, { "-wal" }, EEXIST },
        { "nothing to move", {}, {}, {}, "@", ENOENT, "", {} },
        { "a folder", { { "store.db", "folder:a;b;" } }, {}, {}, "@", 0, "", { { "@", "folder:a;b;" } } },
        { "a folder where no rename can refuse to replace", { { "store.db", "folder:a;" }, { "@", "first" } }, {},
            { .noReplaceUnsupported = true }, "@-2", 0, "", { { "@", "first" }, { "@-2", "folder:a;" } } },
        { "a folder's name taken by an empty folder just before the move, where no rename can refuse to replace",
            { { "store.db", "folder:a;" } }, {},
            { .takenAtTheLastMoment = "@", .takenBy = "folder:", .noReplaceUnsupported = true }, "@-2", 0, "",
            { { "@", "folder:" }, { "@-2", "folder:a;" } } },
        { "a link is moved, not what it leads to", { { "store.db", "link:elsewhere" }, { "elsewhere", "kept" } }, {},
            { .noReplaceUnsupported = true }, "@", 0, "", { { "@", "link:elsewhere" }, { "elsewhere", "kept" } } },
    };
    // Each case starts from an emptied folder, so a previous case's files cannot take a name.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_folder);
        fs::create_directory(m_folder);
        make(m_folder, named(c.before));
        fail(c.fault);
        // Only the first name is passed. When a name, or a companion's name beside it, is taken,
        // the cases expect "@-2", then "@-3" and so on. For example, an existing "@-journal" makes
        // "@" unusable, so the file lands at "@-2" and its wal at "@-2-wal".
        auto outcome = aside::moveAside(file(), aside::damagedName(file(), foundAt()), c.companions);
        // The hook is removed before snapshot and the next case's remove_all, so only moveAside's
        // own renames see the fault.
        aside::replaceRenameCall(nullptr);
        EXPECT_EQ(static_cast<bool>(outcome), c.error == 0);
        EXPECT_EQ(outcome.name, m_folder / named(c.name));
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.companion, c.companion);
        // Traced example for the case where store.db is taken at the last moment and "-shm" fails:
        // the file goes to "@" and "-wal" to "@-wal", then "-shm" fails with EXDEV. Moving the
        // file back meets the planted store.db, so the file and "-wal" stay aside while "-shm"
        // never moved.
        EXPECT_EQ(snapshot(m_folder), named(c.after));
        EXPECT_EQ(outcome.fileStaysAside, c.fileStaysAside);
        EXPECT_EQ(outcome.companionsStayAside, c.companionsStayAside);
        // In that case, error keeps the EXDEV that started the undo, and backError carries the
        // EEXIST met by the move back.
        EXPECT_EQ(outcome.backError, c.backError);
        // leftAside is expected to be true exactly when the file or some companion stayed under
        // the new name.
        EXPECT_EQ(outcome.leftAside(), c.fileStaysAside || !c.companionsStayAside.empty());
    }
}

// One row of the copy table. No case creates store.db, since copyAside is given only the first
// name and a writer.
struct CopyCase {
    const char* what;
    Folder before;
    // The error the writer meets after writing its first half, 0 for none.
    int writeError;
    std::string name;
    int error;
    Folder after;
};

TEST_F(SetAsideTest, ACopyIsMadeUnderAFreeNameAndNothingIsWrittenThroughOrReplaced)
{
    const std::vector<CopyCase> cases {
        { "a free name", {}, 0, "@", 0, { { "@", "damaged text" } } },
        { "names taken by earlier copies", { { "@", "first" }, { "@-2", "second" } }, 0, "@-3", 0,
            { { "@", "first" }, { "@-2", "second" }, { "@-3", "damaged text" } } },
        { "a name taken by a link is not written through", { { "@", "link:elsewhere" } }, 0, "@-2", 0,
            { { "@", "link:elsewhere" }, { "@-2", "damaged text" } } },
        { "a name taken by a folder", { { "@", "folder:a;" } }, 0, "@-2", 0,
            { { "@", "folder:a;" }, { "@-2", "damaged text" } } },
        { "a copy that cannot be written whole is removed", { { "@", "first" } }, ENOSPC, "@-2", ENOSPC,
            { { "@", "first" } } },
    };
    const std::string text = "damaged text";
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_folder);
        fs::create_directory(m_folder);
        make(m_folder, named(c.before));
        // The writer receives an open descriptor for the new copy and returns 0 or an errno value.
        // It writes the first half, then either returns the staged error or writes the rest. With
        // "damaged text" (12 bytes), half is 6, so on ENOSPC the file holds "damage" when the
        // error returns. The expected folder shows copyAside removing it.
        auto outcome = aside::copyAside(aside::damagedName(file(), foundAt()), [&](int copy) {
            auto half = text.size() / 2;
            if (::write(copy, text.data(), half) != static_cast<ssize_t>(half))
                return errno;
            if (c.writeError != 0)
                return c.writeError;
            return ::write(copy, text.data() + half, text.size() - half) < 0 ? errno : 0;
        });
        EXPECT_EQ(static_cast<bool>(outcome), c.error == 0);
        EXPECT_EQ(outcome.name, m_folder / named(c.name));
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(snapshot(m_folder), named(c.after));
        if (outcome) {
            struct stat status { };
            // lstat reports a link at the name as a link rather than its target. Only the
            // permission bits are compared, and 0600 is read and write for the owner alone.
            ASSERT_EQ(::lstat(outcome.name.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600u) << "only the user reads a damaged copy";
        }
    }
}

// One row of the long-name table. Names are built from limit and over, so they fit whatever this
// disk's limit is.
struct LongNameCase {
    const char* what;
    // How much longer than the disk allows a name the first name is: -3 fits, with no room for "-wal" beside it.
    int over;
    // "%" stands for the damaged file's name, "@" for its first name.
    Folder before;
    std::vector<std::string> companions;
    // Made by copyAside rather than moved by moveAside.
    bool copied;
    std::string name;
    int error;
    std::string companion;
    Folder after;
};

// Only a taken name makes the next one tried: a name longer than the disk allows ends the search at once, with why,
// and nothing is moved. A companion's name is needed only where that companion stands beside the file.
TEST_F(SetAsideTest, ANameLongerThanTheDiskAllowsEndsTheSearchAndNothingMoves)
{
    // pathconf gives the longest single name this folder's file system accepts. -1 or 0 means no
    // usable limit, and very large limits are skipped too, so the generated names stay a sane
    // size.
    long limit = ::pathconf(m_folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0 || limit > 1024)
        GTEST_SKIP() << "no limit to a name on this disk";
    const std::vector<std::string> journals { "-wal", "-shm", "-journal" };
    const std::vector<LongNameCase> cases {
        { "the first name too long", 9, { { "%", "damaged" }, { "%-wal", "log" } }, journals, false, "@", ENAMETOOLONG,
            "", { { "%", "damaged" }, { "%-wal", "log" } } },
        { "the name of a companion that stands beside it too long", -3, { { "%", "damaged" }, { "%-wal", "log" } },
            journals, false, "@", ENAMETOOLONG, "-wal", { { "%", "damaged" }, { "%-wal", "log" } } },
        { "the name of a companion that does not stand beside it too long", -3, { { "%", "damaged" } }, journals, false,
            "@", 0, "", { { "@", "damaged" } } },
        { "the next name too long once the first is taken", -1, { { "%", "damaged" }, { "@", "earlier" } }, {}, false,
            "@-2", ENAMETOOLONG, "", { { "%", "damaged" }, { "@", "earlier" } } },
        { "a copy's first name too long", 9, {}, {}, true, "@", ENAMETOOLONG, "", {} },
        { "a copy's next name too long once the first is taken", -1, { { "@", "earlier" } }, {}, true, "@-2",
            ENAMETOOLONG, "", { { "@", "earlier" } } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_folder);
        fs::create_directory(m_folder);
        // Must match what damagedName appends for foundAt: 24 characters.
        const std::string suffix = ".damaged-20240501-093000";
        // Sized so the first damaged name is exactly limit + over characters long. With limit 255
        // and over -3, this gives 225 'x's plus ".db" (228), and the first name is 252. Adding
        // "-wal" makes 256, too long, while "-2" would fit. With over -1 the first name is 254, so
        // "-2" makes 256.
        const std::string file = std::string(static_cast<size_t>(limit + c.over) - suffix.size() - 3, 'x') + ".db";
        // '@' is expanded to "%" plus the suffix first, and every '%' then becomes the file name.
        // Reversing the passes would leave the '%' introduced by the first pass unexpanded.
        auto name = [&](std::string text) {
            for (auto at = text.find('@'); at != std::string::npos; at = text.find('@'))
                text.replace(at, 1, "%" + suffix);
            for (auto at = text.find('%'); at != std::string::npos; at = text.find('%'))
                text.replace(at, 1, file);
            return text;
        };
        auto names = [&](const Folder& folder) {
            Folder result;
            for (auto& [each, what] : folder)
                result[name(each)] = what;
            return result;
        };
        make(m_folder, names(c.before));
        auto first = aside::damagedName(m_folder / file, foundAt());
        // Checked before the call, so a case cannot pass with names of the wrong length.
        ASSERT_EQ(fs::path(first).filename().string().size(), static_cast<size_t>(limit + c.over));
        // The copy's writer writes a single byte, enough to make a file if a name were accepted.
        auto outcome = c.copied
            ? aside::copyAside(first, [](int copy) { return ::write(copy, "x", 1) == 1 ? 0 : errno; })
            : aside::moveAside(m_folder / file, first, c.companions);
        EXPECT_EQ(outcome.error, c.error) << std::strerror(outcome.error);
        EXPECT_EQ(outcome.name, m_folder / name(c.name));
        EXPECT_EQ(outcome.companion, c.companion);
        // No case may leave anything aside. A name that is too long makes the call give up before
        // anything moves, as the unchanged expected folders show.
        EXPECT_FALSE(outcome.leftAside());
        EXPECT_EQ(snapshot(m_folder), names(c.after));
    }
}

// A thousand damaged copies of one file: the last name is not taken over either.
TEST_F(SetAsideTest, WhenEveryNameIsTakenNothingIsSetAsideAndNothingReplaced)
{
    Folder taken;
    // Builds "@" and "@-2" through "@-999", each with distinct text so a replaced file would show
    // in the snapshot.
    for (int number = 1; number <= 999; ++number)
        taken[number == 1 ? "@" : "@-" + std::to_string(number)] = "earlier " + std::to_string(number);
    make(m_folder, named(taken));
    std::ofstream(file()) << "damaged";
    // With every one of those names present, both calls are expected to fail with EEXIST rather
    // than take over the last name.
    auto moved = aside::moveAside(file(), aside::damagedName(file(), foundAt()));
    EXPECT_FALSE(moved);
    EXPECT_EQ(moved.error, EEXIST);
    auto copied = aside::copyAside(aside::damagedName(file(), foundAt()), [](int) { return 0; });
    EXPECT_FALSE(copied);
    EXPECT_EQ(copied.error, EEXIST);
    auto expected = named(taken);
    // store.db must still hold "damaged", showing moveAside left it where it was.
    expected["store.db"] = "damaged";
    EXPECT_EQ(snapshot(m_folder), expected);
}

}
