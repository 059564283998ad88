// The operator's store as it is opened at start: only the store's own content makes it damaged, and a damaged store
// is set aside under a name of its own; anything else that keeps it from opening leaves it exactly as it was.
#include "aside/SetAside.h"
#include "server/OperatorStore.h"
#include "tests/support/OwnRightsOnly.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using operatorstub::OperatorStore;

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// What the folder holds, file by file with its bytes (a folder as "<folder>"), but the disk's fillers.
std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (auto& each : fs::recursive_directory_iterator(folder)) {
        auto name = fs::relative(each.path(), folder).string();
        if (name.starts_with("filler-"))
            continue;
        files[name] = each.is_directory() ? "<folder>" : bytesOf(each.path());
    }
    return files;
}

OperatorStore::Entry entry(int n)
{
    OperatorStore::Entry made;
    made.request.method = "POST";
    made.request.path = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
    made.request.params = { { "userId", "1001" }, { "goodsNum", std::to_string(n) } };
    made.request.body = std::string(static_cast<size_t>(n) * 10, 'x');
    made.atMilliseconds = 1700000000000 + n;
    made.seed = static_cast<uint64_t>(n);
    return made;
}

std::vector<std::string> goodsNumbers(OperatorStore& store)
{
    std::vector<std::string> numbers;
    for (auto& each : store.entries())
        numbers.push_back(each.request.params.at(1).second);
    return numbers;
}

void runSql(const fs::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// As a store is set aside, its log's index cannot follow it (as across disks), and by the time the store is put back
// a new one stands at its name.
aside::RenameCall s_renameBeforeTheNewStore = nullptr;
std::string s_newStoreAt;

int renameWhileANewStoreIsMade(const char* from, const char* to)
{
    if (std::string(from).ends_with("-shm")) {
        errno = EXDEV;
        return -1;
    }
    if (to == s_newStoreAt)
        std::ofstream(to, std::ios::binary) << "a new store";
    return s_renameBeforeTheNewStore(from, to);
}

class StoreStartTest : public testing::Test {
protected:
    // A store of five entries, closed as a clean stop closes it.
    void makeStore()
    {
        auto store = OperatorStore::open(storeFile);
        ASSERT_TRUE(store);
        for (int n = 1; n <= 5; ++n)
            ASSERT_TRUE(store->append(entry(n)));
    }

    testsupport::TestHome home;
    fs::path storeFile { home.path() / "operator.db" };
    const std::vector<std::string> kept { "1", "2", "3", "4", "5" };
};

// No room on the disk, a disk that only reads, a folder in the store's place, a folder that is not there: none of
// them says anything of the store. It is not opened, and why is said; the store, its log and its index are left
// byte for byte, nothing is set aside and nothing is left behind; once the cause is gone, it opens whole.
TEST_F(StoreStartTest, AStoreThatCannotBeOpenedForAReasonOutsideItIsLeftAsItWas)
{
    std::string why;
    auto disk = testsupport::SmallDisk::mount(home.path() / "disk", 2 << 20, why);
    if (!disk)
        GTEST_SKIP() << why;
    storeFile = disk->folder() / "operator.db";
    struct Case {
        const char* name;
        bool storeBefore;
        std::function<void()> cause, undo;
        const char* words;
    };
    const Case cases[] = {
        { "the disk is full", true, [&] { disk->fill(); }, [&] { disk->free(); },
            "no room left on the disk that holds it" },
        { "the disk is full before the store is made", false, [&] { disk->fill(); }, [&] { disk->free(); },
            "no room left on the disk that holds it" },
        { "the disk only reads", true, [&] { ASSERT_TRUE(disk->onlyRead(true)); },
            [&] { ASSERT_TRUE(disk->onlyRead(false)); }, "the disk that holds it only reads" },
        { "a folder stands in its place", false, [&] { fs::create_directory(storeFile); },
            [&] { fs::remove(storeFile); }, "it is a folder" },
        { "the disk only reads before the store is made", false, [&] { ASSERT_TRUE(disk->onlyRead(true)); },
            [&] { ASSERT_TRUE(disk->onlyRead(false)); }, "the disk that holds it only reads" },
        { "a folder stands where its log goes", true, [&] { fs::create_directory(storeFile.string() + "-wal"); },
            [&] { fs::remove(storeFile.string() + "-wal"); }, "operator.db-wal beside it is a folder" },
        { "its folder without write rights before the store is made", false,
            [&] { fs::permissions(disk->folder(), fs::perms::owner_read | fs::perms::owner_exec); },
            [&] { fs::permissions(disk->folder(), fs::perms::owner_all); }, "no rights to " },
        { "a clean store in a folder without write rights", true,
            [&] { fs::permissions(disk->folder(), fs::perms::owner_read | fs::perms::owner_exec); },
            [&] { fs::permissions(disk->folder(), fs::perms::owner_all); }, "no rights to " },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& each : fs::directory_iterator(disk->folder()))
            fs::remove_all(each.path());
        if (c.storeBefore)
            makeStore();
        c.cause();
        auto before = filesIn(disk->folder());
        for (int start = 1; start <= 2; ++start) {
            std::string problem;
            {
                testsupport::OwnRightsOnly rights;
                EXPECT_FALSE(OperatorStore::open(storeFile, &problem)) << "start " << start;
            }
            auto words = std::string(c.words) == "no rights to " ? c.words + disk->folder().string() : c.words;
            EXPECT_NE(problem.find(words), std::string::npos) << problem;
            EXPECT_TRUE(problem.ends_with("; it is left as it was")) << problem;
            EXPECT_EQ(filesIn(disk->folder()), before) << "start " << start;
        }
        c.undo();
        std::string problem;
        auto store = OperatorStore::open(storeFile, &problem);
        ASSERT_TRUE(store) << problem;
        EXPECT_FALSE(store->keptAside());
        EXPECT_EQ(goodsNumbers(*store), c.storeBefore ? kept : std::vector<std::string> {});
        for (auto& each : fs::directory_iterator(disk->folder()))
            EXPECT_EQ(each.path().string().find(".damaged"), std::string::npos) << each.path();
    }
    // Its folder not there: the folder's name is said, and nothing is made.
    std::string problem;
    EXPECT_FALSE(OperatorStore::open(home.path() / "gone" / "operator.db", &problem));
    EXPECT_NE(problem.find("No such file or directory"), std::string::npos) << problem;
    EXPECT_FALSE(fs::exists(home.path() / "gone"));
}

// A store whose own content is damaged is set aside, with the log and index beside it, and the operator starts
// afresh. Each damaged store keeps a name of its own, however many come in one second: none replaces one set aside
// before, nor a file of the old single name.
TEST_F(StoreStartTest, OnlyDamageIsSetAsideAndEachDamagedStoreKeepsANameOfItsOwn)
{
    std::ofstream(storeFile.string() + ".damaged", std::ios::binary) << "set aside by an older operator";
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        { "junk bytes", [&] { std::ofstream(storeFile, std::ios::binary) << "not a database, but what was left"; } },
        { "junk bytes again", [&] { std::ofstream(storeFile, std::ios::binary) << "not a database, again"; } },
        { "a database without its table", [&] { runSql(storeFile, "CREATE TABLE other (x)"); } },
        { "its table without its columns", [&] { runSql(storeFile, "CREATE TABLE answered (x)"); } },
        { "a store cut short",
            [&] {
                {
                    auto store = OperatorStore::open(storeFile);
                    ASSERT_TRUE(store);
                    for (int n = 1; n <= 400; ++n)
                        ASSERT_TRUE(store->append(entry(n)));
                }
                fs::resize_file(storeFile, fs::file_size(storeFile) / 2);
            } },
    };
    std::map<fs::path, std::string> setAside;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(storeFile);
        c.damage();
        // A log left beside the damaged file belongs to it.
        std::ofstream(storeFile.string() + "-wal", std::ios::binary) << "the log of " << c.name;
        auto damaged = bytesOf(storeFile);
        auto store = OperatorStore::open(storeFile);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->keptAside());
        EXPECT_FALSE(store->damage().empty());
        EXPECT_TRUE(store->entries().empty()) << "a new store";
        auto aside = *store->keptAside();
        EXPECT_EQ(aside.parent_path(), storeFile.parent_path());
        EXPECT_TRUE(aside.filename().string().starts_with("operator.db.damaged-")) << aside;
        EXPECT_FALSE(setAside.contains(aside)) << "a name of its own: " << aside;
        EXPECT_EQ(bytesOf(aside), damaged);
        EXPECT_EQ(bytesOf(aside.string() + "-wal"), std::string("the log of ") + c.name);
        setAside[aside] = damaged;
    }
    for (auto& [aside, bytes] : setAside)
        EXPECT_EQ(bytesOf(aside), bytes) << aside << " is kept as it was set aside";
    EXPECT_EQ(bytesOf(storeFile.string() + ".damaged"), "set aside by an older operator");
}

// The files set aside beside a damaged store are those that stood beside it: a log and an index that the check made
// in opening it are taken away, not kept as the damaged store's.
TEST_F(StoreStartTest, ADamagedStoreIsSetAsideWithOnlyWhatStoodBesideIt)
{
    {
        auto store = OperatorStore::open(storeFile);
        ASSERT_TRUE(store);
        for (int n = 1; n <= 400; ++n)
            ASSERT_TRUE(store->append(entry(n)));
    }
    ASSERT_FALSE(fs::exists(storeFile.string() + "-wal")) << "a store closed cleanly keeps no log";
    fs::resize_file(storeFile, fs::file_size(storeFile) / 2);
    auto damaged = bytesOf(storeFile);
    auto store = OperatorStore::open(storeFile);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->keptAside());
    auto aside = *store->keptAside();
    EXPECT_EQ(bytesOf(aside), damaged);
    for (auto suffix : { "-wal", "-shm", "-journal" })
        EXPECT_FALSE(fs::exists(aside.string() + suffix)) << suffix;
}

// A damaged store that cannot be set aside is said so with why, the operator's words for a name longer than the disk
// allows among them: a name that cannot be used is never read as taken, and no other name is tried. Where the store
// could not be put back, the words say where it and its companions stand.
TEST_F(StoreStartTest, ADamagedStoreThatCannotBeSetAsideIsSaidSoWithWhereItStands)
{
    const std::string junk = "not a database, but what was left";
    struct Case {
        const char* name;
        // The length of the store's name.
        size_t length;
        std::map<std::string, std::string> beside;
        bool newStoreMadeMeanwhile;
        // What is said, "%" standing for the store, "@" for the name it stands under when it was moved.
        std::vector<std::string> words;
        // Where each file stands after, "%" and "@" as above; "*" for a log's index, which SQLite writes in reading.
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {
        { "a name too long to set it aside under", 240, {}, false,
            { "it is damaged (", "), and it cannot be set aside as %.damaged-",
                ": the name is longer than its disk allows; it is left as it was" },
            { { "%", junk } } },
        { "its log's name too long beside the name it would take", 228, { { "-wal", "its log" } }, false,
            { "), and its %-wal cannot be set aside beside it as %.damaged-",
                "-wal: the name is longer than its disk allows; it is left as it was" },
            { { "%", junk }, { "%-wal", "its log" } } },
        { "a store that cannot be put back", 11, { { "-wal", "its log" }, { "-shm", "its index" } }, true,
            { "), and its %-shm cannot be set aside beside it as @-shm: Invalid cross-device link, and it cannot be "
              "put "
              "back (something new stands at %): it stands as @, its %-wal as @-wal, and what else stood beside it "
              "stands where it stood" },
            { { "%", "a new store" }, { "@", junk }, { "@-wal", "its log" }, { "%-shm", "*" } } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = home.path() / std::to_string(c.length);
        fs::create_directories(folder);
        auto store = folder / (std::string(c.length - 3, 's') + ".db");
        std::ofstream(store, std::ios::binary) << junk;
        for (auto& [suffix, bytes] : c.beside)
            std::ofstream(store.string() + suffix, std::ios::binary) << bytes;
        s_newStoreAt = c.newStoreMadeMeanwhile ? store.string() : "";
        s_renameBeforeTheNewStore
            = aside::replaceRenameCall(c.newStoreMadeMeanwhile ? &renameWhileANewStoreIsMade : nullptr);
        std::string problem;
        EXPECT_FALSE(OperatorStore::open(store, &problem));
        aside::replaceRenameCall(nullptr);
        std::string setAside;
        for (auto& [name, bytes] : filesIn(folder)) {
            if (name.find(".damaged-") != std::string::npos && !name.ends_with("-wal"))
                setAside = (folder / name).string();
        }
        auto named = [&](std::string text) {
            for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + setAside.size()))
                text.replace(at, 1, setAside);
            for (auto at = text.find('%'); at != std::string::npos; at = text.find('%', at + store.string().size()))
                text.replace(at, 1, store.string());
            return text;
        };
        for (auto& words : c.words)
            EXPECT_NE(problem.find(named(words)), std::string::npos) << named(words) << "\nin: " << problem;
        EXPECT_EQ(problem.find("no free name"), std::string::npos) << problem;
        auto found = filesIn(folder);
        std::map<std::string, std::string> after;
        for (auto& [name, bytes] : c.after) {
            auto relative = fs::relative(named(name), folder).string();
            after[relative] = bytes == "*" && found.contains(relative) ? found[relative] : bytes;
        }
        EXPECT_EQ(found, after);
    }
}

}
