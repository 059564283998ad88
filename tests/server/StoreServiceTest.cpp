/*
 * Tests the store module's HTTP handlers for goods orders, service orders, coupon checks and shop
 * listings, plus its static money and order-line parsers. The fixture writes seed XML under
 * dataDir, runs the base setup, then builds a StoreService over that directory and installs it on
 * the shared server. Each test posts form parameters through the client and looks for the accepted
 * or refused marker, or pulls element values out of the reply. Two tests also put an OrderService
 * or the assembled OperatorServices on the same server, to check listing, payment and filtering
 * across modules.
 */
#include "server/StoreService.h"
#include "app/XmlReader.h"
#include "server/HomeServicesService.h"
#include "server/OperatorServices.h"
#include "server/OrderService.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorTest.h"

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using operatorstub::StoreService;

// A reply counts as accepted or refused when its body contains one of these two markers; tests
// check the find result against npos rather than comparing the whole body.
const char* const kAccepted = "<string>1</string>";
const char* const kRefused = "<string>0</string>";

// Every seeded goods has an actual price of 99, whatever goodsPrice says; onShelf fills
// isPutGoods, and "0" there (G3) makes the goods refused in orders and absent from listings.
std::string goodsXml(const std::string& id, const std::string& name, const std::string& price,
    const std::string& seller, const std::string& moduleType, const std::string& onShelf)
{
    return "<goods><goodsId>" + id + "</goodsId><goodsName>" + name + "</goodsName><goodsPrice>" + price
        + "</goodsPrice><goodsActualPrice>99</goodsActualPrice><sellerName>" + seller + "</sellerName><moduleType>"
        + moduleType + "</moduleType><isPutGoods>" + onShelf + "</isPutGoods></goods>";
}

// A small catalogue: two goods of 邻家生鲜 on the shelf, one off it, one of another seller and module type;
// two services (one without a price); two supermarkets and a seller of project 7, a seller of project 8; a
// coupon batch of two coupons.
class StoreServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        writeFile(dataDir / "seed/goods.xml",
            "<?xml version=\"1.0\"?><catalogue>" + goodsXml("G1", "有机大米", "39.90", "邻家生鲜", "1", "1")
                + goodsXml("G2", "小米", "12.5", "邻家生鲜", "1", "1")
                + goodsXml("G3", "黑米", "20", "邻家生鲜", "1", "0")
                + goodsXml("G4", "洗衣液", "30", "百货小铺", "2", "1") + "</catalogue>");
        // Service 64 has an empty price, which a later case accepts when its order also leaves
        // money empty.
        writeFile(dataDir / "seed/home-services.xml",
            "<?xml version=\"1.0\"?><homeServices><goods><goodsId>70</goodsId><goodsPrice>25.50</goodsPrice></goods>"
            "<goods><goodsId>64</goodsId><goodsPrice></goodsPrice></goods></homeServices>");
        // The coupon code is XML-escaped, so C1 and C2 both carry the code A&B=1 once read, and C3
        // carries OTHER.
        writeFile(dataDir / "seed/stores.xml",
            "<?xml version=\"1.0\"?><stores>"
            "<crmManageSeller><businessId>M1</businessId><businessName>超市一</businessName><isSupermarket>1</"
            "isSupermarket><projectId>7</projectId></crmManageSeller>"
            "<crmManageSeller><businessId>M2</businessId><businessName>超市二</businessName><isSupermarket>1</"
            "isSupermarket><projectId>7</projectId></crmManageSeller>"
            "<crmManageSeller><businessId>N1</businessId><businessName>面馆</businessName><isSupermarket>0</"
            "isSupermarket><projectId>7</projectId></crmManageSeller>"
            "<crmManageSeller><businessId>N2</businessId><businessName>花店</businessName><isSupermarket>0</"
            "isSupermarket><projectId>8</projectId></crmManageSeller>"
            "<coupons><couponsCode>A&amp;B=1</couponsCode><cdId>C1</cdId></coupons>"
            "<coupons><couponsCode>A&amp;B=1</couponsCode><cdId>C2</cdId></coupons>"
            "<coupons><couponsCode>OTHER</couponsCode><cdId>C3</cdId></coupons></stores>");
        // The seeds are all written before this point, so they already exist when the StoreService
        // is built over dataDir; it is installed on the server only after the base setup has run.
        OperatorTest::SetUp();
        store = std::make_unique<StoreService>(dataDir);
        store->install(server);
    }

    // A failed request yields an empty body, so a marker search fails the expectation instead of
    // dereferencing a null result.
    std::string post(const std::string& path, const httplib::Params& params)
    {
        auto result = client->Post("/" + path, params);
        return result ? result->body : std::string();
    }

    // The values of one element's key in a reply, in order.
    static std::vector<std::string> values(const std::string& body, const std::string& key)
    {
        // Searching resumes one character past each opening tag, so repeated elements come back in
        // reply order: "<cdId>C1</cdId><cdId>C2</cdId>" gives {"C1", "C2"}.
        std::vector<std::string> found;
        std::string open = "<" + key + ">", close = "</" + key + ">";
        for (auto at = body.find(open); at != std::string::npos; at = body.find(open, at + 1)) {
            auto end = body.find(close, at);
            found.push_back(body.substr(at + open.size(), end - at - open.size()));
        }
        return found;
    }

    std::unique_ptr<StoreService> store;
    // The stand-in as the demo puts it together, for the tests that need the other modules.
    std::unique_ptr<operatorstub::OperatorServices> services;
};

// Only the order id, goods lines and total vary here; the tests that need another owner, remark or
// no owner edit a copy of the returned map.
httplib::Params goodsOrder(const std::string& orderId, const std::string& goodsIds, const std::string& total)
{
    return { { "orderId", orderId }, { "ownerid", "1001" }, { "address", "阳光花园  1幢" }, { "payment", "0" },
        { "linkName", "张三" }, { "linkTel", "13800131001" }, { "moduleType", "2" }, { "remarks", "" },
        { "goodsIds", goodsIds }, { "totalMoney", total } };
}

TEST_F(StoreServiceTest, GoodsOrderIsCheckedLineByLine)
{
    // Each goodsIds entry is id:price:count, and the total must equal the lines' sum: the first
    // case gives 2 × 3990 + 1 × 1250 = 9230 cents, which matches "92.30", while "G1:39.90:2"
    // against "39.90" falls 3990 cents short.
    struct Case {
        std::string goodsIds, total;
        bool accepted;
        std::string why;
    } cases[] {
        { "G1:39.90:2,G2:12.5:1", "92.30", true, "catalogue prices, sum to the cent" },
        { "G1:39.9:1", "39.90", true, "one decimal reads as the same price" },
        { "G1:0.01:2", "0.02", false, "a price the catalogue does not ask" },
        { "G3:20:1", "20.00", false, "off the shelf" },
        { "G9:1:1", "1.00", false, "unknown goods" },
        { "G1:39.90:0", "0.00", false, "no units" },
        { "G1:39.90:-1", "-39.90", false, "negative count" },
        { "G1:39.90:2", "39.90", false, "total below the lines' sum" },
        { "G1:39.90", "39.90", false, "entry without a count" },
        { "G1:39.90:1,", "39.90", false, "empty trailing entry" },
        { "", "0.00", false, "no lines" },
        { "G1:39.90:2:30", "69.90", false, "a fourth field, which no order line has" },
        { "G1:39.90:2:39.90", "79.80", false, "a fourth field, even one that changes nothing" },
    };
    // Each case gets its own id, O0 to O12, so no refusal comes from a reused id; only O0 and O1
    // are accepted, which is why two orders are stored.
    int n { 0 };
    for (auto& c : cases) {
        auto body
            = post(StoreService::kUploadGoodsOrderPath, goodsOrder("O" + std::to_string(n++), c.goodsIds, c.total));
        EXPECT_NE(body.find(c.accepted ? kAccepted : kRefused), std::string::npos) << c.why;
    }
    auto orders = store->goodsOrders();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].lines.size(), 2u);
    // The second line of O0 is G2, whose "12.5" is kept as 1250 cents.
    EXPECT_EQ(orders[0].lines[1].priceCents, 1250);
    EXPECT_EQ(orders[0].param("linkName"), "张三");

    // O0 already holds other lines, so the same id with different lines is refused.
    auto reused = goodsOrder("O0", "G2:12.5:1", "12.50");
    EXPECT_NE(post(StoreService::kUploadGoodsOrderPath, reused).find(kRefused), std::string::npos) << "order id reused";
    // Changing only the remark is enough for refusal: a repeat is accepted only when everything
    // sent matches the stored order.
    auto changed = goodsOrder("O0", "G1:39.90:2,G2:12.5:1", "92.30");
    changed.find("remarks")->second = "快递放门口";
    EXPECT_NE(post(StoreService::kUploadGoodsOrderPath, changed).find(kRefused), std::string::npos)
        << "the same lines under its id, with another remark";
    // Sent again as it was (its reply was lost), the order is answered as made, and made once.
    auto again = goodsOrder("O0", "G1:39.90:2,G2:12.5:1", "92.30");
    EXPECT_NE(post(StoreService::kUploadGoodsOrderPath, again).find(kAccepted), std::string::npos) << "a repeat";
    // The accepted repeat adds no record; the count stays at the two orders from the case loop.
    EXPECT_EQ(store->goodsOrders().size(), 2u);
    auto otherOwner = again;
    otherOwner.find("ownerid")->second = "1002";
    EXPECT_NE(post(StoreService::kUploadGoodsOrderPath, otherOwner).find(kRefused), std::string::npos)
        << "another resident's order under the same id";
    // O99 is a fresh id, so its refusal comes from the missing ownerid alone.
    auto noOwner = goodsOrder("O99", "G2:12.5:1", "12.50");
    noOwner.erase("ownerid");
    EXPECT_NE(post(StoreService::kUploadGoodsOrderPath, noOwner).find(kRefused), std::string::npos) << "no owner";
}

TEST_F(StoreServiceTest, ServiceOrdersNeedAKnownServiceAtItsPrice)
{
    auto order = [](const std::string& orderId, const std::string& serviceId, const std::string& type,
                     const std::string& time, const std::string& money) {
        // Type 1 is served at once and takes an empty appointmenTime; type 2 is a booking and
        // needs one.
        return httplib::Params { { "orderId", orderId }, { "userId", "1001" }, { "projectId", "7" },
            { "address", "阳光花园" }, { "buildingId", "B1" }, { "linkName", "张三" }, { "linkTel", "138" },
            { "serviceId", serviceId }, { "type", type }, { "appointmenTime", time }, { "remarks", "" },
            { "materials", "" }, { "payment", "0" }, { "ifPay", "0" }, { "money", money } };
    };
    struct Case {
        httplib::Params params;
        bool accepted;
        std::string why;
    } cases[] {
        { order("S1", "70", "1", "", "25.50"), true, "at once, at its price" },
        { order("S1", "64", "2", "2026-12-14 09:00", ""), true, "same order, another service, booked, no price" },
        { order("S1", "70", "1", "", "25.50"), true, "sent again as it was: the order made, answered as made" },
        { order("S1", "70", "2", "2026-12-14 09:00", "25.50"), false, "the same service again in one order, changed" },
        { order("S2", "70", "2", "", "25.50"), false, "booked without a time" },
        { order("S3", "70", "1", "", "1.00"), false, "not its price" },
        { order("S4", "99", "1", "", "0"), false, "unknown service" },
        { order("S5", "70", "3", "", "25.50"), false, "unknown type" },
    };
    // Only the first two cases add records, both under S1: the third is an exact repeat and
    // answered as made, and the fourth changes service 70's line within S1, so it is refused.
    for (auto& c : cases)
        EXPECT_NE(post(StoreService::kUploadCrmOrderPath, c.params).find(c.accepted ? kAccepted : kRefused),
            std::string::npos)
            << c.why;
    EXPECT_EQ(store->serviceOrders().size(), 2u);
}

TEST_F(StoreServiceTest, TheOlderPagesOrdersAreListedByKindForTheirResidentAlone)
{
    // OrderService gets an empty orders seed, so its lists can hold only what the store hands it
    // through setOrders.
    writeFile(dataDir / "seed/orders.xml", "<orders></orders>");
    operatorstub::WeChatPayService weChatPay(dataDir);
    operatorstub::HomeServicesService homeServices(dataDir);
    operatorstub::OrderService orders(dataDir, weChatPay, homeServices);
    auto ledger = home.path() / "wallet.ledger";
    // Payment by number reads this ledger, which starts empty, so the first payment attempt below
    // finds nothing.
    orders.setWalletLedger(ledger);
    orders.install(server);
    // Linking the store to the OrderService is what makes store orders appear in its goods and
    // service lists.
    store->setOrders(orders);

    ASSERT_NE(
        post(StoreService::kUploadGoodsOrderPath, goodsOrder("U1", "G1:39.90:2,G2:12.5:1", "92.30")).find(kAccepted),
        std::string::npos);
    ASSERT_NE(post(StoreService::kUploadCrmOrderPath,
                  { { "orderId", "U1" }, { "userId", "1001" }, { "projectId", "7" }, { "address", "阳光花园" },
                      { "buildingId", "B1" }, { "linkName", "张三" }, { "linkTel", "138" }, { "serviceId", "70" },
                      { "type", "1" }, { "appointmenTime", "" }, { "remarks", "" }, { "materials", "" },
                      { "payment", "0" }, { "ifPay", "0" }, { "money", "25.50" } })
                  .find(kAccepted),
        std::string::npos);
    // A refused order is in no list.
    post(StoreService::kUploadGoodsOrderPath, goodsOrder("U2", "G1:0.01:1", "0.01"));

    auto list = [&](const std::string& userId, bool service) {
        // Service orders are listed under moduleType 6 and goods orders by orderType; both queries
        // already carry "?", so the resident and paging are appended with "&".
        auto path = service ? std::string(operatorstub::OrderService::kServiceListPath) + "?moduleType=6&orderStatu=0"
                            : std::string(operatorstub::OrderService::kGoodsListPath) + "?orderType=0";
        auto reply = client->Get("/" + path + "&userId=" + userId + "&pageNum=1&perSize=10");
        return reply ? XmlReader::getArrayFromXML(reply->body, "crmOrder") : RecordList {};
    };
    struct Case {
        const char* userId;
        bool service;
        size_t count;
    };
    // Resident 1001 sees one goods and one service order; 1100 sees neither, so each list is
    // filtered by the resident who placed the order.
    for (auto& c :
        { Case { "1001", false, 1 }, Case { "1001", true, 1 }, Case { "1100", false, 0 }, Case { "1100", true, 0 } })
        EXPECT_EQ(list(c.userId, c.service).size(), c.count) << c.userId << (c.service ? " services" : " goods");

    auto goods = list("1001", false).at(0);
    // materials lists goods by name with prices at two decimals, so the "12.5" sent for G2 reads
    // back as 12.50; state starts as awaiting payment.
    const std::map<std::string, std::string> expected { { "state", "待付款" }, { "payment", "0" }, { "ifPay", "0" },
        { "money", "92.30" }, { "materials", "有机大米:39.90:2,小米:12.50:1" }, { "linkName", "张三" } };
    for (auto& [key, value] : expected)
        EXPECT_EQ(goods[key], value) << key;
    auto service = list("1001", true).at(0);
    EXPECT_EQ(service["money"], "25.50");
    EXPECT_EQ(service["state"], "待付款");
    // Both orders were sent as U1, yet each gets its own orderNum for payment.
    EXPECT_NE(service["orderNum"], goods["orderNum"]) << "each order is paid under a number of its own";

    // They are paid as any other order: by the wallet's payment of their number, of their amount.
    auto pay = [&] {
        // The result is read from the first "list" record; an empty string means no reply or no
        // record.
        auto reply = client->Post("/" + std::string(operatorstub::OrderService::kPayByNumberPath),
            "orderNo=" + goods["orderNum"], "application/x-www-form-urlencoded");
        auto records = reply ? XmlReader::getArrayFromXML(reply->body, "list") : RecordList {};
        return records.empty() ? std::string() : records.front()["result"];
    };
    // With no ledger entry for the number, payment reports "0" and the order stays unpaid.
    EXPECT_EQ(pay(), "0");
    // A ledger line names the payer, the order number and the amount; once it matches 92.30,
    // payment reports "1" and the goods order moves to awaiting shipment.
    std::ofstream(ledger, std::ios::app) << "alipay " << goods["orderNum"] << " 92.30\n";
    EXPECT_EQ(pay(), "1");
    EXPECT_EQ(list("1001", false).at(0)["state"], "待发货");
}

TEST_F(StoreServiceTest, CouponNumberIsMatchedWhole)
{
    // The number travels as one form value, so its "&" and "=" are part of it.
    auto result = client->Get("/" + std::string(StoreService::kVerifyCouponsPath) + "?couponsCode=A%26B%3D1");
    // %26 and %3D decode to "&" and "=", so the full code A&B=1 arrives as one value and matches
    // C1 and C2 but not C3.
    ASSERT_TRUE(result);
    EXPECT_EQ(values(result->body, "cdId"), (std::vector<std::string> { "C1", "C2" }));
    // Unencoded, the query splits into couponsCode=A and a separate B=1, and code "A" matches no
    // coupon.
    auto partial = client->Get("/" + std::string(StoreService::kVerifyCouponsPath) + "?couponsCode=A&B=1");
    ASSERT_TRUE(partial);
    EXPECT_TRUE(values(partial->body, "cdId").empty());
    // A POST with no code at all lists no coupons.
    EXPECT_TRUE(values(post(StoreService::kVerifyCouponsPath, {}), "cdId").empty());
}

// The lists of the neighbourhood shops and store pages, answered by the modules that own their records as the demo
// puts them together, over the same seed.
TEST_F(StoreServiceTest, StoreListsFilterAndPage)
{
    // These paths are written out as literals because they are served by OperatorServices, not by
    // StoreService's own constants.
    const std::string storeGoodsPath = "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryRec";
    const std::string sellerGoodsPath = "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryAndSort";
    const std::string sellerListPath = "kvtapp/rest/crmManageSellerInfo/manageSellerList";
    // The assembled services are built only for this test and share the server and seed with the
    // store fixture.
    services = std::make_unique<operatorstub::OperatorServices>(dataDir);
    services->install(server);
    struct Case {
        std::string path;
        httplib::Params params;
        std::vector<std::string> ids;
        std::string why;
    } cases[] {
        { storeGoodsPath, { { "moduleType", "1" }, { "pageNum", "1" }, { "perSize", "1" } }, { "G1" },
            "first page of one" },
        { storeGoodsPath, { { "moduleType", "1" }, { "pageNum", "2" }, { "perSize", "1" } }, { "G2" },
            "off-shelf goods never listed" },
        { storeGoodsPath, { { "moduleType", "1" }, { "pageNum", "3" }, { "perSize", "1" } }, {}, "past the end" },
        { storeGoodsPath, { { "moduleType", "1" }, { "goodsName", "小" } }, { "G2" }, "by name" },
        { storeGoodsPath, { { "moduleType", "2" } }, { "G4" }, "by module type" },
        { sellerGoodsPath,
            { { "searchType", "1" }, { "searchField", "邻家生鲜" }, { "pageNum", "1" }, { "perSize", "2147483647" } },
            { "G1", "G2" }, "a seller's goods in one page of 2^31 - 1" },
        { sellerGoodsPath, { { "searchType", "1" }, { "moduleType", "2" }, { "perSize", "2147483647" } }, { "G4" },
            "no seller named: every goods of the module type" },
        { sellerGoodsPath,
            { { "searchType", "1" }, { "searchField", "邻家生鲜" }, { "pageNum", "2147483647" },
                { "perSize", "2147483647" } },
            {}, "a far page does not overflow" },
        { sellerGoodsPath, { { "searchType", "1" }, { "perSize", "2147483648" } }, {},
            "a page above 2^31 - 1 is refused" },
        { sellerGoodsPath, { { "searchType", "0" }, { "searchField", "邻家生鲜" } }, {}, "only the seller search" },
        { storeGoodsPath, { { "pageNum", "1" }, { "perSize", "10" } }, {}, "neither a module nor the floors" },
    };
    // Page 2 of size 1 gives G2 rather than G3 because off-shelf goods are skipped before paging;
    // 2147483647 is the largest 32-bit signed page size accepted, and one above it returns no
    // goods.
    for (auto& c : cases)
        EXPECT_EQ(values(post(c.path, c.params), "goodsId"), c.ids) << c.why;

    // Project 7 has two supermarkets, M1 and M2, so page 2 of size 1 holds M2.
    EXPECT_EQ(values(post(sellerListPath,
                         { { "projectId", "7" }, { "isSupermarket", "1" }, { "pageNum", "2" }, { "perSize", "1" } }),
                  "businessId"),
        (std::vector<std::string> { "M2" }));
    // With isSupermarket left out, only N1, the non-supermarket of project 7, is listed.
    EXPECT_EQ(
        values(post(sellerListPath, { { "projectId", "7" } }), "businessId"), (std::vector<std::string> { "N1" }));
    EXPECT_EQ(values(post(sellerListPath, { { "projectId", "7" }, { "isSupermarket", "1" } }), "businessId"),
        (std::vector<std::string> { "M1", "M2" }));
    // Project 8's only seller, N2, is not a supermarket, so asking for supermarkets there lists
    // none.
    EXPECT_TRUE(values(post(sellerListPath, { { "projectId", "8" }, { "isSupermarket", "1" } }), "businessId").empty());
}

TEST(StoreServiceText, MoneyAndOrderLines)
{
    struct Case {
        std::string text;
        std::optional<int64_t> cents;
    } money[] { { "39.90", 3990 }, { "39.9", 3990 }, { "0", 0 }, { "12.", std::nullopt }, { ".5", std::nullopt },
        { "1.234", std::nullopt }, { "-1", std::nullopt }, { "1e3", std::nullopt }, { "", std::nullopt },
        { "9999999999999", std::nullopt } };
    // Only plain digits with zero, one or two decimals parse: "39.9" gives 3990, while a bare
    // point on either side, a third decimal, a sign, an exponent, an empty string or a
    // thirteen-digit value give nullopt.
    for (auto& c : money)
        EXPECT_EQ(StoreService::cents(c.text), c.cents) << c.text;

    // A count of 999 is accepted here, while 1000 is refused below.
    auto lines = StoreService::orderLines("G1:39.90:2,G2:1:999");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[1].count, 999);
    EXPECT_EQ((*lines)[0].priceCents, 3990);
    // Three fields a line: id, price, count; nothing more.
    for (auto* bad :
        { "G1:1:1000", ":1:1", "G1002:12.50:2:9.90", "G1:1:1:1:1", "G1:1:1:", "G1:1:1:x", "G1::1", "G1:1:1 ", "," })
        EXPECT_FALSE(StoreService::orderLines(bad)) << bad;
}

}
