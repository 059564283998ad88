/*
 * Checks that the demo operator keeps each request that changes state in its store file and
 * replays it when it starts again, so a restart comes back to the state the last run left. The
 * fixture gives each test a home of its own, holding a store file that does not exist yet and an
 * uploads directory. A test opens one OperatorRun after another on that file, each in its own
 * scope, so the earlier run's server has stopped before the next one opens the store. The shared
 * tables `changes` and `reads` drive the main restart check, and `readAll` turns the answers into
 * comparable strings; the other tests cover random ids, payments and their notices, idempotency
 * keys, damaged or outdated stores, body bounds and requests that arrive before the replay.
 */
#include "server/OperatorStore.h"
#include "money/NoticeSender.h"
#include "server/AddressBookService.h"
#include "server/BodyReader.h"
#include "server/Books.h"
#include "server/OperatorServices.h"
#include "server/OrderService.h"
#include "server/PlatformNotices.h"
#include "server/StandInServer.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorRun.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using operatortest::demoData;
using operatortest::HeldHandler;
using operatortest::OperatorRun;

// One POST as the app sends it. The path may end in "?" as the app writes it. The form is sent as
// the body unchanged, because OperatorRun turns off the client's URL encoding.
struct Exchange {
    const char* path;
    const char* form;
};

// What a resident changes in one demo session: a cart line, a cancelled order, the first-login coupon, a
// visitor pass (its key is random) and a new contact address (its id is random).
const std::vector<Exchange> changes {
    { "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder",
        "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=3" },
    { "kvtapp/rest/goodsModuleInfo/cancelOrder", "orderId=O3012&userId=1001" },
    { "appmarketactive/appcashcoupon/assignAppFirstLoginCashCoupon.do",
        "ownerId=1001&projectId=7&appType=40&version=1.0&rst=x" },
    { "opendoormidface/visitor/opendoor.do?",
        "ownerId=1001&projectId=7&visitorName=%E7%8E%8B%E4%BA%94&total=2&target=%E8%AE%BF%E5%8F%8B&driveCar=%E6%98%AF"
        "&times=1&startTime=2030-12-30+10%3A00&endTime=%E8%87%B32030-12-31+10%3A00&version=1.0&rst=x" },
};

// What the app reads back of those changes.
const std::vector<Exchange> reads {
    { "kvtapp/rest/goodsModuleInfo/getShoppingsDetail", "userId=1001&projectId=7" },
    { "kvtapp/rest/goodsModuleInfo/getOrderList", "userId=1001&orderType=0&pageNum=1&perSize=20" },
    { "appmarketactive/appcashcoupon/validateOwner.do?", "ownerId=1001&projectId=7&appType=40&version=1.0&rst=x" },
    { "opendoormidface/visitor/list.do?", "ownerId=1001&version=1.0" },
};

// Posts each entry of `reads` in table order and returns the "status body" strings. Since `post`
// replaces the run's own address with a PORT placeholder, answers from runs on different ports
// compare equal.
std::vector<std::string> readAll(OperatorRun& run)
{
    std::vector<std::string> answers;
    for (auto& read : reads)
        answers.push_back(run.post(read.path, read.form));
    return answers;
}

class OperatorStoreTest : public testing::Test {
protected:
    testsupport::TestHome home;
    // Starts absent in every test, so a test's first run replays nothing.
    fs::path storeFile { home.path() / "operator.db" };
    fs::path uploads { home.path() / "uploads" };
};

TEST_F(OperatorStoreTest, ARestartComesBackToTheStateTheDemoLeft)
{
    std::vector<std::string> seeded;
    std::vector<std::string> left;
    {
        OperatorRun first(storeFile, uploads);
        ASSERT_TRUE(first.started);
        // A store file that was just made holds nothing to replay.
        EXPECT_EQ(first.replayed, 0u);
        seeded = readAll(first);
        for (auto& change : changes)
            EXPECT_TRUE(first.post(change.path, change.form).starts_with("200 ")) << change.path;
        left = readAll(first);
    }
    // Every read must show its change; otherwise the check after the restart could not tell a
    // replay from the seed data.
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_NE(seeded[i], left[i]) << "the change did not show in " << reads[i].path;

    // Opened only after `first` was destroyed, so its server has stopped and the store file is no
    // longer in use.
    OperatorRun second(storeFile, uploads);
    ASSERT_TRUE(second.started);
    // Of the reads, only the order list is kept: it gives back what the wallet took for no order, a change.
    EXPECT_EQ(second.replayed, changes.size() + 2);
    auto back = readAll(second);
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(back[i], left[i]) << reads[i].path;

    // Without a store every start is the seed data again.
    OperatorRun fresh({}, uploads);
    ASSERT_TRUE(fresh.started);
    // With an empty store path no store is opened, so the answers match those the first run gave
    // before any change.
    EXPECT_EQ(readAll(fresh), seeded);
}

TEST_F(OperatorStoreTest, ReplayedRecordsKeepTheirRandomIds)
{
    // A new contact address for resident 1001. The test expects its handler to give each address a
    // random relateId.
    const std::string form = "userId=1001&contactName=%E5%BC%A0%E4%B8%89&contactTel=15802469357&projectId=7"
                             "&address=%E6%96%87%E4%B8%89%E8%B7%AF1%E5%8F%B7";
    std::vector<std::string> ids;
    {
        OperatorRun first(storeFile, uploads);
        ASSERT_TRUE(first.started);
        EXPECT_NE(first.post("kvtapp/rest/crmServiceInfo/uploadCrmBuildLocation", form).find("<string>1</string>"),
            std::string::npos);
        // Collects the ids in the order the module lists them, so the comparison below also checks
        // that order.
        for (auto& entry : first.services.module<operatorstub::AddressBookService>().contacts("1001"))
            ids.push_back(entry.relateId);
    }
    OperatorRun second(storeFile, uploads);
    std::vector<std::string> replayed;
    for (auto& entry : second.services.module<operatorstub::AddressBookService>().contacts("1001"))
        replayed.push_back(entry.relateId);
    EXPECT_FALSE(ids.empty());
    // The replay must give back the ids the first run drew, and not draw new ones.
    EXPECT_EQ(replayed, ids);
}

TEST_F(OperatorStoreTest, PaidOrdersAndTheirVouchersStayAfterARestart)
{
    auto ledger = home.path() / "wallet.ledger";
    // The wallet ledger knows a payment for S1 and one for the order number used below, so both
    // notices can be honoured.
    std::ofstream(ledger) << "alipay S1\nalipay 20261213090512001\n";
    // The pay call that the pages show for an unpaid S1 at 25.50; once S1 is paid, the pages must
    // no longer show it.
    const std::string payS1 = "clickOnIOSForOrderInfo('17','S1',25.50)";
    const std::vector<Exchange> pages {
        { "wechat/serviceIndex/index.do?memberId=1001&commId=7&type=2", "" },
        { "kvtapp/page/tazu/ownerWeixin/center/service/orderAIIOS.html?memberId=1001", "" },
    };
    auto notice = [](OperatorRun& run) { return run.post("kvtapp/rest/goodsModuleInfo/payOrder", "orderId=17"); };
    auto coupons = [](OperatorRun& run) {
        return run.post(
            "kvtapp/rest/goodsModuleInfo/checkCouponsListForUser", "userId=1001&type=1&pageNum=1&perSize=50");
    };
    std::string vouchers;
    {
        OperatorRun first(storeFile, uploads, ledger);
        ASSERT_TRUE(first.started);
        for (auto& page : pages)
            EXPECT_NE(first.post(page.path, page.form).find(payS1), std::string::npos) << page.path;
        // Asked twice in the first run: the second notice for order 17 must get the same answer as
        // the first.
        EXPECT_NE(notice(first).find("<result>0</result>"), std::string::npos);
        EXPECT_NE(notice(first).find("<result>0</result>"), std::string::npos);
        EXPECT_NE(first.post("kvtapp/rest/goodsModuleInfo/payOrderByOrderNo", "orderNo=20261213090512001")
                      .find("<result>1</result>"),
            std::string::npos);
        vouchers = coupons(first);
        // The voucher carries the order number with a "-2" suffix, so the check after the restart
        // can see that nothing new was issued.
        EXPECT_NE(vouchers.find("20261213090512001-2"), std::string::npos);
    }
    OperatorRun second(storeFile, uploads, ledger);
    ASSERT_TRUE(second.started);
    for (auto& page : pages) {
        auto shown = second.post(page.path, page.form);
        // After the restart the pages must show S1 as paid, using the paid label with 25.50, and
        // not its pay call.
        EXPECT_EQ(shown.find(payS1), std::string::npos) << page.path;
        EXPECT_NE(shown.find("已支付 ￥25.50"), std::string::npos) << page.path;
    }
    // A notice told again after the restart is answered as the first ones were, and pays nothing twice.
    EXPECT_NE(notice(second).find("<result>0</result>"), std::string::npos) << "paid before the restart";
    // Identical vouchers prove the repeated notice issued no second voucher.
    EXPECT_EQ(coupons(second), vouchers);
}

TEST_F(OperatorStoreTest, APaymentMadeAfterARefusedNoticeDoesNotPayThatNoticeOnARestart)
{
    auto ledger = home.path() / "wallet.ledger";
    // An empty ledger: the wallet has paid nothing, so the first notice for MR1 is refused.
    std::ofstream(ledger) << "";
    const std::string freeDelivery = "%E5%85%A8%E5%9C%BA%E5%8C%85%E9%82%AE";
    // A sub-order of one item at 4.50 under main order MR1. The delivery type is passed in its
    // already encoded form.
    const std::string subOrder
        = "sellerId=S01&couponsId=&goodsIds=G1010%3A1%3A1%E6%96%A4%3A4.50&deliveryType=" + freeDelivery
        + "&userId=1001&receiveName=a&receiveTelphone=1&payType=0&payMoney=4.50&sendMoney=0.00&mOrderNo=MR1"
          "&sOrderNo=SR1&couponsMoney=0.00";
    // True only when the notice answers with result 1, meaning the order was paid.
    auto notice = [](OperatorRun& run) {
        return run.post("kvtapp/rest/goodsModuleInfo/payOrderByOrderNo", "orderNo=MR1").find("<result>1</result>")
            != std::string::npos;
    };
    // Looks for MR1 among the orders and reads its ifPay field. It returns false when MR1 is not
    // there.
    auto paid = [](OperatorRun& run) {
        for (auto& order : run.services.module<operatorstub::OrderService>().orders()) {
            if (order.mainOrderNum == "MR1")
                return order.fields.at("ifPay") == "1";
        }
        return false;
    };
    {
        OperatorRun first(storeFile, uploads, ledger);
        ASSERT_TRUE(first.started);
        ASSERT_NE(first.post("kvtapp/rest/goodsModuleInfo/uploadOrderDetailForGoodsModel", subOrder)
                      .find("<result>1</result>"),
            std::string::npos);
        // The refused notice is a request the store keeps, and the next run replays it.
        EXPECT_FALSE(notice(first)) << "nothing paid yet";
    }
    // The wallet pays while the operator is down; the notice it refused stays refused on the replay.
    std::ofstream(ledger, std::ios::app) << "alipay MR1 4.50\n";
    {
        OperatorRun second(storeFile, uploads, ledger);
        ASSERT_TRUE(second.started);
        // The replayed refusal must stay a refusal, even though the ledger now holds the payment.
        EXPECT_FALSE(paid(second));
        // A new notice, told after the restart, is checked against the current ledger and pays.
        EXPECT_TRUE(notice(second));
        EXPECT_TRUE(paid(second));
    }
    OperatorRun third(storeFile, uploads, ledger);
    EXPECT_TRUE(paid(third));
    // One payment pays exactly one order, so the replay did not pay MR1 a second time.
    EXPECT_EQ(third.services.module<operatorstub::OrderService>().payments().at(0).paidOrderIds.size(), 1u);
}

// WeChat Pay told the merchant of a payment when the wallet reported it; the restart that replays that report tells
// nobody again, on the same port where the notify address points.
TEST_F(OperatorStoreTest, ARestartTellsNobodyOfTheWeChatPaymentsItReplays)
{
    auto ledger = home.path() / "wallet.ledger";
    std::ofstream(ledger) << "";
    // Posts XML straight through the run's client and parses the reply's fields. It gives an empty
    // map when there is no reply or the reply cannot be read.
    auto weChat = [](OperatorRun& run, const std::string& path, const std::string& body) {
        auto reply = run.client->Post("/" + path, body, "text/xml");
        return reply
            ? operatorstub::WeChatPayService::fieldsOf(reply->body).value_or(std::map<std::string, std::string> {})
            : std::map<std::string, std::string> {};
    };
    // Builds a flat XML body from the map. The keys come out sorted and nothing is escaped, which
    // the test's values do not need.
    auto xml = [](const std::map<std::string, std::string>& fields) {
        std::string text = "<xml>";
        for (auto& [key, value] : fields)
            text += "<" + key + ">" + value + "</" + key + ">";
        return text + "</xml>";
    };
    // The second run listens on this same port, so any notice its replay sent to notify_url would
    // reach it and show in its records.
    int port { 0 };
    {
        OperatorRun first(storeFile, uploads, ledger);
        ASSERT_TRUE(first.started);
        port = first.server.port();
        first.services.module<operatorstub::WeChatPayService>().setNoticeRetryWait(std::chrono::milliseconds(1));
        std::map<std::string, std::string> order { { "appid", "wx0000000000000000" }, { "mch_id", "1900000109" },
            { "nonce_str", "n1" }, { "trade_type", "APP" }, { "body", "阳光物业" }, { "out_trade_no", "WX1" },
            { "total_fee", "450" }, { "notify_url", first.server.baseURL() + operatorstub::Books::kWeChatNotifyPath },
            { "spbill_create_ip", "127.0.0.1" } };
        // Signed with the demo merchant key, so the unified order is accepted and returns a prepay
        // id.
        order["sign"] = operatorstub::WeChatPayService::sign(order, "0demo0stand0in0merchant0api0key0");
        auto prepayId = weChat(first, "pay/unifiedorder", xml(order))["prepay_id"];
        ASSERT_FALSE(prepayId.empty());
        // The wallet's ledger line for this prepay id lets the wallet-paid report that follows be
        // accepted.
        std::ofstream(ledger, std::ios::app) << "wechat " << prepayId << "\n";
        EXPECT_EQ(weChat(first, operatorstub::WeChatPayService::kWalletPaidPath,
                      xml({ { "prepay_id", prepayId } }))["return_code"],
            "SUCCESS");
        // Waits until WeChat Pay's notice to the merchant has finished, so the count below is
        // final.
        ASSERT_TRUE(first.services.module<operatorstub::WeChatPayService>().waitForNotices(std::chrono::seconds(20)));
        EXPECT_EQ(first.server.requestsTo(operatorstub::Books::kWeChatNotifyPath).size(), 1u) << "told once";
    }
    OperatorRun second(storeFile, uploads, ledger, port);
    ASSERT_TRUE(second.started);
    // Gives any notice the replay might have queued time to go out before the check that nothing
    // was told.
    ASSERT_TRUE(second.services.module<operatorstub::WeChatPayService>().waitForNotices(std::chrono::seconds(20)));
    EXPECT_TRUE(second.server.requestsTo(operatorstub::Books::kWeChatNotifyPath).empty()) << "not told again";
    // The payment itself is still replayed, exactly once.
    EXPECT_EQ(second.services.module<operatorstub::OrderService>().payments().size(), 1u);
}

// The merchant never took WeChat Pay's notice of a payment: WeChat Pay gave it up, or the operator went down while
// WeChat Pay was telling it again. The platforms report the payment again (not while WeChat Pay's own notice is on
// its way) until the merchant takes the notice, and the order is paid.
TEST_F(OperatorStoreTest, AWeChatPaymentWhoseNoticeWasGivenUpIsToldAgain)
{
    auto ledger = home.path() / "wallet.ledger";
    std::ofstream(ledger) << "";
    const std::string freeDelivery = "%E5%85%A8%E5%9C%BA%E5%8C%85%E9%82%AE";
    const std::string subOrder
        = "sellerId=S01&couponsId=&goodsIds=G1010%3A1%3A1%E6%96%A4%3A4.50&deliveryType=" + freeDelivery
        + "&userId=1001&receiveName=a&receiveTelphone=1&payType=0&payMoney=4.50&sendMoney=0.00&mOrderNo=WG1"
          "&sOrderNo=SWG1&couponsMoney=0.00";
    // The same search as in the previous test, here for main order WG1.
    auto paid = [](OperatorRun& run) {
        for (auto& order : run.services.module<operatorstub::OrderService>().orders()) {
            if (order.mainOrderNum == "WG1")
                return order.fields.at("ifPay") == "1";
        }
        return false;
    };
    // Every run builds new modules, so the ledger and the short retry wait have to be set again on
    // each run.
    auto platformsOf = [&ledger](OperatorRun& run) -> operatorstub::PlatformNotices& {
        auto& platforms = run.services.module<operatorstub::PlatformNotices>();
        platforms.setWalletLedger(ledger);
        platforms.setNoticeRetryWait(std::chrono::milliseconds(1));
        return platforms;
    };
    // In the first run the merchant's WeChat notice address is busy: it refuses every notice, and keeps nothing.
    std::mutex mutex;
    std::condition_variable refusedMore;
    int refused { 0 };
    // Installed through OperatorRun's `extra`, so it is in place before the store is replayed. It
    // counts each refusal and wakes the waiters.
    auto busy = [&](operatorstub::StandInServer& server) {
        server.handleReading(operatorstub::Books::kWeChatNotifyPath, [&](const operatorstub::RecordedRequest&) {
            {
                std::lock_guard lock(mutex);
                ++refused;
            }
            refusedMore.notify_all();
            operatorstub::Reply reply;
            reply.body
                = "<xml><return_code><![CDATA[FAIL]]></return_code><return_msg><![CDATA[busy]]></return_msg></xml>";
            return reply;
        });
    };
    auto refusals = [&] {
        std::lock_guard lock(mutex);
        return refused;
    };

    int port { 0 };
    // Empty here: the first run's platforms hear no notice taken.
    std::set<size_t> heard; // what the platforms heard taken, which they remember when the operator starts again
    {
        // Port 0 lets the server pick any free port; that port is saved below so the second run
        // can reuse it.
        OperatorRun first(storeFile, uploads, ledger, 0, busy);
        ASSERT_TRUE(first.started);
        port = first.server.port();
        ASSERT_NE(first.post("kvtapp/rest/goodsModuleInfo/uploadOrderDetailForGoodsModel", subOrder)
                      .find("<result>1</result>"),
            std::string::npos);
        auto& weChatPay = first.services.module<operatorstub::WeChatPayService>();
        weChatPay.setNoticeRetryWait(std::chrono::milliseconds(1));
        auto& platforms = platformsOf(first);
        std::map<std::string, std::string> order { { "appid", "wx0000000000000000" }, { "mch_id", "1900000109" },
            { "nonce_str", "n1" }, { "trade_type", "APP" }, { "body", "阳光物业" }, { "out_trade_no", "WG1" },
            { "total_fee", "450" }, { "notify_url", first.server.baseURL() + operatorstub::Books::kWeChatNotifyPath },
            { "spbill_create_ip", "127.0.0.1" } };
        order["sign"] = operatorstub::WeChatPayService::sign(order, "0demo0stand0in0merchant0api0key0");
        std::string xml = "<xml>";
        for (auto& [key, value] : order)
            xml += "<" + key + ">" + value + "</" + key + ">";
        auto reply = first.client->Post("/pay/unifiedorder", xml + "</xml>", "text/xml");
        ASSERT_TRUE(reply);
        auto prepayId = operatorstub::WeChatPayService::fieldsOf(reply->body).value_or(decltype(order) {})["prepay_id"];
        ASSERT_FALSE(prepayId.empty()) << reply->body;
        // The wallet reports the payment for the prepay id, naming payer 1001.
        std::ofstream(ledger, std::ios::app) << "wechat " << prepayId << " payer=1001\n";

        // Exactly one payment in the ledger is reported.
        ASSERT_EQ(platforms.tell(), 1);
        ASSERT_TRUE(platforms.waitForNotices(std::chrono::seconds(20)));
        ASSERT_TRUE(weChatPay.waitForNotices(std::chrono::seconds(20)));
        // WeChat Pay tries its notice kAttempts times, and the busy address refuses every one.
        EXPECT_EQ(refusals(), money::NoticeSender::kAttempts) << "WeChat Pay gave its notice up";
        EXPECT_EQ(platforms.taken(), std::set<size_t> {}) << "the merchant took no notice";
        // WeChat Pay's next try of its notice is far off: the operator goes down before it.
        weChatPay.setNoticeRetryWait(std::chrono::hours(1));
        // The given-up payment is reported once more. This starts one new WeChat notice, whose
        // later retries are an hour away.
        ASSERT_EQ(platforms.tell(), 1) << "the payment given up is reported again";
        {
            std::unique_lock lock(mutex);
            // kAttempts + 1: the re-report's first try has been refused as well, and its next
            // retry is now pending.
            ASSERT_TRUE(refusedMore.wait_for(
                lock, std::chrono::seconds(20), [&] { return refused == money::NoticeSender::kAttempts + 1; }));
        }
        ASSERT_TRUE(platforms.waitForNotices(std::chrono::seconds(20)));
        // While WeChat Pay's own notice is still pending, the platforms report nothing.
        EXPECT_EQ(platforms.tell(), 0) << "not reported while WeChat Pay's own notice is on its way";
        EXPECT_EQ(weChatPay.pendingNotices(), 1);
        EXPECT_FALSE(paid(first));
        heard = platforms.taken();
        EXPECT_EQ(heard, std::set<size_t> {});
    }

    // Same port and no busy handler: in this run the notify address accepts the notice.
    OperatorRun second(storeFile, uploads, ledger, port);
    ASSERT_TRUE(second.started);
    auto& platforms = platformsOf(second);
    // Hands the new platforms module what the old one heard taken. That set is empty, so the
    // payment stays open.
    platforms.markTaken(heard);
    EXPECT_FALSE(paid(second));
    ASSERT_EQ(platforms.tell(), 1) << "the payment whose notice went down with the operator is reported again";
    ASSERT_TRUE(platforms.waitForNotices(std::chrono::seconds(20)));
    ASSERT_TRUE(second.services.module<operatorstub::WeChatPayService>().waitForNotices(std::chrono::seconds(20)));
    // One request only: the notice started by the new report. The replay told the merchant
    // nothing.
    EXPECT_EQ(second.server.requestsTo(operatorstub::Books::kWeChatNotifyPath).size(), 1u);
    EXPECT_TRUE(paid(second));
    // Once the merchant took the notice, the platforms remember the ledger entry as taken.
    EXPECT_EQ(platforms.taken(), std::set<size_t> { 1 });
    EXPECT_EQ(platforms.tell(), 0) << "a payment the merchant was told of is reported no more";
}

TEST_F(OperatorStoreTest, AnOrdersIdempotencyKeyIsKeptThroughARestart)
{
    // A group-buy of one ticket and a booking of the pay-first cleaning, each under a key of its own.
    const Exchange groupBuy { "kvtapp/rest/goodsModuleInfo/uploadGoodsOrderForGroupBuy",
        "creator=1001&address=&linkName=a&linkTel=1&remarks=&goodsIds=T2001%3A99.00%3A1&ownerid=1001&sellerId=S02"
        "&couponsId=&couponsMoney=0.00&totalMoney=99.00&payMoney=99.00" };
    const Exchange booking { "kvtapp/rest/goodsModuleInfo/uploadServiceOrders",
        "gmId=70&price=25.50&totalMoney=25.50&projectId=7&projectName=p&reserveTime=2030-12-30+10%3A00&userId=1001"
        "&receiver=a&linkNumber=1&receiveAddress=b&couponsId=&remark=" };
    // Each order has its own key, so the server can tell the two submissions apart.
    const httplib::Headers groupBuyKey { { "Idempotency-Key", "k-groupbuy" } };
    const httplib::Headers bookingKey { { "Idempotency-Key", "k-booking" } };
    std::string madeOrder, madeBooking;
    {
        OperatorRun run(storeFile, uploads);
        // Without a store the keys would not last through the restart, and the check below would
        // mean nothing.
        ASSERT_TRUE(run.started && run.store);
        madeOrder = run.post(groupBuy.path, groupBuy.form, groupBuyKey);
        madeBooking = run.post(booking.path, booking.form, bookingKey);
        ASSERT_NE(madeOrder.find("<orderNum>"), std::string::npos) << madeOrder;
        ASSERT_NE(madeBooking.find('#'), std::string::npos) << madeBooking;
    }
    // The answers of the first run were lost; after a restart the same submissions are still those orders.
    OperatorRun again(storeFile, uploads);
    ASSERT_TRUE(again.started && again.store);
    // The same submission under the same key must return the earlier answer word for word, not a
    // new order.
    EXPECT_EQ(again.post(groupBuy.path, groupBuy.form, groupBuyKey), madeOrder);
    EXPECT_EQ(again.post(booking.path, booking.form, bookingKey), madeBooking);
}

TEST_F(OperatorStoreTest, ADamagedStoreIsKeptAsideAndTheDemoStartsFromTheSeed)
{
    // Bytes that are not a database, written where the store expects its file.
    std::ofstream(storeFile, std::ios::binary) << "not a database, but what was left of one";
    auto store = operatorstub::OperatorStore::open(storeFile);
    ASSERT_TRUE(store);
    // `keptAside` gives the path the damaged file was moved to; the store then opens empty.
    ASSERT_TRUE(store->keptAside());
    EXPECT_TRUE(store->entries().empty());
    std::ifstream aside(*store->keptAside(), std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
    // The damaged file was moved aside unchanged.
    EXPECT_EQ(kept, "not a database, but what was left of one");
}

}

// A store kept before the stand-in checked texts may hold requests it refuses now: a restart leaves them out, as
// it would refuse them if they came again.
TEST_F(OperatorStoreTest, AKeptRequestWhoseTextsAreRefusedNowIsNotReplayed)
{
    {
        // Writes two entries straight into the store, the way an earlier operator might have kept
        // them.
        auto store = operatorstub::OperatorStore::open(storeFile);
        ASSERT_TRUE(store);
        operatorstub::RecordedRequest save;
        save.method = "POST";
        save.path = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
        save.params = { { "userId", "1001" }, { "projectId", "7" }, { "goodsId", "G1002" }, { "goodsModel", "1L" },
            { "goodsNum", "2" } };
        // The first entry puts two of G1002 in the cart, with plain texts.
        ASSERT_TRUE(store->append({ save, 1'700'000'000'000, 1 }));
        save.params[4].second = "3";
        save.params.emplace_back("rst", std::string("x\0y", 3));
        ASSERT_TRUE(store->append({ save, 1'700'000'001'000, 2 }));
    }
    OperatorRun run(storeFile, uploads);
    ASSERT_TRUE(run.started);
    // Only the first entry is replayed, so the cart must show 2 and not 3.
    EXPECT_EQ(run.replayed, 1u);
    auto cart = run.post("kvtapp/rest/goodsModuleInfo/getShoppingsDetail", "userId=1001&projectId=7");
    EXPECT_NE(
        cart.find("<goodsId>G1002</goodsId><standardModel>1L</standardModel><shopGoodsCount>2<"), std::string::npos)
        << cart;
}

namespace {

// `count` distinct child elements, each holding 1. With count 2 it gives
// <xml><f0>1</f0><f1>1</f1></xml>.
std::string manyElements(size_t count)
{
    std::string body = "<xml>";
    for (size_t i = 0; i < count; ++i)
        body += "<f" + std::to_string(i) + ">1</f" + std::to_string(i) + ">";
    return body + "</xml>";
}

}

// A body past the readers' bounds is refused without waiting for the store, which a handler that changes state may
// hold for long, and is not kept; a request whose handler only reads is answered meanwhile too.
TEST_F(OperatorStoreTest, ABodyPastTheReadersBoundsIsRefusedWithoutWaitingForTheStore)
{
    namespace reader = operatorstub::BodyReader;
    OperatorRun run(storeFile, uploads);
    ASSERT_TRUE(run.started);
    // A second client, because the held request occupies a connection of its own.
    httplib::Client other("127.0.0.1", run.server.port());
    // Only a server that waits for the store reaches this bound.
    other.set_read_timeout(std::chrono::seconds(10));
    struct Case {
        const char* what;
        std::string body;
        const char* contentType;
    };
    std::string nested, values = "[1";
    // The loop runs maxNesting + 1 times, so the nesting is one level deeper than allowed. With
    // maxNesting 2 it would give three nested <a> elements.
    for (size_t i = 0; i <= reader::maxNesting; ++i)
        nested = "<a>" + nested + "</a>";
    std::string form = "a=1";
    // Both bodies start with one value and gain maxElements more, so each holds maxElements + 1,
    // one past the bound.
    for (size_t i = 0; i < reader::maxElements; ++i) {
        values += ",1";
        form += "&a=1";
    }
    const std::vector<Case> pastTheBounds {
        { "one element past the bound", manyElements(reader::maxElements + 1), "text/xml" },
        { "nested one past the bound", nested, "text/xml" },
        { "a list of one value past the bound", values + "]", "application/json" },
        { "a form of one pair past the bound", form, "application/x-www-form-urlencoded" },
    };
    {
        // Holds the store until the end of this block, so any request that waited for the store
        // would time out.
        HeldHandler held(run);
        for (auto& c : pastTheBounds) {
            auto reply = other.Post("/pay/unifiedorder", c.body, c.contentType);
            // A missing reply means the read timed out, which happens only if the refusal waited
            // for the store.
            ASSERT_TRUE(reply) << c.what << ": waited for the store";
            EXPECT_EQ(reply->status, 400) << c.what;
            EXPECT_NE(reply->body.find("请求内容无法读取"), std::string::npos) << c.what << ": " << reply->body;
        }
        // A reading request has to be answered while the store is held.
        auto cities = other.Get("/kvtapp/rest/cityInfo/cityList?level=1");
        ASSERT_TRUE(cities) << "a reading request waited for the store";
        EXPECT_EQ(cities->status, 200);
    }
    // Within the bounds, the same path's handler reads the body and answers in its own words: a refusal, which changes
    // nothing and is not kept either.
    auto within = other.Post("/pay/unifiedorder", manyElements(reader::maxElements - 1), "text/xml");
    // Within the bounds the body is read; the handler's own FAIL answer changes nothing.
    ASSERT_TRUE(within);
    EXPECT_NE(within->body.find("<return_code><![CDATA[FAIL]]></return_code>"), std::string::npos) << within->body;

    // The held request, once let go at the end of the block, finished and was kept. None of the
    // refusals was kept.
    std::vector<std::string> kept;
    for (auto& entry : run.store->entries())
        kept.push_back(entry.request.path);
    EXPECT_EQ(kept, (std::vector<std::string> { "kvtapp/test/hold" }));
}

// The store keeps what changes state: requests whose handlers only read are not kept, and a store that kept them
// (or bodies past the readers' bounds) before drops them at the next start, which replays only the changes.
TEST_F(OperatorStoreTest, OnlyRequestsThatChangeStateAreKept)
{
    // Handlers that only read; none of their requests may reach the store.
    const std::vector<Exchange> readsOnly {
        { "kvtapp/rest/cityInfo/cityList", "level=1" },
        { "kvtapp/rest/goodsModuleInfo/getGoodsDetail", "goodsId=G1002&userId=1001" },
        { "kvtapp/rest/goodsSlideInfo/slideList", "projectId=7" },
        { "kvtapp/rest/houseInfo/houseList", "projectId=7&pageNum=1&perSize=20" },
    };
    const Exchange cartLine { "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder",
        "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=3" };
    std::string cart;
    {
        OperatorRun first(storeFile, uploads);
        ASSERT_TRUE(first.started);
        // Three rounds make twelve reads, and the store must still hold only the cart line.
        for (int round = 0; round < 3; ++round) {
            for (auto& read : readsOnly)
                EXPECT_TRUE(first.post(read.path, read.form).starts_with("200 ")) << read.path;
        }
        EXPECT_TRUE(first.post(cartLine.path, cartLine.form).starts_with("200 "));
        cart = first.post("kvtapp/rest/goodsModuleInfo/getShoppingsDetail", "userId=1001&projectId=7");
        auto entries = first.store->entries();
        ASSERT_EQ(entries.size(), 1u) << "the cart's view is not kept";
        EXPECT_EQ(entries[0].request.path, cartLine.path);

        // What an earlier operator kept: reads, and a large body it could not read.
        operatorstub::RecordedRequest read;
        read.method = "GET";
        read.path = readsOnly[0].path;
        read.params = { { "level", "1" } };
        // Appended directly, as if an earlier operator had kept a read.
        ASSERT_TRUE(first.store->append({ read, 1'700'000'000'000, 1 }));
        operatorstub::RecordedRequest large;
        large.method = "POST";
        large.path = "pay/unifiedorder";
        large.contentType = "text/xml";
        // A body one element past the bound, which the readers refuse.
        large.body = manyElements(operatorstub::BodyReader::maxElements + 1);
        ASSERT_TRUE(first.store->append({ large, 1'700'000'000'000, 2 }));
    }
    {
        OperatorRun second(storeFile, uploads);
        ASSERT_TRUE(second.started);
        // Only the cart line replays; the read and the large body are skipped.
        EXPECT_EQ(second.replayed, 1u);
        EXPECT_EQ(second.post("kvtapp/rest/goodsModuleInfo/getShoppingsDetail", "userId=1001&projectId=7"), cart);
        // The skipped entries are also removed from the store.
        EXPECT_EQ(second.store->entries().size(), 1u) << "the reads and the large body are dropped";
    }
    // A fresh open of the file shows one entry, so the store was rewritten on disk and not only
    // trimmed in memory.
    EXPECT_EQ(operatorstub::OperatorStore::open(storeFile)->entries().size(), 1u);
}

// The demo operator listens before it replays its store: a request that comes in meanwhile waits for the replay,
// and is answered on the state the store comes back to and kept, rather than answered on the seed data and lost.
TEST_F(OperatorStoreTest, ARequestThatComesBeforeTheReplayWaitsForItAndIsKept)
{
    // Builds the server by hand rather than with OperatorRun, so the test can start it listening
    // before any replay.
    operatorstub::OperatorServices services(demoData);
    operatorstub::StandInServer server;
    server.setDataDirectory(demoData);
    server.setUploadDirectory(uploads);
    services.install(server);
    std::mutex mutex;
    std::condition_variable arrival;
    bool arrived { false };
    // Fires when a request reaches the server. The test waits for it before it replays.
    server.setRequestObserver([&](const operatorstub::RecordedRequest&) {
        std::lock_guard lock(mutex);
        arrived = true;
        arrival.notify_all();
    });
    // Marks the server to hold requests until `restoreFrom` has run, even though it is already
    // listening.
    server.awaitReplay();
    ASSERT_TRUE(server.start());
    std::string answer;
    std::thread early([&] {
        httplib::Client client("127.0.0.1", server.port());
        auto reply = client.Post("/kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder",
            "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=3", "application/x-www-form-urlencoded");
        answer = reply ? std::to_string(reply->status) : "no reply";
    });
    {
        std::unique_lock lock(mutex);
        // Ensures the request has arrived before the replay begins, so the waiting path is the one
        // tested.
        arrival.wait(lock, [&] { return arrived; });
    }
    auto store = operatorstub::OperatorStore::open(storeFile);
    if (store)
        server.restoreFrom(*store);
    // Joined only after the replay, because the early request is answered only once the replay is
    // over.
    early.join();
    // Asserted after the join, so a failure never leaves the thread joinable when it is destroyed.
    ASSERT_TRUE(store);
    EXPECT_EQ(answer, "200");
    auto entries = store->entries();
    // The request that waited was kept in the store it was answered against.
    ASSERT_EQ(entries.size(), 1u) << "the request answered before the replay was not kept";
    EXPECT_EQ(entries[0].request.path, "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder");
    // Stopped explicitly before the locals it uses go out of scope.
    server.stop();
}
