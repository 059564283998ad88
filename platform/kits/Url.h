#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kits {

// The few pieces of a URL that the kits read when another app hands one back ("wx123://pay/?ret=0").
namespace Url {

    std::string scheme(const std::string& url); // lower case; empty when there is none
    std::string host(const std::string& url); // lower case; between "://" and the first "/", "?" or "#"
    // The query's pairs in order, percent-decoded with "+" read as a space.
    std::vector<std::pair<std::string, std::string>> queryItems(const std::string& url);
    std::optional<std::string> queryValue(const std::string& url, const std::string& name);
    // Escapes everything but A-Z a-z 0-9 - . _ ~.
    std::string percentEncode(const std::string& text);

}

}
