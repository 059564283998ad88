#include "home/service/ChartMessage.h"

#include <charconv>

namespace {

std::string valueOf(const Record& dict, const char* key)
{
    auto found = dict.find(key);
    return found == dict.end() ? std::string() : found->second;
}

// The leading whole number of the text, as the phone reads an integer value: blanks, one sign, digits.
int32_t integerValue(const std::string& text)
{
    size_t at = text.find_first_not_of(" \t\n");
    if (at == std::string::npos)
        return 0;
    // from_chars takes a minus but no plus, so a plus is stepped over here; a second sign after it is no number.
    if (text[at] == '+' && ++at < text.size() && (text[at] == '-' || text[at] == '+'))
        return 0;
    int32_t value { 0 };
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
}

}

void ChartMessage::setDict(const Record& values)
{
    dict = values;
    icon = valueOf(values, "icon");
    time = valueOf(values, "CreateTime");
    content = valueOf(values, "content");
    title = valueOf(values, "title");
    messageType = integerValue(valueOf(values, "type"));
}
