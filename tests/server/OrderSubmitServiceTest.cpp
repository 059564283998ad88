/*
 * Tests the order submission module together with the orders, goods, coupon and cart modules
 * through HTTP requests to a test server: which sub-orders it refuses and with which message, how
 * it prices goods, delivery and coupons itself, and how payment, cancelling and resending interact
 * with coupons and a goods' special unit. OrderSubmitServiceTest seeds a three-goods catalogue and
 * coupons into dataDir and builds the modules so that submission and orders share one coupon
 * module. Forms come from subOrder or atFullPrice, are changed with with() or numbered(), and are
 * posted by send; pay, cancel and walletPaid then drive payment through the ledger file. State
 * carries between the steps of a test, so the order of cases within one matters.
 */
#include "server/OrderSubmitService.h"
#include "app/XmlReader.h"
#include "server/CartService.h"
#include "server/CouponService.h"
#include "server/FavouritesService.h"
#include "server/GoodsService.h"
#include "server/HomeServicesService.h"
#include "server/OperatorServices.h"
#include "server/OrderDetailService.h"
#include "server/OrderService.h"
#include "server/SuggestionService.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorTest.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using operatorstub::OrderService;
using operatorstub::OrderSubmitService;

using Form = std::vector<std::pair<std::string, std::string>>;

// The submission and order modules over three goods of two sellers (G1 in red or blue with a special price of
// 3.00 for its first unit and two delivery methods, G2 in one size, G3 without styles and off the shelf), the
// resident's coupons, no seeded orders, and the wallet's ledger in the test's home.
class OrderSubmitServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // Builds a catalogue goods entry. specialOfferStatus is 1 only when a special price is
        // given, specialOfferBuy starts at 0, goodsUrl holds two comma-separated pictures, and
        // delivery is written into deliveryType as given.
        auto one
            = [](const std::string& id, const std::string& seller, const std::string& price, const std::string& shelf,
                  const std::string& special, const std::string& delivery, const std::string& styles) {
                  return "<goods><goodsId>" + id + "</goodsId><goodsName>n" + id + "</goodsName><standardModel>"
                      + styles + "</standardModel><goodsPrice>" + price + "</goodsPrice><sellerId>" + seller
                      + "</sellerId><sellerName>店" + seller + "</sellerName><isPutGoods>" + shelf
                      + "</isPutGoods><specialOfferStatus>" + (special.empty() ? "0" : "1")
                      + "</specialOfferStatus><specialOfferBuy>0</specialOfferBuy>" + "<specialOfferPrice>" + special
                      + "</specialOfferPrice><goodsUrl>p/" + id + ".jpg,p/" + id + "-2.jpg</goodsUrl><deliveryType>"
                      + delivery + "</deliveryType><moduleType>1</moduleType>" + "<categoryId>K1</categoryId></goods>";
              };
        writeFile(dataDir / "seed" / "goods.xml",
            "<catalogue><category><gcId>K1</gcId><gcName>生鲜</gcName></category>"
                + one("G1", "S1", "5.00", "1", "3.00", "1@tazu@送货上门@tazu@5.00,2@tazu@到店自提@tazu@0.00", "红,蓝")
                + one("G2", "S2", "12.50", "1", "", "", "大") + one("G3", "S2", "1.00", "0", "", "", "")
                + "</catalogue>");
        // The resident's coupons: welfare C1 and C2 (2.00 each) and C8 (20.00) for every seller; of seller S1
        // C3 (30.00 off from 100.00 spent), C5 (85% paid from 5.00), C6 (buy G1, get one more), C7 (used) and
        // the cash coupon C9 (3.00 off above 10.00); of seller S2 the cash coupon C4.
        auto coupon
            = [](const std::string& id, const std::string& kind, const std::string& seller, const std::string& rule) {
                  return "<coupons><cpId>" + id + "</cpId><ticketstype>" + kind + "</ticketstype><sellerId>" + seller
                      + "</sellerId>" + rule + "</coupons>";
              };
        // Only C1, C2 and C7 give a state. C7's state 2 is the used state that couponIds(..., "2")
        // later finds for every resident, next to the coupons an order spends.
        writeFile(dataDir / "seed" / "coupons.xml",
            "<coupons-seed>" + coupon("C1", "5", "", "<preferentialPrice>2</preferentialPrice><state>1</state>")
                + coupon("C2", "5", "", "<preferentialPrice>2</preferentialPrice><state>1</state>")
                + coupon(
                    "C3", "3", "S1", "<preferentialPrice>30</preferentialPrice><conditionsPrice>100</conditionsPrice>")
                + coupon(
                    "C4", "1", "S2", "<preferentialPrice>3</preferentialPrice><conditionsPrice>5</conditionsPrice>")
                + coupon("C5", "2", "S1", "<discount>85</discount><conditionsPrice>5</conditionsPrice>")
                + coupon("C6", "4", "S1",
                    "<buyNumber>1</buyNumber><givenNumber>1</givenNumber><supportGoodsIds>G1</supportGoodsIds>")
                + coupon("C7", "1", "S1", "<preferentialPrice>3</preferentialPrice><state>2</state>")
                + coupon("C8", "5", "", "<preferentialPrice>20</preferentialPrice>")
                + coupon(
                    "C9", "1", "S1", "<preferentialPrice>3</preferentialPrice><conditionsPrice>10</conditionsPrice>")
                + "</coupons-seed>");
        // No orders are seeded, so every order a test sees is one it submitted.
        writeFile(dataDir / "seed" / "orders.xml", "<orders></orders>");
        favourites = std::make_unique<operatorstub::FavouritesService>(dataDir);
        goods = std::make_unique<operatorstub::GoodsService>(dataDir, *favourites);
        weChatPay = std::make_unique<operatorstub::WeChatPayService>(dataDir);
        homeServices = std::make_unique<operatorstub::HomeServicesService>(dataDir);
        orders = std::make_unique<OrderService>(dataDir, *weChatPay, *homeServices);
        orders->setWalletLedger(ledger);
        submit = std::make_unique<OrderSubmitService>(dataDir, *orders, *goods);
        coupons = std::make_unique<operatorstub::CouponService>(dataDir, *goods);
        // Submission and orders are given the same coupon module, so the coupons a submission
        // spends are the ones a cancel is expected to give back.
        submit->setCoupons(*coupons);
        orders->setCoupons(*coupons);
        OperatorTest::SetUp();
        orders->install(server);
        submit->install(server);
        goods->install(server);
    }

    // A sub-order of seller S1: G1 x2 with its special unit (3.00 + 5.00) and delivery 5.00, less the welfare
    // coupon C1's 2.00.
    static Form subOrder(const std::string& mainNo, const std::string& subNo)
    {
        // Each goodsIds entry reads id:count:style:price:special price, so G1:2:红:5.00:3.00 is two
        // of G1 in style 红. The "rst" field is sent but not read.
        return { { "sellerId", "S1" }, { "couponsId", "C1" }, { "goodsIds", "G1:2:红:5.00:3.00" },
            { "deliveryType", "送货上门" }, { "content", "放门口" }, { "userId", "1001" }, { "userName", "张三" },
            { "receiveName", "张三" }, { "receiveTelphone", "13800000000" }, { "address", "阳光花园  3幢" },
            { "payType", "0" }, { "payMoney", "11.00" }, { "projectId", "7" }, { "projectName", "阳光花园" },
            { "sendMoney", "5.00" }, { "mOrderNo", mainNo }, { "sOrderNo", subNo }, { "couponsMoney", "2.00" },
            { "payClient", "2" }, { "rst", "x" } };
    }

    // The same sub-order with G1 at its full price: 10.00 and delivery 5.00, less C1's 2.00.
    static Form atFullPrice(const std::string& mainNo, const std::string& subNo)
    {
        // Without the fifth goodsIds part no special price is claimed, and 10.00 + 5.00 - 2.00
        // gives 13.00.
        return with(with(subOrder(mainNo, subNo), "goodsIds", "G1:2:红:5.00"), "payMoney", "13.00");
    }

    // Replaces the value of every pair named key and returns the changed copy. A key the form
    // lacks is not added, so a change can only alter fields the base form already has.
    static Form with(Form form, const std::string& key, const std::string& value)
    {
        for (auto& [name, text] : form) {
            if (name == key)
                text = value;
        }
        return form;
    }

    // Case n of a series, with its changes: main number "M<series>-<n>", sub-order "S<series><n>", sent by
    // resident "R<n>".
    struct Numbered {
        Form form;
        std::string resident, subNo;
    };
    // Builds the base form from make with the series' numbers, sets userId to the resident, then
    // applies the changes in order, so a change naming userId overrides the resident. For example,
    // series "7" and n 2 give main number M7-2, sub-order S72 and resident R2.
    static Numbered numbered(
        Form (*make)(const std::string&, const std::string&), const std::string& series, int n, const Form& changes)
    {
        Numbered made { {}, "R" + std::to_string(n), "S" + series + std::to_string(n) };
        made.form = with(make("M" + series + "-" + std::to_string(n), made.subNo), "userId", made.resident);
        for (auto& [key, value] : changes)
            made.form = with(made.form, key, value);
        return made;
    }

    // URL-encodes each value but not the keys, joins the pairs with &, and expects exactly one
    // record in the reply's list, which it returns. It returns an empty Record when the reply or
    // list is missing.
    Record post(const std::string& path, const Form& form)
    {
        std::string body;
        for (auto& [key, value] : form)
            body += (body.empty() ? "" : "&") + key + "=" + httplib::detail::encode_query_param(value);
        auto reply = client->Post("/" + path, body, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200);
        auto list = reply ? XmlReader::getArrayFromXML(reply->body, "list") : RecordList {};
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? Record {} : list.front();
    }

    Record send(const Form& form) { return post(OrderSubmitService::kSubmitPath, form); }
    Record pay(const std::string& orderNo) { return post(OrderService::kPayByNumberPath, { { "orderNo", orderNo } }); }
    // Returns the cancel road's text answer, or "" when it has none.
    std::string cancel(const std::string& orderId)
    {
        auto reply = client->Post(
            "/" + std::string(OrderService::kCancelPath), "orderId=" + orderId, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? XmlReader::getStringFromXML(reply->body).value_or("") : "";
    }
    // Collects the cpId of each coupon the coupon module lists for userId in state, in the order
    // listed; the tests use "1" for usable coupons and "2" for used ones.
    std::vector<std::string> couponIds(const std::string& userId, const std::string& state) const
    {
        std::vector<std::string> ids;
        for (auto& coupon : coupons->couponsOf(userId, state)) {
            for (auto& [key, value] : coupon) {
                if (key == "cpId")
                    ids.push_back(value);
            }
        }
        return ids;
    }
    void walletPaid(const std::string& line) { std::ofstream(ledger, std::ios::app) << line << "\n"; }

    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    std::unique_ptr<operatorstub::FavouritesService> favourites;
    std::unique_ptr<operatorstub::GoodsService> goods;
    std::unique_ptr<operatorstub::WeChatPayService> weChatPay;
    std::unique_ptr<operatorstub::HomeServicesService> homeServices;
    std::unique_ptr<OrderService> orders;
    std::unique_ptr<OrderSubmitService> submit;
    std::unique_ptr<operatorstub::CouponService> coupons;
};

// A sub-order leaves its resident's cart as it was, accepted or refused: an order bought at once sends the same
// request as one of cart lines, so the app, which knows which it sent, takes the ordered lines out itself. Checked
// on the whole operator over the same catalogue, where the cart and the order submission sit side by side.
TEST_F(OrderSubmitServiceTest, AnAcceptedSubOrderLeavesItsResidentsCartAsItWas)
{
    // A whole operator over the same dataDir runs on its own server, and the fixture's client is
    // pointed at it, so send and post below reach that server instead of the fixture's.
    operatorstub::OperatorServices whole(dataDir);
    operatorstub::StandInServer wholeServer;
    wholeServer.setDataDirectory(dataDir);
    whole.install(wholeServer);
    ASSERT_TRUE(wholeServer.start());
    client = std::make_unique<httplib::Client>("127.0.0.1", wholeServer.port());
    client->set_url_encode(false);
    auto& cart = whole.module<operatorstub::CartService>();
    using Line = operatorstub::CartService::Line;
    // A cart line naming project, goods and style, with count 2.
    auto line = [](const std::string& project, const std::string& goodsId, const std::string& style) {
        return Line { project, goodsId, style, 2, {} };
    };
    // 1001's four lines differ by style, project or goods, so an order that took any one of them
    // out would show in the keys.
    cart.setCart("1001", { line("7", "G1", "红"), line("7", "G1", "蓝"), line("8", "G1", "红"), line("7", "G2", "大") });
    cart.setCart("1002", { line("7", "G1", "红") });
    auto keys = [&](const std::string& userId) {
        std::vector<std::string> found;
        for (auto& each : cart.cartOf(userId))
            found.push_back(each.projectId + "/" + each.goodsId + "/" + each.style + " x" + std::to_string(each.count));
        return found;
    };
    const std::vector<std::string> before { "7/G1/红 x2", "7/G1/蓝 x2", "8/G1/红 x2", "7/G2/大 x2" };

    // payMoney 1.00 is not the sum of the sub-order, so it is refused.
    EXPECT_EQ(send(with(subOrder("M1", "S11"), "payMoney", "1.00"))["result"], "0");
    EXPECT_EQ(keys("1001"), before) << "refused";

    EXPECT_EQ(send(subOrder("M2", "S21"))["result"], "1");
    // The accepted sub-order is recorded by the whole operator's own submission module.
    EXPECT_EQ(whole.module<OrderSubmitService>().subOrders("M2").size(), 1u);
    EXPECT_EQ(keys("1001"), before) << "accepted";
    EXPECT_EQ(keys("1002"), (std::vector<std::string> { "7/G1/红 x2" }));
    wholeServer.stop();
}

TEST_F(OrderSubmitServiceTest, SubOrdersAreRecordedAndPaidTogetherUnderTheirMainNumber)
{
    // Every accepted sub-order carries this gift, so paying M1 with its two sub-orders hands out
    // two of them.
    submit->setGiftCoupons(R"([{"couponsNum":1,"price":5}])");
    auto first = send(subOrder("M1", "S11"));
    EXPECT_EQ(first["result"], "1");
    EXPECT_EQ(first["orderNo"], "S11");
    // A second sub-order of resident 1001 under M1, from seller S2, at 12.50 with no coupon and no
    // delivery.
    auto second = send({ { "sellerId", "S2" }, { "goodsIds", "G2:1:大:12.50" }, { "userId", "1001" },
        { "receiveName", "张三" }, { "receiveTelphone", "138" }, { "payType", "0" }, { "payMoney", "12.50" },
        { "sendMoney", "0.00" }, { "mOrderNo", "M1" }, { "sOrderNo", "S12" }, { "couponsMoney", "0.00" } });
    EXPECT_EQ(second["result"], "1");
    ASSERT_EQ(submit->subOrders("M1").size(), 2u);

    auto recorded = orders->order(first["orderId"]);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->owner, "1001");
    EXPECT_EQ(recorded->mainOrderNum, "M1");
    // materials reads name:price:count:special price, using the catalogue's name nG1.
    // goodsPictures keeps only the first of G1's two pictures, linkName comes from receiveName and
    // remarks from content.
    const std::map<std::string, std::string> expected { { "orderNum", "S11" }, { "state", "待付款" }, { "ifPay", "0" },
        { "payment", "0" }, { "money", "11.00" }, { "sendMoney", "5.00" }, { "couponsMoney", "2.00" },
        { "sellerName", "店S1" }, { "materials", "nG1:5.00:2:3.00" }, { "linkName", "张三" }, { "remarks", "放门口" },
        { "goodsIds", "G1" }, { "goodsPictures", "p/G1.jpg" } };
    for (auto& [key, value] : expected)
        EXPECT_EQ(recorded->fields[key], value) << key;
    // My orders list them.
    auto listed = client->Get(
        "/" + std::string(OrderService::kGoodsListPath) + "?userId=1001&orderType=0&pageNum=1&perSize=10");
    ASSERT_TRUE(listed);
    EXPECT_EQ(XmlReader::getArrayFromXML(listed->body, "crmOrder").size(), 2u);

    // Paid only on the wallet's word, for the main number, which pays both and hands out both gifts.
    EXPECT_EQ(pay("M1")["result"], "0");
    walletPaid("alipay S11");
    EXPECT_EQ(pay("M1")["result"], "0") << "a sub-order's number paid is not the main number paid";
    walletPaid("alipay M1");
    // The ledger line names the main number without an amount, and it pays both sub-orders at
    // once.
    auto paid = pay("M1");
    EXPECT_EQ(paid["result"], "1");
    // The gifts of both sub-orders are joined into one JSON array.
    EXPECT_EQ(paid["coupons"], R"([{"couponsNum":1,"price":5},{"couponsNum":1,"price":5}])");
    EXPECT_EQ(orders->order(first["orderId"])->fields.at("ifPay"), "1");
    EXPECT_EQ(orders->order(second["orderId"])->fields.at("state"), "待发货");
    EXPECT_EQ(pay("M1")["coupons"], "") << "no second gift";
    EXPECT_EQ(pay("M404")["result"], "0");
    EXPECT_EQ(pay("")["result"], "0");
}

TEST_F(OrderSubmitServiceTest, AnOrderCoveredByCouponsIsPaidWithoutTheWallet)
{
    // C8 is worth 20.00, more than the 8.00 of goods plus 5.00 delivery, so a claim of 13.00 off
    // with 0.00 to pay is accepted and paid without any ledger line.
    auto free = with(with(with(subOrder("M2", "S21"), "couponsId", "C8"), "couponsMoney", "13.00"), "payMoney", "0.00");
    ASSERT_EQ(send(free)["result"], "1");
    EXPECT_EQ(pay("M2")["result"], "1");
    // The app's word that a smaller coupon covers everything is refused, and pays nothing.
    auto smaller = send(with(with(with(free, "couponsId", "C2"), "sOrderNo", "S22"), "userId", "1002"));
    EXPECT_EQ(smaller["result"], "0");
    EXPECT_EQ(smaller["errorMsg"], "订单金额有误");
    // S22 was never recorded, so nothing is paid under it.
    EXPECT_EQ(pay("S22")["result"], "0");
}

TEST_F(OrderSubmitServiceTest, AnAcceptedSubOrderSpendsItsCouponsOnce)
{
    // This seed holds only C1 and C2. It is read by a coupon module built here and given to the
    // submission module alone, while the orders module keeps the fixture's.
    writeFile(dataDir / "seed" / "coupons.xml",
        "<coupons-seed><coupons><cpId>C1</cpId><ticketstype>5</ticketstype><preferentialPrice>2</preferentialPrice>"
        "<state>1</state></coupons><coupons><cpId>C2</cpId><ticketstype>5</ticketstype>"
        "<preferentialPrice>2</preferentialPrice><state>1</state></coupons></coupons-seed>");
    operatorstub::CouponService wallet(dataDir, *goods);
    submit->setCoupons(wallet);
    struct Case {
        const char* name;
        std::string couponsId, subNo;
        const char* result;
    };
    // The cases share resident 1001 and main number M5 and run in order: C9 is not in this seed,
    // C1 named twice is refused, C1 and C2 together are spent, and C1 named after that is already
    // spent.
    const Case cases[] = {
        { "a coupon the resident does not hold", "C9", "S51", "0" },
        { "one coupon twice in one order", "C1,C1", "S52", "0" },
        { "two usable coupons", "C1,C2", "S53", "1" },
        { "a coupon already spent", "C1", "S54", "0" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two welfare coupons of 2.00 take 4.00 off.
        bool two = c.couponsId.find(',') != std::string::npos;
        auto form = with(atFullPrice("M5", c.subNo), "couponsId", c.couponsId);
        // For two coupons, payMoney becomes 10.00 + 5.00 - 4.00 = 11.00; single-coupon forms keep
        // atFullPrice's 13.00.
        if (two)
            form = with(with(form, "couponsMoney", "4.00"), "payMoney", "11.00");
        auto reply = send(form);
        EXPECT_EQ(reply["result"], c.result);
        if (std::string(c.result) == "0") {
            EXPECT_EQ(reply["errorMsg"], "优惠券不可用");
        }
    }
    // After the one accepted order both coupons are in state 2 and none is left in state 1, while
    // the refused cases recorded nothing.
    EXPECT_EQ(wallet.couponsOf("1001", "2").size(), 2u);
    EXPECT_TRUE(wallet.couponsOf("1001", "1").empty());
    EXPECT_EQ(submit->allSubOrders().size(), 1u);
}

TEST_F(OrderSubmitServiceTest, RefusesWhatTheCatalogueAndTheSumsDoNotBear)
{
    // Seller S2 is refused with this message, which the scripted seller case expects back word for
    // word.
    submit->refuseSeller("S2", "商家暂停营业");
    struct Case {
        const char* name;
        Form form;
        std::string errorMsg;
    };
    auto base = subOrder("M3", "S31");
    // Each case changes one thing in base, an otherwise valid sub-order of resident 1001. Counts
    // of 0 and 1000 are refused, the price part is required, and prices must match the catalogue's
    // 5.00 and special 3.00. The negative case adds up, 13.00 - 20.00 = -7.00, and is still
    // refused.
    const Case cases[] = {
        { "no resident", with(base, "userId", ""), "订单信息不完整" },
        { "no main number", with(base, "mOrderNo", ""), "订单信息不完整" },
        { "no receiver", with(base, "receiveTelphone", ""), "请填写收货人" },
        { "unknown pay type", with(base, "payType", "2"), "不支持的支付方式" },
        { "no goods", with(base, "goodsIds", ""), "商品信息有误" },
        { "count 0", with(base, "goodsIds", "G1:0:红:5.00"), "商品信息有误" },
        { "count 1000", with(base, "goodsIds", "G1:1000:红:5.00"), "商品信息有误" },
        { "missing price", with(base, "goodsIds", "G1:2:红"), "商品信息有误" },
        { "unknown goods", with(base, "goodsIds", "G9:1:红:5.00"), "商品不属于该商家" },
        { "another seller's goods", with(base, "goodsIds", "G2:1:大:12.50"), "商品不属于该商家" },
        { "price of the app", with(base, "goodsIds", "G1:2:红:1.00:3.00"), "商品价格已变动" },
        { "special price of the app", with(base, "goodsIds", "G1:2:红:5.00:0.01"), "商品价格已变动" },
        { "amount not the sum", with(base, "payMoney", "1.00"), "订单金额有误" },
        { "negative amount", with(with(base, "couponsMoney", "20.00"), "payMoney", "-7.00"), "订单金额有误" },
        { "discount above goods and delivery", with(with(base, "couponsMoney", "20.00"), "payMoney", "0.00"),
            "订单金额有误" },
        { "scripted seller",
            { { "sellerId", "S2" }, { "goodsIds", "G2:1:大:12.50" }, { "userId", "1001" }, { "receiveName", "a" },
                { "receiveTelphone", "1" }, { "payType", "0" }, { "payMoney", "12.50" }, { "sendMoney", "0.00" },
                { "mOrderNo", "M3" }, { "sOrderNo", "S32" }, { "couponsMoney", "0.00" } },
            "商家暂停营业" },
        { "off the shelf",
            { { "sellerId", "S2" }, { "goodsIds", "G3:1::1.00" }, { "userId", "1001" }, { "receiveName", "a" },
                { "receiveTelphone", "1" }, { "payType", "0" }, { "payMoney", "1.00" }, { "sendMoney", "0.00" },
                { "mOrderNo", "M3" }, { "sOrderNo", "S33" }, { "couponsMoney", "0.00" } },
            "商品已下架" },
        { "style the goods lacks", with(base, "goodsIds", "G1:2:NOPE:5.00:3.00"), "商品规格有误" },
        { "no style for a styled goods", with(base, "goodsIds", "G1:2::5.00:3.00"), "商品规格有误" },
    };
    // G3 belongs to S2, which is refused as well, yet its case expects the off-the-shelf message.
    for (auto& each : cases) {
        auto reply = send(each.form);
        EXPECT_EQ(reply["result"], "0") << each.name;
        EXPECT_EQ(reply["errorMsg"], each.errorMsg) << each.name;
    }
    // No refusal recorded a sub-order or an order.
    EXPECT_TRUE(submit->allSubOrders().empty());
    EXPECT_TRUE(orders->orders().empty());

    // The same sub-order twice is one order, and its number under another main number is refused.
    auto first = send(base);
    EXPECT_EQ(first["result"], "1");
    EXPECT_EQ(send(base)["orderId"], first["orderId"]);
    EXPECT_EQ(send(with(base, "mOrderNo", "M4"))["errorMsg"], "订单已提交");
    // base spent C1 and took G1's special unit, so this one uses C2 at full price.
    EXPECT_EQ(send(with(atFullPrice("M4", "S41"), "couponsId", "C2"))["result"], "1");
    // A lifted refusal lets the seller's orders in.
    submit->refuseSeller("S2", "");
    // cases[15] is the scripted seller's form, so moving cases in the list changes what this
    // sends. The three orders are base, S41 and this one.
    EXPECT_EQ(send(cases[15].form)["result"], "1");
    EXPECT_EQ(orders->orders().size(), 3u);
}

// What a real service refuses before it keeps anything: texts that are not UTF-8 or hold NUL or control
// characters (in any field, read or not), and texts past their bounds.
TEST_F(OrderSubmitServiceTest, RefusesTextsARealServiceWouldNotKeep)
{
    struct Case {
        const char* name;
        const char* key;
        std::string value;
        std::string errorMsg;
    };
    // fifty is the longest receiver kept. twoHundred is 200 characters of three UTF-8 bytes each,
    // 600 bytes, and the remark bound below is met at 200 characters, so it counts characters, not
    // bytes.
    const std::string fifty(50, 'a');
    std::string twoHundred;
    for (int i = 0; i < 200; ++i)
        twoHundred += "字";
    // Strings holding a NUL are built with an explicit length, 7 bytes for 张, the NUL and 三, or
    // the NUL would end them; 3 << 20 bytes is 3 MB. Each case changes one field of a valid
    // sub-order and gets its own number ST<n> under MT.
    const Case cases[] = {
        { "NUL in the receiver", "receiveName", std::string("张\0三", 7), "请求含有无效字符" },
        { "a control character in the remark", "content", "放门口\x01", "请求含有无效字符" },
        { "DEL in the address", "address", "阳光花园\x7F", "请求含有无效字符" },
        { "a broken sequence", "receiveName", "\xC3\x28", "请求含有无效字符" },
        { "a lone continuation byte", "projectName", "\x80", "请求含有无效字符" },
        { "an overlong slash", "address", "\xC0\xAF", "请求含有无效字符" },
        { "a surrogate", "receiveName", "\xED\xA0\x80", "请求含有无效字符" },
        { "past U+10FFFF", "receiveName", "\xF4\x90\x80\x80", "请求含有无效字符" },
        { "a cut sequence", "receiveName", "张\xE4\xB8", "请求含有无效字符" },
        { "a field nobody reads", "rst", std::string("x\0", 2), "请求含有无效字符" },
        { "3 MB of receiver", "receiveName", std::string(3 << 20, 'a'), "请求内容过长" },
        { "a line break in the receiver", "receiveName", "张\n三", "收货人含有无效字符" },
        { "a tab in the phone", "receiveTelphone", "138\t0000", "收货人电话含有无效字符" },
        { "a receiver of 51", "receiveName", fifty + "a", "收货人不能超过50字" },
        { "a remark of 201", "content", twoHundred + "字", "备注不能超过200字" },
        { "a phone of 21", "receiveTelphone", std::string(21, '1'), "收货人电话不能超过20字" },
        { "an address of 201", "address", std::string(201, 'a'), "收货地址不能超过200字" },
    };
    int number = 0;
    for (auto& c : cases) {
        auto subNo = "ST" + std::to_string(++number);
        auto reply = send(with(subOrder("MT", subNo), c.key, c.value));
        EXPECT_EQ(reply["result"], "0") << c.name;
        EXPECT_EQ(reply["errorMsg"], c.errorMsg) << c.name;
    }
    EXPECT_TRUE(orders->orders().empty());
    // C1, named by every refused form, is still usable.
    auto usable = couponIds("1001", "1");
    EXPECT_NE(std::find(usable.begin(), usable.end(), "C1"), usable.end()) << "a refused order spends no coupon";

    // At their bounds, with the line breaks a remark may hold, the texts are kept and the list still reads.
    const std::string remark = "放门口\n\t" + twoHundred.substr(0, 195 * 3);
    auto form = with(with(subOrder("MT", "ST99"), "receiveName", fifty), "content", remark);
    EXPECT_EQ(send(form)["result"], "1");
    auto list = client->Get("/kvtapp/rest/goodsModuleInfo/getOrderList?userId=1001&orderType=0&pageNum=1&perSize=10");
    ASSERT_TRUE(list);
    auto rows = XmlReader::getArrayFromXML(list->body, "crmOrder");
    ASSERT_EQ(rows.size(), 1u);
    // The receiver comes back as linkName and the remark as remarks, line break and tab included.
    EXPECT_EQ(rows[0]["linkName"], fifty);
    EXPECT_EQ(rows[0]["remarks"], remark);
}

TEST_F(OrderSubmitServiceTest, TheOrderDetailNamesTheKindOfItsCoupon)
{
    // The order detail module is built here over the orders module and a suggestion module, and
    // its routes join the fixture's server.
    operatorstub::SuggestionService files(dataDir);
    operatorstub::OrderDetailService details(*orders, files);
    details.install(server);
    struct Case {
        const char* name;
        Form changes;
        std::string cpType;
    };
    // G1 x2 at its full price costs 10.00 with delivery 5.00 (the special unit is had by the first order).
    const Case cases[] = {
        { "a welfare coupon", {}, "5" },
        { "a discount coupon", { { "couponsId", "C5" }, { "couponsMoney", "1.50" }, { "payMoney", "13.50" } }, "2" },
        { "no coupon", { { "couponsId", "" }, { "couponsMoney", "0.00" }, { "payMoney", "15.00" } }, "" },
    };
    // Every case is resident 1001 at full price, 10.00 of goods and 5.00 delivery. C5 pays 85% of
    // the 10.00, which is 1.50 off and 13.50 to pay; no coupon leaves 15.00. cpType is the named
    // coupon's ticketstype, and empty when there is none.
    int number = 0;
    for (auto& c : cases) {
        auto suffix = std::to_string(++number);
        // Each case gets its own main and sub-order numbers, MK<n> and SK<n>.
        auto form = atFullPrice("MK" + suffix, "SK" + suffix);
        for (auto& [key, value] : c.changes)
            form = with(form, key, value);
        auto accepted = send(form);
        ASSERT_EQ(accepted["result"], "1") << c.name << ": " << accepted["errorMsg"];
        auto detail = client->Get(
            "/" + std::string(operatorstub::OrderDetailService::kDetailPath) + "?orderId=" + accepted["orderId"]);
        ASSERT_TRUE(detail);
        auto records = XmlReader::getArrayFromXML(detail->body, "crmOrder");
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0]["cpType"], c.cpType) << c.name;
    }
}

TEST_F(OrderSubmitServiceTest, TheStandInPricesCouponsAndDeliveryItself)
{
    struct Case {
        const char* name;
        Form changes;
        std::string result, errorMsg;
    };
    // G1 x2 costs 8.00 (its special unit 3.00 and one at 5.00), home delivery 5.00; G1 x21 costs 103.00. Each
    // case is another resident's, who has not had the special unit yet.
    const Case cases[] = {
        { "a discount with no coupon", { { "couponsId", "" } }, "0", "订单金额有误" },
        { "the whole amount taken off with no coupon",
            { { "couponsId", "" }, { "couponsMoney", "119.70" }, { "payMoney", "0.00" } }, "0", "订单金额有误" },
        { "a 30.00 coupon claimed as 119.70",
            { { "goodsIds", "G1:21:红:5.00:3.00" }, { "couponsId", "C3" }, { "couponsMoney", "119.70" },
                { "payMoney", "0.00" } },
            "0", "订单金额有误" },
        { "a coupon below its threshold",
            { { "couponsId", "C3" }, { "couponsMoney", "30.00" }, { "payMoney", "0.00" } }, "0", "订单金额有误" },
        { "a welfare coupon claimed for more", { { "couponsMoney", "5.00" }, { "payMoney", "8.00" } }, "0",
            "订单金额有误" },
        { "another seller's coupon", { { "couponsId", "C4" }, { "couponsMoney", "3.00" }, { "payMoney", "10.00" } },
            "0", "优惠券不可用" },
        { "a used coupon", { { "couponsId", "C7" }, { "couponsMoney", "3.00" }, { "payMoney", "10.00" } }, "0",
            "优惠券不可用" },
        { "a coupon nobody holds", { { "couponsId", "C404" } }, "0", "优惠券不可用" },
        { "a welfare coupon with another kind", { { "couponsId", "C1,C5" } }, "0", "优惠券不可用" },
        { "home delivery for nothing", { { "sendMoney", "0.00" }, { "payMoney", "6.00" } }, "0", "订单金额有误" },
        { "a delivery method the goods do not offer", { { "deliveryType", "专车" } }, "0", "配送方式有误" },
        { "85% paid of 8.00", { { "couponsId", "C5" }, { "couponsMoney", "1.20" }, { "payMoney", "11.80" } }, "1", "" },
        { "buy one, get one", { { "couponsId", "C6" }, { "couponsMoney", "5.00" }, { "payMoney", "8.00" } }, "1", "" },
        { "two welfare coupons", { { "couponsId", "C1,C2" }, { "couponsMoney", "4.00" }, { "payMoney", "9.00" } }, "1",
            "" },
        { "30.00 off 103.00",
            { { "goodsIds", "G1:21:红:5.00:3.00" }, { "couponsId", "C3" }, { "couponsMoney", "30.00" },
                { "payMoney", "78.00" } },
            "1", "" },
        { "a welfare coupon worth more than all",
            { { "couponsId", "C8" }, { "couponsMoney", "13.00" }, { "payMoney", "0.00" } }, "1", "" },
        { "delivery as the buy-now page shows it",
            { { "couponsId", "" }, { "deliveryType", "送货上门 ¥5.00" }, { "couponsMoney", "0.00" },
                { "payMoney", "13.00" } },
            "1", "" },
        { "no delivery method chosen on the buy-now page",
            { { "couponsId", "" }, { "deliveryType", "请选择配送方式" }, { "sendMoney", "0.0" },
                { "couponsMoney", "0.00" }, { "payMoney", "8.00" } },
            "1", "" },
        { "picked up in the store",
            { { "couponsId", "" }, { "deliveryType", "到店自提" }, { "sendMoney", "0.00" }, { "couponsMoney", "0.00" },
                { "payMoney", "8.00" } },
            "1", "" },
    };
    int number { 0 };
    // With 8.00 of goods and 5.00 delivery, C5 keeps 85% of the goods, 6.80, so 1.20 comes off and
    // 11.80 is paid. C6 frees the 5.00 unit, leaving 8.00. C1 and C2 make 4.00 off, leaving 9.00.
    // G1 x21 is 103.00, less C3's 30.00, plus delivery: 78.00. C8 takes all 13.00.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases are numbered from 1 in list order, so the second and third, whose claims leave
        // 0.00 to pay, are M7-2 and M7-3.
        auto made = numbered(subOrder, "7", ++number, c.changes);
        auto& form = made.form;
        // The delivery method may carry the fee the buy-now page shows after its name. The page's
        // no-choice text is accepted as no delivery, with sendMoney 0.0 and 8.00 to pay, and
        // pickup in the store costs 0.00.
        auto reply = send(form);
        EXPECT_EQ(reply["result"], c.result);
        EXPECT_EQ(reply["errorMsg"], c.errorMsg);
        if (c.result != "1")
            continue;
        // The order keeps the amounts the stand-in worked out, which its payment is measured against.
        auto recorded = orders->order(reply["orderId"]);
        ASSERT_TRUE(recorded);
        // Returns the form's value for key, or "" when the form has none.
        auto sent = [&](const char* key) {
            for (auto& [name, value] : form) {
                if (name == key)
                    return value;
            }
            return std::string();
        };
        EXPECT_EQ(recorded->fields["money"], sent("payMoney"));
        EXPECT_EQ(recorded->fields["couponsMoney"], sent("couponsMoney"));
        // Every coupon named took money off, so the order spent each of them.
        EXPECT_EQ(recorded->fields["couponsId"], sent("couponsId"));
        std::vector<std::string> named;
        std::stringstream ids(sent("couponsId"));
        for (std::string id; std::getline(ids, id, ',');)
            named.push_back(id);
        // The sent couponsId is split on commas and compared in order with what was spent; an
        // empty couponsId gives an empty list.
        EXPECT_EQ(coupons->couponsSpentFor(made.resident, made.subNo), named);
    }
    // The last eight cases are accepted, one sub-order each.
    EXPECT_EQ(submit->allSubOrders().size(), 8u);
    // A refused claim made no order that a payment notice could mark paid.
    EXPECT_EQ(pay("M7-2")["result"], "0");
    // These two claimed 0.00 to pay, which an accepted order would have been paid at without the
    // wallet.
    EXPECT_EQ(pay("M7-3")["result"], "0");
}

TEST_F(OrderSubmitServiceTest, AMainNumberIsItsFirstResidentsAndItsPaymentPaysOnce)
{
    ASSERT_EQ(send(subOrder("M1", "S11"))["result"], "1");
    // The line pays M1 11.00, exactly the amount of S11.
    walletPaid("alipay M1 11.00");
    // Resident 1100 uses 1001's numbers: as the main number, as its own number, or 1001's sub-order number as main.
    auto byOther
        = [](Form form) { return with(with(with(form, "userId", "1100"), "couponsId", ""), "couponsMoney", "0.00"); };
    struct Case {
        const char* name;
        Form form;
    };
    // Resident 1100 names no coupon and has not had the special unit, so 8.00 + 5.00 makes 13.00
    // to pay, and each case differs from a valid one only in the number it reuses.
    const Case others[] = {
        { "under the main number", with(byOther(subOrder("M1", "S12")), "payMoney", "13.00") },
        { "the main number as its own", with(byOther(subOrder("M2", "M1")), "payMoney", "13.00") },
        { "a sub-order's number as main", with(byOther(subOrder("S11", "S13")), "payMoney", "13.00") },
    };
    for (auto& each : others) {
        auto reply = send(each.form);
        EXPECT_EQ(reply["result"], "0") << each.name;
        EXPECT_EQ(reply["errorMsg"], "订单号已被使用") << each.name;
    }
    // The payment still goes to 1001's S11 alone.
    EXPECT_EQ(pay("M1")["result"], "1");
    for (auto& order : orders->orders())
        EXPECT_EQ(order.owner, "1001");

    // A later sub-order of the same resident under the paid number is not paid by that payment again.
    auto later = send(
        with(with(with(atFullPrice("M1", "S14"), "couponsId", ""), "couponsMoney", "0.00"), "payMoney", "15.00"));
    // The later sub-order, at full price with no coupon, is 15.00 under the already paid M1.
    ASSERT_EQ(later["result"], "1");
    // The one payment was spent on S11, so M1 now answers unpaid.
    EXPECT_EQ(pay("M1")["result"], "0");
    EXPECT_EQ(orders->order(later["orderId"])->fields.at("ifPay"), "0");
    // One ledger line makes one payment, and it paid one order.
    auto payments = orders->payments();
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].paidOrderIds.size(), 1u);
}

TEST_F(OrderSubmitServiceTest, APaymentPaysWhatItTookOnceAcrossBothWallets)
{
    weChatPay->addMerchant("wxapp", "1900", "key");
    weChatPay->install(server);
    // Asks the WeChat route for a prepay id for trade, with total_fee in cents, and cuts it from
    // the CDATA after prepay_id. The marker "<prepay_id><![CDATA[" is 20 characters long, so the
    // id runs from at + 20 up to the next ']'.
    auto prepay = [&](const std::string& trade, const std::string& fee) {
        std::map<std::string, std::string> fields { { "appid", "wxapp" }, { "mch_id", "1900" }, { "nonce_str", "n" },
            { "body", "b" }, { "out_trade_no", trade }, { "total_fee", fee }, { "trade_type", "APP" } };
        fields["sign"] = operatorstub::WeChatPayService::sign(fields, "key");
        std::string xml = "<xml>";
        for (auto& [key, value] : fields)
            xml += "<" + key + ">" + value + "</" + key + ">";
        auto reply = client->Post("/pay/unifiedorder", xml + "</xml>", "text/xml");
        auto at = reply ? reply->body.find("<prepay_id><![CDATA[") : std::string::npos;
        EXPECT_NE(at, std::string::npos);
        return at == std::string::npos ? std::string()
                                       : reply->body.substr(at + 20, reply->body.find(']', at) - at - 20);
    };
    // Cancels without reading the answer; the case checks only that the closed order is then
    // refused payment.
    auto cancel = [&](const std::string& orderId) {
        client->Post(
            "/" + std::string(OrderService::kCancelPath), "orderId=" + orderId, "application/x-www-form-urlencoded");
    };
    // Each case: a sub-order of 15.00 (G1 at its full price, no coupon) under its own main number, what the wallets
    // paid, the notice's answer.
    struct Case {
        const char* name;
        std::vector<std::string> ledger; // "%" stands for the main number
        bool cancelledFirst;
        const char* result;
    };
    // Every case is resident 1001 at full price, 10.00 + 5.00 = 15.00, so an alipay amount must be
    // exactly 15.00 and a WeChat fee exactly 1500. In the mixed case the short alipay line comes
    // first, and the WeChat line for the same main number is the duplicate counted below.
    const Case cases[] = {
        { "a cent short", { "alipay % 14.99" }, false, "0" },
        { "a cent over", { "alipay % 15.01" }, false, "0" },
        { "its due", { "alipay % 15.00" }, false, "1" },
        { "its due by WeChat", { "wechat 1500" }, false, "1" },
        { "WeChat a cent short", { "wechat 1499" }, false, "0" },
        { "short by Alipay, then its due by WeChat", { "alipay % 14.00", "wechat 1500" }, false, "0" },
        { "a closed order", { "alipay % 15.00" }, true, "0" },
    };
    int number { 0 };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own main number MW<n> and sub-order SW<n>.
        auto mainNo = "MW" + std::to_string(++number);
        auto reply = send(with(
            with(with(atFullPrice(mainNo, "SW" + std::to_string(number)), "couponsId", ""), "couponsMoney", "0.00"),
            "payMoney", "15.00"));
        ASSERT_EQ(reply["result"], "1");
        if (c.cancelledFirst)
            cancel(reply["orderId"]);
        for (auto line : c.ledger) {
            // A wechat line becomes the prepay id of a unified order for the main number, using
            // the fee that follows "wechat ", which is 7 characters long. Any other line gets the
            // main number in place of its first %.
            if (line.starts_with("wechat "))
                line = "wechat " + prepay(mainNo, line.substr(7));
            else
                line.replace(line.find('%'), 1, mainNo);
            walletPaid(line);
        }
        EXPECT_EQ(pay(mainNo)["result"], c.result);
        EXPECT_EQ(orders->order(reply["orderId"])->fields.at("ifPay"), std::string(c.result) == "1" ? "1" : "0");
    }
    // The trade paid by both wallets counts once: its second payment pays nothing and stays a duplicate.
    auto payments = orders->payments();
    // Only the mixed case paid one trade twice, so exactly one payment is a duplicate.
    auto both = std::count_if(payments.begin(), payments.end(), [](auto& each) { return each.duplicate; });
    EXPECT_EQ(both, 1);
    for (auto& each : payments)
        EXPECT_TRUE(!each.duplicate || each.paidOrderIds.empty());
}

TEST_F(OrderSubmitServiceTest, ASubmissionSentAgainIsAnsweredWithItsOrder)
{
    auto first = send(subOrder("M9", "S91"));
    ASSERT_EQ(first["result"], "1");
    // Its reply was lost, or the app ended before it came: the same submission, sent again, even once the
    // coupon it spent is gone and the seller has stopped taking orders, is the same order.
    submit->refuseSeller("S1", "商家休息中");
    // The seller is now refused and C1 was spent by the first submission, yet each repeat answers
    // with the first order's id and number.
    for (int again = 0; again < 2; ++again) {
        auto repeat = send(subOrder("M9", "S91"));
        EXPECT_EQ(repeat["result"], "1");
        EXPECT_EQ(repeat["orderId"], first["orderId"]);
        EXPECT_EQ(repeat["orderNo"], "S91");
    }
    EXPECT_EQ(orders->orders().size(), 1u);
    EXPECT_EQ(submit->allSubOrders().size(), 1u);
    // Anything else under a number already used is not that submission.
    struct Case {
        const char* name;
        Form form;
    };
    // Each of these reuses sub-order number S91 but differs in resident, main number, goods or
    // amount, so none matches the recorded submission.
    const Case others[] = {
        { "another resident", with(subOrder("M9", "S91"), "userId", "1002") },
        { "another main number", subOrder("M10", "S91") },
        { "other goods", with(subOrder("M9", "S91"), "goodsIds", "G1:3:红:5.00:3.00") },
        { "another amount", with(subOrder("M9", "S91"), "payMoney", "10.00") },
    };
    for (auto& each : others) {
        auto reply = send(each.form);
        EXPECT_EQ(reply["result"], "0") << each.name;
        EXPECT_EQ(reply["errorMsg"], "订单已提交") << each.name;
    }
    EXPECT_EQ(orders->orders().size(), 1u);
}

TEST_F(OrderSubmitServiceTest, ACouponIsSpentOnlyWhenItTakesMoneyOffAndComesBackWhenItsOrderIsCancelled)
{
    struct Case {
        const char* name;
        Form changes;
        std::vector<std::string> spent;
    };
    // G1 x2 at its full price costs 10.00, x3 15.00; home delivery 5.00. Each case is another resident's.
    const Case cases[] = {
        { "30.00 off from 100.00, on 10.00",
            { { "couponsId", "C3" }, { "couponsMoney", "0.00" }, { "payMoney", "15.00" } }, {} },
        { "3.00 off above 10.00, which only goods and delivery pass",
            { { "couponsId", "C9" }, { "couponsMoney", "0.00" }, { "payMoney", "15.00" } }, {} },
        { "3.00 off above 10.00, on 15.00",
            { { "goodsIds", "G1:3:红:5.00" }, { "couponsId", "C9" }, { "couponsMoney", "3.00" },
                { "payMoney", "17.00" } },
            { "C9" } },
        { "a welfare coupon after one that covered everything",
            { { "couponsId", "C8,C1" }, { "couponsMoney", "15.00" }, { "payMoney", "0.00" } }, { "C8" } },
    };
    // C3 needs 100.00 of goods, and C9's 10.00 is not passed by goods of exactly 10.00 even with
    // 5.00 delivery making 15.00, so neither takes anything off or is spent. Three units are 15.00
    // of goods, so C9 takes 3.00: 15.00 + 5.00 - 3.00 = 17.00. C8's 20.00 covers all 15.00,
    // leaving C1 nothing to take, so C1 stays unspent.
    int number { 0 };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Series 6 gives main number M6-<n>, sub-order S6<n> and resident R<n>.
        auto [form, resident, subNo] = numbered(atFullPrice, "6", ++number, c.changes);
        auto reply = send(form);
        ASSERT_EQ(reply["result"], "1") << reply["errorMsg"];
        auto recorded = orders->order(reply["orderId"]);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(coupons->couponsSpentFor(resident, subNo), c.spent);
        EXPECT_EQ(recorded->fields["couponsId"], c.spent.empty() ? "" : c.spent.front()) << "the spent ones";
        auto used = couponIds(resident, "2");
        EXPECT_EQ(used.size(), 1 + c.spent.size()) << "C7, used from the start, and the spent ones";

        // Cancelled before it is paid, the order gives its coupons back, and they no longer pay it.
        EXPECT_EQ(cancel(reply["orderId"]), "1");
        EXPECT_TRUE(coupons->couponsSpentFor(resident, subNo).empty());
        EXPECT_EQ(couponIds(resident, "2"), std::vector<std::string> { "C7" });
        EXPECT_EQ(pay(subNo)["result"], "0");
        EXPECT_EQ(send(with(form, "sOrderNo", subNo + "-again"))["result"], "1") << "the same coupons serve again";
    }
}

TEST_F(OrderSubmitServiceTest, TheSpecialUnitIsSoldOncePerResident)
{
    // A cart module is built here over the fixture's goods, with one G1 line in project 7 for each
    // of 1001 and 1002.
    operatorstub::CartService carts(dataDir, *goods);
    carts.install(server);
    const std::vector<operatorstub::CartService::Line> cart { { "7", "G1", "红", 1, {} } };
    carts.setCart("1001", cart);
    carts.setCart("1002", cart);
    // What each reply that carries goods says of G1's special unit, to a resident (or to nobody).
    auto answers = [&](const std::string& userId) {
        // Collects specialOfferBuy for G1, in order, from the goods detail, the category list, the
        // recommended floors (whose GoodsList is a JSON text) and the cart of project 7. An empty
        // userId has no cart, so its cart flag is absent.
        std::vector<std::string> flags;
        auto records = [&](const std::string& path, const std::string& query, const char* element) {
            auto reply = client->Get("/kvtapp/rest/goodsModuleInfo/" + path + "?" + query + "&userId=" + userId);
            return reply ? XmlReader::getArrayFromXML(reply->body, element) : RecordList {};
        };
        for (auto& goods : records("getGoodsDetail", "goodsId=G1", "goods"))
            flags.push_back("detail " + goods["specialOfferBuy"]);
        for (auto& goods : records("getGoodsByCategoryAndSort", "moduleType=1&searchType=0", "goods")) {
            if (goods["goodsId"] == "G1")
                flags.push_back("list " + goods["specialOfferBuy"]);
        }
        for (auto& floor : records("getGoodsByCategoryRec", "recType=4", "result")) {
            for (auto& goods : nlohmann::json::parse(floor["GoodsList"])) {
                if (goods["goodsId"] == "G1")
                    flags.push_back("floor " + goods["specialOfferBuy"].get<std::string>());
            }
        }
        for (auto& goods : records("getShoppingsDetail", "projectId=7", "goods"))
            flags.push_back("cart " + goods["specialOfferBuy"]);
        return flags;
    };
    const std::vector<std::string> notBought { "detail 0", "list 0", "floor 0", "cart 0" };
    EXPECT_EQ(answers("1001"), notBought);

    // Submitting with the special unit marks it bought for 1001 alone.
    ASSERT_EQ(send(subOrder("M8", "S81"))["result"], "1");
    EXPECT_TRUE(goods->specialOfferBought("1001", "G1"));
    EXPECT_EQ(answers("1001"), (std::vector<std::string> { "detail 1", "list 1", "floor 1", "cart 1" }));
    EXPECT_EQ(answers("1002"), notBought);
    EXPECT_EQ(answers(""), (std::vector<std::string> { "detail 0", "list 0", "floor 0" })) << "nobody has no cart";

    // A second special unit is refused; the goods at its full price is not.
    auto again = send(with(subOrder("M8", "S82"), "couponsId", "C2"));
    // C1 went with S81, so the second try names C2. The special price is refused as changed, while
    // the full price is accepted.
    EXPECT_EQ(again["result"], "0");
    EXPECT_EQ(again["errorMsg"], "商品价格已变动");
    EXPECT_EQ(send(with(atFullPrice("M8", "S83"), "couponsId", "C2"))["result"], "1");

    // Another resident has one special unit too, on one line of one order.
    auto twoLines = with(
        with(with(with(subOrder("M9", "S91"), "userId", "1002"), "goodsIds", "G1:1:红:5.00:3.00,G1:1:蓝:5.00:3.00"),
            "couponsId", ""),
        "couponsMoney", "0.00");
    // Two lines each claim the 3.00 unit: 3.00 + 3.00 + 5.00 delivery = 11.00 with no coupon,
    // refused because a resident gets only one special unit.
    auto refused = send(with(twoLines, "payMoney", "11.00"));
    EXPECT_EQ(refused["result"], "0");
    EXPECT_EQ(refused["errorMsg"], "商品价格已变动");
    EXPECT_FALSE(goods->specialOfferBought("1002", "G1"));
    // One special unit with C1 is accepted for 1002, and 1002's detail then shows it bought.
    EXPECT_EQ(send(with(subOrder("M9", "S92"), "userId", "1002"))["result"], "1");
    EXPECT_EQ(answers("1002")[0], "detail 1");
}

// A submission is whole or none: one that is refused spends no coupon and takes no special unit, and an
// accepted one that is cancelled before it is paid gives both back.
TEST_F(OrderSubmitServiceTest, ARefusedSubmissionSpendsNothingAndACancelledOneGivesItsSpecialUnitBack)
{
    // Resident 1002 takes main number MX first, at full price.
    ASSERT_EQ(send(with(atFullPrice("MX", "SX1"), "userId", "1002"))["result"], "1");
    struct Case {
        const char* name;
        Form form;
        const char* errorMsg;
    };
    const Case refusals[] = {
        { "a main number another resident uses", subOrder("MX", "S1-1"), "订单号已被使用" },
        { "a discount the coupon does not give",
            with(with(subOrder("MR2", "S1-2"), "couponsMoney", "1.00"), "payMoney", "12.00"), "订单金额有误" },
        { "a coupon named twice", with(subOrder("MR3", "S1-3"), "couponsId", "C1,C1"), "优惠券不可用" },
    };
    for (auto& c : refusals) {
        SCOPED_TRACE(c.name);
        auto reply = send(c.form);
        EXPECT_EQ(reply["result"], "0");
        EXPECT_EQ(reply["errorMsg"], c.errorMsg);
        // After each refusal 1001 has only C7 used, and the special unit is still untaken.
        EXPECT_EQ(couponIds("1001", "2"), std::vector<std::string> { "C7" }) << "no coupon spent";
        EXPECT_FALSE(goods->specialOfferBought("1001", "G1")) << "no special unit taken";
    }

    auto accepted = send(subOrder("M1", "S1-4"));
    ASSERT_EQ(accepted["result"], "1") << accepted["errorMsg"];
    EXPECT_TRUE(goods->specialOfferBought("1001", "G1"));
    EXPECT_EQ(send(subOrder("M1", "S1-5"))["errorMsg"], "商品价格已变动") << "one special unit a resident";
    // Cancelling the unpaid S1-4 gives back its special unit and C1.
    EXPECT_EQ(cancel(accepted["orderId"]), "1");
    EXPECT_FALSE(goods->specialOfferBought("1001", "G1")) << "the cancelled order's special unit is back";
    EXPECT_EQ(couponIds("1001", "2"), std::vector<std::string> { "C7" }) << "and its coupon";
    auto detail = client->Get("/kvtapp/rest/goodsModuleInfo/getGoodsDetail?goodsId=G1&userId=1001");
    ASSERT_TRUE(detail);
    auto shown = XmlReader::getArrayFromXML(detail->body, "goods");
    ASSERT_EQ(shown.size(), 1u);
    // The goods detail shows the unit as not bought again.
    EXPECT_EQ(shown[0]["specialOfferBuy"], "0");
    EXPECT_EQ(send(subOrder("M1", "S1-6"))["result"], "1") << "the special unit serves another order";
    // A paid order keeps its special unit.
    walletPaid("alipay S1-6 11.00");
    // The ledger line pays S1-6 its 11.00, and once paid the order keeps the unit.
    ASSERT_EQ(pay("S1-6")["result"], "1");
    EXPECT_TRUE(goods->specialOfferBought("1001", "G1"));
}

}
