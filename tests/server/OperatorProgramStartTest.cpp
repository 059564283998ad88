// The brellisk-operator program started again on its store as the demo starts it: on a disk without room, after
// a clean stop and after being killed, on a store that is damaged, on one it can read but not change, on one
// another process holds under any of its names, and on a file SQLite keeps beside a store.
#include "filelock/FileLock.h"
#include "filelock/NameLock.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/OperatorProgram.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::OperatorProgram;

const fs::path demoData = fs::path(__FILE__).parent_path() / "../../server/demo";

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A POST to the operator at the address, as its status and body.
std::string post(const std::string& baseURL, const std::string& path, const std::string& form)
{
    httplib::Client client(baseURL.substr(0, baseURL.size() - 1));
    client.set_read_timeout(std::chrono::seconds(60));
    auto reply = client.Post("/" + path, form, "application/x-www-form-urlencoded");
    return reply ? std::to_string(reply->status) + " " + reply->body : "no reply";
}

const char* const kCartSave = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
const char* const kSaved = "200 <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<string>1</string>\n";

// What the folder holds, file by file with its bytes (a folder as "<folder>").
std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (auto& each : fs::recursive_directory_iterator(folder)) {
        auto name = fs::relative(each.path(), folder).string();
        if (!name.starts_with("filler-"))
            files[name] = each.is_directory() ? "<folder>" : bytesOf(each.path());
    }
    return files;
}

// The resident's cart in the estate as "goods/style/count" lines.
std::vector<std::string> cartOf(const std::string& baseURL)
{
    auto reply = post(baseURL, "kvtapp/rest/goodsModuleInfo/getShoppingsDetail", "userId=1001&projectId=7");
    std::vector<std::string> lines;
    static const std::regex line("<goodsId>([^<]*)</goodsId><standardModel>([^<]*)</standardModel>"
                                 "<shopGoodsCount>([^<]*)</shopGoodsCount>");
    for (std::sregex_iterator each(reply.begin(), reply.end(), line), end; each != end; ++each)
        lines.push_back((*each)[1].str() + "/" + (*each)[2].str() + "/" + (*each)[3].str());
    return lines;
}

class OperatorProgramStartTest : public testing::Test {
protected:
    OperatorProgram::Options options(const fs::path& store, const fs::path& uploads = {}) const
    {
        return { BRELLISK_OPERATOR_PROGRAM, demoData, store, uploads,
            { { "BRELLISK_WALLET_LEDGER", (store.parent_path() / "wallet.ledger").string() } } };
    }

    // A start's own folder for its console, off the disk under test.
    fs::path nextConsole() { return home.path() / ("start-" + std::to_string(++m_starts)); }

    // A store made by the operator, holding a cart line answered, then stopped cleanly or killed; the cart.
    std::vector<std::string> makeStore(const fs::path& store, bool killed)
    {
        fs::create_directories(store.parent_path());
        OperatorProgram maker(nextConsole(), options(store));
        auto base = maker.baseURL();
        EXPECT_TRUE(base) << maker.console();
        if (!base)
            return {};
        EXPECT_EQ(post(*base, kCartSave, "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=7"), kSaved);
        auto cart = cartOf(*base);
        if (killed)
            maker.kill();
        else
            EXPECT_EQ(maker.stop(), 0) << maker.console();
        return cart;
    }

    // A start that ends at once with status 1, before it listens: its console. One that listens after all is killed,
    // so that it changes nothing more.
    std::string refusedStart(const OperatorProgram::Options& run)
    {
        OperatorProgram refused(nextConsole(), run);
        auto served = refused.baseURL();
        EXPECT_FALSE(served) << refused.console();
        if (served)
            refused.kill();
        EXPECT_EQ(refused.waitForExit(), 1) << refused.console();
        return refused.console();
    }

    testsupport::TestHome home;

private:
    int m_starts { 0 };
};

// The resident's cart is answered as set; the operator is stopped (cleanly, or killed), and started twice while the
// disk holding its store has no room left. Each start either ends at once saying so, leaving the store, the wallet's
// ledger (its unended last line too) and the uploads byte for byte, or serves the changes answered before and
// refuses new ones; nothing is set aside. With room again it serves every change answered before.
TEST_F(OperatorProgramStartTest, AStoreOnADiskWithoutRoomIsKeptThroughEveryStart)
{
    struct Case {
        const char* name;
        bool killed;
    };
    for (auto c : { Case { "a clean stop", false }, Case { "killed", true } }) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto disk = testsupport::SmallDisk::mount(home.path() / (c.killed ? "killed" : "stopped"), 16 << 20, why);
        if (!disk)
            GTEST_SKIP() << why;
        auto store = disk->folder() / "operator.db";
        auto uploads = disk->folder() / "uploads";
        fs::create_directories(uploads);
        std::ofstream(uploads / "avatar-1001", std::ios::binary) << "a picture the resident uploaded";
        // A payment the wallet was writing when it stopped: no line yet.
        std::ofstream(disk->folder() / "wallet.ledger", std::ios::binary) << "alipay 2026121700001 3";

        std::vector<std::string> answered;
        {
            OperatorProgram first(nextConsole(), options(store, uploads));
            auto base = first.baseURL();
            ASSERT_TRUE(base) << first.console();
            for (auto form : { "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=7",
                     "userId=1001&projectId=7&goodsId=G1001&goodsModel=5kg&goodsNum=3" })
                ASSERT_EQ(post(*base, kCartSave, form),
                    "200 <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<string>1</string>\n");
            answered = cartOf(*base);
            ASSERT_NE(std::find(answered.begin(), answered.end(), "G1002/1L/7"), answered.end());
            ASSERT_NE(std::find(answered.begin(), answered.end(), "G1001/5kg/3"), answered.end());
            if (c.killed)
                first.kill();
            else
                ASSERT_EQ(first.stop(), 0) << first.console();
        }

        disk->fill();
        auto before = bytesOf(store);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            OperatorProgram full(nextConsole(), options(store, uploads));
            auto base = full.baseURL();
            if (base) {
                // It could read its store: it serves what was answered, and refuses a change it cannot keep.
                EXPECT_TRUE(c.killed) << "a store stopped cleanly makes its log's index again, which takes room";
                EXPECT_EQ(cartOf(*base), answered);
                EXPECT_TRUE(post(*base, kCartSave, "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=9")
                                .starts_with("503 "));
                EXPECT_EQ(full.stop(), 0) << full.console();
            } else {
                EXPECT_EQ(full.waitForExit(), 1) << full.console();
                EXPECT_NE(full.console().find("brellisk-operator: cannot open the store " + store.string()
                              + ": no room left on the disk that holds it"),
                    std::string::npos)
                    << full.console();
                if (!c.killed) {
                    EXPECT_EQ(bytesOf(store), before) << "the store is left as it was";
                    EXPECT_FALSE(fs::exists(store.string() + "-wal"));
                    EXPECT_FALSE(fs::exists(store.string() + "-shm"));
                }
            }
            EXPECT_EQ(bytesOf(disk->folder() / "wallet.ledger"), "alipay 2026121700001 3");
            EXPECT_EQ(bytesOf(uploads / "avatar-1001"), "a picture the resident uploaded");
            for (auto& each : fs::directory_iterator(disk->folder()))
                EXPECT_EQ(each.path().filename().string().find(".damaged"), std::string::npos) << each.path();
        }

        disk->free();
        OperatorProgram roomy(nextConsole(), options(store, uploads));
        auto base = roomy.baseURL();
        ASSERT_TRUE(base) << roomy.console();
        EXPECT_EQ(cartOf(*base), answered) << roomy.console();
        EXPECT_EQ(roomy.stop(), 0) << roomy.console();
        for (auto& each : fs::directory_iterator(disk->folder()))
            EXPECT_EQ(each.path().filename().string().find(".damaged"), std::string::npos) << each.path();
    }
}

// A store of junk is set aside and the demo starts afresh, and says under which name; a second one is set aside under
// a name of its own, and the first stays as it was. A store whose header names a schema format SQLite does not know is
// damaged alike: its own content is at fault, not the disk.
TEST_F(OperatorProgramStartTest, EachDamagedStoreIsSetAsideUnderANameOfItsOwn)
{
    auto store = home.path() / "operator.db";
    std::vector<std::string> seeded;
    {
        fs::create_directories(home.path() / "fresh");
        OperatorProgram fresh(nextConsole(), options(home.path() / "fresh" / "operator.db"));
        auto base = fresh.baseURL();
        ASSERT_TRUE(base) << fresh.console();
        seeded = cartOf(*base);
        ASSERT_FALSE(seeded.empty());
    }
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* words;
    };
    const Case cases[] = {
        { "junk", [&] { std::ofstream(store, std::ios::binary) << "junk that was a store"; }, "" },
        { "junk again", [&] { std::ofstream(store, std::ios::binary) << "junk again"; }, "" },
        { "a format SQLite does not know",
            [&] {
                fs::remove(store);
                ASSERT_NE(makeStore(store, false), seeded);
                std::fstream header(store, std::ios::binary | std::ios::in | std::ios::out);
                header.seekp(47);
                header.put('\x05');
            },
            "unsupported file format" },
    };
    std::map<std::string, std::string> setAside;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        auto junk = bytesOf(store);
        OperatorProgram start(nextConsole(), options(store));
        auto base = start.baseURL();
        ASSERT_TRUE(base) << start.console();
        EXPECT_EQ(cartOf(*base), seeded) << "the demo data afresh";
        std::smatch said;
        auto console = start.console();
        ASSERT_TRUE(std::regex_search(console, said,
            std::regex(std::string("was damaged \\(.*") + c.words + ".*\\); it is kept as (\\S+) and the demo")))
            << console;
        auto aside = said[1].str();
        EXPECT_FALSE(setAside.contains(aside)) << aside;
        EXPECT_EQ(bytesOf(aside), junk);
        setAside[aside] = junk;
        EXPECT_EQ(start.stop(), 0) << start.console();
    }
    for (auto& [aside, junk] : setAside)
        EXPECT_EQ(bytesOf(aside), junk) << aside;
}

// Two operators on one store would hand out the same new ids and take each other's records for their own at the
// next start. A second one ends at once, naming the process that holds the store, and touches nothing; the first goes
// on serving, and once it is killed the store is free.
TEST_F(OperatorProgramStartTest, ASecondOperatorOnAStoreInUseEndsAndTheFirstGoesOnServing)
{
    auto store = home.path() / "shared" / "operator.db";
    fs::create_directories(store.parent_path());
    OperatorProgram first(nextConsole(), options(store));
    auto base = first.baseURL();
    ASSERT_TRUE(base) << first.console();
    ASSERT_EQ(post(*base, kCartSave, "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=7"), kSaved);
    auto before = filesIn(store.parent_path());

    OperatorProgram second(nextConsole(), options(store));
    EXPECT_FALSE(second.baseURL()) << second.console();
    EXPECT_EQ(second.waitForExit(), 1) << second.console();
    EXPECT_NE(second.console().find("brellisk-operator: the store " + store.string()
                  + " is in use by another process (pid " + std::to_string(first.pid()) + ", brellisk-operator)"),
        std::string::npos)
        << second.console();
    EXPECT_EQ(second.console().find("came back"), std::string::npos) << second.console();
    EXPECT_EQ(filesIn(store.parent_path()), before) << "the second touched nothing";

    ASSERT_EQ(post(*base, kCartSave, "userId=1001&projectId=7&goodsId=G1001&goodsModel=5kg&goodsNum=3"), kSaved);
    auto answered = cartOf(*base);
    EXPECT_NE(std::find(answered.begin(), answered.end(), "G1001/5kg/3"), answered.end());
    first.kill();

    OperatorProgram after(nextConsole(), options(store));
    auto again = after.baseURL();
    ASSERT_TRUE(again) << "a killed holder frees the store: " << after.console();
    EXPECT_EQ(cartOf(*again), answered);
    EXPECT_EQ(after.stop(), 0) << after.console();
}

// The store is its file, whatever name it is reached by: a second operator on another name of a store in use (a
// symbolic link to it, a second link of the file made while it serves, or its own name while the first serves it
// through a link) ends as on
// the same name, naming the first, and leaves the store, its log and its index byte for byte. So does one on the new
// store the first made in place of a damaged one. The first goes on serving, and keeps what it is asked after.
TEST_F(OperatorProgramStartTest, ASecondOperatorOnAnyNameOfAStoreInUseEndsAndTheFirstGoesOnServing)
{
    struct Case {
        const char* name;
        // Makes `other` another name of the store, or damages the store.
        std::function<void(const fs::path& store, const fs::path& other)> make;
        bool firstOnOther;
        bool secondOnOther;
        // Made while the first serves: a store whose file has two names is not used at all.
        bool madeWhileServed { false };
    };
    const Case cases[] = {
        { "a symbolic link to the store", [](auto& store, auto& other) { fs::create_symlink(store, other); }, false,
            true },
        { "a second link of the store's file", [](auto& store, auto& other) { fs::create_hard_link(store, other); },
            false, true, true },
        { "the store's own name, the first serving it through a symbolic link",
            [](auto& store, auto& other) { fs::create_symlink(store, other); }, true, false },
        { "the store made in place of a damaged one",
            [](auto& store, auto&) { std::ofstream(store, std::ios::binary) << "junk that was a store"; }, false,
            false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = home.path() / c.name / "store" / "operator.db";
        auto other = home.path() / c.name / "other" / "operator.db";
        ASSERT_FALSE(makeStore(store, false).empty());
        fs::create_directories(other.parent_path());
        if (!c.madeWhileServed)
            c.make(store, other);
        OperatorProgram first(nextConsole(), options(c.firstOnOther ? other : store));
        auto base = first.baseURL();
        ASSERT_TRUE(base) << first.console();
        ASSERT_EQ(post(*base, kCartSave, "userId=1001&projectId=7&goodsId=G1001&goodsModel=5kg&goodsNum=2"), kSaved);
        if (c.madeWhileServed)
            c.make(store, other);
        auto before = filesIn(home.path() / c.name);
        ASSERT_TRUE(before.contains("store/operator.db-wal"));

        auto secondStore = c.secondOnOther ? other : store;
        OperatorProgram second(nextConsole(), options(secondStore));
        auto served = second.baseURL();
        EXPECT_FALSE(served) << second.console();
        if (served)
            second.kill();
        EXPECT_EQ(second.waitForExit(), 1) << second.console();
        EXPECT_NE(second.console().find("brellisk-operator: the store " + secondStore.string()
                      + " is in use by another process (pid " + std::to_string(first.pid()) + ", brellisk-operator)"),
            std::string::npos)
            << second.console();
        EXPECT_EQ(second.console().find("came back"), std::string::npos) << second.console();
        EXPECT_EQ(filesIn(home.path() / c.name), before) << "the second touched nothing";

        ASSERT_EQ(post(*base, kCartSave, "userId=1001&projectId=7&goodsId=G1001&goodsModel=5kg&goodsNum=3"), kSaved);
        auto answered = cartOf(*base);
        EXPECT_NE(std::find(answered.begin(), answered.end(), "G1001/5kg/3"), answered.end());
        EXPECT_EQ(first.stop(), 0) << first.console();
        if (c.madeWhileServed)
            fs::remove(other);
        OperatorProgram after(nextConsole(), options(store));
        auto again = after.baseURL();
        ASSERT_TRUE(again) << after.console();
        EXPECT_EQ(cartOf(*again), answered) << "the change made through the first after the refusal is kept";
        EXPECT_EQ(after.stop(), 0) << after.console();
    }
}

// One operator to a store's name as well as to its file. The first serves a store; whatever is done to its name
// meanwhile (the file moved away from it, another put in its place, a second link made), an operator on that name, or
// on another that leads to the same file, ends with status 1 naming the first and touches nothing, the first's log
// and index included, and the first goes on serving. A store whose file has two names is not used, since SQLite would
// keep a log under each. A damaged store reached by a symbolic link is set aside beside its file, its log with it, and
// the link is left as it was.
TEST_F(OperatorProgramStartTest, AStoresNameAndFileAreOneOperatorsWhateverIsDoneToThemWhileServed)
{
    struct Case {
        const char* name;
        // Within the case's folder: what stands there first, what the first serves (none: nothing is served), what is
        // done while it serves, and the names on which later operators end.
        std::function<void(const fs::path& folder)> before;
        const char* served;
        std::function<void(const fs::path& folder)> whileServed;
        std::vector<const char*> refused;
        // What each of those says after "brellisk-operator: the store <name>".
        const char* says;
        std::function<void(const fs::path& folder, const std::string& firstConsole)> check;
    };
    const std::string inUse = " is in use by another process (pid {pid}, brellisk-operator); it is left as it was";
    const Case cases[] = {
        { "moved away while served", [](auto& folder) { fs::create_directories(folder / "st"); }, "st/operator.db",
            [](auto& folder) { fs::rename(folder / "st/operator.db", folder / "st/moved.db"); }, { "st/operator.db" },
            inUse.c_str(), {} },
        { "replaced while served",
            [&](auto& folder) {
                fs::create_directories(folder / "st");
                ASSERT_FALSE(makeStore(folder / "other" / "operator.db", false).empty());
            },
            "st/operator.db", [](auto& folder) { fs::rename(folder / "other/operator.db", folder / "st/operator.db"); },
            { "st/operator.db" }, inUse.c_str(), {} },
        { "a second link made while served", [](auto& folder) { fs::create_directories(folder / "st"); },
            "st/operator.db",
            [](auto& folder) { fs::create_hard_link(folder / "st/operator.db", folder / "st/hard.db"); },
            { "st/hard.db", "st/operator.db" }, inUse.c_str(), {} },
        { "a store with two names",
            [&](auto& folder) {
                ASSERT_FALSE(makeStore(folder / "st" / "operator.db", false).empty());
                fs::create_hard_link(folder / "st/operator.db", folder / "st/hard.db");
            },
            nullptr, {}, { "st/hard.db", "st/operator.db" },
            " is not used: its file has 2 names (hard links), and SQLite keeps a store's log beside the name it is "
            "opened by",
            {} },
        { "a damaged store reached by a symbolic link",
            [](auto& folder) {
                fs::create_directories(folder / "st");
                fs::create_directories(folder / "real");
                std::ofstream(folder / "real/operator.db", std::ios::binary) << "junk that was a store";
                std::ofstream(folder / "real/operator.db-wal", std::ios::binary) << "its log";
                fs::create_symlink("../real/operator.db", folder / "st/link.db");
            },
            "st/link.db", {}, { "st/link.db", "real/operator.db" }, inUse.c_str(),
            [](const fs::path& folder, const std::string& firstConsole) {
                ASSERT_TRUE(fs::is_symlink(fs::symlink_status(folder / "st/link.db"))) << "the link is left";
                EXPECT_EQ(fs::read_symlink(folder / "st/link.db"), "../real/operator.db");
                std::smatch said;
                ASSERT_TRUE(std::regex_search(firstConsole, said, std::regex("it is kept as (.+) and the demo")))
                    << firstConsole;
                fs::path aside = said[1].str();
                EXPECT_EQ(aside.parent_path(), fs::canonical(folder / "real")) << "set aside beside its file";
                EXPECT_EQ(bytesOf(aside), "junk that was a store");
                EXPECT_EQ(bytesOf(aside.string() + "-wal"), "its log") << "its log with it";
            } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = home.path() / c.name;
        c.before(folder);
        std::optional<OperatorProgram> first;
        std::optional<std::string> base;
        std::string pid = "none";
        if (c.served) {
            first.emplace(nextConsole(), options(folder / c.served));
            base = first->baseURL();
            ASSERT_TRUE(base) << first->console();
            ASSERT_EQ(
                post(*base, kCartSave, "userId=1001&projectId=7&goodsId=G1001&goodsModel=5kg&goodsNum=2"), kSaved);
            pid = std::to_string(first->pid());
        }
        if (c.whileServed)
            c.whileServed(folder);
        auto before = filesIn(folder);
        for (auto* name : c.refused) {
            SCOPED_TRACE(name);
            auto store = folder / name;
            OperatorProgram refused(nextConsole(), options(store));
            auto served = refused.baseURL();
            EXPECT_FALSE(served) << refused.console();
            if (served)
                refused.kill();
            EXPECT_EQ(refused.waitForExit(), 1) << refused.console();
            auto says = std::regex_replace(c.says, std::regex("\\{pid\\}"), pid);
            EXPECT_NE(
                refused.console().find("brellisk-operator: the store " + store.string() + says), std::string::npos)
                << refused.console();
            EXPECT_EQ(filesIn(folder), before) << "touches nothing";
        }
        if (c.check)
            c.check(folder, first ? first->console() : std::string());
        if (first) {
            EXPECT_EQ(
                post(*base, kCartSave, "userId=1001&projectId=7&goodsId=G1001&goodsModel=5kg&goodsNum=3"), kSaved);
            auto answered = cartOf(*base);
            EXPECT_NE(std::find(answered.begin(), answered.end(), "G1001/5kg/3"), answered.end());
            EXPECT_EQ(first->stop(), 0) << first->console();
        }
    }
}

// SQLite keeps a store's write-ahead log, the log's index and a rollback journal beside it, under its name with
// "-wal", "-shm" or "-journal" after it. Given as a store while the first operator serves, by its name or by a link to
// it, each is refused, saying whose it is, and left byte for byte, the first's store and log included (a journal that
// is not there is not made); the first goes on serving, and once it is killed the next start on its store holds every
// change it answered. A name with such an ending and no store beside it is refused too, saying why, with no file or
// folder made: a store kept there would be taken for the log of a store started later beside it, and removed.
TEST_F(OperatorProgramStartTest, AStoresLogItsIndexAndItsJournalAreNoStoresOfTheirOwn)
{
    auto folder = home.path() / "beside";
    auto store = folder / "st" / "operator.db";
    fs::create_directories(store.parent_path());
    fs::create_directories(folder / "links");
    fs::create_symlink("../st/operator.db-wal", folder / "links" / "log.db");
    fs::create_symlink("../st/operator.db", folder / "links" / "copy.db-journal");
    OperatorProgram first(nextConsole(), options(store));
    auto base = first.baseURL();
    ASSERT_TRUE(base) << first.console();
    ASSERT_EQ(post(*base, kCartSave, "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=7"), kSaved);
    ASSERT_TRUE(fs::exists(store.string() + "-wal"));
    ASSERT_TRUE(fs::exists(store.string() + "-shm"));
    ASSERT_FALSE(fs::exists(store.string() + "-journal"));

    auto belongs = [&](const std::string& role) {
        return "it is the " + role + " of the store " + fs::canonical(store).string();
    };
    auto namedAs = [](const std::string& role, const fs::path& of) {
        return "its name is the one SQLite gives the " + role + " of a store"
            + (of.empty() ? std::string() : " " + of.string())
            + ", and a store started beside it would take this file for its own " + role + " and remove it";
    };
    const auto stores = fs::canonical(store.parent_path());
    struct Case {
        const char* name;
        fs::path given;
        std::string says;
        // The change the first is asked after the refusal, if any.
        const char* form;
    };
    const Case cases[] = {
        { "its write-ahead log", store.string() + "-wal", belongs("write-ahead log"),
            "userId=1001&projectId=7&goodsId=G1001&goodsModel=5kg&goodsNum=2" },
        { "its log's index", store.string() + "-shm", belongs("write-ahead log's index"),
            "userId=1001&projectId=7&goodsId=G1001&goodsModel=10kg&goodsNum=3" },
        { "its rollback journal, not there", store.string() + "-journal", belongs("rollback journal"),
            "userId=1001&projectId=7&goodsId=G1002&goodsModel=2L&goodsNum=4" },
        { "a link to its write-ahead log", folder / "links" / "log.db", belongs("write-ahead log"),
            "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=5" },
        { "a log's name with no store beside it", store.parent_path() / "x.db-wal",
            namedAs("write-ahead log", stores / "x.db"), nullptr },
        { "an index's name with no store beside it, in a folder not there", folder / "gone" / "x.db-shm",
            namedAs("write-ahead log's index", folder / "gone" / "x.db"), nullptr },
        { "a journal's name with no store beside it", store.parent_path() / "x.db-journal",
            namedAs("rollback journal", stores / "x.db"), nullptr },
        { "a link named as a journal, to the store", folder / "links" / "copy.db-journal",
            namedAs("rollback journal", folder / "links" / "copy.db"), nullptr },
        { "the ending alone", store.parent_path() / "-wal", namedAs("write-ahead log", {}), nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = filesIn(folder);
        auto console = refusedStart(options(c.given));
        EXPECT_NE(console.find("brellisk-operator: the store " + c.given.string() + " is not used: " + c.says),
            std::string::npos)
            << console;
        EXPECT_EQ(filesIn(folder), before) << "touches nothing";
        if (c.form) {
            EXPECT_EQ(post(*base, kCartSave, c.form), kSaved);
        }
    }
    auto answered = cartOf(*base);
    for (auto line : { "G1001/5kg/2", "G1001/10kg/3", "G1002/2L/4", "G1002/1L/5" })
        EXPECT_NE(std::find(answered.begin(), answered.end(), line), answered.end()) << line;
    first.kill();

    OperatorProgram after(nextConsole(), options(store));
    auto again = after.baseURL();
    ASSERT_TRUE(again) << after.console();
    EXPECT_EQ(cartOf(*again), answered) << after.console();
    EXPECT_EQ(after.console().find("damaged"), std::string::npos) << after.console();
    EXPECT_EQ(after.stop(), 0) << after.console();
}

// A start that fails on a store it made (no file of it may grow past 16 KiB, as under `ulimit -f 16`) takes that
// store away again, with all it made beside it: the folder is as it was, as the operator says, and the next start
// makes the store afresh.
TEST_F(OperatorProgramStartTest, AStoreMadeByAStartThatFailsIsTakenAwayAgain)
{
    auto store = home.path() / "limited" / "operator.db";
    fs::create_directories(store.parent_path());
    auto before = filesIn(store.parent_path());
    auto run = options(store);
    run.fileSizeLimit = 16 * 1024;
    auto console = refusedStart(run);
    EXPECT_NE(console.find("brellisk-operator: cannot open the store " + store.string() + ": "), std::string::npos)
        << console;
    EXPECT_NE(console.find("; it is left as it was\n"), std::string::npos) << console;
    EXPECT_EQ(filesIn(store.parent_path()), before) << "nothing of the store is left: " << console;

    OperatorProgram unlimited(nextConsole(), options(store));
    auto base = unlimited.baseURL();
    ASSERT_TRUE(base) << unlimited.console();
    EXPECT_EQ(unlimited.console().find("damaged"), std::string::npos) << unlimited.console();
    EXPECT_EQ(unlimited.stop(), 0) << unlimited.console();
}

// Any process may hold a store's name or its file, not only an operator: a start on a store this test holds ends
// naming this process, by its id and its program, and calls it no operator; the store is left as it was.
TEST_F(OperatorProgramStartTest, AStoreHeldByAProcessThatIsNoOperatorNamesThatProcess)
{
    struct Case {
        const char* name;
        // Holds the store for this process; the descriptor that holds it.
        std::function<int(const fs::path& store)> hold;
    };
    const Case cases[] = {
        { "its name",
            [](const fs::path& store) {
                auto held = filelock::holdName(filelock::followLinks(store));
                EXPECT_TRUE(held) << std::strerror(held.error);
                return held.descriptor;
            } },
        { "its file",
            [](const fs::path& store) {
                auto opened = filelock::openPlain(store, O_RDONLY, filelock::Links::Followed);
                EXPECT_TRUE(opened) << std::strerror(opened.error);
                EXPECT_EQ(filelock::tryLock(opened.descriptor), 0);
                return opened.descriptor;
            } },
    };
    const std::string program = program_invocation_short_name;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = home.path() / c.name / "operator.db";
        ASSERT_FALSE(makeStore(store, false).empty());
        auto before = filesIn(store.parent_path());
        int held = c.hold(store);
        ASSERT_GE(held, 0);
        auto console = refusedStart(options(store));
        EXPECT_NE(console.find("brellisk-operator: the store " + store.string() + " is in use by another process (pid "
                      + std::to_string(::getpid()) + ", " + program + "); it is left as it was"),
            std::string::npos)
            << console;
        EXPECT_EQ(console.find("another operator"), std::string::npos) << console;
        ::close(held);
        EXPECT_EQ(filesIn(store.parent_path()), before) << "touches nothing";
    }
}

// A store the operator can read but not change would be served with every change refused. The operator tries a change
// before it listens, and ends saying which file it cannot change and why, leaving the store, its log and its index
// byte for byte; once the cause is gone it serves what was answered.
TEST_F(OperatorProgramStartTest, AStoreThatReadsButCannotBeChangedEndsTheOperatorAndIsLeftAsItWas)
{
    struct Case {
        const char* name;
        bool killed;
        std::function<void(const fs::path&store)> cause, undo;
        std::function<std::string(const fs::path& store)> words;
    };
    auto setByte = [](const fs::path& file, std::streamoff at, char value) {
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(at);
        out.put(value);
    };
    const bool root = ::geteuid() == 0;
    const Case cases[] = {
        { "a store without a log in a folder it may not write", false,
            [&](const fs::path& store) {
                // A store kept in a rollback journal: it reads with no file beside it.
                setByte(store, 18, 1);
                setByte(store, 19, 1);
                fs::permissions(store.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
            },
            [](const fs::path& store) { fs::permissions(store.parent_path(), fs::perms::owner_all); },
            [](const fs::path& store) { return "no rights to " + store.parent_path().string(); } },
        { "a killed operator's store whose log and index are another's and only read", true,
            [&](const fs::path& store) {
                for (auto suffix : { "-wal", "-shm" }) {
                    fs::path beside = store.string() + suffix;
                    ASSERT_TRUE(fs::exists(beside));
                    if (root) {
                        ASSERT_EQ(::chown(beside.c_str(), 65534, 65534), 0);
                    }
                    fs::permissions(beside, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                }
            },
            [&](const fs::path& store) {
                for (auto suffix : { "-wal", "-shm" }) {
                    fs::path beside = store.string() + suffix;
                    if (root) {
                        ASSERT_EQ(::chown(beside.c_str(), 0, 0), 0);
                    }
                    fs::permissions(beside, fs::perms::owner_read | fs::perms::owner_write);
                }
            },
            [](const fs::path& store) { return "no rights to " + store.string() + "-wal"; } },
        { "a store whose header lets it only be read", false, [&](const fs::path& store) { setByte(store, 18, 3); },
            [&](const fs::path& store) { setByte(store, 18, 2); },
            [](const fs::path&) {
                return std::string("its header lets it only be read (file format write version 3)");
            } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = home.path() / c.name / "operator.db";
        auto answered = makeStore(store, c.killed);
        ASSERT_FALSE(answered.empty());
        c.cause(store);
        auto before = filesIn(store.parent_path());
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            auto run = options(store);
            run.ownRightsOnly = true;
            OperatorProgram refused(nextConsole(), run);
            EXPECT_FALSE(refused.baseURL()) << refused.console();
            EXPECT_EQ(refused.waitForExit(), 1) << refused.console();
            auto console = refused.console();
            EXPECT_NE(
                console.find("brellisk-operator: cannot open the store " + store.string() + ": " + c.words(store)),
                std::string::npos)
                << console;
            EXPECT_NE(console.find("; it is left as it was"), std::string::npos) << console;
            EXPECT_EQ(console.find("came back"), std::string::npos) << console;
            EXPECT_EQ(filesIn(store.parent_path()), before);
        }
        c.undo(store);
        OperatorProgram served(nextConsole(), options(store));
        auto base = served.baseURL();
        ASSERT_TRUE(base) << served.console();
        EXPECT_EQ(cartOf(*base), answered);
        EXPECT_EQ(served.stop(), 0) << served.console();
    }
}

// What keeps a store from opening is said as it is: the disk or the folder it cannot write, the log where a folder
// stands; nothing is made and nothing changes.
TEST_F(OperatorProgramStartTest, TheOperatorSaysWhatKeepsItsStoreFromOpening)
{
    std::string why;
    auto disk = testsupport::SmallDisk::mount(home.path() / "disk", 4 << 20, why);
    if (!disk)
        GTEST_SKIP() << why;
    auto takeWriteRights = [](const fs::path& store) {
        fs::create_directories(store.parent_path());
        fs::permissions(store.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    };
    auto giveWriteRights = [](const fs::path& store) { fs::permissions(store.parent_path(), fs::perms::owner_all); };
    auto noRightsToFolder = [](const fs::path& store) { return "no rights to " + store.parent_path().string(); };
    struct Case {
        const char* name;
        fs::path store;
        bool storeBefore;
        std::function<void(const fs::path&store)> cause, undo;
        std::function<std::string(const fs::path& store)> words;
    };
    const Case cases[] = {
        { "no store yet on a disk that only reads", disk->folder() / "operator.db", false,
            [&](const fs::path&) { ASSERT_TRUE(disk->onlyRead(true)); },
            [&](const fs::path&) { ASSERT_TRUE(disk->onlyRead(false)); },
            [](const fs::path&) { return std::string("the disk that holds it only reads"); } },
        { "no store yet in a folder without write rights", home.path() / "no rights" / "operator.db", false,
            takeWriteRights, giveWriteRights, noRightsToFolder },
        { "a clean store in a folder without write rights", home.path() / "clean" / "operator.db", true,
            takeWriteRights, giveWriteRights, noRightsToFolder },
        { "a folder where its log goes", home.path() / "log folder" / "operator.db", true,
            [](const fs::path& store) { fs::create_directory(store.string() + "-wal"); },
            [](const fs::path& store) { fs::remove(store.string() + "-wal"); },
            [](const fs::path& store) { return store.string() + "-wal beside it is a folder"; } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storeBefore) {
            ASSERT_FALSE(makeStore(c.store, false).empty());
        }
        c.cause(c.store);
        auto before = filesIn(c.store.parent_path());
        auto run = options(c.store);
        run.ownRightsOnly = true;
        OperatorProgram refused(nextConsole(), run);
        EXPECT_EQ(refused.waitForExit(), 1) << refused.console();
        auto console = refused.console();
        EXPECT_NE(
            console.find("brellisk-operator: cannot open the store " + c.store.string() + ": " + c.words(c.store)),
            std::string::npos)
            << console;
        EXPECT_NE(console.find("; it is left as it was\n"), std::string::npos) << console;
        EXPECT_EQ(filesIn(c.store.parent_path()), before);
        c.undo(c.store);
        OperatorProgram started(nextConsole(), options(c.store));
        EXPECT_TRUE(started.baseURL()) << started.console();
        EXPECT_EQ(started.stop(), 0) << started.console();
    }
}

// A damaged store set aside where no new one can be made ends the operator, which says that it set the store aside,
// under which name, and that there is no room for a new one.
TEST_F(OperatorProgramStartTest, ADamagedStoreSetAsideWithNoRoomForANewOneIsSaidSo)
{
    std::string why;
    auto disk = testsupport::SmallDisk::mount(home.path() / "full", 4 << 20, why);
    if (!disk)
        GTEST_SKIP() << why;
    auto store = disk->folder() / "operator.db";
    std::ofstream(store, std::ios::binary) << "junk that was a store";
    disk->fill();
    OperatorProgram full(nextConsole(), options(store));
    EXPECT_EQ(full.waitForExit(), 1) << full.console();
    auto console = full.console();
    std::smatch said;
    ASSERT_TRUE(std::regex_search(console, said,
        std::regex("cannot open the store " + store.string()
            + ": it was damaged \\(.*\\); it is set aside as (\\S+), and there is no room left on its disk for a "
              "new one\n")))
        << console;
    EXPECT_EQ(bytesOf(said[1].str()), "junk that was a store");
    EXPECT_EQ(console.find("left as it was"), std::string::npos) << console;
}

// A damaged store whose name leaves no room for the ending it would be set aside under ends the operator, which says
// so, not that every name is taken; the store is left as it was, and no other name is tried.
TEST_F(OperatorProgramStartTest, ADamagedStoreWhoseNameIsTooLongToSetAsideIsSaidSo)
{
    auto store = home.path() / "long" / (std::string(237, 's') + ".db");
    fs::create_directories(store.parent_path());
    std::ofstream(store, std::ios::binary) << "junk that was a store";
    OperatorProgram started(nextConsole(), options(store));
    EXPECT_EQ(started.waitForExit(), 1) << started.console();
    auto console = started.console();
    EXPECT_TRUE(std::regex_search(console,
        std::regex("cannot open the store " + store.string()
            + ": it is damaged \\(.*\\), and it cannot be set aside as " + store.string()
            + "\\.damaged-[0-9]{8}-[0-9]{6}: the name is longer than its disk allows; it is left as it was\n")))
        << console;
    EXPECT_EQ(bytesOf(store), "junk that was a store");
    for (auto& each : fs::directory_iterator(store.parent_path())) {
        auto name = each.path().filename().string();
        EXPECT_TRUE(
            name == store.filename().string() || name == store.filename().string() + ".lock" || name == "wallet.ledger")
            << name;
    }
}

// The store is opened before the operator listens: one that cannot be opened ends it before it takes its port, which
// is said to be taken only where it is.
TEST_F(OperatorProgramStartTest, TheOperatorListensOnlyOnceItsStoreIsOpen)
{
    testsupport::LoopbackPort taken(true);
    ASSERT_NE(taken.port(), 0);
    auto store = home.path() / "operator.db";
    fs::create_directory(store);
    auto run = options(store);
    run.port = taken.port();
    OperatorProgram start(nextConsole(), run);
    EXPECT_EQ(start.waitForExit(), 1) << start.console();
    EXPECT_NE(start.console().find("cannot open the store " + store.string() + ": it is a folder"), std::string::npos)
        << start.console();
    EXPECT_EQ(start.console().find("cannot listen"), std::string::npos) << start.console();
}

}
