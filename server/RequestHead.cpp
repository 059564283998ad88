/*
 * Checks the head of a raw HTTP request before httplib parses it. examineHead finds the blank line
 * that ends the head, enforces the head size limit, reads and validates Content-Length, and
 * refuses Transfer-Encoding. It also strips an Expect: 100-continue line while flagging it, and
 * renames range lines to OperatorHttpServer::rangeFieldAlias. Its verdict and rebuilt head text
 * tell the server whether to wait for more bytes, refuse, or read bodyLength bytes after length.
 */
#include "server/RequestHead.h"

#include "server/OperatorHttpServer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace operatorstub {

namespace {

    // Whether the header line starts with the name, which is given in lower case with its colon.
    bool isHeaderLine(std::string_view line, std::string_view name)
    {
        if (line.size() < name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
                return false;
        }
        return true;
    }

    // A Content-Length value is one plain decimal number that fits 64 bits, with blanks around it at most.
    bool isPlainLength(std::string_view value)
    {
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // Nineteen digits at most keep any accepted value below 2^64, so from_chars cannot
        // overflow later.
        if (value.empty() || value.size() > 19)
            return false;
        return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // Whether the header line's value, after its name and colon, is the text in any case.
    bool valueIs(std::string_view line, size_t nameLength, std::string_view text)
    {
        auto value = line.substr(nameLength);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        if (value.size() != text.size())
            return false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(value[i])) != text[i])
                return false;
        }
        return true;
    }

}

ReceivedHead examineHead(std::string_view received, size_t payloadLimit)
{
    ReceivedHead head;
    size_t headEnd = received.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        // Until the head's end arrives, the head is refused as too long once more than the limit
        // has been received; otherwise more bytes are awaited.
        head.verdict = received.size() > maximumHeadLength ? Head::TooLong : Head::Unfinished;
        return head;
    }
    if (headEnd > maximumHeadLength) {
        head.verdict = Head::TooLong;
        return head;
    }
    std::optional<std::string_view> length;
    size_t start = 0;
    while (start < headEnd) {
        size_t end = received.find("\r\n", start);
        std::string_view line(received.data() + start, end - start);
        bool dropped = false;
        // The request line (start 0) is never taken as a header.
        if (start > 0 && isHeaderLine(line, "content-length:")) {
            auto value = line.substr(15);
            // A repeated Content-Length must match the first one byte for byte, blanks included.
            if (!isPlainLength(value) || (length && *length != value)) {
                head.verdict = Head::BadLength;
                return head;
            }
            length = value;
        } else if (start > 0 && isHeaderLine(line, "transfer-encoding:")) {
            head.verdict = Head::NoLength;
            return head;
        } else if (start > 0 && isHeaderLine(line, "expect:") && valueIs(line, 7, "100-continue")) {
            // The server answers it, as it reads the body itself; httplib is not asked again.
            head.expectsContinue = true;
            dropped = true;
        }
        // Only the name is replaced: substr(5) keeps the colon and value, so "Range: bytes=0-9"
        // becomes the alias followed by ": bytes=0-9".
        if (start > 0 && isHeaderLine(line, "range:")) {
            head.text += OperatorHttpServer::rangeFieldAlias;
            head.text += line.substr(5);
            head.text += "\r\n";
        } else if (!dropped) {
            head.text += line;
            head.text += "\r\n";
        }
        start = end + 2;
    }
    head.text += "\r\n";
    // length counts the four bytes of the blank line, so the body starts at received[length].
    head.length = headEnd + 4;
    if (length) {
        auto digits = *length;
        // Trailing blanks need no trimming because from_chars stops at the first non-digit.
        while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t'))
            digits.remove_prefix(1);
        unsigned long long value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (value > payloadLimit) {
            head.verdict = Head::TooLarge;
            return head;
        }
        // Without a Content-Length, the body length stays 0.
        head.bodyLength = static_cast<size_t>(value);
    }
    head.verdict = Head::Complete;
    return head;
}

}
