// Reads any bytes as the phone book reply, and as a number the dial button is asked to call.
#include "app/RequestRoad.h"
#include "home/butler/ConnectMode.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Whether the number may become a dialling address: digits, an optional leading "+", single "-" between digits.
bool plainNumber(const std::string& number)
{
    size_t i = !number.empty() && number[0] == '+' ? 1 : 0;
    if (i == number.size())
        return false;
    char previous = '-';
    for (; i < number.size(); ++i) {
        char c = number[i];
        bool digit = c >= '0' && c <= '9';
        if (!digit && !(c == '-' && previous != '-'))
            return false;
        previous = c;
    }
    return previous != '-';
}

void checkDial(const std::string& number)
{
    // Spaces between groups of digits are dropped before dialling.
    std::string dialled;
    for (char c : number) {
        if (c != ' ')
            dialled += c;
    }
    auto url = ConnectMode::dialURL(number);
    if (url.has_value() != plainNumber(dialled))
        std::abort();
    if (url && *url != "tel://" + dialled)
        std::abort();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    checkDial(input);
    std::optional<std::string> reply { input };
    for (auto& record : RequestRoad::getArrayFromXML(reply, "crmManagePhone")) {
        ConnectMode entry;
        entry.initWithDictionary(record);
        checkDial(entry.telNo.value_or(""));
        auto shown = ConnectMode::shownAddress(entry.detailAddress);
        if (entry.detailAddress && !entry.detailAddress->empty() && shown != *entry.detailAddress)
            std::abort();
    }
    return 0;
}
