// Reads any bytes as the header lines of an HTTP reply, cut into lines as the transfer hands them over
// (each with its line end), with interim replies before the last.
#include "platform/net/Http.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    net::Fields headers;
    size_t start = 0;
    size_t lastStatus = std::string_view::npos;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        auto line = text.substr(start, end - start);
        if (line.starts_with("HTTP/"))
            lastStatus = start;
        net::readHeaderLine(line, headers);
        start = end;
    }
    // Only the last reply's headers are kept: each one is a line after its status line.
    for (auto& [name, value] : headers) {
        if (name.empty() || name.find(':') != std::string::npos || name.find('\n') != std::string::npos
            || value.find('\n') != std::string::npos)
            std::abort();
        if (isSpace(name.front()) || isSpace(name.back())
            || (!value.empty() && (isSpace(value.front()) || isSpace(value.back()))))
            std::abort();
        auto at = text.find(name, lastStatus == std::string_view::npos ? 0 : lastStatus);
        if (at == std::string_view::npos)
            std::abort();
    }
    return 0;
}
