/*
 * Runs the demo operator end to end through OperatorRun, with its store file in a temporary home.
 * It checks which requests are written to the store and which requests wait on the store's lock.
 * DemoOperator lowers the sign-in module's hash iterations and lengthens the client's read
 * timeout. keptPaths lists the request paths of the store's entries in order. The tests hold a
 * change while sending reads, send refusals and repeated keyed submissions, and stall a
 * registration's hashing at the sign-in module's gate. Most tests then restart over the same store
 * file and compare the replays and replies.
 */
#include "server/OperatorServices.h"
#include "server/OperatorStore.h"
#include "server/SignInService.h"
#include "server/StandInServer.h"
#include "tests/server/OperatorRun.h"
#include "tests/support/ReleasedThread.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The demo operator over the demo data, keeping its store in the given file, with a password's hash quick to make.
struct DemoOperator : operatortest::OperatorRun {
    DemoOperator(const fs::path& storeFile, const fs::path& uploads)
        : OperatorRun(storeFile, uploads)
    {
        services.module<operatorstub::SignInService>().setHashIterations(1000);
        // Only a request that waits for the store reaches this bound.
        client->set_read_timeout(std::chrono::seconds(10));
    }

    // Entries come back in the store's order. Tests compare whole vectors, so both the count and
    // the order of kept requests matter.
    std::vector<std::string> keptPaths() const
    {
        std::vector<std::string> paths;
        for (auto& entry : store->entries())
            paths.push_back(entry.request.path);
        return paths;
    }
};

// A change in progress: its handler holds the store's lock until the test lets it go.
using HeldChange = operatortest::HeldHandler;

// One request to send: a label for failure messages, the path, the URL-encoded form, and a piece
// its reply must contain.
struct Ask {
    const char* what;
    const char* path;
    const char* form;
    const char* answer; // a piece of what the reply holds
};

// TestHome gives each test its own directory. A second run in the same test over storeFile
// therefore reads exactly what the first run wrote.
class ReadingRoadsTest : public testing::Test {
protected:
    testsupport::TestHome home;
    fs::path storeFile { home.path() / "operator.db" };
    fs::path uploads { home.path() / "uploads" };
};

// What a signed-in resident reads as the app goes: none of it waits for a change in progress, and none is kept.
TEST_F(ReadingRoadsTest, AResidentsReadsAreAnsweredWhileAChangeIsHeldAndAreNotKept)
{
    const Ask reads[] = {
        { "the account's sign-in", "kvtapp/rest/crmServiceInfo/login", "userAccount=13800138000&passWord=lilei2026",
            "<result>1</result>" },
        { "the cart", "kvtapp/rest/goodsModuleInfo/getShoppingsDetail", "userId=1001&projectId=7", "<goods>" },
        { "the group-buy orders", "kvtapp/rest/goodsModuleInfo/getOrderListForGroupBuy",
            "userId=1001&pageNum=1&perSize=10", "<root>" },
        { "the group-buys", "kvtapp/rest/goodsModuleInfo/getGoodsModuleListForGroupBuy",
            "projectId=7&pageNum=1&perSize=10", "<goodsName>" },
        { "an order's detail", "kvtapp/rest/goodsModuleInfo/getOrderDetail", "orderId=O3012&userId=1001",
            "<crmOrder>" },
        { "the addresses", "kvtapp/rest/crmServiceInfo/crmBuildLocation", "userId=1001", "<buildingLocation>" },
        { "the houses", "kvtapp/rest/crmServiceInfo/getBuildLocation", "userId=1001", "<buildingLocation>" },
        { "the coupons", "kvtapp/rest/goodsModuleInfo/checkCouponsListForUser",
            "userId=1001&type=1&pageNum=1&perSize=10", "<result>" },
        { "the profile", "kvtapp/rest/projectSettingInfo/getOwnerList", "infoId=1001", "<ownerInfo>" },
        { "the visitors", "opendoormidface/visitor/list.do?", "ownerId=1001&version=1.0", "visitors" },
        { "the first-login coupon's check", "appmarketactive/appcashcoupon/validateOwner.do?",
            "ownerId=1001&projectId=7&appType=40&version=1.0&rst=x", "可发放" },
        { "the repairs", "kvtapp/rest/crmFeedBackInfo/feedBackOrderList", "userId=1001&orderType=1", "<list>" },
        { "the parcels", "kvtapp/rest/expressManageInfo/getExpressOrderListByOwnerId", "userId=1001&type=0", "<list>" },
        { "the questionnaires", "kvtapp/sync_SyncQuestionnaire_getAllQuestionnaireListTI.do", "userId=1001&projectId=7",
            "<questionnaire>" },
        { "the houses with bills", "kvtapp/rest/chargeRecordInfo/buildingList", "ownerId=13800138000", "<building>" },
        { "the flea market", "kvtapp/rest/secondhandTradingInfo/tradingList", "projectId=7", "<root>" },
        { "the sellers", "kvtapp/rest/crmManageSellerInfo/manageSellerList", "projectId=7", "<list>" },
        { "the goods of a category", "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryAndSort",
            "projectId=7&pageNum=1&perSize=10", "200" },
    };
    // No change is sent before the held one, so the reads see the demo data as loaded.
    DemoOperator run(storeFile, uploads);
    // Both are required, because the checks below read the store directly.
    ASSERT_TRUE(run.started && run.store);
    {
        // The held change keeps the store's lock until this block ends, so every read below is
        // sent while the lock is taken.
        HeldChange held(run);
        for (auto& read : reads) {
            SCOPED_TRACE(read.what);
            // A read that blocked on the lock would run into the ten-second read timeout and come
            // back as "no reply".
            auto reply = run.post(read.path, read.form);
            ASSERT_NE(reply, "no reply") << "waited for the change in progress";
            EXPECT_TRUE(reply.starts_with("200 ")) << reply;
            EXPECT_NE(reply.find(read.answer), std::string::npos) << reply;
        }
    }
    // Only the held change itself is kept, and none of the reads is.
    EXPECT_EQ(run.keptPaths(), std::vector<std::string> { "kvtapp/test/hold" });
}

// A change that changed nothing (a refusal before anything changed, or an answer from what is kept) is not kept,
// and a restart comes back to the same state without it.
TEST_F(ReadingRoadsTest, ChangesThatChangeNothingAreNotKept)
{
    const Ask unchanged[] = {
        { "a known phone's sign-in", "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid", "openid=13800138000&type=2",
            "<userId>1001</userId>" },
        { "a sign-in of no number", "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid", "openid=1380013&type=2",
            "<root>" },
        { "a cart line of goods nobody sells", "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder",
            "userId=1001&projectId=7&goodsId=G9999&goodsModel=1L&goodsNum=3", "<string>0</string>" },
        { "a cart line taken out that was never in", "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder",
            "userId=1001&projectId=7&goodsId=G1002&goodsModel=9L&goodsNum=0", "<string>1</string>" },
        { "a phone bound to another resident's account", "kvtapp/rest/crmServiceInfo/bindingPhoneAndWeixin",
            "telNum=15802469357&userId=1001", "<string>2</string>" },
        { "a registration of a taken account", "kvtapp/rest/crmServiceInfo/register",
            "userAccount=13800138000&passWord=x", "<string>0</string>" },
        { "a reset of an unknown account", "kvtapp/rest/crmServiceInfo/resetPassWord",
            "userAccount=13711112222&newPassWord=x", "<string>0</string>" },
        { "a change of password with another old one", "kvtapp/rest/crmServiceInfo/editPassWord",
            "userAccount=13800138000&oldPassWord=wrong&newPassWord=x", "<string>0</string>" },
        { "an address deleted that was never kept", "kvtapp/rest/crmServiceInfo/deleteCrmLocation", "relateId=nothing",
            "<string>0</string>" },
        { "an order cancelled that is nobody's", "kvtapp/rest/goodsModuleInfo/cancelOrder", "orderId=O9999&userId=1001",
            "<string>0</string>" },
        { "a first-login coupon for nobody", "appmarketactive/appcashcoupon/assignAppFirstLoginCashCoupon.do?",
            "ownerId=4711&projectId=7&appType=40&version=1.0&rst=x", "用户不存在" },
        { "a group-buy of no deal", "kvtapp/rest/goodsModuleInfo/uploadGoodsOrderForGroupBuy",
            "ownerid=1001&goodsIds=T9999%3A99.00%3A1&couponsMoney=0.00&totalMoney=99.00&payMoney=99.00", "<root>" },
        { "a booking of no service", "kvtapp/rest/goodsModuleInfo/uploadServiceOrders",
            "gmId=9999&userId=1001&reserveTime=2030-12-30+10%3A00&receiver=a&linkNumber=1&receiveAddress=b", "error" },
        { "a repair without its place", "kvtapp/rest/crmFeedBackInfo/uploadFeedBackOrder",
            "orderId=R1&userId=1001&serviceId=1&remarks=r&projectId=7&linkTel=1&linkName=a", "<string>0</string>" },
        { "a flea-market item of no category", "kvtapp/rest/secondhandTradingInfo/uploadTrading",
            "title=t&price=1.00&degree=%E5%85%A8%E6%96%B0&phone=1&person=a&personId=1001&projectId=7&gcId=none",
            "<string>0</string>" },
        { "an after-sale of no order", "kvtapp/rest/goodsModuleInfo/saveTbgAfterSale",
            "userid=1001&orderId=O9999&afterSalesType=2&afterSalesReason=r&refundAmount=1.00", "订单不存在" },
    };
    // Each reply is collected so the same request can be compared after the restart.
    std::vector<std::string> answers;
    {
        // This scope closes the first run before the second opens the same store file.
        DemoOperator run(storeFile, uploads);
        ASSERT_TRUE(run.started && run.store);
        for (auto& each : unchanged) {
            SCOPED_TRACE(each.what);
            auto reply = run.post(each.path, each.form);
            EXPECT_NE(reply.find(each.answer), std::string::npos) << reply;
            answers.push_back(reply);
        }
        // Nothing in the list reached the store, not even the accepted-looking answers such as the
        // known phone's sign-in.
        EXPECT_EQ(run.keptPaths(), std::vector<std::string> {});
    }
    DemoOperator again(storeFile, uploads);
    ASSERT_TRUE(again.started && again.store);
    // Nothing was kept, so the restart replays nothing.
    EXPECT_EQ(again.replayed, 0u);
    // Each reply must match its first-run reply byte for byte, which shows that none of them
    // depended on state the first run failed to keep.
    for (size_t i = 0; i < std::size(unchanged); ++i)
        EXPECT_EQ(again.post(unchanged[i].path, unchanged[i].form), answers[i]) << unchanged[i].what;
}

// A keyed submission sent again is answered with what it made the first time, and only the first is kept.
TEST_F(ReadingRoadsTest, AKeyedSubmissionSentAgainIsNotKeptTwice)
{
    const Ask submissions[] = {
        { "a group-buy", "kvtapp/rest/goodsModuleInfo/uploadGoodsOrderForGroupBuy",
            "creator=1001&address=&linkName=a&linkTel=1&remarks=&goodsIds=T2001%3A99.00%3A1&ownerid=1001&sellerId=S02"
            "&couponsId=&couponsMoney=0.00&totalMoney=99.00&payMoney=99.00",
            "<orderNum>" },
        { "a booking", "kvtapp/rest/goodsModuleInfo/uploadServiceOrders",
            "gmId=70&price=25.50&totalMoney=25.50&projectId=7&projectName=p&reserveTime=2030-12-30+10%3A00"
            "&userId=1001&receiver=a&linkNumber=1&receiveAddress=b&couponsId=&remark=",
            "#" },
    };
    DemoOperator run(storeFile, uploads);
    ASSERT_TRUE(run.started && run.store);
    std::vector<std::string> expected;
    for (auto& each : submissions) {
        SCOPED_TRACE(each.what);
        // Each submission gets its own key, derived from its label.
        const httplib::Headers key { { "Idempotency-Key", std::string("k-") + each.what } };
        auto first = run.post(each.path, each.form, key);
        EXPECT_NE(first.find(each.answer), std::string::npos) << first;
        // The repeat with the same key must return the first reply unchanged, including the order
        // number the first one made.
        EXPECT_EQ(run.post(each.path, each.form, key), first);
        expected.push_back(each.path);
    }
    // Each submission is kept once, in the order it was sent.
    EXPECT_EQ(run.keptPaths(), expected);
}

// A password change derives its hash before it takes the store's lock: while its hashing waits for its address's
// turn, another change from the same address is answered; the change is kept with its hash, never its password.
TEST_F(ReadingRoadsTest, APasswordsHashIsDerivedOutsideTheStoresLock)
{
    const std::string registration = "userAccount=13966667777&passWord=s3cret-pass";
    {
        DemoOperator run(storeFile, uploads);
        ASSERT_TRUE(run.started && run.store);
        auto& gate = run.services.module<operatorstub::SignInService>().hashGate();
        gate.setLimits({ 4, 1, 2 });
        // The test takes the gate for the loopback address first, so the registration's hashing
        // from the same address has to wait.
        auto held = gate.enter("127.0.0.1");
        ASSERT_TRUE(held);
        std::string registered;
        // The first callable sends the registration from another thread. The second callable
        // releases the gate entry held above.
        testsupport::ReleasedThread registering(
            [&] {
                httplib::Client client("127.0.0.1", run.server.port());
                auto reply = client.Post(
                    "/kvtapp/rest/crmServiceInfo/register", registration, "application/x-www-form-urlencoded");
                registered = reply ? reply->body : "no reply";
            },
            [&] { held.reset(); });
        // Polls for up to ten seconds until the registration is waiting at the gate. This ensures
        // the cart is sent only while the hashing is stalled.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (gate.waiting("127.0.0.1") == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(gate.waiting("127.0.0.1"), 1u);

        // This is another change from the same address. It is answered while the registration
        // waits, so the store's lock is not held during the hashing.
        auto cart = run.post("kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder",
            "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=3");
        EXPECT_EQ(cart.substr(0, 4), "200 ") << "the cart waited for the hashing: " << cart;

        // Releases the gate and waits for the registration to finish before its reply and the
        // store are read.
        registering.finish();
        EXPECT_NE(registered.find("<string>1</string>"), std::string::npos) << registered;
        auto entries = run.store->entries();
        // The cart comes first and the registration second, because the registration is kept only
        // after its hash is made.
        ASSERT_EQ(entries.size(), 2u);
        auto& kept = entries[1].request;
        EXPECT_EQ(kept.path, "kvtapp/rest/crmServiceInfo/register");
        EXPECT_FALSE(kept.param("passWord")) << "the password is never kept";
        EXPECT_EQ(kept.body.find("s3cret"), std::string::npos);
        EXPECT_TRUE(kept.header("x-operator-fact-password-hash")) << "the hash it made is";
    }
    // The restart replays both kept changes.
    DemoOperator again(storeFile, uploads);
    ASSERT_TRUE(again.started && again.store);
    EXPECT_EQ(again.replayed, 2u);
    // Signing in with the registered password works after the replay, so the kept hash alone is
    // enough to check it.
    auto login = again.post("kvtapp/rest/crmServiceInfo/login", registration);
    EXPECT_NE(login.find("<result>1</result>"), std::string::npos) << login;
}

}
