/*
 * Drives the group-buy order, ticket, coupon and code endpoints over HTTP against seeded deals and
 * coupons, checking both the replies and the services' own state. The fixture writes the deal and
 * coupon seeds, builds the operator services from the data directory, installs them on the server
 * and points the order service at a wallet ledger file, all before the base SetUp runs. Helpers
 * post or get an operation under kBase and read the named XML element's records. order() builds a
 * submission form, and couponIds reads back which coupons a resident still holds or has spent.
 * Tests that spend coupons give each case its own resident, so earlier cases cannot use up later
 * ones' coupons.
 */
#include "app/RequestRoad.h"
#include "server/CouponService.h"
#include "server/GroupBuyService.h"
#include "server/OperatorServices.h"
#include "server/OrderService.h"
#include "tests/server/OperatorTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using operatorstub::CouponService;
using operatorstub::GroupBuyService;
using operatorstub::OrderService;
using Strings = std::vector<std::string>;

// Every operation the fixture calls is a path under this prefix, both for form posts and for query
// gets.
const std::string kBase = "/kvtapp/rest/goodsModuleInfo/";

// Deal D1 of project 7 at 25.00 on sale until the end of 2099, D2 ended; resident 1001's coupons: a cash
// coupon of 10 above 75, welfare coupons of 30 and 5, buy 2 get 1 of D1, and a used one; a coupon code, a
// gift pack and the support categories of one coupon.
class GroupBuyOrderServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // Both seed files are written before the services are built from dataDir. D2's window
        // closed in 2020, so any submission naming it must be refused.
        writeFile(dataDir / "seed/groupbuys.xml", R"(<groupbuys><project><projectId>7</projectId>
  <goods><goodsId>D1</goodsId><goodsName>保洁三次</goodsName><goodsActualPrice>25</goodsActualPrice>
    <needAppointment>1</needAppointment><supportBack>3</supportBack><sellerId>S1</sellerId>
    <groupBuyStartTime>2020-01-01 00:00:00</groupBuyStartTime><groupBuyEndTime>2099-12-31 22:00:00</groupBuyEndTime></goods>
  <goods><goodsId>D2</goodsId><goodsName>已结束</goodsName><goodsActualPrice>10</goodsActualPrice>
    <groupBuyStartTime>2020-01-01 00:00:00</groupBuyStartTime><groupBuyEndTime>2020-02-01 00:00:00</groupBuyEndTime></goods>
</project></groupbuys>)");
        // OLD has state 2, so it is listed among the used coupons from the start. The code coupon
        // and the gift pack's coupons reach a resident's list only once redeemed.
        writeFile(dataDir / "seed/coupons.xml", R"(<coupons-seed>
  <coupons><cpId>CASH</cpId><cpNo>N1</cpNo><ticketstype>1</ticketstype><preferentialPrice>10</preferentialPrice><conditionsPrice>75</conditionsPrice><state>1</state></coupons>
  <coupons><cpId>W30</cpId><cpNo>N2</cpNo><ticketstype>5</ticketstype><preferentialPrice>30</preferentialPrice><state>1</state></coupons>
  <coupons><cpId>W5</cpId><cpNo>N3</cpNo><ticketstype>5</ticketstype><preferentialPrice>5</preferentialPrice><state>1</state></coupons>
  <coupons><cpId>B2G1</cpId><cpNo>N4</cpNo><ticketstype>4</ticketstype><buyNumber>2</buyNumber><givenNumber>1</givenNumber><supportGoodsIds>D1</supportGoodsIds><state>1</state></coupons>
  <coupons><cpId>OLD</cpId><cpNo>N5</cpNo><ticketstype>5</ticketstype><preferentialPrice>3</preferentialPrice><state>2</state></coupons>
  <codeCoupon><code>CODE1</code><cpId>NEW</cpId><cpNo>N6</cpNo><ticketstype>5</ticketstype><preferentialPrice>8</preferentialPrice><state>1</state></codeCoupon>
  <giftPack><code>PACK@1</code><gift><cpId>G1</cpId><ticketstype>5</ticketstype><state>1</state></gift><gift><cpId>G2</cpId><ticketstype>5</ticketstype><state>1</state></gift></giftPack>
  <support><cpNo>N1</cpNo><spSupport>生鲜</spSupport><fwSupport></fwSupport><tgSupport>团购</tgSupport></support>
</coupons-seed>)");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        // Tests mark an order paid by writing a line with its order number into this file.
        orders().setWalletLedger(ledger);
        OperatorTest::SetUp();
    }

    OrderService& orders() { return services->module<OrderService>(); }
    CouponService& coupons() { return services->module<CouponService>(); }

    // Posts the params as a form or sends them as a query, and expects HTTP 200, reporting the
    // operation's name on failure. It returns the records under element; a missing reply gives an
    // empty list, so callers see a refusal and a transport failure alike as no records.
    RecordList call(const std::string& operation, const httplib::Params& params, const std::string& element, bool post)
    {
        auto result = post ? client->Post(kBase + operation, params)
                           : client->Get(kBase + operation, params, httplib::Headers {});
        EXPECT_TRUE(result && result->status == 200) << operation;
        return result ? RequestRoad::getArrayFromXML(result->body, element) : RecordList {};
    }

    // An order of count tickets of D1 as the submission page sends it.
    httplib::Params order(const std::string& count, const std::string& total, const std::string& discount,
        const std::string& pay, const std::string& couponIds = "", const std::string& owner = "1001")
    {
        // goodsIds packs id, unit price and count as "D1:25:count". The caller must pass a
        // matching total, discount and pay; for example, three tickets are 75.00 in total, and
        // with nothing off, 75.00 to pay.
        return { { "creator", "李雷" }, { "address", "" }, { "linkName", "李雷" }, { "linkTel", "" }, { "remarks", "" },
            { "goodsIds", "D1:25:" + count }, { "ownerid", owner }, { "sellerId", "S1" }, { "couponsId", couponIds },
            { "couponsMoney", discount }, { "totalMoney", total }, { "payMoney", pay } };
    }

    RecordList submit(const httplib::Params& params)
    {
        return call("uploadGoodsOrderForGroupBuy", params, "list", true);
    }
    RecordList generate(const std::string& orderId)
    {
        return call("generateTicketsForGroupBuy", { { "orderId", orderId } }, "groupBuyOrder", true);
    }
    // As the expectations show, type 1 gives the resident's usable coupons and type 2 the used
    // ones. Only the first page of ten is read.
    Strings couponIds(const std::string& type, const std::string& userId = "1001")
    {
        Strings ids;
        for (auto& record : call("checkCouponsListForUser",
                 { { "type", type }, { "userId", userId }, { "pageNum", "1" }, { "perSize", "10" } }, "result", false))
            ids.push_back(record["cpId"]);
        return ids;
    }

    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    std::unique_ptr<operatorstub::OperatorServices> services;
};

// Worked example: CASH takes 10 only above 75, so on three tickets at exactly 75.00 it takes
// nothing, and claiming 10 is refused. Four tickets at 100.00 take 10 from CASH plus 5 from W5,
// leaving 85.00 to pay.
TEST_F(GroupBuyOrderServiceTest, SubmissionIsCheckedAgainstTheDealAndTheCoupons)
{
    struct Case {
        const char* why;
        httplib::Params params;
        bool accepted;
    } cases[] {
        { "a cash coupon at its threshold takes nothing off", order("3", "75.00", "10.00", "65.00", "CASH"), false },
        { "more off than the coupons allow", order("1", "25.00", "20.00", "5.00", "W5"), false },
        { "a discount without a coupon", order("1", "25.00", "25.00", "0.00"), false },
        { "a coupon already used", order("1", "25.00", "3.00", "22.00", "OLD"), false },
        { "a coupon that is not the resident's", order("1", "25.00", "1.00", "24.00", "NOPE"), false },
        { "the same coupon twice", order("2", "50.00", "10.00", "40.00", "W5,W5"), false },
        { "a total that is not price x count", order("2", "25.00", "0.00", "25.00"), false },
        { "a pay amount that does not add up", order("1", "25.00", "0.00", "0.00"), false },
        { "a count of 0", order("0", "0.00", "0.00", "0.00"), false },
        { "a count above 999", order("1000", "25000.00", "0.00", "25000.00"), false },
        // Accepted ones use their coupons up, so each takes others.
        { "three tickets, nothing off", order("3", "75.00", "0.00", "75.00"), true },
        { "a welfare coupon covering the total", order("1", "25.00", "25.00", "0.00", "W30"), true },
        { "buy 2 get 1 of this deal", order("3", "75.00", "25.00", "50.00", "B2G1"), true },
        { "coupons summed: cash above its threshold and welfare", order("4", "100.00", "15.00", "85.00", "CASH,W5"),
            true },
    };
    // Every case runs in order for resident 1001, so the accepted ones are placed last and must
    // not share a coupon: they spend W30, B2G1, CASH and W5 between them.
    for (auto& c : cases) {
        auto reply = submit(c.params);
        EXPECT_EQ(reply.size(), c.accepted ? 1u : 0u) << c.why;
    }

    // Each of the next three submissions alters one field of an otherwise valid form: the price in
    // goodsIds, the deal (D2 has ended), or the owner.
    auto priced = order("1", "10.00", "0.00", "10.00");
    for (auto& [key, value] : priced) {
        if (key == "goodsIds")
            value = "D1:10:1";
    }
    EXPECT_TRUE(submit(priced).empty()) << "a price other than the deal's";
    auto ended = order("1", "10.00", "0.00", "10.00");
    for (auto& [key, value] : ended) {
        if (key == "goodsIds")
            value = "D2:10:1";
    }
    EXPECT_TRUE(submit(ended).empty()) << "an ended deal";
    auto anonymous = order("1", "25.00", "0.00", "25.00");
    for (auto& [key, value] : anonymous) {
        if (key == "ownerid")
            value = "";
    }
    EXPECT_TRUE(submit(anonymous).empty()) << "no resident";
}

TEST_F(GroupBuyOrderServiceTest, AnAcceptedOrderWaitsForPaymentAndUsesItsCoupons)
{
    // Two tickets cost 50.00; W30 and W5 take 30 and 5 off, leaving 15.00 to pay. No tickets exist
    // before payment, so gbTickets is an empty array.
    auto reply = submit(order("2", "50.00", "35.00", "15.00", "W30,W5"));
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0]["orderStatus"], "5");
    EXPECT_EQ(reply[0]["gbTickets"], "[]");
    EXPECT_EQ(reply[0]["gbTitle"], "保洁三次");
    EXPECT_EQ(reply[0]["quantity"], "2");
    EXPECT_EQ(reply[0]["payMoney"], "15.00");
    EXPECT_EQ(reply[0]["expDate"], "2099-12-31");
    EXPECT_FALSE(reply[0]["orderNum"].empty());

    // Only CASH and B2G1 stay usable; the spent W30 and W5 join OLD among the used ones, and W5
    // cannot back a second order.
    EXPECT_EQ(couponIds("1"), (Strings { "CASH", "B2G1" }));
    EXPECT_EQ(couponIds("2"), (Strings { "W30", "W5", "OLD" }));
    EXPECT_TRUE(submit(order("1", "25.00", "5.00", "20.00", "W5")).empty()) << "a coupon is used once";

    // The goods order lists do not show group-buy orders.
    auto goods = call("getOrderList",
        { { "userId", "1001" }, { "orderType", "0" }, { "pageNum", "1" }, { "perSize", "10" } }, "crmOrder", false);
    // The goods order list with orderType 0 must not contain the group-buy order's id.
    for (auto& each : goods)
        EXPECT_NE(each["orderId"], reply[0]["orderId"]);
}

// The order page sums what every chosen coupon takes off, in turn until the total is covered; a coupon that
// takes nothing off, by its rule or because the ones before it covered the total, stays usable. Each case is a
// resident of its own.
TEST_F(GroupBuyOrderServiceTest, AnOrderSpendsOnlyTheCouponsItsDiscountTakes)
{
    struct Case {
        const char* why;
        const char* count;
        const char* total;
        const char* discount;
        const char* pay;
        const char* named;
        Strings spent; // in the order named
    };
    // In the first case W30 alone covers the single 25.00 ticket, so W5 takes nothing and stays
    // usable. In the last, CASH sits exactly at its 75 threshold and takes nothing, so only W5 is
    // spent.
    const Case cases[] {
        { "the first welfare coupon covers the tickets", "1", "25.00", "25.00", "0.00", "W30,W5", { "W30" } },
        { "a discount that needs both", "2", "50.00", "35.00", "15.00", "W30,W5", { "W30", "W5" } },
        { "a cash coupon at its threshold", "3", "75.00", "0.00", "75.00", "CASH", {} },
        { "buy 2 get 1 with two tickets", "2", "50.00", "0.00", "50.00", "B2G1", {} },
        { "a cash coupon at its threshold beside a welfare one", "3", "75.00", "5.00", "70.00", "CASH,W5", { "W5" } },
    };
    int resident { 2000 };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets a new owner from 2001 upward, whose used list holds only OLD before the
        // order.
        auto owner = std::to_string(++resident);
        auto reply = submit(order(c.count, c.total, c.discount, c.pay, c.named, owner));
        ASSERT_EQ(reply.size(), 1u);
        // The coupon service records what the order number spent. The order keeps the same ids,
        // comma-joined in the same order, in its couponsId field.
        EXPECT_EQ(coupons().couponsSpentFor(owner, reply[0]["orderNum"]), c.spent);
        auto made = orders().order(reply[0]["orderId"]);
        ASSERT_TRUE(made);
        std::string named;
        for (auto& id : c.spent)
            named += (named.empty() ? "" : ",") + id;
        EXPECT_EQ(made->fields["couponsId"], named);
        auto used = couponIds("2", owner);
        // OLD was used by the seed, so it is dropped, and both sides are sorted before comparing.
        used.erase(std::remove(used.begin(), used.end(), "OLD"), used.end());
        std::sort(used.begin(), used.end());
        auto expected = c.spent;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(used, expected) << "the resident's used coupons";
    }
}

TEST_F(GroupBuyOrderServiceTest, TicketsAreMadeOnceAndOnlyForAPaidOrder)
{
    // 75.00 is due with no coupon, so generation needs the wallet ledger to show this order
    // number.
    auto unpaid = submit(order("3", "75.00", "0.00", "75.00"));
    ASSERT_EQ(unpaid.size(), 1u);
    EXPECT_TRUE(generate(unpaid[0]["orderId"]).empty()) << "the wallet has not paid it";
    // An unknown order id also yields no record.
    EXPECT_TRUE(generate("nothing").empty());

    // A ledger line naming the order number marks it paid. The reply then carries status 3 and one
    // ticketNo per ticket, counted by scanning the gbTickets text.
    writeFile(ledger, "alipay " + unpaid[0]["orderNum"] + "\n");
    auto paid = generate(unpaid[0]["orderId"]);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0]["orderStatus"], "3");
    auto tickets = paid[0]["gbTickets"];
    size_t made { 0 };
    for (auto at = tickets.find("ticketNo"); at != std::string::npos; at = tickets.find("ticketNo", at + 1))
        ++made;
    EXPECT_EQ(made, 3u) << tickets;
    // A repeat call returns identical tickets text, so tickets are made only once per order.
    auto again = generate(unpaid[0]["orderId"]);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["gbTickets"], tickets) << "a second call makes no new tickets";

    // W30 covers the whole 25.00, so nothing is due and tickets are made without any ledger entry.
    auto free = submit(order("1", "25.00", "25.00", "0.00", "W30"));
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(generate(free[0]["orderId"]).size(), 1u) << "nothing to pay";
}

TEST_F(GroupBuyOrderServiceTest, OrderListsByPaymentAndPage)
{
    // Three unpaid orders come first, then one free order whose tickets are generated; the
    // payStatus 1 listing returns that free order alone.
    Strings made;
    for (int i = 0; i < 3; ++i)
        made.push_back(submit(order("1", "25.00", "0.00", "25.00"))[0]["orderId"]);
    auto free = submit(order("1", "25.00", "25.00", "0.00", "W30"))[0]["orderId"];
    generate(free);

    auto ids = [&](const httplib::Params& params) {
        Strings found;
        for (auto& record : call("getOrderListForGroupBuy", params, "groupBuyOrder", false))
            found.push_back(record["orderId"]);
        return found;
    };
    EXPECT_EQ(ids({ { "userId", "1001" }, { "payStatus", "1" }, { "pageNum", "1" }, { "perSize", "10" } }),
        (Strings { free }));
    // Unpaid orders are listed newest first, two per page: page 1 holds made[2] and made[1], and
    // page 2 holds made[0].
    EXPECT_EQ(ids({ { "userId", "1001" }, { "payStatus", "0" }, { "pageNum", "1" }, { "perSize", "2" } }),
        (Strings { made[2], made[1] }));
    EXPECT_EQ(ids({ { "userId", "1001" }, { "payStatus", "0" }, { "pageNum", "2" }, { "perSize", "2" } }),
        (Strings { made[0] }));
    // Without payStatus or paging, all four orders come back. A resident with no orders, or an
    // empty user id, gets none.
    EXPECT_EQ(ids({ { "userId", "1001" } }).size(), 4u);
    EXPECT_TRUE(ids({ { "userId", "1002" } }).empty());
    EXPECT_TRUE(ids({ { "userId", "" } }).empty());
}

TEST_F(GroupBuyOrderServiceTest, CodesAreRedeemedOnce)
{
    // Returns the result field of the last record, or "none" when the reply has no records.
    auto check = [&](const std::string& code, const std::string& user = "1001") {
        auto reply = call("checkCouponsForUser", { { "couponsCode", code }, { "userId", user } }, "list", false);
        return reply.empty() ? std::string("none") : reply.back()["result"];
    };
    // As the expectations show, 0 refuses and 1 redeems. A gift pack redeemed once answers 2 even
    // when a different resident tries it.
    EXPECT_EQ(check("CODE1", ""), "0") << "no resident";
    EXPECT_EQ(check("CODE1"), "1");
    EXPECT_EQ(check("CODE1"), "0") << "a coupon code is used up";
    EXPECT_EQ(check("PACK@1"), "1");
    EXPECT_EQ(check("PACK@1", "1002"), "2") << "a gift pack is redeemed once, by anyone";
    EXPECT_EQ(check("UNKNOWN"), "0");
    EXPECT_EQ(check("X@Y"), "0");
    // Redeeming appends NEW from the code, and G1 and G2 from the pack, after the seeded usable
    // coupons. Type 3 lists nothing.
    EXPECT_EQ(couponIds("1"), (Strings { "CASH", "W30", "W5", "B2G1", "NEW", "G1", "G2" }));
    EXPECT_EQ(couponIds("3"), Strings {});

    // The coupon picker of a group-buy deal lists the resident's usable coupons.
    auto offered = call("getCouponsInfoForGoods", { { "goodsId", "D1" }, { "userId", "1001" } }, "coupons", false);
    // The deal's picker offers seven coupons, as many as the usable ones listed above.
    EXPECT_EQ(offered.size(), 7u);
}

TEST_F(GroupBuyOrderServiceTest, SupportCategoriesByCouponNumber)
{
    // N1 is CASH's coupon number; an unseeded number such as N9 gives no record.
    auto support = call("getCouponsSupport", { { "cpNo", "N1" } }, "list", false);
    ASSERT_EQ(support.size(), 1u);
    EXPECT_EQ(support[0]["spSupport"], "生鲜");
    EXPECT_EQ(support[0]["tgSupport"], "团购");
    EXPECT_TRUE(call("getCouponsSupport", { { "cpNo", "N9" } }, "list", false).empty());
}

// One rule for every order's coupons: the discount claimed is exactly what the coupons take off, or the order is
// refused and spends nothing. Each case is a resident of its own.
TEST_F(GroupBuyOrderServiceTest, ADiscountOtherThanTheCouponsTakeOffIsRefusedAndSpendsNothing)
{
    struct Case {
        const char* why;
        const char* count;
        const char* total;
        const char* discount;
        const char* pay;
        const char* named;
    };
    // With W5 then W30 on two tickets (50.00), W5 takes 5 and W30 takes 30, which is 35 off, so
    // claiming only 5 is refused. Likewise, CASH and W5 on 100.00 take 15, so claiming 10 is
    // refused.
    const Case cases[] {
        { "a welfare coupon claimed for part of its worth", "1", "25.00", "3.00", "22.00", "W5" },
        { "a welfare coupon named and nothing taken off", "1", "25.00", "0.00", "25.00", "W5" },
        { "only the first of two welfare coupons claimed", "2", "50.00", "5.00", "45.00", "W5,W30" },
        { "only the cash coupon of two claimed", "4", "100.00", "10.00", "90.00", "CASH,W5" },
    };
    int resident { 3000 };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto owner = std::to_string(++resident);
        EXPECT_TRUE(submit(order(c.count, c.total, c.discount, c.pay, c.named, owner)).empty());
        // A refused order leaves OLD as the owner's only used coupon.
        EXPECT_EQ(couponIds("2", owner), Strings { "OLD" }) << "no coupon spent";
    }
}
}

// A submission sent again under its idempotency key, as after a lost answer, is the order the key made: answered
// with that order, its coupon spent once, even though the coupon is no longer usable for a new order; another form
// under the key is refused and makes nothing.
TEST_F(GroupBuyOrderServiceTest, AnOrderSentAgainUnderItsKeyIsTheOrderItMade)
{
    // Posts the same form as submit but adds an Idempotency-Key header.
    auto submitKeyed = [&](const httplib::Params& params, const std::string& key) {
        auto result = client->Post(
            kBase + "uploadGoodsOrderForGroupBuy", httplib::Headers { { "Idempotency-Key", key } }, params);
        EXPECT_TRUE(result && result->status == 200);
        return result ? RequestRoad::getArrayFromXML(result->body, "list") : RecordList {};
    };
    // Counts resident 1001's group-buy orders straight from the order service, which shows that a
    // repeat creates no second order.
    auto ordersOf1001 = [&] {
        auto all = orders().orders();
        return std::count_if(all.begin(), all.end(), [](auto& each) { return each.groupBuy && each.owner == "1001"; });
    };
    auto before = ordersOf1001();
    auto form = order("1", "25.00", "5.00", "20.00", "W5");
    auto first = submitKeyed(form, "key-1");
    ASSERT_EQ(first.size(), 1u);
    auto again = submitKeyed(form, "key-1");
    ASSERT_EQ(again.size(), 1u) << "a repeat is answered as made";
    EXPECT_EQ(again[0]["orderId"], first[0]["orderId"]);
    EXPECT_EQ(again[0]["orderNum"], first[0]["orderNum"]);
    EXPECT_EQ(again[0]["payMoney"], "20.00");
    EXPECT_EQ(ordersOf1001(), before + 1);

    // Both changed forms, one with a different count and one with no coupon, are refused under
    // key-1 and create nothing.
    for (auto& changed : { order("2", "50.00", "5.00", "45.00", "W5"), order("1", "25.00", "0.00", "25.00") })
        EXPECT_TRUE(submitKeyed(changed, "key-1").empty()) << "another form under the key is refused";
    EXPECT_EQ(ordersOf1001(), before + 1);

    // Another key is another submission: the coupon it names was spent by the first.
    EXPECT_TRUE(submitKeyed(form, "key-2").empty());
    auto other = submitKeyed(order("1", "25.00", "0.00", "25.00"), "key-2");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0]["orderId"], first[0]["orderId"]);
}
