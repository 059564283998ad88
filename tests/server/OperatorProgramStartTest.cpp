// The brellisk-operator program started again on its store as the demo starts it: on a disk without room, after
// a clean stop and after being killed, and on a store that is damaged.
#include "tests/support/OperatorProgram.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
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
        EXPECT_EQ(roomy.stop(), 0);
        for (auto& each : fs::directory_iterator(disk->folder()))
            EXPECT_EQ(each.path().filename().string().find(".damaged"), std::string::npos) << each.path();
    }
}

// A store of junk is set aside and the demo starts afresh, and says under which name; a second one is set aside under
// a name of its own, and the first stays as it was.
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
    std::map<std::string, std::string> setAside;
    for (auto junk : { "junk that was a store", "junk again" }) {
        SCOPED_TRACE(junk);
        std::ofstream(store, std::ios::binary) << junk;
        OperatorProgram start(nextConsole(), options(store));
        auto base = start.baseURL();
        ASSERT_TRUE(base) << start.console();
        EXPECT_EQ(cartOf(*base), seeded) << "the demo data afresh";
        std::smatch said;
        auto console = start.console();
        ASSERT_TRUE(
            std::regex_search(console, said, std::regex("was damaged \\(.*\\); it is kept as (\\S+) and the demo")))
            << console;
        auto aside = said[1].str();
        EXPECT_FALSE(setAside.contains(aside)) << aside;
        EXPECT_EQ(bytesOf(aside), junk);
        setAside[aside] = junk;
        EXPECT_EQ(start.stop(), 0);
    }
    for (auto& [aside, junk] : setAside)
        EXPECT_EQ(bytesOf(aside), junk) << aside;
}

}
