#pragma once

#include <map>
#include <optional>
#include <string>

namespace Helper {

// Splits a URL query ("a=1&b=2") into a dictionary. Only parts with exactly one "=" count; the key is
// taken as it stands and the value has its percent escapes decoded ("+" stays "+"). A later pair
// replaces an earlier one with the same key. A value whose escapes are malformed or do not decode to
// UTF-8 text is kept as it was written, escapes and all.
std::map<std::string, std::string> parseURLParams(const std::optional<std::string>& query);

}
