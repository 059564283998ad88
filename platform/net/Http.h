#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A reply body longer than this fails the request unless the request sets its own cap.
inline constexpr size_t kDefaultMaxBodySize { 4 * 1024 * 1024 };

struct HttpRequest {
    std::string method { "GET" }; // "GET" or "POST" (any other verb is sent as given)
    std::string url;
    Fields headers;
    std::string body;
    std::chrono::milliseconds timeout { std::chrono::seconds(20) };
    size_t maxBodySize { kDefaultMaxBodySize }; // bytes; a longer reply body fails the transfer. 0: no limit
};

struct HttpResponse {
    long status { 0 };
    std::string contentType; // the media type without parameters, lower case ("text/xml")
    Fields headers;
    std::string body; // raw bytes
};

// Why a transfer produced no reply.
struct HttpError {
    enum class Kind { None, CannotConnect, TimedOut, BadURL, TooLarge, Cancelled, Other };
    Kind kind { Kind::None };
    std::string message;
};

struct HttpResult {
    std::optional<HttpResponse> response; // absent when the transfer failed
    HttpError error;
};

// application/x-www-form-urlencoded in UTF-8, pairs in their given order, joined by "&".
std::string formEncode(const Fields& fields);
// Percent-escapes everything but unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string percentEncode(const std::string& text);
// Decodes "%XX" escapes and, when plusIsSpace, "+" as space. Malformed escapes stay as they are.
std::string percentDecode(const std::string& text, bool plusIsSpace);
// Parses a form body or query into ordered pairs ("+" read as space).
Fields formDecode(const std::string& text);

// Reads one reply header line as the transfer hands it over (with its line end). A status line starts a new
// reply, an interim one included, so it drops the headers read so far; a "name: value" line adds its pair,
// both trimmed; anything else is skipped.
void readHeaderLine(std::string_view line, Fields& headers);

}
