/*
 * Reads a Value as each of its four kinds, each conversion a std::visit over one lambda per
 * alternative. Text becomes a number by its leading part, read in a way the C locale cannot
 * change. Numbers become text in the shortest form that reads back the same. Doubles become
 * integers by truncation clamped to the int64_t range. No conversion fails: text without a number
 * gives 0 or false.
 */
#include "platform/foundation/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace foundation {

namespace {

    // Merges the lambdas into one visitor; the deduction guide below lets a braced list build it.
    template<class... Ts>
    struct Overloaded : Ts... {
        using Ts::operator()...;
    };
    template<class... Ts>
    Overloaded(Ts...) -> Overloaded<Ts...>;

    bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

    // The shortest "%g" form that reads back as the same number.
    std::string shortestText(double value)
    {
        if (std::isnan(value))
            return "nan";
        if (std::isinf(value))
            return value < 0 ? "-inf" : "inf";
        char buffer[40];
        // Tries ever more digits until the text reads back equal. 17 significant digits always
        // suffice for a double, so the loop ends with the buffer filled. 100000 stops at precision
        // 1 as "1e+05".
        for (int precision = 1; precision <= 17; ++precision) {
            std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
            double back = 0;
            auto [end, error] = std::from_chars(buffer, buffer + std::char_traits<char>::length(buffer), back);
            if (error == std::errc() && back == value)
                break;
        }
        return buffer;
    }

    // Leading number of a text after white space, as strtod reads it but independent of the C locale.
    double leadingDouble(const std::string& text)
    {
        char const* p = text.data();
        char const* end = p + text.size();
        while (p < end && isSpace(*p))
            ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        // from_chars takes a minus sign itself, so without this check "--5" would read as 5. A
        // second sign means there is no number.
        if (p < end && (*p == '+' || *p == '-'))
            return 0;
        double value = 0;
        auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
        (void)stop;
        // A number out of range reads 0, like text without a number.
        if (error != std::errc())
            return 0;
        return negative ? -value : value;
    }

    int64_t truncated(double value)
    {
        if (std::isnan(value))
            return 0;
        // 9223372036854775807.0 rounds to 2^63 as a double, so every value at or above it clamps.
        // Inside the range the cast truncates toward zero, so -2.9 gives -2.
        if (value >= 9223372036854775807.0)
            return std::numeric_limits<int64_t>::max();
        if (value <= -9223372036854775808.0)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(value);
    }

}

std::string valueAsString(const Value& value)
{
    // Doubles go through shortestText, so 2.0 gives "2"; true gives "1".
    return std::visit(Overloaded {
                          [](const std::string& s) { return s; },
                          [](int64_t i) { return std::to_string(i); },
                          [](double d) { return shortestText(d); },
                          [](bool b) { return std::string(b ? "1" : "0"); },
                      },
        value);
}

int64_t valueAsInteger(const Value& value)
{
    // Text gives its leading integer: "12abc" is 12 and "abc" is 0.
    return std::visit(Overloaded {
                          // strtoll skips white space, takes a sign and clamps on overflow.
                          [](const std::string& s) -> int64_t { return std::strtoll(s.c_str(), nullptr, 10); },
                          [](int64_t i) { return i; },
                          [](double d) { return truncated(d); },
                          [](bool b) -> int64_t { return b ? 1 : 0; },
                      },
        value);
}

double valueAsDouble(const Value& value)
{
    // Text reads through leadingDouble: "  -2.5kg" is -2.5 and "abc" is 0.
    return std::visit(Overloaded {
                          [](const std::string& s) { return leadingDouble(s); },
                          [](int64_t i) { return static_cast<double>(i); },
                          [](double d) { return d; },
                          [](bool b) { return b ? 1.0 : 0.0; },
                      },
        value);
}

bool valueAsBool(const Value& value)
{
    return std::visit(Overloaded {
                          // As the phone platform reads text: after white space, a sign and leading zeros,
                          // "Y", "y", "T", "t" or a digit 1-9 mean true; whatever follows is ignored.
                          [](const std::string& s) {
                              size_t i = 0;
                              while (i < s.size() && isSpace(s[i]))
                                  ++i;
                              if (i < s.size() && (s[i] == '+' || s[i] == '-'))
                                  ++i;
                              while (i < s.size() && s[i] == '0')
                                  ++i;
                              // Text made of nothing but space, a sign and zeros is false.
                              if (i == s.size())
                                  return false;
                              // " -007x" reaches '7' and is true, "0.5" reaches '.' and is false,
                              // and "yes" is true.
                              char c = s[i];
                              return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
                          },
                          [](int64_t i) { return i != 0; },
                          [](double d) { return d != 0; },
                          [](bool b) { return b; },
                      },
        value);
}

}
