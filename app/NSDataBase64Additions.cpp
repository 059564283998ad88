/*
 * Passes the bytes to the platform's Base64 encoder.
 */
#include "app/NSDataBase64Additions.h"

#include "platform/foundation/Crypto.h"

namespace NSDataBase64Additions {

std::string base64Encoding(std::string_view bytes) { return foundation::Crypto::base64Encode(bytes); }

}
