#pragma once

// How much of an order's money a goods line may be refunded: one rule, header only, for the application form
// and for the operator that checks the application. It works in whole cents and depends on nothing but the
// standard library, so every layer may include it.
//
// The coupons took their discount off the order as a whole, so what the goods were paid (the amount paid less
// the delivery fee, never more than the goods' listed cost) is shared among the lines in proportion to each
// line's listed cost (unit price times units). The shares are rounded to the cent by largest remainder, earlier
// lines first on a tie, so together they are exactly what the goods were paid. A refund of some units of a
// line is that many units' part of the line's share, rounded down; all its units give the whole share.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace money {

struct OrderLine {
    int64_t unitCents { 0 };
    int64_t units { 0 };
};

namespace detail {

    // Amounts past this many cents are not money the rule is asked about; such an order refunds nothing.
    inline constexpr int64_t kLargestCents = int64_t { 1 } << 50;

    inline int64_t lineCostCents(const OrderLine& line)
    {
        if (line.unitCents <= 0 || line.units <= 0 || line.unitCents > kLargestCents || line.units > kLargestCents)
            return 0;
        int64_t cost = 0;
        if (__builtin_mul_overflow(line.unitCents, line.units, &cost) || cost > kLargestCents)
            return -1;
        return cost;
    }

}

// Each line's share of what the goods were paid, in line order; all nothing when the amounts make no sense.
inline std::vector<int64_t> lineShares(const std::vector<OrderLine>& lines, int64_t paidCents, int64_t deliveryCents)
{
    std::vector<int64_t> shares(lines.size(), 0);
    std::vector<int64_t> costs;
    int64_t listed = 0;
    for (auto& line : lines) {
        auto cost = detail::lineCostCents(line);
        if (cost < 0 || __builtin_add_overflow(listed, cost, &listed) || listed > detail::kLargestCents)
            return shares;
        costs.push_back(cost);
    }
    if (listed <= 0 || paidCents <= 0 || paidCents > detail::kLargestCents || deliveryCents < 0
        || deliveryCents > detail::kLargestCents)
        return shares;
    int64_t goods = paidCents - deliveryCents;
    if (goods <= 0)
        return shares;
    if (goods > listed)
        goods = listed;

    // goods * cost / listed without overflow: both are below 2^50, so the product needs 128 bits.
    __extension__ typedef unsigned __int128 Wide;
    std::vector<int64_t> remainders(lines.size(), 0);
    int64_t given = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        Wide product = static_cast<Wide>(goods) * static_cast<Wide>(costs[i]);
        shares[i] = static_cast<int64_t>(product / static_cast<Wide>(listed));
        remainders[i] = static_cast<int64_t>(product % static_cast<Wide>(listed));
        given += shares[i];
    }
    for (auto left = goods - given; left > 0; --left) {
        size_t largest = lines.size();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (remainders[i] > 0 && (largest == lines.size() || remainders[i] > remainders[largest]))
                largest = i;
        }
        if (largest == lines.size())
            break;
        ++shares[largest];
        remainders[largest] = 0;
    }
    return shares;
}

// The part of a line's share that `units` of its `lineUnits` units stand for, rounded down.
inline int64_t unitsPartCents(int64_t shareCents, int64_t units, int64_t lineUnits)
{
    if (shareCents <= 0 || units <= 0 || lineUnits <= 0)
        return 0;
    if (units >= lineUnits)
        return shareCents;
    __extension__ typedef unsigned __int128 Wide;
    return static_cast<int64_t>(
        static_cast<Wide>(shareCents) * static_cast<Wide>(units) / static_cast<Wide>(lineUnits));
}

// The most that `units` units of line `index` may be refunded; nothing for a line or count the order lacks.
// Not inlined: gcc 12 inlining it where the index is a known number past the lines warns of the access that
// the bound check above it keeps from happening.
[[gnu::noinline]] inline int64_t lineRefundCents(
    const std::vector<OrderLine>& lines, int64_t paidCents, int64_t deliveryCents, size_t index, int64_t units)
{
    if (index >= lines.size() || units <= 0 || units > lines[index].units)
        return 0;
    return unitsPartCents(lineShares(lines, paidCents, deliveryCents)[index], units, lines[index].units);
}

}
