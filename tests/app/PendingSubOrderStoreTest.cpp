/*
 * Tests the store that keeps pending sub-orders and payments so they outlast the app, through the
 * shared DBOperation instance. Each test keeps entries, then closes the store so the next read
 * reopens the database file, and reads them back per account. Entries are forgotten by sub-order
 * or trade number. Two tests use RawDatabase to rebuild a table in an older shape without the
 * later columns, then check that its rows still read and that the next keeping still works. Before
 * each test a logged-in user is saved, and the store is closed after each test.
 */
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "tests/app/RawDatabase.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The params mix characters such as &, =, %, + and a doubled space with Chinese text, and the
// lines mix a present, an absent and an empty goods id or style. A round trip that alters any of
// them fails the equality checks.
PendingSubOrder subOrder(const std::string& account, const std::string& mainNo, const std::string& subNo)
{
    return { account, mainNo, subNo,
        { { "sellerId", "S01" }, { "goodsIds", "G1:2:红:5.00:3.00,G2:1::12.50" }, { "content", "放门口 & 别敲门=100% +1" },
            { "address", "阳光花园  3幢" }, { "mOrderNo", mainNo }, { "sOrderNo", subNo } },
        { { "G1", "红" }, { "G2", std::nullopt }, { std::nullopt, "" } } };
}

class PendingSubOrderStoreTest : public ::testing::Test {
protected:
    // The saved userId 1001 is the account most tests keep and read back under.
    void SetUp() override { LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "userAccount", "138" } }, 2); }
    // The store is a process-wide instance shared by every test, so it is closed here rather than
    // left open into the next test.
    void TearDown() override { store.close(); }

    // Turns each kept sub-order into "main/sub", for example M1 and S11 into "M1/S11", so one
    // comparison checks both which sub-orders came back and their order.
    static std::vector<std::string> numbers(const std::vector<PendingSubOrder>& kept)
    {
        std::vector<std::string> found;
        for (auto& each : kept)
            found.push_back(each.mainOrderNo + "/" + each.subOrderNo);
        return found;
    }

    DBOperation& store { DBOperation::Instance() };
    testsupport::TestHome home;
};

TEST_F(PendingSubOrderStoreTest, KeptSubOrdersComeBackAsSentUntilForgotten)
{
    // An account that has kept nothing reads back as an empty list, not as a failure.
    EXPECT_TRUE(store.pendingSubOrders("1001").empty()) << "nothing kept before the first submission";
    ASSERT_TRUE(store.keepPendingSubOrders({ subOrder("1001", "M1", "S11"), subOrder("1001", "M1", "S12") }));
    ASSERT_TRUE(store.keepPendingSubOrders({ subOrder("2002", "M2", "S21") }));

    // What was kept survives the app ending: the file is opened afresh.
    store.close();
    // This read follows close(), so it has to reopen the file and find the rows there.
    auto kept = store.pendingSubOrders("1001");
    // Only account 1001's two sub-orders come back, in the order they were kept; the 2002 row is
    // filtered out.
    ASSERT_EQ(numbers(kept), (std::vector<std::string> { "M1/S11", "M1/S12" }));
    auto expected = subOrder("1001", "M1", "S11");
    EXPECT_EQ(kept[0].account, "1001");
    EXPECT_EQ(kept[0].params, expected.params) << "every key and value in the order sent";
    EXPECT_EQ(kept[0].lines, expected.lines) << "an absent goods id or style stays absent, an empty one empty";
    EXPECT_EQ(kept[0].param("content"), "放门口 & 别敲门=100% +1");
    EXPECT_EQ(numbers(store.pendingSubOrders("2002")), (std::vector<std::string> { "M2/S21" })) << "per resident";

    // Forgetting takes only the sub-order number, with no account.
    EXPECT_TRUE(store.forgetPendingSubOrder("S11"));
    EXPECT_EQ(numbers(store.pendingSubOrders("1001")), (std::vector<std::string> { "M1/S12" }));
    // A sub-order kept again replaces itself.
    ASSERT_TRUE(store.keepPendingSubOrders({ subOrder("1001", "M1", "S12") }));
    EXPECT_EQ(store.pendingSubOrders("1001").size(), 1u);
    EXPECT_TRUE(store.forgetPendingSubOrder("S12"));
    EXPECT_TRUE(store.pendingSubOrders("1001").empty());
    // An empty account matches no row rather than every row.
    EXPECT_TRUE(store.pendingSubOrders("").empty());
}

// Each road reads back only the orders it sent: the confirm-order page's sub-orders (no operation) never come back
// to a road of another operation, nor its orders to the confirm-order page. An older app's table, made without
// the operation, holds the confirm-order page's sub-orders and gains the column when something is kept again.
TEST_F(PendingSubOrderStoreTest, KeptOrdersComeBackToTheRoadThatSentThem)
{
    // Used as the operation, the road, that some of these sub-orders were sent on.
    const std::string older = "rest/goodsModuleInfo/uploadGoodsOrder";
    // Keeping one sub-order first makes sure the file exists before RawDatabase replaces its
    // table.
    ASSERT_TRUE(store.keepPendingSubOrders({ subOrder("1001", "M0", "S0") })); // the file exists
    store.close();
    {
        RawDatabase raw;
        // The table is rebuilt without an operation column and holds one row as an older app left
        // it, with empty lines.
        raw.run("DROP TABLE PendingSubOrderTable");
        raw.run("CREATE TABLE PendingSubOrderTable (subOrderNo TEXT PRIMARY KEY NOT NULL, account TEXT NOT NULL, "
                "mainOrderNo TEXT NOT NULL, params TEXT NOT NULL, lines TEXT NOT NULL)");
        raw.run("INSERT INTO PendingSubOrderTable VALUES ('S1', '1001', 'M1', 'sOrderNo=S1', '')");
    }
    // Read with no operation, the older row comes back to the confirm-order page.
    EXPECT_EQ(numbers(store.pendingSubOrders("1001")), (std::vector<std::string> { "M1/S1" }));
    // The older row has no operation, so it does not match this road.
    EXPECT_TRUE(store.pendingSubOrders("1001", older).empty());

    auto order = subOrder("1001", "U1", "U1");
    order.operation = older;
    // This keeping has to add the operation column to the older table before it can store the
    // road.
    ASSERT_TRUE(store.keepPendingSubOrders({ order }));
    store.close();
    // After reopening, the older row still reads under no operation; the new row does not leak
    // into it.
    EXPECT_EQ(numbers(store.pendingSubOrders("1001")), (std::vector<std::string> { "M1/S1" }));
    auto kept = store.pendingSubOrders("1001", older);
    ASSERT_EQ(numbers(kept), (std::vector<std::string> { "U1/U1" }));
    EXPECT_EQ(kept[0].operation, older);
    EXPECT_EQ(kept[0].params, order.params);
    // A third operation sees neither row.
    EXPECT_TRUE(store.pendingSubOrders("1001", "rest/crmServiceInfo/uploadCrmOrder").empty());
    EXPECT_TRUE(store.forgetPendingSubOrder("U1"));
    EXPECT_TRUE(store.pendingSubOrders("1001", older).empty());
}

TEST_F(PendingSubOrderStoreTest, KeptPaymentsComeBackUntilForgottenKeepingTheirPlace)
{
    auto trades = [this](const std::string& account) {
        std::vector<std::string> found;
        for (auto& each : store.keptPayments(account))
            found.push_back(each.tradeNo);
        return found;
    };
    EXPECT_TRUE(store.keptPayments("1001").empty());
    // Fields in order: account, trade number, order numbers, amount in cents.
    KeptPayment first { "1001", "M1", { "S11", "S12" }, 5980 };
    ASSERT_TRUE(store.keepPayment(first));
    // The amount is 2^53 + 1, the first whole number a double cannot hold exactly. A store that
    // passed it through a double would read back ...992.
    ASSERT_TRUE(store.keepPayment({ "1001", "M2", {}, 9007199254740993 }));
    ASSERT_TRUE(store.keepPayment({ "2002", "M3", { "S31" }, 1 }));
    // keepPayment answers false for an empty trade number, and nothing is stored for it.
    EXPECT_FALSE(store.keepPayment({ "1001", "", {}, 100 })) << "a payment without a trade number is not kept";

    store.close();
    auto kept = store.keptPayments("1001");
    ASSERT_EQ(kept.size(), 2u);
    // Compared whole, so the order numbers S11 and S12 come back in their order.
    EXPECT_EQ(kept[0], first);
    EXPECT_EQ(kept[1].orderNos, std::vector<std::string> {});
    EXPECT_EQ(kept[1].amountCents, 9007199254740993) << "cents beyond a double's whole numbers";
    EXPECT_EQ(trades("2002"), std::vector<std::string> { "M3" });

    // Kept again (told again, say), a payment stays where it was.
    ASSERT_TRUE(store.keepPayment(first));
    // After being kept a second time, M1 still reads before M2.
    EXPECT_EQ(trades("1001"), (std::vector<std::string> { "M1", "M2" }));
    // A payment is forgotten by its trade number alone.
    EXPECT_TRUE(store.forgetPayment("M1"));
    EXPECT_EQ(trades("1001"), std::vector<std::string> { "M2" });
}
}

namespace {

// A payment of each road, with what its acknowledgement needs, comes back as kept, refused mark included.
TEST_F(PendingSubOrderStoreTest, EveryRoadsPaymentComesBackWithItsAcknowledgement)
{
    std::vector<KeptPayment> kept;
    for (auto road : { KeptPayment::Road::Goods, KeptPayment::Road::GroupBuy, KeptPayment::Road::ServiceOrder,
             KeptPayment::Road::Booking, KeptPayment::Road::Bill, KeptPayment::Road::Prepay,
             KeptPayment::Road::WebPage }) {
        // Each road gets its own trade number from roadName, so all seven rows stand side by side.
        // Only GroupBuy carries the order name, and only Bill starts out refused.
        KeptPayment payment { "1001", std::string("T-") + KeptPayment::roadName(road), { "O1", "17" }, 9900, road,
            "rest/goodsModuleInfo", "generateTicketsForGroupBuy", { { "orderId", "17" }, { "note", "a&b=c %" } },
            road == KeptPayment::Road::GroupBuy ? "groupBuyOrder" : "", road == KeptPayment::Road::Bill };
        ASSERT_TRUE(store.keepPayment(payment));
        kept.push_back(payment);
    }
    store.close();
    // Equality of whole vectors checks every field and also that the rows come back in the order
    // they were kept.
    EXPECT_EQ(store.keptPayments("1001"), kept);
    // Marked refused in place.
    kept[1].refused = true;
    ASSERT_TRUE(store.keepPayment(kept[1]));
    EXPECT_EQ(store.keptPayments("1001"), kept);
}

// An older app kept goods payments in a table without the later columns: its rows stay and read as goods
// payments, and the table gains the columns the next keeping needs.
TEST_F(PendingSubOrderStoreTest, AnOlderAppsKeptPaymentReadsAsAGoodsPayment)
{
    // Keeping one sub-order first creates the file that RawDatabase then adds the older payment
    // table to.
    ASSERT_TRUE(store.keepPendingSubOrders({ subOrder("1001", "M0", "S0") })); // the file exists
    store.close();
    {
        RawDatabase raw;
        // The older shape has no road, operation or refused columns. Order numbers are stored as
        // "S11=&S12=" and the amount as text.
        raw.run("CREATE TABLE KeptPaymentTable (tradeNo TEXT PRIMARY KEY NOT NULL, account TEXT NOT NULL, "
                "orderNos TEXT NOT NULL, amountCents TEXT NOT NULL)");
        raw.run("INSERT INTO KeptPaymentTable VALUES ('M1', '1001', 'S11=&S12=', '5980')");
    }
    auto kept = store.keptPayments("1001");
    ASSERT_EQ(kept.size(), 1u);
    // The stored text reads back as the list S11, S12 and the whole number 5980.
    EXPECT_EQ(kept[0], (KeptPayment { "1001", "M1", { "S11", "S12" }, 5980 }));
    EXPECT_EQ(kept[0].road, KeptPayment::Road::Goods);
    EXPECT_FALSE(kept[0].refused);

    KeptPayment groupBuy { "1001", "G1", { "G1", "17" }, 9900, KeptPayment::Road::GroupBuy, "rest/goodsModuleInfo",
        "generateTicketsForGroupBuy", { { "orderId", "17" } }, "groupBuyOrder" };
    // Keeping a payment that uses the later columns has to work against the older table.
    ASSERT_TRUE(store.keepPayment(groupBuy));
    store.close();
    kept = store.keptPayments("1001");
    ASSERT_EQ(kept.size(), 2u);
    // The row the older app left keeps its place ahead of the new one.
    EXPECT_EQ(kept[0].tradeNo, "M1") << "the older row stays, first";
    EXPECT_EQ(kept[0].road, KeptPayment::Road::Goods);
    EXPECT_EQ(kept[1], groupBuy);
}

}
