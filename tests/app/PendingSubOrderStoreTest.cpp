#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PendingSubOrder subOrder(const std::string& account, const std::string& mainNo, const std::string& subNo)
{
    return { account, mainNo, subNo,
        { { "sellerId", "S01" }, { "goodsIds", "G1:2:红:5.00:3.00,G2:1::12.50" }, { "content", "放门口 & 别敲门=100% +1" },
            { "address", "阳光花园  3幢" }, { "mOrderNo", mainNo }, { "sOrderNo", subNo } },
        { { "G1", "红" }, { "G2", std::nullopt }, { std::nullopt, "" } } };
}

class PendingSubOrderStoreTest : public ::testing::Test {
protected:
    void SetUp() override { LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "userAccount", "138" } }, 2); }
    void TearDown() override { store.close(); }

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
    EXPECT_TRUE(store.pendingSubOrders("1001").empty()) << "nothing kept before the first submission";
    ASSERT_TRUE(store.keepPendingSubOrders({ subOrder("1001", "M1", "S11"), subOrder("1001", "M1", "S12") }));
    ASSERT_TRUE(store.keepPendingSubOrders({ subOrder("2002", "M2", "S21") }));

    // What was kept survives the app ending: the file is opened afresh.
    store.close();
    auto kept = store.pendingSubOrders("1001");
    ASSERT_EQ(numbers(kept), (std::vector<std::string> { "M1/S11", "M1/S12" }));
    auto expected = subOrder("1001", "M1", "S11");
    EXPECT_EQ(kept[0].account, "1001");
    EXPECT_EQ(kept[0].params, expected.params) << "every key and value in the order sent";
    EXPECT_EQ(kept[0].lines, expected.lines) << "an absent goods id or style stays absent, an empty one empty";
    EXPECT_EQ(kept[0].param("content"), "放门口 & 别敲门=100% +1");
    EXPECT_EQ(numbers(store.pendingSubOrders("2002")), (std::vector<std::string> { "M2/S21" })) << "per resident";

    EXPECT_TRUE(store.forgetPendingSubOrder("S11"));
    EXPECT_EQ(numbers(store.pendingSubOrders("1001")), (std::vector<std::string> { "M1/S12" }));
    // A sub-order kept again replaces itself.
    ASSERT_TRUE(store.keepPendingSubOrders({ subOrder("1001", "M1", "S12") }));
    EXPECT_EQ(store.pendingSubOrders("1001").size(), 1u);
    EXPECT_TRUE(store.forgetPendingSubOrder("S12"));
    EXPECT_TRUE(store.pendingSubOrders("1001").empty());
    EXPECT_TRUE(store.pendingSubOrders("").empty());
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
    KeptPayment first { "1001", "M1", { "S11", "S12" }, 5980 };
    ASSERT_TRUE(store.keepPayment(first));
    ASSERT_TRUE(store.keepPayment({ "1001", "M2", {}, 9007199254740993 }));
    ASSERT_TRUE(store.keepPayment({ "2002", "M3", { "S31" }, 1 }));
    EXPECT_FALSE(store.keepPayment({ "1001", "", {}, 100 })) << "a payment without a trade number is not kept";

    store.close();
    auto kept = store.keptPayments("1001");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], first);
    EXPECT_EQ(kept[1].orderNos, std::vector<std::string> {});
    EXPECT_EQ(kept[1].amountCents, 9007199254740993) << "cents beyond a double's whole numbers";
    EXPECT_EQ(trades("2002"), std::vector<std::string> { "M3" });

    // Kept again (told again, say), a payment stays where it was.
    ASSERT_TRUE(store.keepPayment(first));
    EXPECT_EQ(trades("1001"), (std::vector<std::string> { "M1", "M2" }));
    EXPECT_TRUE(store.forgetPayment("M1"));
    EXPECT_EQ(trades("1001"), std::vector<std::string> { "M2" });
}
}
