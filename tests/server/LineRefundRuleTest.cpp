/*
 * Tests how money paid for an order is split among its lines and how part of a line is refunded.
 * lineShares takes the lines, the amount paid and the delivery charge, and returns one share in
 * cents per line; lineRefundCents and unitsPartCents build on such shares for a number of units.
 */
#include "money/LineRefund.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using money::OrderLine;

TEST(LineRefundRule, SharesSplitWhatTheGoodsWerePaidByListedCost)
{
    struct Case {
        const char* name;
        std::vector<OrderLine> lines;
        int64_t paid, delivery;
        std::vector<int64_t> shares;
    };
    // For example, the delivery case leaves 4200 - 600 = 3600 for goods, split 3000:1000 into 2700
    // and 900.
    const Case cases[] = {
        { "one line, a coupon of 20.00", { { 3990, 2 } }, 5980, 0, { 5980 } },
        { "no coupon: each line its cost", { { 1280, 2 }, { 560, 2 } }, 3680, 0, { 2560, 1120 } },
        { "delivery is not a line's", { { 3000, 1 }, { 1000, 1 } }, 4200, 600, { 2700, 900 } },
        { "a cent left over goes to the larger remainder", { { 100, 1 }, { 100, 1 }, { 100, 1 } }, 200, 0,
            { 67, 67, 66 } },
        { "paid more than listed: never past a line's cost", { { 500, 1 } }, 900, 0, { 500 } },
        { "all paid went to delivery", { { 500, 1 } }, 300, 300, { 0 } },
        { "nothing paid", { { 500, 1 } }, 0, 0, { 0 } },
        { "a line without units", { { 500, 0 }, { 500, 1 } }, 400, 0, { 0, 400 } },
        { "absurd amounts refund nothing", { { int64_t { 1 } << 40, int64_t { 1 } << 40 } }, 100, 0, { 0 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(money::lineShares(c.lines, c.paid, c.delivery), c.shares);
    }
}

TEST(LineRefundRule, SomeUnitsOfALineGiveTheirPartRoundedDown)
{
    const std::vector<OrderLine> rice { { 3990, 2 } };
    struct Case {
        int64_t units, cents;
    };
    // Counts past the line's two units, or below zero, refund nothing.
    for (auto c : { Case { 2, 5980 }, Case { 1, 2990 }, Case { 0, 0 }, Case { 3, 0 }, Case { -1, 0 } }) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(money::lineRefundCents(rice, 5980, 0, 0, c.units), c.cents);
    }
    EXPECT_EQ(money::lineRefundCents(rice, 5980, 0, 1, 1), 0) << "a line the order lacks";
    // 5981 * 1 / 2 is 2990.5, kept as 2990.
    EXPECT_EQ(money::unitsPartCents(5981, 1, 2), 2990) << "never more than the part";
    EXPECT_EQ(money::unitsPartCents(5981, 2, 2), 5981) << "all units give the whole share";
}

}
