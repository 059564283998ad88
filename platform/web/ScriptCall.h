#pragma once

#include "platform/web/ScriptBridge.h"

#include <optional>
#include <string>
#include <string_view>

namespace web {

// A call of a function by name with literal arguments, as a page writes it in a "javascript:" link or a
// button's onclick: "clickOnIOSForOrderInfo('17','S1',25.50)". Strings in single or double quotes, numbers,
// true, false and null are read; anything else (expressions, nested calls, a second statement) is no call,
// as no script runs here.
struct ScriptCall {
    std::string name;
    ScriptBridge::Arguments arguments;

    static std::optional<ScriptCall> parse(std::string_view text);
    // The call of a "javascript:" address, its percent escapes decoded first; none for other addresses.
    static std::optional<ScriptCall> fromURL(std::string_view url);
};

}
