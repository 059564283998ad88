#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A payment that the wallet reported paid, kept in the local store until the operator acknowledges it on the
// road that took it. A notice lost on the way, or an app that ends before the answer comes, leaves it there:
// the operator is then told again, and the trade is never handed to the wallet a second time.
struct KeptPayment {
    // The roads that hand money to a wallet, each with its own acknowledgement (PaymentKeeper.h).
    enum class Road { Goods, GroupBuy, ServiceOrder, Booking, Bill, Prepay, WebPage };

    std::string account; // the resident's user id
    std::string tradeNo; // the number the wallet paid, which the acknowledgement names
    std::vector<std::string> orderNos; // the orders it pays (numbers or ids the pages know them by)
    int64_t amountCents { 0 };
    Road road { Road::Goods };
    // What the acknowledgement needs: the request (module, operation, its parameters) and the reply's element
    // read as records ("list", "groupBuyOrder"), or empty for a reply read as text. Empty for a goods payment
    // kept by an older app: its notice is made from the trade number (PaymentKeeper::acknowledgement).
    std::string module;
    std::string operation;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string element;
    // The operator answered the acknowledgement with a refusal: the money is with the wallet, the operator has
    // not accepted it. Kept so that the trade is never paid again, but told again only when asked.
    bool refused { false };

    bool operator==(const KeptPayment&) const = default;

    // The stored name of a road ("goods", "groupbuy", ...) and back; an unknown or missing name is a goods road,
    // which is all an older app kept.
    static const char* roadName(Road);
    static Road roadNamed(const std::optional<std::string>& name);
};
