/*
 * Tests the service-booking module over HTTP on top of the orders module, with two seeded home
 * services and a wallet ledger file in the test's home. A booking answers "orderId#orderNo" or
 * "error". The tests read the order back from OrderService, pay it through the pay route once the
 * ledger carries a line for its number, and cancel it. ServiceBookingCouponsTest adds a coupon
 * module shared by bookings and orders, so a booking's total must match what its coupons take off
 * the price, and spent coupons show in the resident's coupon list.
 */
#include "server/ServiceBookingService.h"
#include "app/RequestRoad.h"
#include "platform/net/Http.h"
#include "server/CouponService.h"
#include "server/FavouritesService.h"
#include "server/GoodsService.h"
#include "server/HomeServicesService.h"
#include "server/OrderService.h"
#include "server/WeChatPayService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

namespace {

using operatorstub::OrderService;
using operatorstub::ServiceBookingService;

// The booking module over two services, "70" paid when booked at 30.00 and "71" paid afterwards, with the
// orders module and the wallet's ledger in the test's home.
class ServiceBookingServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // The seeds are written before any service is built over dataDir.
        writeFile(dataDir / "seed" / "orders.xml", "<orders/>");
        writeFile(dataDir / "seed" / "home-services.xml",
            "<homeServices>"
            "<goods><goodsId>70</goodsId><goodsName>家庭保洁</goodsName><goodsPrice>30</goodsPrice>"
            "<payService>先付费</payService></goods>"
            "<goods><goodsId>71</goodsId><goodsName>家电清洗</goodsName><goodsPrice>0</goodsPrice>"
            "<payService>后付费</payService></goods></homeServices>");
        weChatPay = std::make_unique<operatorstub::WeChatPayService>(dataDir);
        homeServices = std::make_unique<operatorstub::HomeServicesService>(dataDir);
        // Built in dependency order: orders takes the payment and home-services modules, and
        // bookings takes orders and home services.
        orders = std::make_unique<OrderService>(dataDir, *weChatPay, *homeServices);
        // The ledger is a plain file the tests append to, one line per payment, e.g. "alipay
        // <orderNo>", which is what makes the pay route answer "1".
        orders->setWalletLedger(ledger);
        bookings = std::make_unique<ServiceBookingService>(dataDir, *orders, *homeServices);
        OperatorTest::SetUp();
        orders->install(server);
        bookings->install(server);
    }

    using Form = std::map<std::string, std::string>;

    // A complete booking of the pay-first service at its price, changed as the test says.
    static Form booking(const Form& changes = {})
    {
        // The defaults book service 70 at its full price of 30.00 with no coupon, a booking every
        // test here treats as valid.
        Form form { { "gmId", "70" }, { "price", "30" }, { "totalMoney", "30.00" }, { "projectId", "7" },
            { "projectName", "阳光花园" }, { "reserveTime", "半小时内" }, { "userId", "1001" }, { "receiver", "张三" },
            { "linkNumber", "13800131001" }, { "receiveAddress", "3幢2单元801" }, { "couponsId", "" },
            { "remark", "" } };
        // A value of "-" drops the field from the form, and any other value, even an empty one,
        // replaces it: {gmId:"-"} sends no gmId, while {userId:""} sends an empty one.
        for (auto& [key, value] : changes) {
            if (value == "-")
                form.erase(key);
            else
                form[key] = value;
        }
        return form;
    }

    std::string post(const std::string& path, const Form& form)
    {
        net::Fields fields(form.begin(), form.end());
        auto reply = client->Post("/" + path, net::formEncode(fields), "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? RequestRoad::getStringFromXML(reply->body).value_or("<none>") : "<none>";
    }

    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    std::unique_ptr<operatorstub::WeChatPayService> weChatPay;
    std::unique_ptr<operatorstub::HomeServicesService> homeServices;
    std::unique_ptr<OrderService> orders;
    std::unique_ptr<ServiceBookingService> bookings;
};

TEST_F(ServiceBookingServiceTest, RecordsABookingAsAServiceOrderOfTheResident)
{
    // No coupon module is set in this fixture, so naming any coupon lets a total below the price
    // through; 20.00 with c1 becomes the order's money.
    auto answer
        = post(ServiceBookingService::kSubmitPath, booking({ { "couponsId", "c1" }, { "totalMoney", "20.00" } }));
    // The answer is split at its first '#' into the order id and the order number.
    auto hash = answer.find('#');
    ASSERT_NE(hash, std::string::npos) << answer;
    auto orderId = answer.substr(0, hash);
    auto orderNo = answer.substr(hash + 1);
    EXPECT_FALSE(orderNo.empty());
    auto order = orders->order(orderId);
    ASSERT_TRUE(order);
    EXPECT_TRUE(order->service);
    EXPECT_EQ(order->owner, "1001");
    EXPECT_EQ(order->fields.at("orderNum"), orderNo);
    EXPECT_EQ(order->fields.at("money"), "20.00");
    EXPECT_EQ(order->fields.at("state"), "待付款");
    EXPECT_EQ(order->fields.at("ifPay"), "0");
    ASSERT_EQ(bookings->bookings().size(), 1u);
    EXPECT_EQ(bookings->bookings()[0].orderId, orderId);

    // The same default form booked again makes a new order, not the first one.
    auto second = post(ServiceBookingService::kSubmitPath, booking());
    EXPECT_NE(second.substr(0, second.find('#')), orderId) << "every booking is an order of its own";

    // Service 71 is paid afterwards at price 0, so 0.00 is its full price, and its order starts in
    // a state other than the pay-first one.
    auto later = post(ServiceBookingService::kSubmitPath, booking({ { "gmId", "71" }, { "totalMoney", "0.00" } }));
    auto paidLater = orders->order(later.substr(0, later.find('#')));
    ASSERT_TRUE(paidLater);
    EXPECT_EQ(paidLater->fields.at("state"), "待处理") << "a service paid afterwards waits for handling";
}

TEST_F(ServiceBookingServiceTest, KeepsTheVisitTimeToTheSecond)
{
    // Books with the given visit time and answers the order's stored appointmenTime, or the
    // booking's answer when no order was made.
    auto stored = [&](const std::string& sent) {
        auto answer = post(ServiceBookingService::kSubmitPath, booking({ { "reserveTime", sent } }));
        auto order = orders->order(answer.substr(0, answer.find('#')));
        return order ? order->fields.at("appointmenTime") : "<no order: " + answer + ">";
    };
    // A time in minutes is stored with ":00" appended; one already given to the second is kept as
    // sent.
    const std::pair<const char*, const char*> booked[] = {
        { "2026-12-13 12:54", "2026-12-13 12:54:00" },
        { "2026-12-20 00:00", "2026-12-20 00:00:00" },
        { "2026-12-13 12:54:30", "2026-12-13 12:54:30" },
    };
    for (auto& [sent, kept] : booked) {
        SCOPED_TRACE(sent);
        EXPECT_EQ(stored(sent), kept);
    }

    // A visit within half an hour is due half an hour after the booking.
    auto halfAnHourOn = [] {
        // Fixed-width fields from year down to second make string order the same as time order, so
        // EXPECT_GE and EXPECT_LE below compare times.
        auto time = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + std::chrono::minutes(30));
        std::tm local {};
        localtime_r(&time, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return std::string(text);
    };
    // Readings taken before and after the booking bracket the stored time, so a second passing
    // during the call does not fail the test.
    auto earliest = halfAnHourOn();
    auto immediate = stored("半小时内");
    auto latest = halfAnHourOn();
    EXPECT_GE(immediate, earliest);
    EXPECT_LE(immediate, latest);
    EXPECT_EQ(immediate.size(), 19u) << immediate;
}

TEST_F(ServiceBookingServiceTest, RefusesIncompleteOrUnexplainedBookings)
{
    // Each case changes the valid default booking: e.g. 30.01 is above the 30.00 price, "20,00" is
    // not an amount, and 0.00 with no coupon named is below the price with nothing to explain it.
    const std::pair<const char*, Form> cases[] = {
        { "unknown service", { { "gmId", "99" } } },
        { "no service", { { "gmId", "-" } } },
        { "no resident", { { "userId", "" } } },
        { "no time", { { "reserveTime", "-" } } },
        { "time not a date", { { "reserveTime", "明天上午" } } },
        { "time without minutes", { { "reserveTime", "2026-12-13 12" } } },
        { "time in another form", { { "reserveTime", "2026-12-13T12:54" } } },
        { "a day that does not exist", { { "reserveTime", "2026-02-30 10:00" } } },
        { "an hour that does not exist", { { "reserveTime", "2026-12-13 24:00" } } },
        { "no contact name", { { "receiver", "" } } },
        { "no phone", { { "linkNumber", "-" } } },
        { "no address", { { "receiveAddress", "" } } },
        { "total above the price", { { "totalMoney", "30.01" }, { "couponsId", "c1" } } },
        { "negative total", { { "totalMoney", "-5.00" }, { "couponsId", "c1" } } },
        { "total not an amount", { { "totalMoney", "20,00" }, { "couponsId", "c1" } } },
        { "no total", { { "totalMoney", "-" } } },
        { "less than the price without coupons", { { "totalMoney", "0.00" } } },
    };
    for (auto& [name, changes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(post(ServiceBookingService::kSubmitPath, booking(changes)), "error");
    }
    // Refused bookings record no booking and no order.
    EXPECT_TRUE(bookings->bookings().empty());
    EXPECT_TRUE(orders->orders().empty());
}

TEST_F(ServiceBookingServiceTest, PaysABookingOnlyWhenTheWalletPaidItOrNothingIsLeftToPay)
{
    auto answer = post(ServiceBookingService::kSubmitPath, booking());
    auto orderId = answer.substr(0, answer.find('#'));
    auto orderNo = answer.substr(answer.find('#') + 1);
    // The pay route answers "0" while the ledger holds no line for the booking's number.
    EXPECT_EQ(post(OrderService::kPayPath, { { "orderId", orderId } }), "0") << "not paid yet";
    EXPECT_EQ(orders->order(orderId)->fields.at("ifPay"), "0");
    // Once "alipay <orderNo>" is appended to the ledger, the same order pays, ifPay turns to "1"
    // and the state moves on.
    std::ofstream(ledger, std::ios::app) << "alipay " << orderNo << "\n";
    EXPECT_EQ(post(OrderService::kPayPath, { { "orderId", orderId } }), "1");
    EXPECT_EQ(orders->order(orderId)->fields.at("ifPay"), "1");
    EXPECT_EQ(orders->order(orderId)->fields.at("state"), "待处理");

    // With coupons named and a total of 0.00 nothing is left to pay, so the pay route answers "1"
    // with no ledger line.
    auto free
        = post(ServiceBookingService::kSubmitPath, booking({ { "couponsId", "c1,c2" }, { "totalMoney", "0.00" } }));
    auto freeId = free.substr(0, free.find('#'));
    EXPECT_EQ(post(OrderService::kPayPath, { { "orderId", freeId } }), "1") << "coupons covered the price";
}

// With the residents' coupons priced by the coupon module: a coupon takes off no more than it is worth and pays
// for one booking only.
TEST_F(ServiceBookingServiceTest, CouponsTakeOffWhatTheyAreWorthOnceOnly)
{
    // W10 is a type 5 coupon worth 10 off; at the 30.00 price a booking naming it must total
    // 20.00.
    writeFile(dataDir / "seed" / "coupons.xml",
        "<coupons-seed><coupons><cpId>W10</cpId><ticketstype>5</ticketstype><preferentialPrice>10</preferentialPrice>"
        "<state>1</state></coupons></coupons-seed>");
    operatorstub::FavouritesService favourites(dataDir);
    operatorstub::GoodsService goods(dataDir, favourites);
    operatorstub::CouponService coupons(dataDir, goods);
    coupons.setHomeServices(*homeServices);
    // From here on, the coupons named on a booking are priced by this coupon module.
    bookings->setCoupons(coupons);

    struct Case {
        const char* name;
        Form changes;
    };
    // Both are refused: 0.00 claims more than W10's 10 off, and C9 is not among the resident's
    // coupons.
    for (auto& c : std::vector<Case> {
             { "a coupon claimed as the whole price", { { "couponsId", "W10" }, { "totalMoney", "0.00" } } },
             { "a coupon the resident does not hold", { { "couponsId", "C9" }, { "totalMoney", "20.00" } } },
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post(ServiceBookingService::kSubmitPath, booking(c.changes)), "error");
    }
    EXPECT_TRUE(orders->orders().empty());

    // 30.00 less W10's 10 gives 20.00, which is accepted and kept as the money; the same coupon on
    // a second booking is refused since it is spent.
    auto first
        = post(ServiceBookingService::kSubmitPath, booking({ { "couponsId", "W10" }, { "totalMoney", "20.00" } }));
    ASSERT_NE(first.find('#'), std::string::npos) << first;
    EXPECT_EQ(orders->order(first.substr(0, first.find('#')))->fields.at("money"), "20.00");
    EXPECT_EQ(post(ServiceBookingService::kSubmitPath, booking({ { "couponsId", "W10" }, { "totalMoney", "20.00" } })),
        "error")
        << "the coupon was used by the first booking";
}

// The bookings of the pay-first service at 30.00 priced with the residents' coupons: welfare coupons of 10 and
// 30, cash coupons of 10 from 30 and from 40, a buy-and-get coupon of the service and a 20 % discount coupon.
class ServiceBookingCouponsTest : public ServiceBookingServiceTest {
protected:
    void SetUp() override
    {
        // Base setup runs first; the coupons seed is written after it but before the CouponService
        // is built.
        ServiceBookingServiceTest::SetUp();
        writeFile(dataDir / "seed" / "coupons.xml",
            "<coupons-seed>"
            "<coupons><cpId>W10</cpId><ticketstype>5</ticketstype><preferentialPrice>10</preferentialPrice></coupons>"
            "<coupons><cpId>W30</cpId><ticketstype>5</ticketstype><preferentialPrice>30</preferentialPrice></coupons>"
            "<coupons><cpId>C30</cpId><ticketstype>1</ticketstype><preferentialPrice>10</preferentialPrice>"
            "<conditionsPrice>30</conditionsPrice></coupons>"
            "<coupons><cpId>C40</cpId><ticketstype>1</ticketstype><preferentialPrice>10</preferentialPrice>"
            "<conditionsPrice>40</conditionsPrice></coupons>"
            "<coupons><cpId>B2G1</cpId><ticketstype>4</ticketstype><buyNumber>2</buyNumber><givenNumber>1</givenNumber>"
            "<supportGoodsIds>70</supportGoodsIds></coupons>"
            "<coupons><cpId>D80</cpId><ticketstype>2</ticketstype><discount>80</discount></coupons>"
            "</coupons-seed>");
        favourites = std::make_unique<operatorstub::FavouritesService>(dataDir);
        goods = std::make_unique<operatorstub::GoodsService>(dataDir, *favourites);
        coupons = std::make_unique<operatorstub::CouponService>(dataDir, *goods);
        coupons->setHomeServices(*homeServices);
        // Installing the coupon routes lets listed() read the coupon list over HTTP; both the
        // bookings and the orders modules are given the same coupon module.
        coupons->install(server);
        bookings->setCoupons(*coupons);
        orders->setCoupons(*coupons);
    }

    // The cpIds of the resident's coupons in one state ("1" usable, "2" used), as the coupon list answers them.
    std::vector<std::string> listed(const std::string& userId, const std::string& type)
    {
        // Asks for up to 20 coupons on page 1 and collects each "result" record's cpId; no reply
        // gives an empty list.
        auto reply = client->Get("/kvtapp/rest/goodsModuleInfo/checkCouponsListForUser?type=" + type
            + "&userId=" + userId + "&pageNum=1&perSize=20");
        std::vector<std::string> ids;
        for (auto& record : RequestRoad::getArrayFromXML(reply ? reply->body : "", "result"))
            ids.push_back(record["cpId"]);
        return ids;
    }

    std::unique_ptr<operatorstub::FavouritesService> favourites;
    std::unique_ptr<operatorstub::GoodsService> goods;
    std::unique_ptr<operatorstub::CouponService> coupons;
};

// By the booking form's rule, a coupon that takes nothing off the price is not spent; each case is a resident of
// its own.
TEST_F(ServiceBookingCouponsTest, ABookingSpendsOnlyTheCouponsThatTakeMoneyOff)
{
    using Strings = std::vector<std::string>;
    struct Case {
        const char* why;
        const char* named;
        const char* total;
        Strings spent; // in the seed's order
    };
    // At the 30.00 price, W30 alone brings it to 0, so W10 after it takes nothing off and stays
    // unspent. W10 then W30 take 10 and the remaining 20, so both are spent. C30 meets its 30
    // threshold and gives 20.00. C40 misses its threshold and B2G1 gives nothing on one booking,
    // so both leave 30.00 and spend nothing. D80 leaves 80 % of 30, which is 24.00.
    const Case cases[] {
        { "the first welfare coupon covers the price", "W30,W10", "0.00", { "W30" } },
        { "welfare coupons in turn", "W10,W30", "0.00", { "W10", "W30" } },
        { "a cash coupon from its threshold on", "C30", "20.00", { "C30" } },
        { "a cash coupon below its threshold", "C40", "30.00", {} },
        { "a buy-and-get coupon", "B2G1", "30.00", {} },
        { "a discount coupon", "D80", "24.00", { "D80" } },
    };
    // Each case books as a fresh resident from 2001 up, so a coupon spent in one case is not
    // counted as used in the next.
    int resident { 2000 };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto userId = std::to_string(++resident);
        auto answer = post(ServiceBookingService::kSubmitPath,
            booking({ { "userId", userId }, { "couponsId", c.named }, { "totalMoney", c.total } }));
        ASSERT_NE(answer.find('#'), std::string::npos) << answer;
        auto orderNo = answer.substr(answer.find('#') + 1);
        // The used list is compared in the seed's order; the coupons' record of the booking is
        // compared sorted, since its order is not checked.
        EXPECT_EQ(listed(userId, "2"), c.spent);
        auto spentFor = coupons->couponsSpentFor(userId, orderNo);
        std::sort(spentFor.begin(), spentFor.end());
        auto expected = c.spent;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(spentFor, expected) << "the coupons remember the booking";
        // The order's couponsId names only the spent coupons, in the case's order and joined by
        // commas, e.g. "W10,W30", or is empty when none was spent.
        std::string named;
        for (auto& id : c.spent)
            named += (named.empty() ? "" : ",") + id;
        EXPECT_EQ(orders->order(answer.substr(0, answer.find('#')))->fields.at("couponsId"), named);
    }
}

TEST_F(ServiceBookingCouponsTest, ACancelledUnpaidBookingGivesItsCouponsBack)
{
    auto unpaid
        = post(ServiceBookingService::kSubmitPath, booking({ { "couponsId", "W10" }, { "totalMoney", "20.00" } }));
    ASSERT_NE(unpaid.find('#'), std::string::npos) << unpaid;
    // Cancelling the unpaid booking closes it and gives W10 back, so resident 1001's used list is
    // empty and W10 serves the next booking.
    EXPECT_EQ(post(OrderService::kCancelPath, { { "orderId", unpaid.substr(0, unpaid.find('#')) } }), "1");
    EXPECT_EQ(orders->order(unpaid.substr(0, unpaid.find('#')))->fields.at("state"), "已关闭");
    EXPECT_EQ(listed("1001", "2"), std::vector<std::string> {});
    auto again
        = post(ServiceBookingService::kSubmitPath, booking({ { "couponsId", "W10" }, { "totalMoney", "20.00" } }));
    EXPECT_NE(again.find('#'), std::string::npos) << "the coupon serves another booking: " << again;

    // A booking that the coupons paid in full is paid: closing it later does not give them back.
    auto paid = post(ServiceBookingService::kSubmitPath, booking({ { "couponsId", "W30" }, { "totalMoney", "0.00" } }));
    auto paidId = paid.substr(0, paid.find('#'));
    // W30 brings the price to 0.00, so paying needs no ledger line; after the cancel, W10 on the
    // still-open booking and W30 both stay used.
    ASSERT_EQ(post(OrderService::kPayPath, { { "orderId", paidId } }), "1");
    EXPECT_EQ(post(OrderService::kCancelPath, { { "orderId", paidId } }), "1");
    EXPECT_EQ(listed("1001", "2"), (std::vector<std::string> { "W10", "W30" }));
}

// A booking's total is exactly what its coupons leave of the price, or it is refused and spends nothing: a
// coupon named on a booking at a price it did not lower is not spent for it. Each case is a resident of its own.
TEST_F(ServiceBookingCouponsTest, ATotalTheCouponsDoNotExplainIsRefusedAndSpendsNothing)
{
    struct Case {
        const char* why;
        const char* named;
        const char* total;
    };
    // Each named coupon could lower the price, but the total does not match: W10 or C30 at the
    // full 30.00, W10 at 25.00 instead of 20.00, W10 and W30 at 10.00 instead of 0.00, and D80 at
    // 27.00 instead of 24.00.
    const Case cases[] {
        { "the full price naming a welfare coupon", "W10", "30.00" },
        { "the full price naming a cash coupon from its threshold on", "C30", "30.00" },
        { "part of a welfare coupon's worth taken off", "W10", "25.00" },
        { "less taken off than two welfare coupons give", "W10,W30", "10.00" },
        { "a discount coupon taking off less than its rate", "D80", "27.00" },
    };
    int resident { 3000 };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto userId = std::to_string(++resident);
        EXPECT_EQ(post(ServiceBookingService::kSubmitPath,
                      booking({ { "userId", userId }, { "couponsId", c.named }, { "totalMoney", c.total } })),
            "error");
        // A refused booking leaves the resident's used list empty.
        EXPECT_EQ(listed(userId, "2"), std::vector<std::string> {}) << "no coupon spent";
    }
    EXPECT_TRUE(orders->orders().empty());
}
}

namespace {

// A booking cancelled in one home while its pay page is open in another, then paid there: the payment pays
// nothing, the booking stays closed with its coupon given back, and the money is owed back to the resident, shown on
// the order, whoever tells the operator of the payment.
TEST_F(ServiceBookingCouponsTest, AClosedBookingPaidAnywayIsOwedBackAndItsCouponStaysGivenBack)
{
    // The payment reaches the operator in one of three ways: the app asks the pay route, the
    // wallet posts a notice to the notify route, or nothing tells it and only the ledger line
    // stands behind it.
    const char* tellings[] { "the app's report", "the wallet's notice", "nobody" };
    int resident { 3000 };
    for (auto* telling : tellings) {
        SCOPED_TRACE(telling);
        auto userId = std::to_string(++resident);
        auto answer = post(ServiceBookingService::kSubmitPath,
            booking({ { "userId", userId }, { "couponsId", "W10" }, { "totalMoney", "20.00" } }));
        ASSERT_NE(answer.find('#'), std::string::npos) << answer;
        auto orderId = answer.substr(0, answer.find('#'));
        auto orderNo = answer.substr(answer.find('#') + 1);
        // The booking is cancelled before any payment, so nothing is owed back yet.
        ASSERT_EQ(post(OrderService::kCancelPath, { { "orderId", orderId }, { "userId", userId } }), "1");
        EXPECT_TRUE(orders->books().owedBack(orderNo).empty()) << "nothing paid yet";

        // The ledger line carries the amount 20.00, which appears below as 2000 cents owed back to
        // this resident.
        std::ofstream(ledger, std::ios::app) << "alipay " << orderNo << " 20.00\n";
        if (std::string(telling) == "the app's report") {
            // The pay route answers "0" for a closed order.
            EXPECT_EQ(post(OrderService::kPayPath, { { "orderId", orderId } }), "0");
        } else if (std::string(telling) == "the wallet's notice") {
            // The notice sends the order number, a success status and the fee as form params.
            auto notice = client->Post("/" + std::string(operatorstub::Books::kAlipayNotifyPath),
                httplib::Params {
                    { "out_trade_no", orderNo }, { "trade_status", "TRADE_SUCCESS" }, { "total_fee", "20.00" } });
            ASSERT_TRUE(notice);
        }

        auto order = orders->order(orderId);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->fields.at("state"), "已关闭");
        EXPECT_EQ(order->fields.at("ifPay"), "0");
        EXPECT_EQ(listed(userId, "2"), std::vector<std::string> {}) << "the coupon stays given back";
        auto usable = listed(userId, "1");
        EXPECT_NE(std::find(usable.begin(), usable.end(), "W10"), usable.end());
        auto owed = orders->books().owedBack(orderNo);
        ASSERT_EQ(owed.size(), 1u) << "the payment is owed back";
        EXPECT_EQ(owed[0].owner, userId);
        EXPECT_EQ(owed[0].cents, 2000);

        // The resident's service orders show it refunded, and its track says where the money went.
        auto list = client->Get("/" + std::string(OrderService::kServiceListPath) + "?userId=" + userId
            + "&moduleType=6&orderStatu=0&pageNum=1&perSize=10");
        ASSERT_TRUE(list);
        auto shown = RequestRoad::getArrayFromXML(list->body, "crmOrder");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]["asState"], OrderService::kRefundedAsState);
        auto track = client->Get("/" + std::string(OrderService::kTrackPath) + "?orderId=" + orderId);
        ASSERT_TRUE(track);
        EXPECT_NE(track->body.find("¥20.00，没有用于任何订单，已原路退回"), std::string::npos) << track->body;
    }
}

}

// A booking sent again under its idempotency key, as after a lost answer, is the booking the key made: the same
// id and number, one order; another form under the key is answered "error" and books nothing.
TEST_F(ServiceBookingServiceTest, ABookingSentAgainUnderItsKeyIsTheBookingItMade)
{
    // Posts like post() does, with the key added as an Idempotency-Key header.
    auto postKeyed = [&](const Form& form, const std::string& key) {
        net::Fields fields(form.begin(), form.end());
        auto reply = client->Post("/" + std::string(ServiceBookingService::kSubmitPath),
            httplib::Headers { { "Idempotency-Key", key } }, net::formEncode(fields),
            "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? RequestRoad::getStringFromXML(reply->body).value_or("<none>") : "<none>";
    };
    auto first = postKeyed(booking(), "key-1");
    ASSERT_NE(first.find('#'), std::string::npos) << first;
    // The same form under the same key answers the very same "orderId#orderNo", and no second
    // booking is recorded.
    EXPECT_EQ(postKeyed(booking(), "key-1"), first);
    EXPECT_EQ(bookings->bookings().size(), 1u);

    // A changed visit time or a changed resident under a used key is refused, and the count stays
    // at 1.
    EXPECT_EQ(postKeyed(booking({ { "reserveTime", "2030-12-30 10:00" } }), "key-1"), "error");
    EXPECT_EQ(postKeyed(booking({ { "userId", "1002" } }), "key-1"), "error");
    EXPECT_EQ(bookings->bookings().size(), 1u);

    // A new key with the same form makes a second booking.
    auto other = postKeyed(booking(), "key-2");
    EXPECT_NE(other, first) << "another key is another booking";
    EXPECT_EQ(bookings->bookings().size(), 2u);
}
