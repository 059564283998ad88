/*
 * Exercises three stub operator services over HTTP against the test server: a WeChat Pay
 * unified-order endpoint, and the home-services pages with their payOrder path. Each fixture
 * configures its service and installs it on `server` before the base SetUp, then sends requests
 * through `client` and checks both the reply text and the service's recorded state through
 * orders() or order(). WeChat Pay requests are flat XML signed with WeChatPayService::sign over
 * the same field map, so a test can alter the fields and the key independently. The home-services
 * fixture decides whether the wallet paid through a set of order numbers that a callback consults.
 */
#include "server/HomeServicesService.h"
#include "server/StoreService.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorTest.h"

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using operatorstub::WeChatPayService;

constexpr const char* kAppId = "wx1234567890abcdef";
constexpr const char* kMchId = "1900000109";
constexpr const char* kApiKey = "k0k8j7l0j2p9q0t7z5m4conidvahdrap";

// The merchant API checks every order for itself: the app's word is not enough to place one.
class WeChatPayServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        service.addMerchant(kAppId, kMchId, kApiKey);
        service.install(server);
        OperatorTest::SetUp();
    }

    // Builds a complete order that the merchant accepts; each entry in `changes` replaces or adds
    // a field. An empty value stays as a present but empty element, which is how the missing order
    // number is sent. total_fee is an integer amount such as 2550, not a decimal.
    static std::map<std::string, std::string> order(std::map<std::string, std::string> changes = {})
    {
        std::map<std::string, std::string> fields { { "appid", kAppId }, { "mch_id", kMchId }, { "nonce_str", "123" },
            { "trade_type", "APP" }, { "body", "物业" }, { "out_trade_no", "S1" }, { "total_fee", "2550" },
            { "spbill_create_ip", "0.0.0.0" } };
        for (auto& [key, value] : changes)
            fields[key] = value;
        return fields;
    }

    // Elements are written in std::map key order and signed over the same map, so the signature
    // never covers the sign element itself. A missing reply gives an empty string, so a dropped
    // connection and an empty body look alike here.
    std::string post(const std::map<std::string, std::string>& fields, const std::string& key = kApiKey)
    {
        std::string body = "<xml>";
        for (auto& [name, value] : fields)
            body += "<" + name + ">" + value + "</" + name + ">";
        body += "<sign>" + WeChatPayService::sign(fields, key) + "</sign></xml>";
        auto reply = client->Post("/pay/unifiedorder", body, "text/xml");
        return reply ? reply->body : std::string();
    }

    WeChatPayService service { "/nonexistent" };
};

TEST_F(WeChatPayServiceTest, AcceptsOnlyACompleteOrderSignedWithTheMerchantsKey)
{
    // The first valid order is recorded, and its prepay id is the one echoed in the reply.
    auto accepted = post(order());
    EXPECT_NE(accepted.find("<result_code><![CDATA[SUCCESS]]></result_code>"), std::string::npos) << accepted;
    ASSERT_EQ(service.orders().size(), 1u);
    EXPECT_NE(accepted.find(service.orders()[0].prepayId), std::string::npos);

    struct Case {
        const char* name;
        std::map<std::string, std::string> fields;
        std::string key;
        const char* message;
    };
    // Each case differs from a valid order in exactly one respect. The wrong key keeps the real
    // key's length of 32, so only its content differs.
    for (auto& c : std::vector<Case> {
             { "another key", order(), std::string(32, 'z'), "签名错误" },
             { "unknown merchant", order({ { "mch_id", "1900000000" } }), kApiKey, "appid和mch_id不匹配" },
             { "another app", order({ { "appid", "wx0000000000000000" } }), kApiKey, "appid和mch_id不匹配" },
             { "fee in yuan", order({ { "total_fee", "25.50" } }), kApiKey, "参数错误" },
             { "fee zero", order({ { "total_fee", "0" } }), kApiKey, "参数错误" },
             { "no order number", order({ { "out_trade_no", "" } }), kApiKey, "参数错误" },
             { "other trade type", order({ { "trade_type", "NATIVE" } }), kApiKey, "参数错误" },
         }) {
        auto reply = post(c.fields, c.key);
        EXPECT_NE(reply.find("<return_code><![CDATA[FAIL]]></return_code>"), std::string::npos) << c.name;
        EXPECT_NE(reply.find(c.message), std::string::npos) << c.name << ": " << reply;
    }
    // None of the refused requests adds an order.
    EXPECT_EQ(service.orders().size(), 1u);

    // S1 placed again with a fee of 1 instead of 2550 is refused. Placing S1 with its original fee
    // is still accepted afterwards.
    auto other = post(order({ { "total_fee", "1" } }));
    EXPECT_NE(other.find("<result_code><![CDATA[FAIL]]></result_code>"), std::string::npos)
        << "an order number comes back with its own fee only";
    EXPECT_NE(post(order()).find("<result_code><![CDATA[SUCCESS]]></result_code>"), std::string::npos);
}

TEST_F(WeChatPayServiceTest, ScriptedRepliesForTheAppsFailureRoads)
{
    // Each mode scripts one kind of bad reply until the mode is changed. EmptyBody gives "",
    // ReturnFail a FAIL reply, and BadSign a signature of 32 'F' characters. Normal restores
    // ordinary handling.
    service.setMode(WeChatPayService::Mode::EmptyBody);
    EXPECT_EQ(post(order()), "");
    service.setMode(WeChatPayService::Mode::ReturnFail);
    EXPECT_NE(post(order()).find("FAIL"), std::string::npos);
    service.setMode(WeChatPayService::Mode::BadSign);
    auto badSign = post(order());
    EXPECT_NE(badSign.find(std::string(32, 'F')), std::string::npos);
    service.setMode(WeChatPayService::Mode::Normal);
    EXPECT_NE(post(order()).find("SUCCESS"), std::string::npos);
}

// A body that declares a document type could define entities and have them expanded; it is refused unread,
// however it is written, though every field the signature covers would hold (once expanded) what was signed.
TEST_F(WeChatPayServiceTest, AnOrderDeclaringADocumentTypeIsRefusedUnread)
{
    // The signed body is 40,000 x's. Later, 2,000 references to a 20-character entity expand to
    // exactly 40,000 x's, so the expanded document would match the signature.
    auto fields = order({ { "body", std::string(40'000, 'x') } });
    auto sign = WeChatPayService::sign(fields, kApiKey);
    std::string elements;
    for (auto& [name, value] : fields) {
        // body is left out here and appended last in place of its plain value.
        if (name != "body")
            elements += "<" + name + ">" + value + "</" + name + ">";
    }
    elements += "<sign>" + sign + "</sign>";
    std::string references;
    for (int i = 0; i < 2000; ++i)
        references += "&e;";
    // The prolog varies by case while the elements and the references stay the same.
    auto withEntity = [&](const std::string& prolog) {
        return prolog + "<xml>" + elements + "<body>" + references + "</body></xml>";
    };
    // The same text as UTF-16 (little-endian, with its byte-order mark), which the characters above all are.
    auto utf16 = [](const std::string& text) {
        std::string wide = "\xFF\xFE";
        for (char c : text)
            wide += std::string { c, '\0' };
        return wide;
    };
    const std::string entity = "<!DOCTYPE xml [<!ENTITY e \"xxxxxxxxxxxxxxxxxxxx\">]>";
    struct Case {
        const char* what;
        std::string body;
    };
    // The four cases place the entity declaration bare, after an XML declaration and comment, in
    // UTF-16, and as an external SYSTEM entity. Each one must draw the XML format error.
    for (auto& c : std::vector<Case> {
             { "an entity referenced 2,000 times", withEntity(entity) },
             { "after a declaration and a comment",
                 withEntity("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- order -->\n" + entity) },
             { "in UTF-16", utf16(withEntity(entity)) },
             { "naming an external entity",
                 "<!DOCTYPE xml [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><xml>" + elements
                     + "<body>&e;</body></xml>" },
         }) {
        // These bodies are posted raw, not through post(), because the signature is already inside
        // them.
        auto reply = client->Post("/pay/unifiedorder", c.body, "text/xml");
        ASSERT_TRUE(reply) << c.what;
        EXPECT_NE(reply->body.find("XML格式错误"), std::string::npos) << c.what << ": " << reply->body;
    }
    EXPECT_TRUE(service.orders().empty());
    // The same 40,000-character body sent without a document type is accepted, so the refusal
    // comes from the declaration and not from the size.
    EXPECT_NE(post(fields).find("<result_code><![CDATA[SUCCESS]]></result_code>"), std::string::npos)
        << "the same order written plainly is taken";
}

TEST_F(WeChatPayServiceTest, AnOrderNumberTheWalletPaidIsRefusedAsPaid)
{
    // The ledger lives in the test's home directory, and nothing is in it until the test writes
    // it.
    auto ledger = home.path() / "wallet.ledger";
    service.setWalletLedger(ledger);
    auto prepaid = [](const std::string& reply) { return reply.find("<prepay_id>") != std::string::npos; };
    auto first = post(order());
    ASSERT_TRUE(prepaid(first));
    // Placing an unpaid order number again returns its existing prepay id and adds no order.
    auto again = post(order());
    ASSERT_TRUE(prepaid(again));
    auto prepayIdOf = [](const std::string& reply) {
        // 20 is the length of "<prepay_id><![CDATA[": 11 characters for the tag plus 9 for the
        // CDATA opener. The id runs up to the next ']'.
        auto at = reply.find("<prepay_id><![CDATA[") + 20;
        return reply.substr(at, reply.find(']', at) - at);
    };
    EXPECT_EQ(prepayIdOf(again), prepayIdOf(first)) << "placed again before any payment: the same prepay id";
    ASSERT_TRUE(prepaid(post(order({ { "out_trade_no", "S2" } }))));
    auto orders = service.orders();
    ASSERT_EQ(orders.size(), 2u);
    // The wallet paid the prepay id of S1, and an Alipay trade of the same number, which is none of WeChat Pay's
    // business.
    std::ofstream(ledger) << "alipay S2\nwechat " << orders[0].prepayId << "\n";

    // The refusal is a successful exchange (return SUCCESS) with a failed result carrying
    // ORDERPAID and no prepay id.
    auto refused = post(order());
    EXPECT_NE(refused.find("<return_code><![CDATA[SUCCESS]]></return_code>"), std::string::npos) << refused;
    EXPECT_NE(refused.find("<result_code><![CDATA[FAIL]]></result_code>"), std::string::npos) << refused;
    EXPECT_NE(refused.find("<err_code><![CDATA[ORDERPAID]]></err_code>"), std::string::npos) << refused;
    EXPECT_FALSE(prepaid(refused));
    EXPECT_NE(refused.find("<sign>"), std::string::npos) << "signed, so that the app believes it";
    // S2 still gets its prepay id, because only a WeChat ledger line counts. The order count stays
    // at 2 because the existing order is reused.
    EXPECT_TRUE(prepaid(post(order({ { "out_trade_no", "S2" } })))) << "an order WeChat Pay took no payment for";
    EXPECT_EQ(service.orders().size(), 2u) << "its prepay id is still valid and unpaid";
}

class HomeServicesServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // Seed data: goods 70 (price 25.50, projects 1 and 7) and goods 71 (project 7 only).
        // Orders 17/S1 and 18/S2 belong to member 1001, and 19/S3 belongs to member 1002. Order 18
        // names goods 63, which is not seeded.
        writeFile(dataDir / "seed/home-services.xml",
            "<homeServices><goods><goodsId>70</goodsId><goodsName>家庭保洁</goodsName><goodsPrice>25.50</goodsPrice>"
            "<projects>1,7</projects></goods><goods><goodsId>71</goodsId><goodsName>家电清洗</goodsName>"
            "<projects>7</projects></goods><order><orderId>17</orderId><orderNo>S1</orderNo><money>25.50</money>"
            "<memberId>1001</memberId><goodsId>70</goodsId></order><order><orderId>18</orderId><orderNo>S2</orderNo>"
            "<money>60.00</money><memberId>1001</memberId><goodsId>63</goodsId></order><order><orderId>19</orderId>"
            "<orderNo>S3</orderNo><money>9.00</money><memberId>1002</memberId><goodsId>70</goodsId></order>"
            "</homeServices>");
        service = std::make_unique<operatorstub::HomeServicesService>(dataDir);
        service->install(server);
        // In the operator the orders module owns the path and hands the web orders to this module.
        server.handle("kvtapp/rest/goodsModuleInfo/payOrder", [this](const operatorstub::RecordedRequest& request) {
            return service->payOrder(request, [this](const operatorstub::HomeServicesService::Order& order) {
                // Money that cents() cannot parse counts as 1 cent owed, so that order needs a
                // wallet payment. A due of zero or less is treated as already paid.
                auto due = operatorstub::StoreService::cents(order.money).value_or(1);
                // The handler goes through `service` each time, so a service replaced later in a
                // test still receives these calls.
                return due <= 0 || walletPaid.contains(order.orderNo);
            });
        });
        OperatorTest::SetUp();
    }

    std::string get(const std::string& path)
    {
        auto reply = client->Get(path);
        return reply ? reply->body : std::string();
    }

    std::string payOrder(const std::string& orderId)
    {
        auto reply = client->Post(
            "/kvtapp/rest/goodsModuleInfo/payOrder", "orderId=" + orderId, "application/x-www-form-urlencoded");
        // A missing reply fails the test but still returns an empty body.
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    std::unique_ptr<operatorstub::HomeServicesService> service;
    // Order numbers that the simulated wallet has paid.
    std::set<std::string> walletPaid;
};

TEST_F(HomeServicesServiceTest, PayOrderMarksAnOrderPaidOnceWhenTheWalletPaidIt)
{
    const std::string done = "<list><result>0</result></list>";
    const std::string refused = "<list><result>1</result></list>";
    // Order 17 owes 25.50 and the wallet has not paid S1, so the call is refused and the order
    // stays unpaid.
    EXPECT_NE(payOrder("17").find(refused), std::string::npos) << "the wallet paid nothing";
    EXPECT_FALSE(service->order("17")->paid);

    walletPaid.insert("S1");
    // The pages tell of one payment twice, at once.
    EXPECT_NE(payOrder("17").find(done), std::string::npos);
    EXPECT_NE(payOrder("17").find(done), std::string::npos);
    EXPECT_TRUE(service->order("17")->paid);
    EXPECT_NE(payOrder("17").find(done), std::string::npos) << "paid already: told again, answered as the first";
    // Every call is counted, the refused one included, for a total of 4. Only the three successful
    // answers are acknowledged.
    EXPECT_EQ(service->order("17")->payCalls, 4);
    EXPECT_EQ(service->order("17")->acknowledged, 3);
    EXPECT_NE(payOrder("99").find(refused), std::string::npos) << "unknown";
    // Order 18 is untouched by the payments for order 17.
    EXPECT_FALSE(service->order("18")->paid);
}

TEST_F(HomeServicesServiceTest, BothPagesListTheMembersOrdersAsTheyStand)
{
    struct Page {
        const char* path;
        const char* title;
    };
    for (auto page :
        { Page { "/wechat/serviceIndex/index.do?memberId=1001&commId=7&type=2", "<title>到家服务</title>" },
            Page { "/kvtapp/page/tazu/ownerWeixin/center/service/orderAIIOS.html?memberId=1001",
                "<title>服务订单</title>" } }) {
        SCOPED_TRACE(page.path);
        // A fresh service and an empty wallet for each page, so the payment made in the previous
        // iteration does not carry over.
        service = std::make_unique<operatorstub::HomeServicesService>(dataDir);
        service->install(server);
        walletPaid.clear();
        auto before = get(page.path);
        EXPECT_NE(before.find(page.title), std::string::npos);
        EXPECT_NE(before.find("家庭保洁"), std::string::npos);
        // The pay button passes the order id, the order number and the money exactly as seeded.
        EXPECT_NE(before.find("<button onclick=\"clickOnIOSForOrderInfo('17','S1',25.50)\">去支付</button>"),
            std::string::npos);
        EXPECT_NE(before.find("clickOnIOSForOrderInfo('18','S2',60.00)"), std::string::npos);
        // S3 belongs to member 1002, so it must not appear on member 1001's page.
        EXPECT_EQ(before.find("S3"), std::string::npos) << "another member's order";

        walletPaid.insert("S1");
        payOrder("17");
        auto after = get(page.path);
        // After the payment, S1 shows as paid with its amount, while the unpaid S2 keeps its
        // button.
        EXPECT_EQ(after.find("clickOnIOSForOrderInfo('17'"), std::string::npos) << "a paid order has no pay button";
        EXPECT_NE(after.find("<span id=\"paid-S1\">已支付 ￥25.50</span>"), std::string::npos);
        EXPECT_NE(after.find("clickOnIOSForOrderInfo('18','S2',60.00)"), std::string::npos);
    }
    // An empty memberId lists no orders at all.
    auto nobody = get("/wechat/serviceIndex/index.do?memberId=&commId=7&type=2");
    EXPECT_EQ(nobody.find("clickOnIOSForOrderInfo("), std::string::npos) << "no member, no orders";
}

TEST_F(HomeServicesServiceTest, ServicesAndTheKindsOfAProject)
{
    auto goods = get("/kvtapp/rest/goodsModuleInfo/getServiceGoodModule?goodsId=70");
    EXPECT_NE(goods.find("<goodsName>家庭保洁</goodsName>"), std::string::npos);
    // The goods record is returned without its projects field. A goodsId that is not seeded
    // returns no goods element.
    EXPECT_EQ(goods.find("projects"), std::string::npos);
    EXPECT_EQ(get("/kvtapp/rest/goodsModuleInfo/getServiceGoodModule?goodsId=9").find("<goods>"), std::string::npos);
    auto kinds = get("/kvtapp/rest/crmServiceInfo/serviceTypeList?projectId=7&serviceType=-1");
    // Project 7 lists both services, goods 70 before goods 71. Project 1 appears only in goods
    // 70's list "1,7", so goods 71 is left out.
    EXPECT_LT(kinds.find("家庭保洁"), kinds.find("家电清洗"));
    auto other = get("/kvtapp/rest/crmServiceInfo/serviceTypeList?projectId=1");
    EXPECT_NE(other.find("家庭保洁"), std::string::npos);
    EXPECT_EQ(other.find("家电清洗"), std::string::npos);
}

}
