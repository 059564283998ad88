// Reads any bytes as a JSON reply of the door-key service: the code, the sign-in state and every key text.
#include "access/DoorKeyReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    auto reply = DoorKeyReply::parse(text);
    // Only an object has fields: text without a brace reads as an empty reply, which matches no code.
    if (text.find('{') == std::string::npos && (reply.code || reply.authStatus || !reply.keys.empty()))
        std::abort();
    if (reply.isSuccess() != (reply.code == std::string(DoorKeyReply::kSuccess)))
        std::abort();
    if (!reply.code && (reply.is(DoorKeyReply::kSuccess) || reply.is(DoorKeyReply::kNotAuthenticated)))
        std::abort();
    // Keys sit in an object inside an array inside the body: each needs its own brackets in the text.
    if (!reply.keys.empty() && text.find('[') == std::string::npos)
        std::abort();
    return 0;
}
