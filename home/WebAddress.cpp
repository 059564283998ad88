/*
 * Splits an address string into a percent-decoded path and a raw query. Both functions find the
 * path's start through pathStart, then cut at the first "?" or "#". An address with no scheme is
 * read from its first character.
 */
#include "home/WebAddress.h"

#include "platform/net/Http.h"

namespace {

// Where the path begins: after "scheme://authority", or after "scheme:" for addresses without an authority.
size_t pathStart(const std::string& url)
{
    auto colon = url.find(':');
    auto firstCut = url.find_first_of("/?#");
    // A colon that comes after the first "/", "?" or "#" is not a scheme's colon. For "a/b:c", the
    // colon is at 3 and the cut is at 1, so the path starts at 0.
    if (colon == std::string::npos || (firstCut != std::string::npos && firstCut < colon))
        return 0;
    size_t start = colon + 1;
    if (url.compare(start, 2, "//") == 0) {
        auto end = url.find_first_of("/?#", start + 2);
        return end == std::string::npos ? url.size() : end;
    }
    return start;
}

}

namespace WebAddress {

std::string path(const std::string& url)
{
    auto start = pathStart(url);
    auto end = url.find_first_of("?#", start);
    auto raw = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return net::percentDecode(raw, false);
}

std::optional<std::string> query(const std::string& url)
{
    // The fragment is dropped first, so a "?" inside it is never taken as the query's start.
    auto withoutFragment = url.substr(0, url.find('#'));
    auto mark = withoutFragment.find('?', pathStart(withoutFragment));
    if (mark == std::string::npos)
        return std::nullopt;
    // "p?" gives an empty query rather than none.
    return withoutFragment.substr(mark + 1);
}

}
