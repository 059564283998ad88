#pragma once

#include "app/Record.h"

#include <cstdint>
#include <string>

// One message of a conversation with the property's service staff.
struct ChartMessage {
    // Who wrote it: the other side (service), the resident, or a block of its own.
    enum Type : int32_t { FromService = 0, FromSelf = 1, Block = 2 };

    // Stores the dictionary and takes "icon", "CreateTime", "content", "title" and the whole number of "type"
    // (0 when it is not one).
    void setDict(const Record& dict);

    Record dict;
    int32_t messageType { FromService };
    std::string icon; // the avatar's image name
    std::string time;
    std::string content;
    std::string title;
    std::string url;
    std::string picUrl;
    std::string contentType;
};
