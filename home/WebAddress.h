#pragma once

#include <optional>
#include <string>

// The parts of a web address that the framed pages look at, as the platform's address type gives them.
namespace WebAddress {

// The path alone, percent-decoded: no scheme, host, query or fragment ("/kvtapp/page/a.do"); empty when the
// address has none.
std::string path(const std::string& url);
// The query after "?" up to any fragment; none when the address has no "?".
std::optional<std::string> query(const std::string& url);

}
