/*
 * Drives the cart screen's synchronisation against a local HTTP server and checks both the
 * requests it records and the local cart left behind. Each test starts the server, points the
 * app's operator address at it, logs in user u-1, selects project 7 and has the detail path answer
 * with the fixture's serverCart, which is read under a mutex because the server's handler and the
 * test both touch it. Changes go out through updateCartInfoToServerSuccess or
 * deleteCartInfoToServerByShopCartModel, and rebuilds through
 * downLoadCartInfoFromServerForException or reloadCartFromServer. settle runs the main loop until
 * that work ends, before anything is checked. linesOf reads the local cart of one project into
 * sorted text, so results compare as plain lists.
 */
#include "app/AppConfig.h"
#include "app/AppToast.h"
#include "app/BaseViewController.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "server/StandInServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

using foundation::UserDefaults;
using operatorstub::RecordedRequest;
using operatorstub::Reply;
using operatorstub::StandInServer;

namespace {

// Request paths as the server records them: a save of one line's count goes to kSave, and the
// whole-cart fetch that a rebuild makes goes to kDetail.
const std::string kSave = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
const std::string kDetail = "kvtapp/rest/goodsModuleInfo/getShoppingsDetail";
// Toast text the screen is expected to show when the server refuses a save; toastShows compares
// the toast's label with it.
const char* const kRefusedToast = "商品信息不正确, 无法加入购物车";

// Returns a loopback port that had no listener a moment earlier, so the unreachable case aims
// requests at an address where nothing answers.
int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding with port zero lets the system pick a free port; getsockname reads which one it was,
    // and closing the socket frees the port again before it is returned.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Builds a local cart line of the given goods and style with fixed name, prices and seller, so
// within a test only the id and the style tell lines apart.
CartWares wares(const std::string& goodsId, const std::string& style)
{
    CartWares wares;
    wares.goodsId = goodsId;
    wares.goodsName = "Goods " + goodsId;
    wares.goodsPrice = "10.00";
    wares.goodsActualPrice = "12.00";
    wares.sellerId = "S1";
    wares.sellerName = "Corner Shop";
    wares.selectedStyle = style;
    return wares;
}

// One "goods" element of the server's cart; no count element when count is empty.
struct ServerGoods {
    std::string project;
    std::string goodsId;
    std::string style;
    std::string count;
};

// Writes the detail reply as an XML list with one goods element per entry, each carrying its own
// project, so one reply fills lines of several projects, as SetUp's project 7 and 8 entries do.
std::string cartReply(const std::vector<ServerGoods>& goods)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>";
    for (auto& g : goods) {
        xml += "<goods><projectId>" + g.project + "</projectId><goodsId>" + g.goodsId + "</goodsId><standardModel>"
            + g.style + "</standardModel><goodsName>Goods " + g.goodsId
            + "</goodsName><goodsPrice>8.00</goodsPrice><goodsActualPrice>9.00</goodsActualPrice>"
              "<sellerId>S2</sellerId><sellerName>Mill</sellerName>";
        // An empty count leaves the element out;
        // RebuildKeepsTheServersCountsAndEmptiesOnAnEmptyCart expects such a line to read back as
        // count 1.
        if (!g.count.empty())
            xml += "<shopGoodsCount>" + g.count + "</shopGoodsCount>";
        xml += "</goods>";
    }
    return xml + "</list>";
}

// Accepted and refused save answers alike use status 200 with an XML body; error replies are built
// directly as Reply with their own status.
Reply xmlReply(const std::string& body) { return Reply { 200, "text/xml;charset=UTF-8", body }; }

using Lines = std::vector<std::string>;

// "goods/style xcount" of every line of a project, sorted.
Lines linesOf(const std::string& project)
{
    // The query is made with projectId switched to the asked project, and the previous value is
    // put back afterwards.
    auto saved = UserDefaults::standard().string("projectId");
    UserDefaults::standard().setString("projectId", project);
    Lines lines;
    // Each line becomes "id/style xcount"; a missing id or style shows as ?, so such a line still
    // takes part in the comparison.
    for (auto& line : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0))
        lines.push_back(
            line->wsId().value_or("?") + "/" + line->waresStyle().value_or("?") + " x" + std::to_string(line->count()));
    std::sort(lines.begin(), lines.end());
    // When no project was set before the call, the asked one stays set after it.
    if (saved)
        UserDefaults::standard().setString("projectId", *saved);
    return lines;
}

class CartSyncTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The ASSERT ends the test here if the server cannot start, before the app is pointed at a
        // base URL that would not answer.
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        // The user id saved here is the userId that every save and detail request must carry, u-1
        // in the expected params.
        LoginConfig::Instance().saveUserInfo({ { "userId", "u-1" }, { "userAccount", "13800138000" } }, 2);
        // Project 7 is the current project unless a test changes it, and saves carry it as
        // projectId.
        UserDefaults::standard().setString("projectId", "7");
        window->makeKeyAndVisible();
        // The sink appends and logged reads m_log only under m_logMutex.
        foundation::Log::setSink([this](foundation::Log::Level, const std::string& message) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(message);
        });
        // The server's cart unless a test says otherwise: project 7 holds A/red x3, project 8 holds C/one x1.
        serverCart = { { "7", "A", "red", "3" }, { "8", "C", "one", "1" } };
        // Registered after serverCart is set, so the first request already sees the default cart;
        // setServerCart swaps the cart later under the same mutex.
        server.handle(kDetail, [this](const RecordedRequest&) {
            std::lock_guard lock(m_cartMutex);
            return xmlReply(cartReply(serverCart));
        });
    }
    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        // settle runs the work still queued while the screen, the cart and the log sink still
        // exist, and the sink is removed only after that.
        settle();
        foundation::Log::setSink(nullptr);
        // The toast is shared between tests, so it is taken off the window here; otherwise
        // toastShows could see an earlier test's toast.
        AppToast::shareInstance()->removeFromSuperview();
        // Closes the cart database singleton that every test writes through.
        DBOperation::Instance().close();
    }

    // Runs the loop until every request and the work it started has finished.
    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        // A false result from runUntil fails the test; drain then runs the work the finished
        // requests queued.
        EXPECT_TRUE(loop.runUntil([] { return net::HttpClient::inFlight() == 0; }));
        loop.drain();
    }
    bool logged(const std::string& text)
    {
        std::lock_guard lock(m_logMutex);
        return std::find(m_log.begin(), m_log.end(), text) != m_log.end();
    }
    void clearLog()
    {
        std::lock_guard lock(m_logMutex);
        m_log.clear();
    }
    bool toastShows(const std::string& text)
    {
        auto toast = AppToast::shareInstance();
        // The toast counts as shown only while it sits directly on this window and its label holds
        // exactly the given text.
        return toast->superview().get() == window.get() && toast->textLabel()->text() == text;
    }
    void setServerCart(std::vector<ServerGoods> goods)
    {
        std::lock_guard lock(m_cartMutex);
        serverCart = std::move(goods);
    }

    testsupport::TestHome home;
    StandInServer server;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>() };
    std::shared_ptr<BaseViewController> screen { std::make_shared<BaseViewController>() };
    // A reference to the database singleton the screen also uses, so lines inserted here are what
    // a sync sends.
    DBOperation& cart { DBOperation::Instance() };
    std::vector<ServerGoods> serverCart;

private:
    std::mutex m_cartMutex;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

TEST_F(CartSyncTest, EachChangeSendsTheLineChangedLast)
{
    // Every save gets the same accepted reply, so each of the three syncs succeeds and none of
    // them leads to a rebuild.
    server.script(kSave, xmlReply("<string>1</string>"));
    std::vector<std::string> replies;
    auto sync = [&] {
        screen->updateCartInfoToServerSuccess([&](const std::string& reply) { replies.push_back(reply); },
            RequestFailure::quiet("the test looks at the replies only"));
        settle();
    };
    cart.insertWaresData(wares("A", "red"));
    sync();
    // Inserting the same goods and style again raises that line's count, which the second save
    // shows as goodsNum 2.
    cart.insertWaresData(wares("A", "red"));
    sync();
    cart.insertWaresData(wares("A", "blue"));
    // Two changes come before one sync, a new blue line and then red set to 5; the save carries
    // the red line, the one changed last.
    cart.updateWaresData(std::string("A"), std::string("red"), 5);
    sync();

    auto sent = server.requestsTo(kSave);
    ASSERT_EQ(sent.size(), 3u);
    auto params = [](const std::string& count, const std::string& style) {
        return operatorstub::Fields { { "userId", "u-1" }, { "projectId", "7" }, { "goodsId", "A" },
            { "goodsNum", count }, { "goodsModel", style } };
    };
    EXPECT_EQ(sent[0].params, params("1", "red"));
    EXPECT_EQ(sent[1].params, params("2", "red"));
    EXPECT_EQ(sent[2].params, params("5", "red")) << "the changed style, not the one added before it";
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(replies, (std::vector<std::string> { "1", "1", "1" }));
    EXPECT_TRUE(server.requestsTo(kDetail).empty()) << "an accepted change rebuilds nothing";
    // After accepted saves the local cart keeps both lines: blue at 1 and red at 5.
    EXPECT_EQ(linesOf("7"), (Lines { "A/blue x1", "A/red x5" }));
}

TEST_F(CartSyncTest, AnEmptyCartSendsNothing)
{
    // Either callback sets the same flag, so one check shows that neither ran.
    bool called = false;
    screen->updateCartInfoToServerSuccess(
        [&](const std::string&) { called = true; }, RequestFailure::said([&](const RequestError&) { called = true; }));
    settle();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(called);
}

struct SyncCase {
    const char* name;
    std::optional<Reply> saveReply; // none: the server cannot be reached
    // These four flags say which outcomes a case expects: the success callback, the failure
    // callback, the refusal toast, and one detail request for a rebuild.
    bool success;
    bool failure;
    bool toast;
    bool rebuilt;
};

// Lets gtest print a case by its name in failure messages instead of by its bytes.
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class CartSyncOutcomeTest : public CartSyncTest, public testing::WithParamInterface<SyncCase> { };

// Local cart before the change: project 7 holds B/x and the new A/red, project 8 already holds the server's
// C/one. A rebuild must leave project 8 with one C/one line, not two.
TEST_P(CartSyncOutcomeTest, TheReplyDecidesBetweenDoneRebuildAndFailure)
{
    auto c = GetParam();
    UserDefaults::standard().setString("projectId", "8");
    cart.insertWaresData(wares("C", "one"));
    UserDefaults::standard().setString("projectId", "7");
    cart.insertWaresData(wares("B", "x"));
    cart.insertWaresData(wares("A", "red"));
    // With no reply given, the operator address moves to the closed port, so nothing the app sends
    // in this case reaches the server.
    if (c.saveReply)
        server.script(kSave, *c.saveReply);
    else
        AppConfig::useOperatorAt("http://127.0.0.1:" + std::to_string(closedPort()) + "/");

    bool succeeded = false;
    std::optional<RequestError> failed;
    screen->updateCartInfoToServerSuccess([&](const std::string&) { succeeded = true; },
        RequestFailure::said([&](const RequestError& error) { failed = error; }));
    settle();

    EXPECT_EQ(succeeded, c.success);
    EXPECT_EQ(failed.has_value(), c.failure);
    EXPECT_EQ(toastShows(kRefusedToast), c.toast);
    // A rebuild shows as exactly one detail request; none is expected after an accepted save or
    // when the server cannot be reached.
    EXPECT_EQ(server.requestsTo(kDetail).size(), c.rebuilt ? 1u : 0u);
    if (c.rebuilt) {
        EXPECT_EQ(server.lastRequestTo(kDetail)->params, (operatorstub::Fields { { "userId", "u-1" } }));
        EXPECT_EQ(server.lastRequestTo(kDetail)->method, "GET");
        // The rebuild replaces project 7 with the server's A/red x3 and drops the local B/x;
        // without a rebuild, both local lines stay at count 1.
        EXPECT_EQ(linesOf("7"), (Lines { "A/red x3" }));
    } else {
        EXPECT_EQ(linesOf("7"), (Lines { "A/red x1", "B/x x1" }));
    }
    // Project 8 ends with one C/one line in every case, because the rebuild's C/one does not add
    // to the one inserted before it.
    EXPECT_EQ(linesOf("8"), (Lines { "C/one x1" }));
}

// A refusal, whether its body says 0 or is empty, shows the toast and rebuilds without calling
// failure. A server error calls failure and rebuilds without a toast. An unreachable server only
// calls failure.
INSTANTIATE_TEST_SUITE_P(Replies, CartSyncOutcomeTest,
    testing::Values(SyncCase { "accepted", xmlReply("<string>1</string>"), true, false, false, false },
        SyncCase { "refused", xmlReply("<string>0</string>"), false, false, true, true },
        SyncCase { "refused_empty", xmlReply("<string></string>"), false, false, true, true },
        SyncCase { "server_error", Reply { 500, "text/plain", "oops" }, false, true, false, true },
        SyncCase { "unreachable", std::nullopt, false, true, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

// Counts of one line set while one is under way wait for its answer, and only the newest of them is sent then: the
// server's cart takes whichever save arrives last. The newest count stands for the changes before it: each change's
// callbacks run once, with the newest count's outcome, and only that count's refusal or failure is said and rebuilds
// the cart.
struct FoldCase {
    const char* name;
    Reply first, last;
    // How many of the three changes' callbacks ended in each outcome.
    int succeeded, refused, failed;
    bool toast, rebuilt;
};

void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class CartSyncFoldTest : public CartSyncTest, public testing::WithParamInterface<FoldCase> { };

TEST_P(CartSyncFoldTest, CountsSetWhileOneIsUnderWaySendOnlyTheNewestAfterItsAnswer)
{
    auto c = GetParam();
    // The save whose count is 2 gets first and any other save gets last; c is copied into the
    // handler, which runs when the server answers.
    server.handle(kSave, [c](const RecordedRequest& request) {
        return request.param("goodsNum") == std::optional<std::string>("2") ? c.first : c.last;
    });
    cart.insertWaresData(wares("A", "red"));
    int succeeded = 0, refused = 0, failed = 0;
    // Three counts are set back to back without settling: 2 goes out at once, while 4 and 5 are
    // set while it is still under way.
    for (int count : { 2, 4, 5 }) {
        cart.updateWaresData(std::string("A"), std::string("red"), count);
        screen->updateCartInfoToServerSuccess([&](const std::string&) { ++succeeded; },
            RequestFailure::said([&](const RequestError&) { ++failed; }), [&] { ++refused; });
    }
    settle();

    std::vector<std::string> sent;
    for (auto& each : server.requestsTo(kSave))
        sent.push_back(each.param("goodsNum").value_or(""));
    // Only 2 and 5 reach the server; 4 was overtaken before the answer to 2 came.
    EXPECT_EQ(sent, (std::vector<std::string> { "2", "5" }));
    EXPECT_EQ(succeeded, c.succeeded);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(toastShows(kRefusedToast), c.toast);
    EXPECT_EQ(server.requestsTo(kDetail).size(), c.rebuilt ? 1u : 0u);
    // A rebuild restores the server's count 3; without one, the local count stays at the newest
    // value, 5.
    EXPECT_EQ(linesOf("7"), (Lines { c.rebuilt ? "A/red x3" : "A/red x5" }));
}

// A bad answer to the first save changes nothing, and all three changes report success with the
// newest save. Only when the newest save is refused or fails do all three report that outcome, and
// the cart is rebuilt.
INSTANTIATE_TEST_SUITE_P(Outcomes, CartSyncFoldTest,
    testing::Values(FoldCase { "both_taken", xmlReply("<string>1</string>"), xmlReply("<string>1</string>"), 3, 0, 0,
                        false, false },
        FoldCase {
            "first_refused", xmlReply("<string>0</string>"), xmlReply("<string>1</string>"), 3, 0, 0, false, false },
        FoldCase { "first_failed", Reply { 500, "text/plain", "oops" }, xmlReply("<string>1</string>"), 3, 0, 0, false,
            false },
        FoldCase {
            "newest_refused", xmlReply("<string>1</string>"), xmlReply("<string>0</string>"), 0, 3, 0, true, true },
        FoldCase { "newest_failed", xmlReply("<string>1</string>"), Reply { 500, "text/plain", "oops" }, 0, 0, 3, false,
            true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CartSyncTest, RebuildsNeverDuplicateOtherProjectsLines)
{
    // Three rebuilds in a row with an empty local cart check that each rebuild replaces lines
    // rather than adding to them.
    for (int round = 0; round < 3; ++round) {
        screen->downLoadCartInfoFromServerForException();
        settle();
    }
    EXPECT_EQ(linesOf("7"), (Lines { "A/red x3" }));
    EXPECT_EQ(linesOf("8"), (Lines { "C/one x1" }));
}

TEST_F(CartSyncTest, RebuildKeepsTheServersCountsAndEmptiesOnAnEmptyCart)
{
    cart.insertWaresData(wares("Z", "old"));
    // The server's cart now has A without a count and B with 4, both in project 7; the local Z/old
    // line is not among them.
    setServerCart({ { "7", "A", "red", "" }, { "7", "B", "x", "4" } });
    screen->downLoadCartInfoFromServerForException();
    settle();
    EXPECT_EQ(linesOf("7"), (Lines { "A/red x1", "B/x x4" })) << "no count given reads as one";

    setServerCart({});
    // An empty server list empties project 7 too, rather than leaving the previous rebuild's
    // lines.
    screen->downLoadCartInfoFromServerForException();
    settle();
    EXPECT_TRUE(linesOf("7").empty());
}

TEST_F(CartSyncTest, AFailedRebuildLeavesTheCartAndLogs)
{
    cart.insertWaresData(wares("Z", "old"));
    // Replaces SetUp's detail handler, so the rebuild's request fails with status 500.
    server.handle(kDetail, [](const RecordedRequest&) { return Reply { 500, "text/plain", "down" }; });
    screen->downLoadCartInfoFromServerForException();
    settle();
    // The local Z/old line is kept as it was, and the failure only shows in the log.
    EXPECT_EQ(linesOf("7"), (Lines { "Z/old x1" }));
    EXPECT_TRUE(logged("更新购物车失败"));
}

TEST_F(CartSyncTest, ARemovalSendsCountZeroInTheCurrentProject)
{
    server.script(kSave, xmlReply("<string>1</string>"));
    auto removed = std::make_shared<ShopCartModel>();
    removed->setWsId("A");
    removed->setWaresStyle("red");
    // The model's project 8 is not used: the request carries the current project 7 from the
    // defaults.
    removed->setProjectId("8");
    removed->setCount(4);
    screen->deleteCartInfoToServerByShopCartModel(removed);
    settle();

    auto sent = server.lastRequestTo(kSave);
    ASSERT_TRUE(sent);
    // A removal is a save with goodsNum 0, whatever count the model had, here 4.
    EXPECT_EQ(sent->params,
        (operatorstub::Fields { { "userId", "u-1" }, { "projectId", "7" }, { "goodsId", "A" }, { "goodsNum", "0" },
            { "goodsModel", "red" } }));
    EXPECT_TRUE(logged("购物车同步成功"));
}

TEST_F(CartSyncTest, ARemovalOnlyLogsItsFailure)
{
    cart.insertWaresData(wares("A", "blue"));
    auto removed = std::make_shared<ShopCartModel>();
    removed->setWsId("A");
    removed->setWaresStyle("red");
    // A refused reply and a server error each go through one removal; the log is cleared first, so
    // each round's check sees only that round's lines.
    for (auto reply : { xmlReply("<string>0</string>"), Reply { 500, "text/plain", "down" } }) {
        clearLog();
        server.script(kSave, reply);
        screen->deleteCartInfoToServerByShopCartModel(removed);
        settle();
        EXPECT_TRUE(logged("购物车同步失败"));
    }
    // Neither failure leads to a rebuild, a change of the local cart or a toast.
    EXPECT_TRUE(server.requestsTo(kDetail).empty());
    EXPECT_EQ(linesOf("7"), (Lines { "A/blue x1" }));
    EXPECT_FALSE(AppToast::shareInstance()->superview());
}

// A removal of an ordered line stays kept until the server takes it: each rebuild of the cart sends it again first
// (its answer comes before the cart is asked for), a taken one is not sent again, and a count of the same line
// the server took later stands over it.
TEST_F(CartSyncTest, ARemovalTheServerDidNotTakeIsSentAgainBeforeEachRebuildUntilTaken)
{
    auto removed = std::make_shared<ShopCartModel>();
    removed->setWsId("A");
    removed->setWaresStyle("red");
    // Clears the recorded requests, runs one rebuild and lists what it sent in order: a save as
    // its goods id and count, anything else as its path.
    auto rebuild = [&] {
        server.clearRequests();
        screen->downLoadCartInfoFromServerForException();
        settle();
        std::vector<std::string> sent;
        for (auto& each : server.requests())
            sent.push_back(each.path == kSave
                    ? "save " + each.param("goodsId").value_or("") + " x" + each.param("goodsNum").value_or("")
                    : each.path);
        return sent;
    };
    const std::vector<std::string> removalFirst { "save A x0", kDetail };
    const std::vector<std::string> detailOnly { kDetail };

    // The first removal is lost to a server error, so it is kept for the next rebuild.
    server.script(kSave, Reply { 500, "text/plain", "down" });
    screen->deleteCartInfoToServerByShopCartModel(removed);
    settle();
    EXPECT_EQ(rebuild(), removalFirst) << "lost: sent again";
    server.script(kSave, xmlReply("<string>0</string>"));
    EXPECT_EQ(rebuild(), removalFirst) << "refused: still kept";
    // The server's A/red x3 in project 7 is still left out of the rebuilt cart while its removal
    // is kept.
    EXPECT_EQ(linesOf("7"), Lines {}) << "the server's reply still holds the line the app removed";
    server.script(kSave, xmlReply("<string>1</string>"));
    // The removal is accepted on this rebuild, so the next rebuild sends only the detail request.
    EXPECT_EQ(rebuild(), removalFirst);
    EXPECT_EQ(rebuild(), detailOnly) << "taken: forgotten";

    // Removed, the removal lost, then the resident puts the goods in the cart again and the server takes it.
    server.script(kSave, Reply { 500, "text/plain", "down" });
    screen->deleteCartInfoToServerByShopCartModel(removed);
    settle();
    server.script(kSave, xmlReply("<string>1</string>"));
    // Putting A/red back and having its count accepted stands over the lost removal of the same
    // line.
    cart.insertWaresData(wares("A", "red"));
    screen->updateCartInfoToServerSuccess({}, RequestFailure::quiet("the test looks at the rebuild"));
    settle();
    EXPECT_EQ(rebuild(), detailOnly) << "the line put back is not removed again";
}

// A fill's reply may have been read on the server before a removal it sent at the same time was taken: a line
// whose removal was taken after the fill was asked for is left out, one taken before it is the server's word.
TEST_F(CartSyncTest, AFillAskedBeforeARemovalWasTakenLeavesItsLineOut)
{
    auto line = [](const std::string& goodsId) {
        auto made = std::make_shared<ShopCartModel>();
        made->setWsId(goodsId);
        made->setWaresStyle("red");
        made->setProjectId("7");
        return made;
    };
    auto goodsOf = [](const ShopCartModel::List& lines) {
        Lines ids;
        for (auto& each : lines)
            ids.push_back(each->wsId().value_or(""));
        return ids;
    };
    server.script(kSave, xmlReply("<string>1</string>"));
    // A ticket taken before the removal was sent marks a fill asked before the removal was taken,
    // so A is left out; with the ticket taken after the accepted removal, A stays as the server's
    // word.
    auto askedBefore = BaseViewController::cartFillTicket();
    screen->deleteCartInfoToServerByShopCartModel(line("A"));
    settle();
    auto askedAfter = BaseViewController::cartFillTicket();
    EXPECT_EQ(goodsOf(BaseViewController::withoutRemovedLines({ line("A"), line("B") }, askedBefore)), Lines { "B" });
    EXPECT_EQ(
        goodsOf(BaseViewController::withoutRemovedLines({ line("A"), line("B") }, askedAfter)), (Lines { "A", "B" }));
}

// The static rebuild of code that is no screen sends the kept removals first too, on a road of its own.
TEST_F(CartSyncTest, ARebuildFromARoadThatIsNoScreenSendsTheKeptRemovalFirst)
{
    auto removed = std::make_shared<ShopCartModel>();
    removed->setWsId("A");
    removed->setWaresStyle("red");
    server.script(kSave, Reply { 500, "text/plain", "down" });
    screen->deleteCartInfoToServerByShopCartModel(removed);
    settle();
    server.script(kSave, xmlReply("<string>1</string>"));
    server.clearRequests();
    std::optional<bool> replaced;
    {
        RequestRoad road;
        // The road leaves scope before the loop runs; both requests are still made, the kept
        // removal first, and the callback hears true.
        BaseViewController::reloadCartFromServer(road, [&](bool done) { replaced = done; });
    }
    settle();
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].path, kSave);
    EXPECT_EQ(server.requests()[1].path, kDetail);
    EXPECT_EQ(replaced, true);
    EXPECT_EQ(linesOf("7"), (Lines { "A/red x3" }));
}

TEST_F(CartSyncTest, ARemovalWithoutAProjectOrLineSendsNothing)
{
    auto removed = std::make_shared<ShopCartModel>();
    removed->setWsId("A");
    // A null model sends nothing; then, with no current project, a model without a project sends
    // nothing either.
    screen->deleteCartInfoToServerByShopCartModel(nullptr);
    UserDefaults::standard().remove("projectId");
    screen->deleteCartInfoToServerByShopCartModel(removed);
    settle();
    EXPECT_TRUE(server.requests().empty());
}

}
