/*
 * Tests the orders module through HTTP requests to a test server: paging a resident's goods and
 * service orders, cancelling and confirming by state, reading an order's track, and marking orders
 * paid only when the wallet's ledger file holds a matching payment or nothing is due.
 * OrderServiceTest seeds orders and one home-service order into dataDir, builds the WeChat Pay,
 * home-services and order modules over it, points the orders module at a ledger file and installs
 * its routes. Each test drives requests through helpers that parse the XML replies into records,
 * and appends ledger lines with walletPaid before asking again, so state carries from step to step
 * within a test. OrderCouponsTest adds seeded coupons and a coupon module, and checks that coupon
 * claims are worth what the app says and that a paid order's gift vouchers arrive once.
 */
#include "app/RequestRoad.h"
#include "server/CouponService.h"
#include "server/FavouritesService.h"
#include "server/GoodsService.h"
#include "server/HomeServicesService.h"
#include "server/OrderService.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using operatorstub::OrderService;

// Builds one goods order element with id G<n> and number NO<n>, so goods(3, ...) gives orderId G3
// and orderNum NO3. Money defaults to 10.00 and payment to "0". It carries two track steps and a
// gift of one coupon, which the payment tests expect back once the order is paid.
std::string goods(int n, const std::string& state, const std::string& ifPay, const std::string& money = "10.00",
    const std::string& payment = "0")
{
    auto id = std::to_string(n);
    return "<crmOrder><orderId>G" + id + "</orderId><orderNum>NO" + id + "</orderNum><state>" + state
        + "</state><payment>" + payment + "</payment><ifPay>" + ifPay + "</ifPay><money>" + money
        + "</money><materials>a:1:2</materials>"
          "<track><trackDesc>已提交</trackDesc><submitDate>2026-12-01 08:00:00</submitDate></track>"
          "<track><trackDesc>已发出</trackDesc><updateTime>2026-12-01 09:00:00</updateTime></track>"
          "<giftCoupons>[{\"couponsNum\":1}]</giftCoupons></crmOrder>";
}

// Builds a service order of kind service with id V<n> and number SV<n>, always at 20.00 with
// materials "保洁", and with no track or gift.
std::string service(int n, const std::string& state, const std::string& ifPay, const std::string& payment = "0")
{
    auto id = std::to_string(n);
    return "<crmOrder><kind>service</kind><orderId>V" + id + "</orderId><orderNum>SV" + id + "</orderNum><state>"
        + state + "</state><payment>" + payment + "</payment><ifPay>" + ifPay
        + "</ifPay><money>20.00</money><materials>保洁</materials></crmOrder>";
}

// The orders module over twelve goods orders of resident 1001 (G1 to G12, G1 to G3 unpaid), two service
// orders, and one goods order of resident 1002, with the wallet's ledger in the test's home.
class OrderServiceTest : public OperatorTest {
protected:
    // The seeds go into dataDir before any module is constructed over it, and the orders routes
    // are installed only after the base fixture's SetUp has run.
    void SetUp() override
    {
        // G1 is unpaid at 10.00. G2 is unpaid but its money is "0", so nothing is due on it. G3 is
        // in 待发货 with payment "1", which the cancel cases treat as paid on delivery and not yet
        // shipped.
        std::string mine = goods(1, "待付款", "0") + goods(2, "待付款", "0", "0") + goods(3, "待发货", "0", "10.00", "1");
        // G4 is the only paid order in state 待收货, and G5 to G12 are 已完成, so the nine orders G4 to
        // G12 are the ones with ifPay "1".
        for (int n = 4; n <= 12; ++n)
            mine += goods(n, n == 4 ? "待收货" : "已完成", "1");
        // V1 is open and unpaid, and V2 is paid and 处理中; their numbers are SV1 and SV2.
        mine += service(1, "待处理", "0") + service(2, "处理中", "1");
        // Resident 1002 owns only G99, so listing 1002 gives one record, while 1003, absent from
        // the seed, gives none.
        writeFile(dataDir / "seed" / "orders.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><orders><owner><userId>1001</userId>" + mine
                + "</owner><owner><userId>1002</userId>" + goods(99, "待付款", "0") + "</owner></orders>");
        // The web home-service order 17, number S1 at 25.50 for member 1001, lives in the
        // home-services seed rather than in orders.xml; the home-service tests pay it through the
        // orders module's pay road.
        writeFile(dataDir / "seed" / "home-services.xml",
            "<homeServices><order><orderId>17</orderId><orderNo>S1</orderNo><money>25.50</money><memberId>1001</memberId></order></homeServices>");
        weChatPay = std::make_unique<operatorstub::WeChatPayService>(dataDir);
        homeServices = std::make_unique<operatorstub::HomeServicesService>(dataDir);
        orders = std::make_unique<OrderService>(dataDir, *weChatPay, *homeServices);
        // Payments are read from this ledger file, and walletPaid appends to the same path.
        orders->setWalletLedger(ledger);
        OperatorTest::SetUp();
        orders->install(server);
    }

    // Sends a GET with the query and parses every element of that name in the reply. A missing
    // reply is recorded as a failure and yields an empty list, so the count checks still run.
    RecordList get(const std::string& path, const std::string& query, const std::string& element)
    {
        auto reply = client->Get("/" + path + "?" + query);
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? RequestRoad::getArrayFromXML(reply->body, element) : RecordList {};
    }

    // Posts the body as a form, or sends it as a GET query when post is false, and returns the
    // reply's single text value, which is how the cancel, confirm and pay roads answer. Returns
    // nullopt when no reply came.
    std::optional<std::string> text(const std::string& path, const std::string& body, bool post = true)
    {
        auto reply = post ? client->Post("/" + path, body, "application/x-www-form-urlencoded")
                          : client->Get("/" + path + "?" + body);
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? RequestRoad::getStringFromXML(reply->body) : std::nullopt;
    }

    // Pays by order number on kPayByNumberPath and returns the first record of the reply's list,
    // which carries result and coupons. When the reply or its list is missing, it returns an empty
    // Record.
    Record payByNumber(const std::string& orderNo)
    {
        auto reply = client->Post("/" + std::string(OrderService::kPayByNumberPath), "orderNo=" + orderNo,
            "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200);
        auto list = reply ? RequestRoad::getArrayFromXML(reply->body, "list") : RecordList {};
        return list.empty() ? Record {} : list.front();
    }

    // Appends one ledger line such as "alipay NO1" or "wechat <prepay id>". The stream is a
    // temporary that is closed at the end of the statement, so the line is on disk before the next
    // request reads the ledger.
    void walletPaid(const std::string& line) { std::ofstream(ledger, std::ios::app) << line << "\n"; }

    // The ledger lives under home, apart from the seeds in dataDir.
    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    std::unique_ptr<operatorstub::WeChatPayService> weChatPay;
    std::unique_ptr<operatorstub::HomeServicesService> homeServices;
    // orders is declared after the modules it is built over, so it is destroyed before them.
    std::unique_ptr<OrderService> orders;
};

TEST_F(OrderServiceTest, ListsPageByResidentKindAndList)
{
    struct Case {
        std::string path;
        std::string query;
        size_t count;
        std::string first;
    };
    // With 12 goods orders for 1001 and 10 to a page, page 1 holds G1 to G10, page 2 holds the
    // remaining 2 starting at G11, and page 3 holds none. pageNum 0, a non-numeric pageNum,
    // perSize 1000 and orderType 2 each give no records. For service orders, orderStatu 0 lists V1
    // and V2, orderStatu 1 lists only V2, and moduleType 5 lists nothing.
    const Case cases[] = {
        { OrderService::kGoodsListPath, "userId=1001&orderType=0&pageNum=1&perSize=10", 10, "G1" },
        { OrderService::kGoodsListPath, "userId=1001&orderType=0&pageNum=2&perSize=10", 2, "G11" },
        { OrderService::kGoodsListPath, "userId=1001&orderType=0&pageNum=3&perSize=10", 0, "" },
        { OrderService::kGoodsListPath, "userId=1001&orderType=1&pageNum=1&perSize=10", 9, "G4" },
        { OrderService::kGoodsListPath, "userId=1002&orderType=0&pageNum=1&perSize=10", 1, "G99" },
        { OrderService::kGoodsListPath, "userId=1003&orderType=0&pageNum=1&perSize=10", 0, "" },
        { OrderService::kGoodsListPath, "userId=1001&orderType=2&pageNum=1&perSize=10", 0, "" },
        { OrderService::kGoodsListPath, "userId=1001&orderType=0&pageNum=0&perSize=10", 0, "" },
        { OrderService::kGoodsListPath, "userId=1001&orderType=0&pageNum=1x&perSize=10", 0, "" },
        { OrderService::kGoodsListPath, "userId=1001&orderType=0&pageNum=1&perSize=1000", 0, "" },
        { OrderService::kServiceListPath, "userId=1001&moduleType=6&orderStatu=0&pageNum=1&perSize=10", 2, "V1" },
        { OrderService::kServiceListPath, "userId=1001&moduleType=6&orderStatu=1&pageNum=1&perSize=10", 1, "V2" },
        { OrderService::kServiceListPath, "userId=1001&moduleType=5&orderStatu=0&pageNum=1&perSize=10", 0, "" },
    };
    for (auto& c : cases) {
        auto records = get(c.path, c.query, "crmOrder");
        EXPECT_EQ(records.size(), c.count) << c.query;
        if (!records.empty()) {
            EXPECT_EQ(records[0]["orderId"], c.first) << c.query;
            // Goods and service orders carry different materials, told apart here by the V that
            // starts a service order's id.
            EXPECT_EQ(records[0]["materials"], records[0]["orderId"][0] == 'V' ? "保洁" : "a:1:2");
            EXPECT_EQ(records[0].count("giftCoupons"), 0u) << "what a payment gives stays on the server";
        }
    }
}

TEST_F(OrderServiceTest, CancelAndConfirmFollowTheOrderState)
{
    struct Case {
        const char* path;
        const char* orderId;
        bool post;
        std::string answer;
        std::string stateAfter;
    };
    // The cases run in order on one server, so each sees the state left by those before it. G1's
    // second cancel finds it already closed, and G4's confirm comes after its cancel was refused.
    // Confirm cases send the id as a GET query, while cancel cases post it.
    const Case cases[] = {
        { OrderService::kCancelPath, "G1", true, "1", "已关闭" }, // online, to pay
        { OrderService::kCancelPath, "G1", true, "0", "已关闭" }, // already closed
        { OrderService::kCancelPath, "G3", true, "1", "已关闭" }, // on delivery, not shipped
        { OrderService::kCancelPath, "G4", true, "0", "待收货" }, // paid and shipped
        { OrderService::kCancelPath, "V1", true, "1", "已关闭" },
        { OrderService::kCancelPath, "V2", true, "0", "处理中" },
        { OrderService::kCancelPath, "nope", true, "0", "" },
        { OrderService::kConfirmPath, "G5", false, "0", "已完成" },
        { OrderService::kConfirmPath, "G4", false, "1", "已完成" },
        { OrderService::kConfirmPath, "V2", false, "0", "处理中" },
    };
    for (auto& c : cases) {
        // The answer is "1" exactly in the cases where the state changes, and "0" where it stays.
        EXPECT_EQ(text(c.path, std::string("orderId=") + c.orderId, c.post), c.answer) << c.path << " " << c.orderId;
        auto order = orders->order(c.orderId);
        // An unknown id yields no order and is compared as an empty state.
        EXPECT_EQ(order ? order->fields.at("state") : "", c.stateAfter) << c.orderId;
    }
}

TEST_F(OrderServiceTest, TrackStepsAreResultElementsUnderAnotherRoot)
{
    auto reply = client->Get(std::string("/") + OrderService::kTrackPath + "?orderId=G4");
    ASSERT_TRUE(reply);
    // The first <result> in the body must be one found at or after <root>, so no result element
    // opens before the root.
    EXPECT_EQ(reply->body.find("<result>"), reply->body.find("<result>", reply->body.find("<root>")))
        << "the root is not a result element";
    auto steps = RequestRoad::getArrayFromXML(reply->body, "result");
    // G4 has the two track elements of goods(): the first has the trackDesc checked here, and the
    // second has the updateTime.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]["trackDesc"], "已提交");
    EXPECT_EQ(steps[1]["updateTime"], "2026-12-01 09:00:00");
    // An unknown order still answers 200 but holds no steps.
    EXPECT_TRUE(get(OrderService::kTrackPath, "orderId=none", "result").empty());
}

TEST_F(OrderServiceTest, AnOrderIsPaidOnlyWhenTheWalletPaidItsNumberOrNothingIsDue)
{
    // The app's word alone.
    EXPECT_EQ(payByNumber("NO1")["result"], "0");
    EXPECT_EQ(orders->order("G1")->fields.at("ifPay"), "0");
    // Another order's payment, and the same number as a WeChat prepay id, prove nothing.
    walletPaid("alipay NO99");
    walletPaid("wechat NO1");
    // A line that names no wallet and number is passed over, and the later alipay line for NO1
    // still counts.
    walletPaid("garbage");
    EXPECT_EQ(payByNumber("NO1")["result"], "0");

    walletPaid("alipay NO1");
    // The gift comes from the seed's giftCoupons, which the list pages never show, and is handed
    // out only with this first successful payment.
    auto paid = payByNumber("NO1");
    EXPECT_EQ(paid["result"], "1");
    EXPECT_EQ(paid["coupons"], R"([{"couponsNum":1}])");
    // Paying moves G1 from 待付款 to 待发货 and sets ifPay.
    EXPECT_EQ(orders->order("G1")->fields.at("state"), "待发货");
    EXPECT_EQ(orders->order("G1")->fields.at("ifPay"), "1");
    // Asked again: still paid, no second gift.
    EXPECT_EQ(payByNumber("NO1")["result"], "1");
    EXPECT_EQ(payByNumber("NO1")["coupons"], "");

    // G2's money is "0", so it counts as paid without any ledger line.
    EXPECT_EQ(payByNumber("NO2")["result"], "1") << "nothing to pay";
    EXPECT_EQ(payByNumber("")["result"], "0");
    EXPECT_EQ(payByNumber("SV1")["result"], "0") << "a service order is paid by its id";
}

TEST_F(OrderServiceTest, AWeChatPaymentCountsThroughItsPrepayId)
{
    weChatPay->addMerchant("wxapp", "1900000109", "key");
    // out_trade_no names service order SV1, and total_fee is in cents, so 2000 is V1's 20.00.
    std::map<std::string, std::string> fields { { "appid", "wxapp" }, { "mch_id", "1900000109" },
        { "nonce_str", "n" }, { "trade_type", "APP" }, { "body", "b" }, { "out_trade_no", "SV1" },
        { "total_fee", "2000" }, { "notify_url", "http://x" }, { "spbill_create_ip", "127.0.0.1" } };
    // The signature is computed over the other fields before sign itself is added. std::map keeps
    // the fields sorted by key, and the XML below is written in that order.
    fields["sign"] = operatorstub::WeChatPayService::sign(fields, "key");
    std::string xml = "<xml>";
    for (auto& [key, value] : fields)
        xml += "<" + key + ">" + value + "</" + key + ">";
    operatorstub::RecordedRequest unified;
    unified.body = xml + "</xml>";
    // The unified order records a prepay id, and that id is what the wechat ledger line names.
    weChatPay->unifiedOrder(unified);
    ASSERT_EQ(weChatPay->orders().size(), 1u);

    EXPECT_EQ(text(OrderService::kPayPath, "orderId=V1"), "0");
    // The wechat line names only the prepay id, which links it to out_trade_no SV1 and so to V1.
    walletPaid("wechat " + weChatPay->orders()[0].prepayId);
    EXPECT_EQ(text(OrderService::kPayPath, "orderId=V1"), "1");
    EXPECT_EQ(orders->order("V1")->fields.at("ifPay"), "1");
    EXPECT_EQ(text(OrderService::kPayPath, "orderId=V1"), "1") << "paid already: told again, acknowledged";
    EXPECT_EQ(orders->payments().at(0).paidOrderIds.size(), 1u) << "and paid once";
    EXPECT_EQ(text(OrderService::kPayPath, "orderId=V2"), "1") << "paid in the seed";
    EXPECT_EQ(text(OrderService::kPayPath, "orderId=G5"), "0") << "a goods order is paid by its number";
}

TEST_F(OrderServiceTest, AHomeServiceWebOrderIsPaidOnceOnTheWalletsWord)
{
    // Order 17 belongs to the home-services seed. On this road "1" answers an unpaid or unknown
    // order and "0" a paid one, the reverse of the service-order answers above.
    auto notice = [&] { return text(OrderService::kPayPath, "orderId=17"); };
    EXPECT_EQ(notice(), "1") << "the app's word alone";
    // S10 begins with S1, so only a match on the whole number keeps order 17 unpaid.
    walletPaid("alipay S10");
    EXPECT_EQ(notice(), "1") << "another number paid";
    EXPECT_FALSE(homeServices->order("17")->paid);

    walletPaid("alipay S1");
    // The pages tell of one payment twice, and again while no answer reached them: every notice is answered as
    // done, as the first was.
    EXPECT_EQ(notice(), "0");
    EXPECT_TRUE(homeServices->order("17")->paid);
    EXPECT_EQ(notice(), "0");
    EXPECT_EQ(notice(), "0") << "paid already: told again, answered as the first";
    EXPECT_EQ(notice(), "0");
    // Every notice reaches the home-services module and is counted in payCalls: two before the
    // payment and four after make six.
    EXPECT_EQ(homeServices->order("17")->payCalls, 6);
    EXPECT_EQ(text(OrderService::kPayPath, "orderId=unknown"), "1") << "the web road's answer for no order";
}

// The service-order pages list every service order of the resident once, booked or web, with its state; an open,
// unpaid order paid online has a pay button, which pays it under its page id on the web orders' road, by the
// wallet's payment of its number alone.
TEST_F(OrderServiceTest, TheServiceOrderPagesListEveryServiceOrderOnceWithItsStateAndPayButton)
{
    // The home-services pages read service orders through the orders module, and their routes join
    // the same server.
    homeServices->setOrders(*orders);
    homeServices->install(server);
    // Adds a service order for owner with number "S" + id, so V3 becomes SV3 and "17" becomes S17.
    // An asState of "1" is shown on the page as a refund in progress.
    auto add = [&](const std::string& owner, const std::string& id, const std::string& state, const std::string& ifPay,
                   const std::string& payment, const std::string& asState) {
        OrderService::Order order;
        order.service = true;
        order.owner = owner;
        order.fields = { { "orderId", id }, { "orderNum", "S" + id }, { "state", state }, { "payment", payment },
            { "ifPay", ifPay }, { "asState", asState }, { "money", "20.00" }, { "serviceName", "保洁" } };
        orders->addOrder(order);
    };
    add("1001", "V3", "已关闭", "0", "0", "0");
    add("1001", "V4", "已完成", "1", "0", "1");
    add("1001", "V5", "待处理", "0", "1", "0");
    add("1001", "V7", "已关闭", "0", "0", "0");
    // Id 17 is also the web order's id in the home-services seed; the page still lists that order
    // only once, under S1.
    add("1001", "17", "待付款", "0", "0", "0");
    add("1002", "V6", "待付款", "0", "0", "0");
    // V7's payment came after it was closed: it is owed back.
    walletPaid("alipay SV7 20.00 payer=1001");
    auto page = [&] {
        auto reply
            = client->Get(std::string("/") + operatorstub::HomeServicesService::kOrderPagePath + "?memberId=1001");
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? reply->body : std::string();
    };
    // Counts non-overlapping occurrences of part, resuming each search just past the previous
    // match.
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    };
    struct Case {
        const char* number;
        const char* state; // the state cell's words
        const char* button; // the pay button's call, or none
    };
    // Only SV1, which is open, unpaid and paid online, and the web order S1 get a pay button. The
    // button's first argument is the id the pay road takes: "page-" plus the order id, or the bare
    // 17 for the web order.
    const Case cases[] = {
        { "SV1", "待处理", "clickOnIOSForOrderInfo('page-V1','SV1',20.00)" }, // online, unpaid, open
        { "SV2", "已支付 ￥20.00 · 处理中", nullptr }, { "SV3", "已关闭", nullptr },
        { "SV4", "已支付 ￥20.00 · 已完成 · 退款中", nullptr }, { "SV5", "待处理", nullptr }, // paid on the spot
        { "SV7", "已关闭 · 退款已完成", nullptr },
        { "S1", "", "clickOnIOSForOrderInfo('17','S1',25.50)" }, // the web order, held by both modules
    };
    auto before = page();
    for (auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Each state cell is a span whose id is "paid-" plus the order number, so a cell is found
        // by its number and its words together.
        auto cell = std::string("<span id=\"paid-") + c.number + "\">" + c.state + "</span>";
        EXPECT_EQ(count(before, cell), 1u) << before;
        EXPECT_EQ(count(before, "<td>" + std::string(c.number) + "</td>"), 1u) << "each order once";
        if (c.button) {
            EXPECT_EQ(count(before, c.button), 1u) << before;
        }
    }
    // There are two buttons in all, so the orders module's own order 17 adds none beside the web
    // order's.
    EXPECT_EQ(count(before, "clickOnIOSForOrderInfo("), 2u) << before;
    EXPECT_EQ(before.find("SV6"), std::string::npos) << "another resident's order";

    struct Pay {
        const char* orderId;
        const char* answer;
    };
    // Posts a page id to the shared pay road. Here "1" means not paid and "0" means paid, as with
    // the web order.
    auto pay = [&](const Pay& each) {
        auto reply = client->Post(std::string("/") + OrderService::kPayPath, std::string("orderId=") + each.orderId,
            "application/x-www-form-urlencoded");
        auto list = reply ? RequestRoad::getArrayFromXML(reply->body, "list") : RecordList {};
        EXPECT_EQ(list.empty() ? "no list" : list.front()["result"], each.answer) << each.orderId;
    };
    // Before any ledger line names them, every one of these ids answers "1": an unpaid V1, a
    // closed V3, a goods order, another resident's V6, id 17 and an empty id.
    for (auto& each : { Pay { "page-V1", "1" }, Pay { "page-V3", "1" }, Pay { "page-G1", "1" }, Pay { "page-V6", "1" },
             Pay { "page-17", "1" }, Pay { "page-", "1" } })
        pay(each);
    EXPECT_EQ(orders->order("V1")->fields.at("ifPay"), "0") << "the app's word alone";
    // The ledger line names SV1, the order's number, while the pay request names page-V1.
    walletPaid("alipay SV1 20.00 payer=1001");
    pay({ "page-V1", "0" });
    pay({ "page-V1", "0" }); // told again: answered as the first
    EXPECT_EQ(orders->order("V1")->fields.at("ifPay"), "1");
    EXPECT_EQ(text(OrderService::kPayPath, "orderId=V1"), "1") << "the booking form's road answers as it did";
    EXPECT_EQ(orders->books().owedBack("SV1").size(), 0u) << "one payment, spent once";

    auto after = page();
    // The paid cell shows the amount paid ahead of the state, which stays 待处理.
    EXPECT_EQ(count(after, "<span id=\"paid-SV1\">已支付 ￥20.00 · 待处理</span>"), 1u) << after;
    EXPECT_EQ(count(after, "clickOnIOSForOrderInfo('page-V1'"), 0u) << "a paid order has no pay button";
}

// The orders module with the coupon module over five coupons every resident holds: a welfare coupon of 8.00,
// a cash coupon of 10.00 above 50.00, a buy-two-get-one coupon of goods G7, a welfare coupon of 10.00 and a
// cash coupon of 30.00 above 20.00.
class OrderCouponsTest : public OrderServiceTest {
protected:
    // The coupon seed is written before the base SetUp builds anything. The coupon module is built
    // after it, so its routes join the same server.
    void SetUp() override
    {
        writeFile(dataDir / "seed" / "coupons.xml",
            "<coupons-seed>"
            "<coupons><cpId>W8</cpId><ticketstype>5</ticketstype><preferentialPrice>8</preferentialPrice></coupons>"
            "<coupons><cpId>C10</cpId><ticketstype>1</ticketstype><preferentialPrice>10</preferentialPrice>"
            "<conditionsPrice>50</conditionsPrice></coupons>"
            "<coupons><cpId>B21</cpId><ticketstype>4</ticketstype><buyNumber>2</buyNumber><givenNumber>1</givenNumber>"
            "<supportGoodsIds>G7</supportGoodsIds></coupons>"
            "<coupons><cpId>W10</cpId><ticketstype>5</ticketstype><preferentialPrice>10</preferentialPrice></coupons>"
            "<coupons><cpId>C30</cpId><ticketstype>1</ticketstype><preferentialPrice>30</preferentialPrice>"
            "<conditionsPrice>20</conditionsPrice></coupons>"
            "</coupons-seed>");
        // An empty catalogue, so the goods module knows no goods; these orders name goods only
        // through materials and goodsIds.
        writeFile(dataDir / "seed" / "goods.xml", "<catalogue></catalogue>");
        OrderServiceTest::SetUp();
        favourites = std::make_unique<operatorstub::FavouritesService>(dataDir);
        goods = std::make_unique<operatorstub::GoodsService>(dataDir, *favourites);
        coupons = std::make_unique<operatorstub::CouponService>(dataDir, *goods);
        coupons->install(server);
        orders->setCoupons(*coupons);
    }

    // The parts of a hand-made order. Left unset, delivery is 0.00, gifts are empty and the owner
    // is resident 1001.
    struct Submitted {
        std::string number, materials, goodsIds, money, couponsId, couponsMoney;
        std::string sendMoney { "0.00" };
        std::string gifts;
        std::string owner { "1001" };
    };
    // A goods order as the submission records it, having spent the coupons it names: what is left to pay as the
    // app reckoned it, and the coupons with what the app said they take off.
    void submitted(const Submitted& made)
    {
        // The order is built like a submitted one: in 待付款, unpaid and of seller S1. For number N1,
        // orderId is OSN1 and the main number is MN1.
        OrderService::Order order;
        order.owner = made.owner;
        order.mainOrderNum = "M" + made.number;
        order.giftCoupons = made.gifts;
        order.fields = { { "orderId", "OS" + made.number }, { "orderNum", made.number }, { "state", "待付款" },
            { "payment", "0" }, { "ifPay", "0" }, { "money", made.money }, { "sendMoney", made.sendMoney },
            { "couponsId", made.couponsId }, { "couponsMoney", made.couponsMoney }, { "sellerId", "S1" },
            { "materials", made.materials }, { "goodsIds", made.goodsIds }, { "userId", made.owner } };
        // couponsId is split on commas, so "W8,W8" names W8 twice and "" names none. The coupons
        // are spent for the order's number before the order is added.
        std::vector<std::string> ids;
        std::stringstream named(made.couponsId);
        for (std::string id; std::getline(named, id, ',');)
            ids.push_back(id);
        coupons->spendCoupons(made.owner, ids, made.number);
        orders->addOrder(order);
    }

    // Lists up to 50 of resident 1001's type-1 coupons on the coupon module's route, each as a
    // result element.
    RecordList usableCoupons()
    {
        return get("kvtapp/rest/goodsModuleInfo/checkCouponsListForUser", "userId=1001&type=1&pageNum=1&perSize=50",
            "result");
    }

    std::unique_ptr<operatorstub::FavouritesService> favourites;
    std::unique_ptr<operatorstub::GoodsService> goods;
    std::unique_ptr<operatorstub::CouponService> coupons;
};

TEST_F(OrderCouponsTest, NothingIsLeftToPayOnlyWhenTheCouponsAreWorthWhatTheAppClaimed)
{
    struct Case {
        const char* name;
        std::string materials, goodsIds, couponsId, couponsMoney;
        const char* result;
        std::string sendMoney;
    };
    // Each order is another resident's, holding every coupon; the app claims the coupons leave nothing to pay.
    const Case cases[] = {
        { "a welfare coupon above the price", "蒜:4.50:1", "G5", "W8", "4.50", "1", "0.00" },
        { "a claim beyond the coupon's worth", "米:20.00:1", "G6", "W8", "20.00", "0", "0.00" },
        { "a cash coupon below its threshold", "米:10.00:1", "G6", "C10", "10.00", "0", "0.00" },
        { "a cash coupon whose threshold only goods and delivery pass", "米:15.00:1", "G6", "C30", "25.00", "0",
            "10.00" },
        { "a cash coupon above its threshold, with delivery", "米:20.10:1", "G6", "C30", "30.00", "1", "9.90" },
        { "a coupon nobody holds", "米:10.00:1", "G6", "X1", "10.00", "0", "0.00" },
        { "no coupon named at all", "米:10.00:1", "G6", "", "10.00", "0", "0.00" },
        { "one coupon named twice", "米:16.00:1", "G6", "W8,W8", "16.00", "0", "0.00" },
        { "two welfare coupons", "米:18.00:1", "G6", "W8,W10", "18.00", "1", "0.00" },
        { "buy two get one, with a welfare coupon, which only welfare coupons join", "梨:5.00:3", "G7", "B21,W10",
            "15.00", "0", "0.00" },
        { "buy two get one on other goods", "米:5.00:3", "G6", "B21", "5.00", "0", "0.00" },
    };
    int n = 0;
    // C30 needs 20.00 of goods: 15.00 of goods with 10.00 delivery fails even though the two make
    // 25.00, while 20.10 with 9.90 passes and the 30.00 covers both. W8 and W10 make 18.00. B21
    // joined by W10 is refused, as is W8 counted twice for 16.00.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own number and its own resident R<number>, so one case's spent coupons
        // never touch the next case's.
        auto number = "N" + std::to_string(++n);
        submitted({ .number = number,
            .materials = c.materials,
            .goodsIds = c.goodsIds,
            .money = "0.00",
            .couponsId = c.couponsId,
            .couponsMoney = c.couponsMoney,
            .sendMoney = c.sendMoney,
            .owner = "R" + number });
        // money is 0.00 in every case, so the result turns only on whether the named coupons are
        // worth couponsMoney.
        EXPECT_EQ(payByNumber(number)["result"], c.result);
        EXPECT_EQ(orders->order("OS" + number)->fields.at("ifPay"), std::string(c.result) == "1" ? "1" : "0");
    }
    // What the coupons do not cover is paid through the wallet.
    walletPaid("alipay N2");
    // N2 is the refused claim of W8 for 20.00; a ledger line without an amount now pays it.
    EXPECT_EQ(payByNumber("N2")["result"], "1");
}

TEST_F(OrderCouponsTest, ThePaidOrdersVouchersReachTheResidentsCouponsOnceAndServeALaterOrder)
{
    // The new vouchers are expected after the coupons already listed, so this count is where they
    // start.
    auto before = usableCoupons().size();
    submitted({ .number = "V1",
        .materials = "米:36.80:1",
        .goodsIds = "G6",
        .money = "36.80",
        .couponsId = "",
        .couponsMoney = "0.00",
        .gifts = R"([{"couponsNum":2,"price":10}])" });
    // The gift grants couponsNum 2 vouchers at price 10.
    walletPaid("alipay V1");
    EXPECT_EQ(payByNumber("V1")["coupons"], R"([{"couponsNum":2,"price":10}])");
    EXPECT_EQ(payByNumber("V1")["result"], "1") << "asked again";
    auto usable = usableCoupons();
    ASSERT_EQ(usable.size(), before + 2) << "two vouchers, once";
    // Each voucher is a cash coupon (ticketstype 1) worth the gift's price, usable (state 1), and
    // has an end date.
    for (size_t i = before; i < usable.size(); ++i) {
        EXPECT_EQ(usable[i]["ticketstype"], "1");
        EXPECT_EQ(usable[i]["preferentialPrice"], "10");
        EXPECT_EQ(usable[i]["state"], "1");
        EXPECT_FALSE(usable[i]["endDate"].empty());
    }
    EXPECT_NE(usable[before]["cpId"], usable[before + 1]["cpId"]);

    // A voucher on a later order of 10.00 leaves nothing to pay; as cash coupons, two are never used together.
    submitted({ .number = "V2",
        .materials = "米:10.00:1",
        .goodsIds = "G6",
        .money = "0.00",
        .couponsId = usable[before]["cpId"],
        .couponsMoney = "10.00" });
    // One 10.00 voucher on 10.00 of goods leaves 0.00, as claimed.
    EXPECT_EQ(payByNumber("V2")["result"], "1");
    submitted({ .number = "V3",
        .materials = "米:20.00:1",
        .goodsIds = "G6",
        .money = "0.00",
        .couponsId = usable[before + 1]["cpId"] + "," + usable[before]["cpId"],
        .couponsMoney = "20.00" });
    // Naming two vouchers together is refused, so V3 stays unpaid.
    EXPECT_EQ(payByNumber("V3")["result"], "0");
}

}
