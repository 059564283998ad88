#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace operatorstub {

// What the stand-in's HTTP server makes of the head at the start of what a connection sent, before httplib
// sees the request.
enum class Head {
    Complete,
    BadLength, // a Content-Length that is not one plain number, or two that differ: 400
    TooLong, // a head past maximumHeadLength: 431
    TooLarge, // a body past the payload limit: 413
    NoLength, // a body sent without a Content-Length (chunked): 411
    Unfinished, // the head has not ended yet
};

// A request head as received, checked and with its "range" lines renamed for httplib
// (OperatorHttpServer::rangeFieldAlias); an "Expect: 100-continue" line is answered by the server and dropped.
struct ReceivedHead {
    Head verdict { Head::Unfinished };
    std::string text; // the renamed head, its blank line included; set when complete
    size_t length { 0 }; // of the head as received, its blank line included
    size_t bodyLength { 0 };
    bool expectsContinue { false };
};

inline constexpr size_t maximumHeadLength = 64 * 1024;

// Reads the head at the start of what a connection sent, once it has ended.
ReceivedHead examineHead(std::string_view received, size_t payloadLimit);

}
