// Reads any bytes as what a connection sent the stand-in operator's HTTP server: the request head at their
// start, checked before httplib sees it. The first byte picks the payload limit.
#include "server/OperatorHttpServer.h"
#include "server/RequestHead.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool startsWithName(std::string_view line, std::string_view name)
{
    if (line.size() < name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return false;
    }
    return true;
}

bool sameHead(const operatorstub::ReceivedHead& a, const operatorstub::ReceivedHead& b)
{
    return a.verdict == b.verdict && a.text == b.text && a.length == b.length && a.bodyLength == b.bodyLength
        && a.expectsContinue == b.expectsContinue;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using operatorstub::Head;
    if (size == 0)
        return 0;
    const size_t limits[] = { 0, 1, 16, 1024, 8 * 1024 * 1024, SIZE_MAX };
    size_t limit = limits[data[0] % (sizeof limits / sizeof limits[0])];
    std::string_view received(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto head = operatorstub::examineHead(received, limit);
    size_t end = received.find("\r\n\r\n");

    // A head is unfinished only while no blank line has come, and no longer than a head may be.
    if ((head.verdict == Head::Unfinished) != (end == std::string_view::npos && received.size() <= operatorstub::maximumHeadLength))
        std::abort();
    if (head.verdict != Head::Complete)
        return 0;

    // A complete head ends at the first blank line, and what follows it is no part of it: more bytes sent after
    // it read the same head.
    // Its text ends with the blank line (an empty head is that line alone).
    if (head.length != end + 4 || head.bodyLength > limit || !head.text.ends_with(end == 0 ? "\r\n" : "\r\n\r\n"))
        std::abort();
    std::string more(received);
    more += "\r\n\r\nContent-Length: 5\r\n\r\nhello";
    if (!sameHead(operatorstub::examineHead(more, limit), head))
        std::abort();

    // httplib is handed no line it would take as a byte range, nor one asking it to answer 100-continue, and
    // the request line comes first, as sent.
    std::string_view text(head.text);
    size_t firstEnd = received.find("\r\n");
    if (text.substr(0, firstEnd) != received.substr(0, firstEnd))
        std::abort();
    size_t start = text.find("\r\n") + 2;
    while (start < text.size()) {
        size_t lineEnd = text.find("\r\n", start);
        if (lineEnd == std::string_view::npos)
            std::abort();
        auto line = text.substr(start, lineEnd - start);
        if (startsWithName(line, "range:") || startsWithName(line, "transfer-encoding:"))
            std::abort();
        start = lineEnd + 2;
    }
    return 0;
}
