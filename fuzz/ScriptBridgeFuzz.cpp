// Reads any bytes as a web page's call of the app's payment function: the arguments as a JSON array (any
// other JSON value is one argument), passed through the script bridge as the page passes them.
#include "mall/services/ServiceOrderBridge.h"
#include "platform/foundation/Log.h"
#include "platform/web/ScriptBridge.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    web::ScriptBridge::Arguments arguments;
    if (json.is_array())
        arguments.assign(json.begin(), json.end());
    else
        arguments.push_back(json);

    web::ScriptBridge bridge;
    bridge.setFunction(
        ServiceOrderBridge::FunctionName, [](const web::ScriptBridge::Arguments& given) -> nlohmann::json {
            auto order = ServiceOrderBridge::readArguments(given);
            if (!order)
                return "0";
            // Only an order it can pay: an id, a plain order number and at least one cent.
            if (order->orderId.empty() || order->orderNo.empty() || order->orderNo.size() > 64 || order->cents < 1)
                std::abort();
            for (unsigned char c : order->orderNo) {
                if (!std::isalnum(c) && c != '_' && c != '-')
                    std::abort();
            }
            auto yuan = ServiceOrderBridge::yuanText(order->cents);
            auto point = yuan.find('.');
            if (point == std::string::npos || point == 0 || yuan.size() != point + 3)
                std::abort();
            return "1";
        });
    // A page's arguments never bring the app down, and a function it does not have answers nothing.
    auto answer = bridge.callFromPage(ServiceOrderBridge::FunctionName, arguments);
    if (!answer || (*answer != "0" && *answer != "1"))
        std::abort();
    if (bridge.callFromPage("clickOnIOSForOrderInf", arguments))
        std::abort();
    // The first argument as a page address: only the operator's own pages may pay.
    if (!arguments.empty() && arguments[0].is_string())
        (void)ServiceOrderBridge::isOperatorPage(arguments[0].get<std::string>());
    return 0;
}
