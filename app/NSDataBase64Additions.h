#pragma once

#include <string>
#include <string_view>

namespace NSDataBase64Additions {

// Standard Base64 (RFC 4648 alphabet, "=" padding) in one line without breaks.
std::string base64Encoding(std::string_view bytes);

}
