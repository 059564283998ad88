// Reads any bytes as the call of a "javascript:" link or a button's onclick, as the web view does on a tap.
#include "platform/web/ScriptCall.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkCall(const std::optional<web::ScriptCall>& call)
{
    if (!call)
        return;
    // A call names one function and hands over plain values that the app can read as JSON.
    check(!call->name.empty() && call->name.find('.') == std::string::npos);
    check(call->arguments.size() <= 16);
    for (auto& argument : call->arguments) {
        check(argument.is_string() || argument.is_number() || argument.is_boolean() || argument.is_null());
        (void)argument.dump();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    checkCall(web::ScriptCall::parse(text));
    checkCall(web::ScriptCall::fromURL(std::string("javascript:").append(text)));
    return 0;
}
