#include "server/OrderSubmitService.h"
#include "app/XmlReader.h"
#include "server/CouponService.h"
#include "server/FavouritesService.h"
#include "server/GoodsService.h"
#include "server/HomeServicesService.h"
#include "server/OrderService.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorTest.h"

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using operatorstub::OrderService;
using operatorstub::OrderSubmitService;

using Form = std::vector<std::pair<std::string, std::string>>;

// The submission and order modules over three goods of two sellers (G1 with a special price of 3.00 for
// its first unit, G3 off the shelf), no seeded orders, and the wallet's ledger in the test's home.
class OrderSubmitServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        auto one = [](const std::string& id, const std::string& seller, const std::string& price,
                       const std::string& shelf, const std::string& special) {
            return "<goods><goodsId>" + id + "</goodsId><goodsName>n" + id + "</goodsName><goodsPrice>" + price
                + "</goodsPrice><sellerId>" + seller + "</sellerId><sellerName>店" + seller
                + "</sellerName><isPutGoods>" + shelf + "</isPutGoods><specialOfferStatus>"
                + (special.empty() ? "0" : "1") + "</specialOfferStatus><specialOfferBuy>0</specialOfferBuy>"
                + "<specialOfferPrice>" + special + "</specialOfferPrice><goodsUrl>p/" + id + ".jpg,p/" + id
                + "-2.jpg</goodsUrl></goods>";
        };
        writeFile(dataDir / "seed" / "goods.xml",
            "<catalogue>" + one("G1", "S1", "5.00", "1", "3.00") + one("G2", "S2", "12.50", "1", "")
                + one("G3", "S2", "1.00", "0", "") + "</catalogue>");
        writeFile(dataDir / "seed" / "orders.xml", "<orders></orders>");
        favourites = std::make_unique<operatorstub::FavouritesService>(dataDir);
        goods = std::make_unique<operatorstub::GoodsService>(dataDir, *favourites);
        weChatPay = std::make_unique<operatorstub::WeChatPayService>(dataDir);
        homeServices = std::make_unique<operatorstub::HomeServicesService>(dataDir);
        orders = std::make_unique<OrderService>(dataDir, *weChatPay, *homeServices);
        orders->setWalletLedger(ledger);
        submit = std::make_unique<OrderSubmitService>(dataDir, *orders, *goods);
        OperatorTest::SetUp();
        orders->install(server);
        submit->install(server);
    }

    // A sub-order of seller S1: G1 x2 with its special unit (3.00 + 5.00) and delivery 5.00, less 2.00.
    static Form subOrder(const std::string& mainNo, const std::string& subNo)
    {
        return { { "sellerId", "S1" }, { "couponsId", "C1" }, { "goodsIds", "G1:2:红:5.00:3.00" },
            { "deliveryType", "送货上门" }, { "content", "放门口" }, { "userId", "1001" }, { "userName", "张三" },
            { "receiveName", "张三" }, { "receiveTelphone", "13800000000" }, { "address", "阳光花园  3幢" },
            { "payType", "0" }, { "payMoney", "11.00" }, { "projectId", "7" }, { "projectName", "阳光花园" },
            { "sendMoney", "5.00" }, { "mOrderNo", mainNo }, { "sOrderNo", subNo }, { "couponsMoney", "2.00" },
            { "payClient", "2" }, { "rst", "x" } };
    }

    static Form with(Form form, const std::string& key, const std::string& value)
    {
        for (auto& [name, text] : form) {
            if (name == key)
                text = value;
        }
        return form;
    }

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
    void walletPaid(const std::string& line) { std::ofstream(ledger, std::ios::app) << line << "\n"; }

    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    std::unique_ptr<operatorstub::FavouritesService> favourites;
    std::unique_ptr<operatorstub::GoodsService> goods;
    std::unique_ptr<operatorstub::WeChatPayService> weChatPay;
    std::unique_ptr<operatorstub::HomeServicesService> homeServices;
    std::unique_ptr<OrderService> orders;
    std::unique_ptr<OrderSubmitService> submit;
};

TEST_F(OrderSubmitServiceTest, SubOrdersAreRecordedAndPaidTogetherUnderTheirMainNumber)
{
    submit->setGiftCoupons(R"([{"couponsNum":1,"price":5}])");
    auto first = send(subOrder("M1", "S11"));
    EXPECT_EQ(first["result"], "1");
    EXPECT_EQ(first["orderNo"], "S11");
    auto second = send({ { "sellerId", "S2" }, { "goodsIds", "G2:1:大:12.50" }, { "userId", "1001" },
        { "receiveName", "张三" }, { "receiveTelphone", "138" }, { "payType", "0" }, { "payMoney", "12.50" },
        { "sendMoney", "0.00" }, { "mOrderNo", "M1" }, { "sOrderNo", "S12" }, { "couponsMoney", "0.00" } });
    EXPECT_EQ(second["result"], "1");
    ASSERT_EQ(submit->subOrders("M1").size(), 2u);

    auto recorded = orders->order(first["orderId"]);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->owner, "1001");
    EXPECT_EQ(recorded->mainOrderNum, "M1");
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
    auto paid = pay("M1");
    EXPECT_EQ(paid["result"], "1");
    EXPECT_EQ(paid["coupons"], R"([{"couponsNum":1,"price":5},{"couponsNum":1,"price":5}])");
    EXPECT_EQ(orders->order(first["orderId"])->fields.at("ifPay"), "1");
    EXPECT_EQ(orders->order(second["orderId"])->fields.at("state"), "待发货");
    EXPECT_EQ(pay("M1")["coupons"], "") << "no second gift";
    EXPECT_EQ(pay("M404")["result"], "0");
    EXPECT_EQ(pay("")["result"], "0");
}

TEST_F(OrderSubmitServiceTest, AnOrderCoveredByCouponsIsPaidWithoutTheWallet)
{
    // C1 is a welfare coupon of 20.00, C2 one of 2.00.
    writeFile(dataDir / "seed" / "coupons.xml",
        "<coupons-seed><coupons><cpId>C1</cpId><ticketstype>5</ticketstype><preferentialPrice>20</preferentialPrice>"
        "</coupons><coupons><cpId>C2</cpId><ticketstype>5</ticketstype><preferentialPrice>2</preferentialPrice>"
        "</coupons></coupons-seed>");
    operatorstub::CouponService coupons(dataDir, *goods);
    submit->setCoupons(coupons);
    orders->setCoupons(coupons);
    auto free = with(with(subOrder("M2", "S21"), "couponsMoney", "13.00"), "payMoney", "0.00");
    ASSERT_EQ(send(free)["result"], "1");
    EXPECT_EQ(pay("M2")["result"], "1");
    // The app's word that a smaller coupon covers everything pays nothing.
    ASSERT_EQ(send(with(with(free, "couponsId", "C2"), "sOrderNo", "S22"))["result"], "1");
    EXPECT_EQ(pay("S22")["result"], "0");
}

TEST_F(OrderSubmitServiceTest, AnAcceptedSubOrderSpendsItsCouponsOnce)
{
    writeFile(dataDir / "seed" / "coupons.xml",
        "<coupons-seed><coupons><cpId>C1</cpId><ticketstype>1</ticketstype><preferentialPrice>2</preferentialPrice>"
        "<state>1</state></coupons><coupons><cpId>C2</cpId><ticketstype>1</ticketstype>"
        "<preferentialPrice>2</preferentialPrice><state>1</state></coupons></coupons-seed>");
    operatorstub::CouponService coupons(dataDir, *goods);
    submit->setCoupons(coupons);
    struct Case {
        const char* name;
        std::string couponsId, subNo;
        const char* result;
    };
    const Case cases[] = {
        { "a coupon the resident does not hold", "C9", "S51", "0" },
        { "one coupon twice in one order", "C1,C1", "S52", "0" },
        { "two usable coupons", "C1,C2", "S53", "1" },
        { "a coupon already spent", "C1", "S54", "0" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = send(with(with(subOrder("M5", c.subNo), "couponsId", c.couponsId), "sOrderNo", c.subNo));
        EXPECT_EQ(reply["result"], c.result);
        if (std::string(c.result) == "0")
            EXPECT_EQ(reply["errorMsg"], "优惠券不可用");
    }
    EXPECT_EQ(coupons.couponsOf("1001", "2").size(), 2u);
    EXPECT_TRUE(coupons.couponsOf("1001", "1").empty());
    EXPECT_EQ(submit->allSubOrders().size(), 1u);
}

TEST_F(OrderSubmitServiceTest, RefusesWhatTheCatalogueAndTheSumsDoNotBear)
{
    submit->refuseSeller("S2", "商家暂停营业");
    struct Case {
        const char* name;
        Form form;
        std::string errorMsg;
    };
    auto base = subOrder("M3", "S31");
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
        { "scripted seller", { { "sellerId", "S2" }, { "goodsIds", "G2:1:大:12.50" }, { "userId", "1001" },
                                 { "receiveName", "a" }, { "receiveTelphone", "1" }, { "payType", "0" },
                                 { "payMoney", "12.50" }, { "sendMoney", "0.00" }, { "mOrderNo", "M3" },
                                 { "sOrderNo", "S32" }, { "couponsMoney", "0.00" } },
            "商家暂停营业" },
        { "off the shelf", { { "sellerId", "S2" }, { "goodsIds", "G3:1::1.00" }, { "userId", "1001" },
                               { "receiveName", "a" }, { "receiveTelphone", "1" }, { "payType", "0" },
                               { "payMoney", "1.00" }, { "sendMoney", "0.00" }, { "mOrderNo", "M3" },
                               { "sOrderNo", "S33" }, { "couponsMoney", "0.00" } },
            "商品已下架" },
    };
    for (auto& each : cases) {
        auto reply = send(each.form);
        EXPECT_EQ(reply["result"], "0") << each.name;
        EXPECT_EQ(reply["errorMsg"], each.errorMsg) << each.name;
    }
    EXPECT_TRUE(submit->allSubOrders().empty());
    EXPECT_TRUE(orders->orders().empty());

    // The same sub-order twice is one order, and so is its number under another main number.
    EXPECT_EQ(send(base)["result"], "1");
    EXPECT_EQ(send(base)["errorMsg"], "订单已提交");
    EXPECT_EQ(send(with(base, "mOrderNo", "M4"))["errorMsg"], "订单已提交");
    EXPECT_EQ(send(with(with(base, "mOrderNo", "M4"), "sOrderNo", "S41"))["result"], "1");
    // A lifted refusal lets the seller's orders in.
    submit->refuseSeller("S2", "");
    EXPECT_EQ(send(cases[15].form)["result"], "1");
    EXPECT_EQ(orders->orders().size(), 3u);
}

}
