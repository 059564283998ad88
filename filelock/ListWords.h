#pragma once

// Reading the system's lists under /proc, a line at a time and a word at a time, for the locks' holders.

#include <charconv>
#include <string_view>

namespace filelock::listwords {

template<typename Number>
bool parse(std::string_view text, Number& number, int base = 10)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The next word of the line, skipping the spaces before it.
inline std::string_view nextWord(std::string_view& line)
{
    auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    auto end = line.find(' ');
    auto word = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return word;
}

// The next line of the list, without its end.
inline std::string_view nextLine(std::string_view& list)
{
    auto end = list.find('\n');
    auto line = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    return line;
}

}
