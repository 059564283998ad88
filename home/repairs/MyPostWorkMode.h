#pragma once

#include <optional>
#include <string>

// One work order in the resident's repair history: its date, order id, service and how far it has got.
struct MyPostWorkMode {
    std::optional<std::string> date;
    std::optional<std::string> orderId;
    std::optional<std::string> serviceName;
    std::optional<std::string> dealStatus;
};
