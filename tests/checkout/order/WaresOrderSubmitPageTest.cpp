/*
 * Tests the buy-now order page for one goods: how it shows the goods and contact, and how it
 * prices units, special offers, coupons and delivery. It also checks that bad input is refused
 * before sending and that submitting leads to payment. The fixture answers the default contact,
 * house list, submission and payment from the stub server. It reads defaultContact and payReply at
 * request time, so a test can change them before open(). SetUp also installs Screens factories
 * that build real result and pay-method pages, so tests can inspect what the page pushes. Each
 * test opens a fresh stack over the shared goods record, and the page writes the quantity back
 * into that record.
 */
#include "app/Screens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/coupons/Coupon.h"
#include "checkout/order/ExpressTypeModel.h"
#include "checkout/order/WaresOrderSubmitViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "mall/WaresDetail.h"
#include "platform/ui/Button.h"
#include "tests/checkout/CartPageFixture.h"

#include <nlohmann/json.hpp>

#include <atomic>

namespace {

using namespace carttest;

// Paths of the submission, payment, default contact and house list services the fixture answers.
constexpr const char* kSubmitPath = "kvtapp/rest/goodsModuleInfo/uploadOrderDetailForGoodsModel";
constexpr const char* kPayPath = "kvtapp/rest/goodsModuleInfo/payOrderByOrderNo";
constexpr const char* kDefaultPath = "kvtapp/rest/crmServiceInfo/crmDefaultLocation";
constexpr const char* kHousesPath = "kvtapp/rest/crmServiceInfo/getBuildLocation";

// Wraps a body in an XML declaration and a root element, the shape every scripted reply takes; an
// empty body gives an empty root.
operatorstub::Reply xml(const std::string& body)
{
    operatorstub::Reply reply;
    reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>" + body + "</root>";
    return reply;
}

// Coupon from a kind code, a value, an optional threshold and an id. As the case names below show,
// kind 1 is cash, 2 discount, 4 buy-and-get and 5 welfare.
std::shared_ptr<Coupon> coupon(const std::string& kind, const std::string& value, const std::string& threshold = "",
    const std::string& id = "c1")
{
    auto made = std::make_shared<Coupon>();
    made->setCpId(id);
    made->setTicketstype(kind);
    made->setPreferentialPrice(value);
    made->setConditionsPrice(threshold);
    return made;
}

// Delivery method from id, name and price fields, always with id e1.
ExpressTypeModel express(const std::string& name, const std::string& price)
{
    ExpressTypeModel made;
    made.initWithArray({ "e1", name, price });
    return made;
}

// The buy-now page of a goods at 12.80 (seller S1, stock 10) for the demo resident, whose default contact
// the server answers; the submission and payment replies are scripted by each test.
class WaresOrderSubmitPage : public CartPageFixture {
protected:
    void SetUp() override
    {
        CartPageFixture::SetUp();
        // Result pages keep the arguments the page passes, so tests read eFromViewID, title,
        // description and coupon text off the pushed page.
        Screens::shared().commitResult = [](int from, const std::string& title, const std::string& desc) {
            auto page = std::make_shared<CommitResultViewController>();
            page->setEFromViewID(from);
            page->setResultTitle(title);
            page->setResultDesc(desc);
            return page;
        };
        Screens::shared().commitResultWithCoupons
            = [](int from, const std::string& title, const std::string& desc, const std::string& coupons) {
                  auto page = std::make_shared<CommitResultViewController>();
                  page->setEFromViewID(from);
                  page->setResultTitle(title);
                  page->setResultDesc(desc);
                  page->setCouponsStr(coupons);
                  return page;
              };
        // The pay-method page keeps the amount, both order ids and a weak delegate; tests compare
        // that delegate with the order page.
        Screens::shared().payMethod = [](double amount, const std::optional<std::string>& orderId,
                                          const std::optional<std::string>& daojiaNo,
                                          std::weak_ptr<PayMethodViewDelegate> delegate) {
            auto page = std::make_shared<PayMethodViewController>();
            page->setAmount(amount);
            page->setOrderId(orderId);
            page->setDaojiaNo(daojiaNo);
            page->setDelegate(std::move(delegate));
            return page;
        };
        defaultContact = "<buildingLocation><contactName>李雷</contactName><contactTel>13800138000</contactTel>"
                         "<projectName>阳光花园</projectName><address>3幢2单元801</address></buildingLocation>";
        // Replies are built from the fields when each request arrives, so a change to
        // defaultContact or payReply before open() or submit takes effect.
        server.handle(kDefaultPath, [this](const operatorstub::RecordedRequest&) { return xml(defaultContact); });
        server.handle(kHousesPath, [](const operatorstub::RecordedRequest&) { return xml(""); });
        // By default every submission is accepted.
        answer("<list><result>1</result></list>");
        server.handle(kPayPath, [this](const operatorstub::RecordedRequest&) { return xml(payReply); });
        // The page keeps this record and writes shopGoodsCount back into it as the quantity
        // changes.
        goodsRecord = std::make_shared<WaresDetail>();
        goodsRecord->initWithDictionary(Record { { "goodsId", "101" }, { "goodsName", "富士苹果" },
            { "goodsPrice", "12.80" }, { "sellerId", "S1" }, { "sellerName", "阳光生鲜" }, { "goodsUrl", "goods/apple.jpg" } });
        // The chosen style travels inside goodsIds.
        goodsRecord->selectedStyle = "5斤装";
    }

    // Replaces the submission handler; a delay keeps the order in flight, as the double-tap test
    // needs.
    void answer(const std::string& body, std::chrono::milliseconds delay = {})
    {
        server.handle(kSubmitPath, [body, delay](const operatorstub::RecordedRequest&) {
            auto reply = xml(body);
            reply.delay = delay;
            return reply;
        });
    }

    // Stock is passed as text; a value that is no number counts as too little stock.
    std::shared_ptr<WaresOrderSubmitViewController> open(const std::string& stock = "10")
    {
        auto root = std::make_shared<BaseViewController>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        page = std::make_shared<WaresOrderSubmitViewController>();
        page->setWaresDetail(goodsRecord);
        page->setPaymentTypes({ "在线支付", "货到付款" });
        page->setRemainCount(stock);
        navigation->pushViewController(page, false);
        settle();
        return page;
    }

    std::shared_ptr<ui::ViewController> top() const { return navigation->topViewController(); }

    std::string defaultContact;
    // Default payment reply: accepted, with a coupons list the result page shows unchanged.
    std::string payReply { "<list><result>1</result><coupons>[{\"couponsNum\":1,\"price\":5}]</coupons></list>" };
    std::shared_ptr<WaresDetail> goodsRecord;
    std::shared_ptr<WaresOrderSubmitViewController> page;
};

TEST_F(WaresOrderSubmitPage, ShowsTheGoodsAndTheDefaultContact)
{
    open();
    EXPECT_EQ(page->title(), "提交订单");
    // The quantity lives in the shared goods record and starts at 1.
    EXPECT_EQ(goodsRecord->shopGoodsCount, 1) << "the detail page's record holds the quantity";
    EXPECT_EQ(page->wareName()->text(), "富士苹果");
    EXPECT_EQ(page->unitPrice()->text(), "￥12.80");
    EXPECT_EQ(page->shopTitle()->text(), "阳光生鲜");
    EXPECT_EQ(page->expressLabel()->text(), "全场包邮");
    EXPECT_EQ(page->contactLabel()->text(), "李雷 13800138000");
    EXPECT_EQ(page->addressLabel()->text(), "阳光花园 3幢2单元801");
    // One unit at 12.80 with free delivery.
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "总计￥12.80");
    EXPECT_TRUE(page->specialPriceBg()->isHidden());
    EXPECT_FALSE(page->couponBg()->isHidden());

    page->cartCountButton()->plusBtnClickHandler();
    page->cartCountButton()->plusBtnClickHandler();
    // Two taps raise the count to 3, and the total becomes 3 × 12.80 = 38.40.
    EXPECT_EQ(goodsRecord->shopGoodsCount, 3);
    EXPECT_EQ(page->allWareCount()->text(), "共3件商品");
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "总计￥38.40");
}

TEST_F(WaresOrderSubmitPage, SpecialOfferGoodsTakeNoCouponAndPayTheSpecialUnitOnce)
{
    struct Case {
        const char* bought;
        bool specialRow;
        const char* total; // three units
    };
    // A special price of 10.00 against 12.80 gives the 2.80 shown. Not yet bought: one unit at
    // 10.00 and two at 12.80, 35.60. Already bought: all three at 12.80, 38.40, and the special
    // row hides. In both cases the coupon row hides.
    const Case cases[] = { { "0", true, "总计￥35.60" }, { "1", false, "总计￥38.40" } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.bought);
        goodsRecord->specialOfferStatus = "1";
        goodsRecord->specialOfferBuy = c.bought;
        goodsRecord->specialOfferPrice = "10.00";
        open();
        EXPECT_EQ(page->specialPriceBg()->isHidden(), !c.specialRow);
        EXPECT_TRUE(page->couponBg()->isHidden());
        EXPECT_EQ(page->specialOfferPriceLabel()->text(), "优惠：¥2.80");
        page->cartCountChange(3);
        EXPECT_EQ(page->allGoodsPriceLabel()->text(), c.total);
    }
}

TEST_F(WaresOrderSubmitPage, CouponDiscountsFollowTheirKindAndNeverExceedTheOrder)
{
    struct Case {
        const char* name;
        std::shared_ptr<Coupon> coupon;
        int64_t count;
        bool delivery; // 6.00
        const char* discount;
        const char* total;
    };
    auto buyTwoGetOne = coupon("4", "0");
    buyTwoGetOne->setSupportGoodsIds("101");
    buyTwoGetOne->setBuyNumber("2");
    buyTwoGetOne->setGivenNumber("1");
    auto tenPercentOff = coupon("2", "0");
    tenPercentOff->setDiscount("90");
    // A threshold must be exceeded: two units make 25.60, so a 25.60 threshold gives nothing and
    // 25.59 gives 5.00 off, 20.60. A 100 cash coupon on 12.80 plus 6.00 delivery is cut to 18.80,
    // leaving 0. Welfare takes 15 off that 18.80, leaving 3.80.
    const Case cases[] = {
        { "cash under its threshold", coupon("1", "5", "25.60"), 2, false, "优惠:￥0.00", "总计￥25.60" },
        { "cash over its threshold", coupon("1", "5", "25.59"), 2, false, "优惠:￥5.00", "总计￥20.60" },
        { "cash worth more than goods and delivery", coupon("1", "100"), 1, true, "优惠:￥18.80", "总计￥0.00" },
        { "welfare counts the delivery", coupon("5", "15"), 1, true, "优惠:￥15.00", "总计￥3.80" },
        { "buy two get one, three bought", buyTwoGetOne, 3, false, "优惠:￥12.80", "总计￥25.60" },
        { "buy two get one, two bought", buyTwoGetOne, 2, false, "优惠:￥0.00", "总计￥25.60" },
        { "discount on the goods only", tenPercentOff, 1, true, "优惠:￥1.28", "总计￥17.52" },
    };
    // Buy two get one frees one 12.80 unit only when three are bought: 38.40 − 12.80 = 25.60.
    // Discount 90 takes 10% of the goods alone, 1.28, so the total is 12.80 + 6.00 − 1.28 = 17.52.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Delivery entries are id, name and price joined by the separator shown. A method adds to
        // the total only once it is taken.
        goodsRecord->deliveryType = "e1@tazu@快递@tazu@6.00";
        open();
        if (c.delivery)
            page->takeExpress(express("快递", "6.00"));
        page->cartCountChange(c.count);
        page->takeCoupons({ c.coupon });
        EXPECT_EQ(page->couponLabel()->text(), c.discount);
        EXPECT_EQ(page->allGoodsPriceLabel()->text(), c.total);
        // Whatever the coupon, the total in cents is never below zero.
        EXPECT_GE(page->allGoodsPriceCents(), 0);
    }
}

TEST_F(WaresOrderSubmitPage, SeveralCouponsActAsTheFirstWithTheirSum)
{
    open();
    page->cartCountChange(3);
    clearToast();
    // Only the first coupon's kind is used, with the values summed: the two cash coupons take
    // 13.00 off 38.40, and their ids are joined by commas.
    page->takeCoupons({ coupon("1", "5", "", "a"), coupon("1", "8", "", "b") });
    EXPECT_EQ(page->couponIds(), "a,b");
    EXPECT_EQ(page->couponLabel()->text(), "优惠:￥13.00");
    EXPECT_EQ(lastToast(), "多余金额不退换") << "the sum is above the unit price";
}

TEST_F(WaresOrderSubmitPage, DeliveryMethodsKeepTheFirstOfANameAndSkipEmptyEntries)
{
    // The empty entry between commas is skipped. Of the two entries with the same name, the 6.00
    // one is kept and the 8.00 one dropped. Taking it gives 12.80 + 6.00 = 18.80.
    goodsRecord->deliveryType = "e1@tazu@快递@tazu@6.00,,e2@tazu@快递@tazu@8.00,e3@tazu@自提@tazu@0";
    open();
    std::vector<std::string> offered;
    for (auto& each : page->expressList())
        offered.push_back(each->ExpressTypeName().value_or("") + " " + each->ExpressTypePrice().value_or(""));
    EXPECT_EQ(offered, (std::vector<std::string> { "快递 6.00", "自提 0" }));
    page->takeExpress(*page->expressList().front());
    EXPECT_EQ(page->expressLabel()->text(), "快递 ¥6.00");
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "总计￥18.80");
}

TEST_F(WaresOrderSubmitPage, RefusesBeforeSendingAnything)
{
    struct Case {
        const char* name;
        std::string stock;
        int64_t count;
        std::string contact;
        std::string remark;
        const char* toast;
    };
    // 200 characters are sent as they are (the next test does so), so 201 is the first refused
    // length.
    std::string twoHundred(200, 'a');
    const std::string someone = "<buildingLocation><contactName>李雷</contactName><contactTel>13800138000</contactTel>"
                                "<address>3幢</address></buildingLocation>";
    const Case cases[] = {
        { "more than the stock", "2", 3, someone, "", "库存不足" },
        { "a stock that is no number", "abc", 1, someone, "", "库存不足" },
        { "no contact at all", "10", 1, "", "", "请选择正确的联系方式" },
        { "a contact without phone",
            "10", 1, "<buildingLocation><contactName>李雷</contactName><address>3幢</address></buildingLocation>", "",
            "请选择正确的联系方式" },
        { "a remark of 201 characters", "10", 1, someone, twoHundred + "b", "亲,备注不能超过200字" },
        { "a remark with an emoji", "10", 1, someone, "快点\xF0\x9F\x98\x80", "亲,备注不能包含表情符号" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored last address is removed so it cannot fill in for the scripted default
        // contact.
        foundation::UserDefaults::standard().remove("lastAddress1001");
        defaultContact = c.contact;
        open(c.stock);
        page->cartCountChange(c.count);
        if (!c.remark.empty())
            page->remarks()->setText(c.remark);
        clearToast();
        server.clearRequests();
        // Each case is refused with its toast, and no submission reaches the server.
        page->submitOrderToServer();
        settle();
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_TRUE(server.requestsTo(kSubmitPath).empty());
    }
}

TEST_F(WaresOrderSubmitPage, SendsOneSubOrderAndPaysItsTotal)
{
    goodsRecord->deliveryType = "e1@tazu@快递@tazu@6.00";
    open();
    page->cartCountChange(3);
    page->takeExpress(express("快递", "6.00"));
    page->takeCoupons({ coupon("1", "5", "", "c9") });
    page->remarks()->setText(std::string(200, 'r'));
    // 3 × 12.80 = 38.40, plus 6.00 delivery, minus the 5.00 coupon, gives 39.40. That is sent as
    // payMoney and reaches the pay page as 3940 cents.
    page->submitOrderToServer();
    settle();
    auto sent = server.lastRequestTo(kSubmitPath);
    ASSERT_TRUE(sent);
    // params keep their insertion order, so the full key order is checked.
    std::vector<std::string> keys;
    for (auto& [key, value] : sent->params)
        keys.push_back(key);
    EXPECT_EQ(keys,
        (std::vector<std::string> { "sellerId", "couponsId", "goodsIds", "deliveryType", "content", "userId",
            "userName", "receiveName", "receiveTelphone", "address", "payType", "payMoney", "projectId",
            "projectName", "sendMoney", "mOrderNo", "sOrderNo", "couponsMoney", "payClient", "rst" }));
    EXPECT_EQ(sent->param("sellerId"), "S1");
    EXPECT_EQ(sent->param("couponsId"), "c9");
    // goodsIds is id:count:style:unit price.
    EXPECT_EQ(sent->param("goodsIds"), "101:3:5斤装:12.80");
    EXPECT_EQ(sent->param("deliveryType"), "快递 ¥6.00");
    EXPECT_EQ(sent->param("content"), std::string(200, 'r'));
    EXPECT_EQ(sent->param("userId"), "1001");
    EXPECT_EQ(sent->param("receiveName"), "李雷");
    EXPECT_EQ(sent->param("receiveTelphone"), "13800138000");
    EXPECT_EQ(sent->param("address"), "阳光花园 3幢2单元801");
    EXPECT_EQ(sent->param("payType"), "0");
    EXPECT_EQ(sent->param("payMoney"), "39.40");
    EXPECT_EQ(sent->param("sendMoney"), "6.00");
    EXPECT_EQ(sent->param("couponsMoney"), "5.00");
    EXPECT_EQ(sent->param("payClient"), "2");
    // Main and sub order numbers start with M and S, and the single sub-order's number ends in 1.
    // The page keeps the main number it sent.
    EXPECT_TRUE(sent->param("mOrderNo").value_or("").starts_with("M"));
    EXPECT_TRUE(sent->param("sOrderNo").value_or("").starts_with("S"));
    EXPECT_TRUE(sent->param("sOrderNo").value_or("").ends_with("1"));
    EXPECT_EQ(sent->param("mOrderNo"), page->mOrderNo());

    // A nonzero total pushes the pay-method page for the main order, with the order page as its
    // delegate.
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(top());
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->amountCents(), 3940);
    EXPECT_EQ(pay->orderId(), page->mOrderNo());
    EXPECT_EQ(pay->delegate().get(), static_cast<PayMethodViewDelegate*>(page.get()));

    // After submitting, the contact and address are saved as JSON under a key holding user id
    // 1001.
    auto stored = foundation::UserDefaults::standard().string("lastAddress1001");
    ASSERT_TRUE(stored);
    auto json = nlohmann::json::parse(*stored);
    EXPECT_EQ(json.at("contactName"), "李雷");
    EXPECT_EQ(json.at("contactTel"), "13800138000");
    EXPECT_EQ(json.at("address"), "3幢2单元801");
    EXPECT_EQ(json.at("projectName"), "阳光花园");
}

TEST_F(WaresOrderSubmitPage, TheLastContactStandsInForAMissingDefault)
{
    // With no default contact from the server, this saved JSON fills the contact and address
    // labels.
    foundation::UserDefaults::standard().setString("lastAddress1001",
        R"({"contactName":"韩梅梅","contactTel":"13900139000","address":"5幢101","projectName":"阳光花园"})");
    defaultContact = "";
    open();
    EXPECT_EQ(page->contactLabel()->text(), "韩梅梅 13900139000");
    EXPECT_EQ(page->addressLabel()->text(), "阳光花园 5幢101");
}

TEST_F(WaresOrderSubmitPage, ATotalOfNothingIsPaidAtOnceAndOnlyTheOperatorsWordShowsSuccess)
{
    struct Case {
        const char* name;
        std::string payReply;
        const char* toast;
        bool resultPage;
    };
    // A welfare 100 coupon brings 12.80 to 0.00. The page then calls the payment service itself
    // with the main order number and opens no pay page.
    const Case cases[] = {
        { "confirmed", "<list><result>1</result><coupons>[{\"couponsNum\":1,\"price\":5}]</coupons></list>", "", true },
        { "refused", "<list><result>0</result></list>", "提交订单失败", false },
        { "empty reply", "", "提交订单失败", false },
        { "a list without a result", "<list><coupons>[]</coupons></list>", "提交订单失败", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        payReply = c.payReply;
        open();
        page->takeCoupons({ coupon("5", "100") });
        EXPECT_EQ(page->allGoodsPriceLabel()->text(), "总计￥0.00");
        server.clearRequests();
        clearToast();
        page->submitOrderToServer();
        settle();
        auto paid = server.lastRequestTo(kPayPath);
        ASSERT_TRUE(paid) << "no pay page for a free order";
        EXPECT_EQ(paid->param("orderNo"), page->mOrderNo());
        auto result = std::dynamic_pointer_cast<CommitResultViewController>(top());
        EXPECT_EQ(bool(result), c.resultPage);
        // Only a result of 1 pushes the result page, from view 2, with the reply's coupons text
        // unchanged. A refusal, an empty reply or a list without a result shows the toast and
        // leaves the page on top.
        if (result) {
            EXPECT_EQ(result->eFromViewID(), 2);
            EXPECT_EQ(result->resultTitle(), "支付成功");
            EXPECT_EQ(result->resultDesc(), "您已成功付款:￥0.00");
            EXPECT_EQ(result->couponsStr(), "[{\"couponsNum\":1,\"price\":5}]");
        } else {
            EXPECT_EQ(lastToast(), c.toast);
            EXPECT_EQ(top(), page);
        }
    }
}

TEST_F(WaresOrderSubmitPage, ARefusalShowsTheLastElementsMessage)
{
    struct Case {
        const char* name;
        std::string reply;
        const char* toast;
    };
    // A refusal shows its errorMsg, or else the generic text. With two list elements, the last
    // one's result and message decide.
    const Case cases[] = {
        { "refused with a message", "<list><result>0</result><errorMsg>商家已打烊</errorMsg></list>", "商家已打烊" },
        { "refused without one", "<list><result>0</result></list>", "订单提交失败" },
        { "no element", "", "订单提交失败" },
        { "the last element decides",
            "<list><result>1</result></list><list><result>0</result><errorMsg>库存变化</errorMsg></list>", "库存变化" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.reply);
        open();
        clearToast();
        page->submitOrderToServer();
        settle();
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(top(), page);
    }
}

TEST_F(WaresOrderSubmitPage, ASecondTapWhileTheOrderIsOnItsWaySendsNothing)
{
    // The 300 ms delay keeps the first submission in flight while the second tap arrives.
    answer("<list><result>1</result></list>", std::chrono::milliseconds(300));
    open();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    // The first tap sets isSubmitting at once and the second tap is dropped; the flag clears when
    // the reply is handled and the pay page opens.
    EXPECT_TRUE(page->isSubmitting());
    settle();
    EXPECT_EQ(server.requestsTo(kSubmitPath).size(), 1u);
    EXPECT_FALSE(page->isSubmitting());
    EXPECT_TRUE(std::dynamic_pointer_cast<PayMethodViewController>(top()));
}

TEST_F(WaresOrderSubmitPage, AFailedPaymentShowsTheMainOrderNumber)
{
    open();
    page->submitOrderToServer();
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<PayMethodViewController>(top()));
    // A payment failure pushes the result page from view 3, with the main order number in its
    // description.
    page->paymentFailTodo();
    settle();
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(top());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->eFromViewID(), 3);
    EXPECT_EQ(result->resultTitle(), "支付失败");
    EXPECT_EQ(result->resultDesc(), "订单编号:" + page->mOrderNo());
}

}
