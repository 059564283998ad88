// What the demo operator's store keeps, and what it answers when it cannot keep a change: over HTTP on loopback,
// against the real store in a SQLite file.

#include "server/CartService.h"
#include "server/OperatorServices.h"
#include "server/OperatorStore.h"
#include "server/OrderService.h"
#include "server/RequestContext.h"
#include "server/SmsGatewayService.h"
#include "server/StandInServer.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorRun.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using operatortest::demoData;
using operatortest::HeldHandler;
using operatortest::OperatorRun;

constexpr const char* kCartSave = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
constexpr const char* kCartDetail = "kvtapp/rest/goodsModuleInfo/getShoppingsDetail";
constexpr const char* kSubmit = "kvtapp/rest/goodsModuleInfo/uploadOrderDetailForGoodsModel";
constexpr const char* kOrderList = "kvtapp/rest/goodsModuleInfo/getOrderList";

std::string cartLine(int units, const std::string& more = {})
{
    return "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=" + std::to_string(units) + more;
}

std::string goodsOrder(const std::string& number, const std::string& more = {})
{
    return "sellerId=S01&couponsId=&goodsIds=G1010%3A1%3A1%E6%96%A4%3A4.50&deliveryType="
           "%E5%85%A8%E5%9C%BA%E5%8C%85%E9%82%AE&userId=1001&receiveName=a&receiveTelphone=1&payType=0&payMoney=4.50"
           "&sendMoney=0.00&mOrderNo="
        + number + "&sOrderNo=S" + number + "&couponsMoney=0.00" + more;
}

// The resident's cart and order list as their handlers answer them, asked of the modules themselves: reading them
// over HTTP would be a change for the store to keep, which a full store refuses.
std::string cartOf(OperatorRun& run)
{
    operatorstub::RecordedRequest request;
    request.method = "POST";
    request.path = kCartDetail;
    request.params = { { "userId", "1001" }, { "projectId", "7" } };
    return run.services.module<operatorstub::CartService>().getShoppingsDetail(request).body;
}

std::string ordersOf(OperatorRun& run)
{
    operatorstub::RecordedRequest request;
    request.method = "POST";
    request.path = kOrderList;
    request.params = { { "userId", "1001" }, { "orderType", "0" }, { "pageNum", "1" }, { "perSize", "20" } };
    return run.services.module<operatorstub::OrderService>().listPage(request, false).body;
}

// A parameter no handler reads, long enough that the row holding it needs pages of its own.
const std::string kPageOfItsOwn = "&rst=" + std::string(6000, 'x');

// How the store's disk can be full: the room check finds less free than its margin; the file is not let grow, so that
// SQLite's own write fails after the handler ran; a small disk of its own, filled.
enum class Full { NoRoomLeft, FileCannotGrow, SmallDiskFilled };

class FullStoreTest : public testing::TestWithParam<Full> {
protected:
    void SetUp() override
    {
        fs::create_directories(disk);
        if (GetParam() == Full::SmallDiskFilled) {
            if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=12m") != 0)
                GTEST_SKIP() << "no small disk can be mounted here: " << std::strerror(errno);
            mounted = true;
        }
    }
    void TearDown() override
    {
        if (mounted)
            ::umount2(disk.c_str(), MNT_DETACH);
    }

    void fill(OperatorRun& run)
    {
        switch (GetParam()) {
        case Full::NoRoomLeft:
            run.store->setMargin(uint64_t(1) << 60);
            break;
        case Full::FileCannotGrow:
            run.store->limitGrowth(0);
            break;
        case Full::SmallDiskFilled: {
            std::ofstream filler(disk / "filler", std::ios::binary);
            std::string block(64 * 1024, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) { }
            break;
        }
        }
    }

    void makeRoom(OperatorRun& run)
    {
        run.store->setMargin(4 * 1024 * 1024);
        run.store->limitGrowth(std::nullopt);
        std::error_code ignored;
        fs::remove(disk / "filler", ignored);
    }

    testsupport::TestHome home;
    fs::path disk { home.path() / "disk" };
    fs::path storeFile { disk / "operator.db" };
    fs::path uploads { home.path() / "uploads" };
    bool mounted { false };
};

// A change the store cannot keep is not made, and is answered as its operation fails, however the disk is full; once
// there is room again changes are taken again, and a restart has every change answered as made and no other.
TEST_P(FullStoreTest, AChangeTheStoreCannotKeepIsRefusedAndNotMade)
{
    std::string cartBefore, ordersBefore, cartAfter;
    {
        OperatorRun run(storeFile, uploads);
        ASSERT_TRUE(run.started && run.store);
        ASSERT_NE(run.post(kCartSave, cartLine(1)).find("<string>1</string>"), std::string::npos);
        cartBefore = cartOf(run);
        ordersBefore = ordersOf(run);
        ASSERT_NE(cartBefore.find("<shopGoodsCount>1<"), std::string::npos) << cartBefore;

        fill(run);
        for (int units = 2; units <= 6; ++units) {
            auto answer = run.post(kCartSave, cartLine(units, kPageOfItsOwn));
            // The cart's own "0" says the goods were wrong: a full store is the server's failure.
            EXPECT_TRUE(answer.starts_with("503 ")) << "cart add " << units << ": " << answer;
            EXPECT_NE(answer.find(operatorstub::StandInServer::kStoreFull), std::string::npos) << answer;
        }
        EXPECT_EQ(cartOf(run), cartBefore) << "a refused cart add is in the cart";
        auto order = run.post(kSubmit, goodsOrder("MF1", kPageOfItsOwn));
        EXPECT_NE(order.find("<result>0</result>"), std::string::npos) << order;
        EXPECT_NE(order.find(operatorstub::StandInServer::kStoreFull), std::string::npos) << order;
        EXPECT_EQ(ordersOf(run), ordersBefore) << "a refused order is listed";

        makeRoom(run);
        EXPECT_NE(run.post(kCartSave, cartLine(7, kPageOfItsOwn)).find("<string>1</string>"), std::string::npos);
        cartAfter = cartOf(run);
        EXPECT_NE(cartAfter.find("<shopGoodsCount>7<"), std::string::npos) << cartAfter;
    }
    OperatorRun again(storeFile, uploads);
    ASSERT_TRUE(again.started && again.store);
    EXPECT_EQ(cartOf(again), cartAfter);
    EXPECT_EQ(ordersOf(again), ordersBefore);
}

INSTANTIATE_TEST_SUITE_P(Ways, FullStoreTest,
    testing::Values(Full::NoRoomLeft, Full::FileCannotGrow, Full::SmallDiskFilled),
    [](const testing::TestParamInfo<Full>& info) {
        switch (info.param) {
        case Full::NoRoomLeft:
            return std::string("NoRoomLeft");
        case Full::FileCannotGrow:
            return std::string("FileCannotGrow");
        case Full::SmallDiskFilled:
            return std::string("SmallDiskFilled");
        }
        return std::string();
    });

class StoreKeepingTest : public testing::Test {
protected:
    testsupport::TestHome home;
    fs::path storeFile { home.path() / "operator.db" };
    fs::path uploads { home.path() / "uploads" };
};

// Every change the store cannot keep is answered as the server's failure: 503, or the operation's own form of a
// failure of the server, never a path's own refusal, which the app says as a fault of what the resident sent (the
// goods, the password, the coupon).
TEST_F(StoreKeepingTest, EveryChangeTheStoreCannotKeepIsAnsweredAsTheServersFailure)
{
    OperatorRun run(storeFile, uploads);
    ASSERT_TRUE(run.started && run.store);
    run.store->setMargin(uint64_t(1) << 60);
    // The password changes hash the password before they ask the store: only a form they take gets that far.
    const std::map<std::string, std::string> forms {
        { "kvtapp/rest/crmServiceInfo/register", "userAccount=13912340000&passWord=new-pass" },
        { "kvtapp/rest/crmServiceInfo/resetPassWord", "userAccount=13800138000&newPassWord=new-pass" },
        { "kvtapp/rest/crmServiceInfo/editPassWord",
            "userAccount=13800138000&oldPassWord=lilei2026&newPassWord=new-pass" },
    };
    // The order submission's refusal carries the operator's words, which the app shows as they are.
    const std::map<std::string, std::string> ownForms { { kSubmit, "200 " } };
    auto paths = run.server.changePaths();
    EXPECT_GT(paths.size(), 50u);
    for (auto& path : paths) {
        SCOPED_TRACE(path);
        auto form = forms.find(path);
        auto answer = run.post(path, form == forms.end() ? std::string() : form->second);
        auto own = ownForms.find(path);
        EXPECT_TRUE(answer.starts_with(own == ownForms.end() ? "503 " : own->second)) << answer;
        EXPECT_NE(answer.find(operatorstub::StandInServer::kStoreFull), std::string::npos) << answer;
    }
    EXPECT_TRUE(run.store->entries().empty()) << "nothing was kept";
}

// The modules made again after a change the store did not keep are wired as the first ones were, once the store is
// replayed through them: the outbox hears the messages sent after, not those replayed.
TEST_F(StoreKeepingTest, ModulesMadeAgainAreWiredAsTheFirstOnes)
{
    OperatorRun run(storeFile, uploads);
    ASSERT_TRUE(run.started && run.store);
    std::mutex mutex;
    std::vector<std::string> outbox;
    auto wire = [&](operatorstub::OperatorServices& modules) {
        modules.module<operatorstub::SmsGatewayService>().setOutbox(
            [&](const operatorstub::SmsGatewayService::Message& message) {
                std::lock_guard lock(mutex);
                outbox.push_back(message.text);
            });
    };
    wire(run.services);
    run.services.rebuildOn(run.server, {}, wire);
    auto sms = [&](const std::string& text) {
        return run.post(operatorstub::SmsGatewayService::kGatewayPath, "mobiles=13800138000&content=" + text);
    };
    sms("first");
    run.store->limitGrowth(0);
    EXPECT_TRUE(run.post(kCartSave, cartLine(2, kPageOfItsOwn)).starts_with("503 "));
    run.store->limitGrowth(std::nullopt);
    sms("second");
    std::lock_guard lock(mutex);
    EXPECT_EQ(outbox, (std::vector<std::string> { "first", "second" }));
    EXPECT_EQ(run.services.module<operatorstub::SmsGatewayService>().sent().size(), 2u) << "made again from the store";
}

// A look into the modules that comes in while they are made again after a change the store did not keep waits for
// them: it sees neither the change taken back nor modules half made, but what the store holds. The rebuild gives it
// the chance to run first.
TEST_F(StoreKeepingTest, ALookIntoTheModulesWaitsForTheirRebuild)
{
    OperatorRun run(storeFile, uploads);
    ASSERT_TRUE(run.started && run.store);
    ASSERT_TRUE(run.post(kCartSave, cartLine(1)).starts_with("200 "));
    auto kept = cartOf(run);
    std::mutex mutex;
    std::condition_variable changed;
    bool rebuilding { false }, looked { false }, lookedWhileRebuilding { false };
    std::string seen;
    std::thread looker;
    run.server.setRebuild(
        [&] {
            std::unique_lock lock(mutex);
            rebuilding = true;
            looker = std::thread([&] {
                auto cart = run.server.inspect([&] {
                    {
                        std::lock_guard held(mutex);
                        lookedWhileRebuilding = rebuilding;
                    }
                    return cartOf(run);
                });
                std::lock_guard held(mutex);
                seen = cart;
                looked = true;
                changed.notify_all();
            });
            changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return looked; });
            auto retired = run.services.rebuild();
            run.services.install(run.server);
            return retired;
        },
        [&] {
            std::lock_guard lock(mutex);
            rebuilding = false;
        });
    run.store->limitGrowth(0);
    EXPECT_TRUE(run.post(kCartSave, cartLine(2, kPageOfItsOwn)).starts_with("503 "));
    run.store->limitGrowth(std::nullopt);
    std::thread joined;
    {
        std::lock_guard lock(mutex);
        joined.swap(looker);
    }
    ASSERT_TRUE(joined.joinable()) << "the modules were made again";
    joined.join();
    EXPECT_FALSE(lookedWhileRebuilding);
    EXPECT_EQ(seen, kept) << "the look saw the change the store did not keep";
    EXPECT_EQ(cartOf(run), kept);
}

// A handler of the test's own with a preparer, and one that changes nothing, on a run of the operator; what each saw
// is logged, live and in a replay.
struct PreparedRoads {
    static constexpr const char* kPrepared = "kvtapp/test/prepared";
    static constexpr const char* kUnchanged = "kvtapp/test/unchanged";

    void install(operatorstub::StandInServer& server)
    {
        using operatorstub::RequestContext;
        server.handle(
            kPrepared,
            [this](const operatorstub::RecordedRequest& request) {
                auto seen = request.param("n").value_or("") + " " + RequestContext::fact("hash").value_or("none") + " "
                    + std::to_string(RequestContext::randomBits());
                log(seen);
                operatorstub::Reply reply;
                reply.body = seen;
                return reply;
            },
            {},
            [this](const operatorstub::RecordedRequest& request) -> std::optional<operatorstub::Reply> {
                {
                    std::lock_guard lock(mutex);
                    ++prepared;
                }
                changed.notify_all();
                if (request.param("early") == std::optional<std::string>("1")) {
                    operatorstub::Reply early;
                    early.status = 409;
                    early.body = "early";
                    return early;
                }
                // Slow work drawing random bits of its own, kept as a fact for the handler and the replay.
                RequestContext::keepFact("hash", "h" + std::to_string(RequestContext::randomBits() % 100000));
                RequestContext::withhold("secret");
                return std::nullopt;
            });
        server.handle(kUnchanged, [this](const operatorstub::RecordedRequest& request) {
            log("unchanged " + request.param("n").value_or(""));
            RequestContext::changedNothing();
            return operatorstub::Reply {};
        });
    }

    void log(const std::string& line)
    {
        std::lock_guard lock(mutex);
        seen.push_back(line);
    }
    std::vector<std::string> logged()
    {
        std::lock_guard lock(mutex);
        return seen;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> seen;
    int prepared { 0 };
};

// A preparer's facts reach its handler and the store; a replay gives the handler the same facts and the same random
// bits without running the preparer; an early reply and a handler that changed nothing are not kept.
TEST_F(StoreKeepingTest, APreparedChangeIsReplayedAsItWasAnswered)
{
    std::vector<std::string> live;
    {
        PreparedRoads roads;
        OperatorRun run(storeFile, uploads, {}, 0, [&roads](auto& server) { roads.install(server); });
        ASSERT_TRUE(run.started && run.store);
        auto first = run.post(PreparedRoads::kPrepared, "n=1&secret=s3cr3t");
        EXPECT_NE(first.find("200 1 h"), std::string::npos) << first;
        EXPECT_EQ(run.post(PreparedRoads::kPrepared, "n=2&early=1"), "409 early");
        EXPECT_TRUE(run.post(PreparedRoads::kUnchanged, "n=3").starts_with("200"));
        run.post(PreparedRoads::kPrepared, "n=4");
        live = roads.logged();
        EXPECT_EQ(roads.prepared, 3);
        auto entries = run.store->entries();
        ASSERT_EQ(entries.size(), 2u) << "an early reply or an unchanged request was kept";
        EXPECT_EQ(entries[0].request.param("secret"), std::nullopt) << "a withheld parameter was kept";
        EXPECT_TRUE(entries[0].request.header(std::string(operatorstub::RequestContext::kFactPrefix) + "hash"));
    }
    ASSERT_EQ(live.size(), 3u);
    PreparedRoads roads;
    OperatorRun again(storeFile, uploads, {}, 0, [&roads](auto& server) { roads.install(server); });
    EXPECT_EQ(again.replayed, 2u);
    EXPECT_EQ(roads.prepared, 0) << "a replay runs no preparer";
    EXPECT_EQ(roads.logged(), (std::vector<std::string> { live[0], live[2] }));
}

// A preparer runs outside the store's lock: while a change holds the store, another request's preparer runs.
TEST_F(StoreKeepingTest, APreparerRunsWhileAChangeHoldsTheStore)
{
    PreparedRoads roads;
    OperatorRun run(storeFile, uploads, {}, 0, [&roads](auto& server) { roads.install(server); });
    ASSERT_TRUE(run.started && run.store);
    std::thread waiting;
    {
        HeldHandler held(run);
        waiting = std::thread([port = run.server.port()] {
            httplib::Client client("127.0.0.1", port);
            client.Post("/" + std::string(PreparedRoads::kPrepared), "n=1", "application/x-www-form-urlencoded");
        });
        std::unique_lock lock(roads.mutex);
        EXPECT_TRUE(roads.changed.wait_for(lock, std::chrono::seconds(30), [&] { return roads.prepared == 1; }))
            << "the preparer waited for the store";
        EXPECT_TRUE(roads.seen.empty()) << "the handler ran while the store was held";
    }
    waiting.join();
    EXPECT_EQ(roads.logged().size(), 1u);
}

struct Kept {
    const char* what;
    std::string target; // path and query
    std::string body;
    std::string contentType;
    bool bodyKept;
};

std::string signedUnifiedOrder(const std::string& trade, const std::string& notifyUrl, const std::string& padding)
{
    std::map<std::string, std::string> order { { "appid", "wx0000000000000000" }, { "mch_id", "1900000109" },
        { "nonce_str", "n1" }, { "trade_type", "APP" }, { "body", "阳光物业" }, { "out_trade_no", trade },
        { "total_fee", "450" }, { "notify_url", notifyUrl }, { "spbill_create_ip", "127.0.0.1" } };
    order["sign"] = operatorstub::WeChatPayService::sign(order, "0demo0stand0in0merchant0api0key0");
    std::string xml = "<xml>";
    for (auto& [key, value] : order)
        xml += "<" + key + ">" + value + "</" + key + ">";
    return xml + padding + "</xml>";
}

// Of a change the store keeps what its replay reads: the parameters, the body only where the handler reads it, and
// the headers the handlers read; a request its handler refused is not kept at all.
TEST_F(StoreKeepingTest, AChangeIsKeptWithWhatItsReplayReads)
{
    OperatorRun run(storeFile, uploads);
    ASSERT_TRUE(run.started && run.store);
    auto notifyUrl = run.server.baseURL() + "qpi/page/tazu/notify_url_wx.jsp";
    std::string padding;
    for (int i = 0; i < 2000; ++i)
        padding += "<pad" + std::to_string(i) + ">" + std::string(200, 'p') + "</pad" + std::to_string(i) + ">";
    const std::vector<Kept> cases {
        { "a cart add with its form in the query and a body of another type",
            "/" + std::string(kCartSave) + "?" + cartLine(2), std::string(1 << 20, 'b'), "application/octet-stream",
            false },
        { "a cart add as a form", "/" + std::string(kCartSave), cartLine(3), "application/x-www-form-urlencoded",
            false },
        { "a unified order, whose handler reads its document", "/pay/unifiedorder",
            signedUnifiedOrder("WK1", notifyUrl, ""), "text/xml", true },
    };
    httplib::Headers headers { { "User-Agent", "Brellisk/1.0 memberId/1001" }, { "Idempotency-Key", "k1" } };
    for (int i = 0; i < 300; ++i)
        headers.emplace("X-Stray-" + std::to_string(i), std::string(30, 'h'));
    for (auto& c : cases) {
        auto before = run.store->entries().size();
        auto reply = run.client->Post(c.target, headers, c.body, c.contentType);
        ASSERT_TRUE(reply && reply->status == 200) << c.what;
        auto entries = run.store->entries();
        ASSERT_EQ(entries.size(), before + 1) << c.what;
        auto& kept = entries.back().request;
        EXPECT_EQ(kept.body, c.bodyKept ? c.body : std::string()) << c.what;
        std::vector<std::string> names;
        for (auto& [name, value] : kept.headers)
            names.push_back(name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string> { "Idempotency-Key", "User-Agent" })) << c.what;
        EXPECT_EQ(kept.param("goodsNum").has_value(), !c.bodyKept) << c.what;
    }
    // Refused unified orders (a large document signed wrong, or no document at all) change nothing and are not kept.
    auto entries = run.store->entries().size();
    auto wrong = signedUnifiedOrder("WK2", notifyUrl, padding);
    wrong.replace(wrong.find("<sign>") + 6, 4, "0000");
    auto refused = run.client->Post("/pay/unifiedorder", wrong, "text/xml");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->body.find("FAIL"), std::string::npos) << refused->body;
    auto empty = run.client->Post("/pay/unifiedorder", "", "text/xml");
    ASSERT_TRUE(empty);
    EXPECT_EQ(run.store->entries().size(), entries) << "a refused payment order was kept";
}

// A store an older operator kept with whole bodies and every header is cut to what a replay reads when it is replayed,
// in the same state, and the file gives the room back.
TEST_F(StoreKeepingTest, AnOlderStoreIsCutToWhatItsReplayReads)
{
    std::string cart;
    {
        OperatorRun run(storeFile, uploads);
        ASSERT_TRUE(run.started && run.store);
        auto unifiedOrder = signedUnifiedOrder("WK3", run.server.baseURL() + "notify", "");
        for (int units = 1; units <= 3; ++units) {
            operatorstub::RecordedRequest add;
            add.method = "POST";
            add.path = kCartSave;
            add.params = { { "userId", "1001" }, { "projectId", "7" }, { "goodsId", "G1002" }, { "goodsModel", "1L" },
                { "goodsNum", std::to_string(units) } };
            add.contentType = "application/octet-stream";
            add.body = std::string(3 << 20, static_cast<char>('a' + units));
            for (int i = 0; i < 10'000; ++i)
                add.headers.emplace_back("X-Header-" + std::to_string(i), "v");
            add.headers.emplace_back("User-Agent", "Brellisk/1.0");
            add.headers.emplace_back(std::string(operatorstub::RequestContext::kFactPrefix) + "kept", "1");
            ASSERT_TRUE(run.store->append({ add, 1'700'000'000'000 + units, static_cast<uint64_t>(units) }));
        }
        operatorstub::RecordedRequest order;
        order.method = "POST";
        order.path = "pay/unifiedorder";
        order.contentType = "text/xml";
        order.body = unifiedOrder;
        order.headers = { { "Accept", "*/*" } };
        ASSERT_TRUE(run.store->append({ order, 1'700'000'001'000, 9 }));
    }
    auto before = fs::file_size(storeFile);
    EXPECT_GT(before, 9u << 20);
    {
        OperatorRun run(storeFile, uploads);
        ASSERT_TRUE(run.started && run.store);
        EXPECT_EQ(run.replayed, 4u);
        auto entries = run.store->entries();
        cart = cartOf(run);
        EXPECT_NE(cart.find("<shopGoodsCount>3<"), std::string::npos) << cart;
        ASSERT_EQ(entries.size(), 4u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(entries[i].request.body.empty()) << i;
            EXPECT_EQ(entries[i].request.headers,
                (operatorstub::Fields { { "User-Agent", "Brellisk/1.0" },
                    { std::string(operatorstub::RequestContext::kFactPrefix) + "kept", "1" } }))
                << i;
        }
        EXPECT_EQ(entries[3].request.body.substr(0, 5), "<xml>") << "a body its handler reads is kept";
        EXPECT_TRUE(entries[3].request.headers.empty());
    }
    EXPECT_LT(fs::file_size(storeFile), before / 20) << "the room was not given back";
    OperatorRun again(storeFile, uploads);
    EXPECT_EQ(again.replayed, 4u);
    EXPECT_EQ(cartOf(again), cart);
}

// A store kept by an older operator holds a request's fields as a JSON list of pairs: they read and replay as ever,
// and the packed form reads back what it packed, whatever the texts hold.
TEST_F(StoreKeepingTest, FieldsKeptInEitherFormReadBack)
{
    ASSERT_TRUE(operatorstub::OperatorStore::open(storeFile));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile.c_str(), &db), SQLITE_OK);
    const char* older = "INSERT INTO answered (at, seed, method, path, params, headers, content_type, body) VALUES "
                        "(1700000000000, 7, 'POST', 'kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder', "
                        "'[[\"userId\",\"1001\"],[\"projectId\",\"7\"],[\"goodsId\",\"G1002\"],"
                        "[\"goodsModel\",\"1L\"],[\"goodsNum\",\"4\"]]', '[[\"User-Agent\",\"Brellisk\"]]', "
                        "'application/x-www-form-urlencoded', x'')";
    EXPECT_EQ(sqlite3_exec(db, older, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    {
        OperatorRun run(storeFile, uploads);
        EXPECT_EQ(run.replayed, 1u);
        EXPECT_NE(cartOf(run).find("<shopGoodsCount>4<"), std::string::npos) << cartOf(run);
        auto entries = run.store->entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].request.param("goodsNum"), std::optional<std::string>("4"));
        EXPECT_EQ(entries[0].request.header("user-agent"), std::optional<std::string>("Brellisk"));
    }
    const std::vector<operatorstub::Fields> cases {
        {},
        { { "", "" } },
        { { "remark", std::string("line\n\0tab\t", 10) }, { "名字", "张三" } },
        { { "large", std::string(70'000, 'x') }, { "after", "1" } },
    };
    for (auto& fields : cases) {
        operatorstub::Fields read { { "held", "before" } };
        operatorstub::OperatorStore::readFields(operatorstub::OperatorStore::packFields(fields), read);
        EXPECT_EQ(read, fields);
    }
    // Cut short, the pairs before the cut are read.
    auto packed = operatorstub::OperatorStore::packFields({ { "a", "1" }, { "b", "22" } });
    operatorstub::Fields cut;
    operatorstub::OperatorStore::readFields(std::string_view(packed).substr(0, packed.size() - 1), cut);
    EXPECT_EQ(cut, (operatorstub::Fields { { "a", "1" } }));
}

// Kills the process when it goes, whatever the test did meanwhile.
struct Child {
    pid_t pid { -1 };
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The operator killed while eight clients make changes keeps every change it answered, once each; its store is kept
// in a write-ahead log, which a kill leaves beside the file.
TEST_F(StoreKeepingTest, EveryAnsweredChangeOutlivesAKill)
{
    int ports[2];
    ASSERT_EQ(::pipe(ports), 0);
    Child child;
    child.pid = ::fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        ::close(ports[0]);
        operatorstub::OperatorServices services(demoData);
        operatorstub::StandInServer server;
        server.setDataDirectory(demoData);
        server.setUploadDirectory(uploads);
        server.setRecording(false);
        services.install(server);
        auto store = operatorstub::OperatorStore::open(storeFile);
        if (!store || !server.start())
            ::_exit(1);
        server.restoreFrom(*store);
        int port = server.port();
        if (::write(ports[1], &port, sizeof port) != sizeof port)
            ::_exit(1);
        while (true)
            ::pause();
    }
    ::close(ports[1]);
    int port { 0 };
    ASSERT_EQ(::read(ports[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ::close(ports[0]);

    constexpr int kClients { 8 };
    std::mutex mutex;
    std::condition_variable progress;
    std::vector<std::string> answered;
    int finished { 0 };
    std::atomic<bool> killed { false };
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_connection_timeout(std::chrono::seconds(5));
            for (int i = 0; i < 200 && !killed; ++i) {
                auto name = "k" + std::to_string(c) + "n" + std::to_string(i);
                auto reply = client.Post("/kvtapp/rest/crmServiceInfo/uploadCrmBuildLocation",
                    "userId=1001&contactName=" + name + "&contactTel=15802469357&projectId=7&address=a",
                    "application/x-www-form-urlencoded");
                if (!reply)
                    break;
                if (reply->status == 200 && reply->body.find("<string>1</string>") != std::string::npos) {
                    std::lock_guard lock(mutex);
                    answered.push_back(name);
                    progress.notify_all();
                }
            }
            std::lock_guard lock(mutex);
            ++finished;
            progress.notify_all();
        });
    }
    {
        std::unique_lock lock(mutex);
        progress.wait(lock, [&] { return answered.size() >= 300 || finished == kClients; });
    }
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
    child.pid = -1;
    killed = true;
    for (auto& each : clients)
        each.join();
    ASSERT_GE(answered.size(), 300u) << "the operator answered too few changes";

    EXPECT_TRUE(fs::exists(storeFile.string() + "-wal")) << "the store is not kept in a write-ahead log";
    auto store = operatorstub::OperatorStore::open(storeFile);
    ASSERT_TRUE(store);
    std::map<std::string, int> kept;
    for (auto& entry : store->entries())
        ++kept[entry.request.param("contactName").value_or("")];
    std::lock_guard lock(mutex);
    for (auto& name : answered)
        EXPECT_EQ(kept[name], 1) << name << " was answered as made";
}

}
