#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A goods order's payment that the wallet reported paid, kept in the local store until the operator
// acknowledges it. A notice lost on the way, or an app that ends before the answer comes, leaves it there: the
// operator is then told again, and the trade is never handed to the wallet a second time.
struct KeptPayment {
    std::string account; // the resident's user id
    std::string tradeNo; // the number the wallet paid, which the notice names
    std::vector<std::string> orderNos; // the orders it pays
    int64_t amountCents { 0 };

    bool operator==(const KeptPayment&) const = default;
};
