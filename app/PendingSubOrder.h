#pragma once

#include "app/Record.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One sub-order of a goods order submission (or one order of a road whose form names no number of the app's,
// under its idempotency key) as it was sent, kept in the local store from before it is sent
// until its outcome is known (accepted or refused). A reply that is lost, or an app that ends before the reply
// comes, leaves it there: the same sub-order is then sent again with the same numbers, which the operator
// answers with the order it made, instead of a new submission making a second order.
struct PendingSubOrder {
    // A cart line that the sub-order orders: its goods id and style, each absent when the line has none.
    using Line = std::pair<std::optional<std::string>, std::optional<std::string>>;

    std::string account; // the resident's user id
    std::string mainOrderNo;
    std::string subOrderNo;
    Parameters params; // the request's keys and values, in the order sent
    std::vector<Line> lines;
    // Where it is sent, "module/operation": empty for a sub-order of the confirm-order and buy-now pages, the
    // older order page's operations for its orders, each answered "1" when made.
    std::string operation;
    // The submission's idempotency key, sent in a header beside the form (RequestRoad::SubmissionKey), for a road
    // whose form carries no order number the app makes (group-buys, service bookings); empty for the others.
    std::string idempotencyKey;

    // The value of a key of the request, or the empty text.
    std::string param(const std::string& key) const
    {
        for (auto& [name, value] : params) {
            if (name == key)
                return value;
        }
        return {};
    }
};
