// Reads any bytes as the tickets text of a group-buy order and checks what the reader promises of it.
#include "orders/records/GrouponTicket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    GrouponTicket order;
    order.initWithDictionary({ { "gbTickets", text } });
    // A ticket takes at least one "}" of the loose form or one "{" of proper JSON.
    auto braces = static_cast<size_t>(std::max(std::count(text.begin(), text.end(), '}'),
        std::count(text.begin(), text.end(), '{')));
    if (order.ticketsList.size() > braces)
        std::abort();
    for (auto& ticket : order.ticketsList) {
        if (!ticket || ticket->isSelected || ticket->refundState)
            std::abort();
        // Every field is a piece of the text.
        for (auto* field : { &ticket->ticketId, &ticket->ticketNo, &ticket->ticketStatus, &ticket->isRefundTicket }) {
            if (*field && field->value().size() > size)
                std::abort();
        }
    }
    auto again = GrouponTicket::ticketRecords(text);
    if (again.size() != order.ticketsList.size())
        std::abort();
    return 0;
}
