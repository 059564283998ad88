/*
 * Formats and parses instants against date patterns in local time. Both directions first cut the
 * pattern into tokens, each either a known field or a run of literal text, and walk them in order.
 * format appends each field from localtime_r. parse consumes digits or matches literal text at one
 * shared position, then builds the instant with mktime. A parse succeeds only when the whole text
 * is used and every field is in range.
 */
#include "platform/foundation/DateFormat.h"

#include <ctime>
#include <vector>

namespace foundation::DateFormat {

namespace {

    // Fields whose names end in a digit are zero-padded to that width on output and need exactly
    // that many digits on input. The others are unpadded and take one or two digits.
    enum class Field { Literal, Year4, Year2, Month2, Month, Day2, Day, Hour2, Hour, Minute2, Second2, Millisecond3 };

    struct Token {
        Field field { Field::Literal };
        std::string literal;
    };

    bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isDigit(char c) { return c >= '0' && c <= '9'; }

    Field fieldFor(const std::string& run)
    {
        // Only exact runs match, so a longer run such as "MMM" or "yyy" comes back Literal and is
        // copied as written.
        static const std::pair<char const*, Field> fields[] = {
            { "yyyy", Field::Year4 },
            { "yy", Field::Year2 },
            { "MM", Field::Month2 },
            { "M", Field::Month },
            { "dd", Field::Day2 },
            { "d", Field::Day },
            { "HH", Field::Hour2 },
            { "H", Field::Hour },
            { "mm", Field::Minute2 },
            { "ss", Field::Second2 },
            { "SSS", Field::Millisecond3 },
        };
        for (auto& [name, field] : fields) {
            if (run == name)
                return field;
        }
        return Field::Literal;
    }

    // A run of one repeated letter is a field when it is one we know; any other run, quoted text and
    // every other byte (so UTF-8 text such as "月") is literal.
    std::vector<Token> tokenize(const std::string& pattern)
    {
        std::vector<Token> tokens;
        auto addLiteral = [&](const std::string& text) {
            if (tokens.empty() || tokens.back().field != Field::Literal)
                tokens.push_back({});
            tokens.back().literal += text;
        };
        size_t i = 0;
        while (i < pattern.size()) {
            char c = pattern[i];
            if (c == '\'') {
                // Two quotes in a row outside quoted text stand for one literal quote.
                if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                    addLiteral("'");
                    i += 2;
                    continue;
                }
                size_t j = i + 1;
                std::string quoted;
                while (j < pattern.size()) {
                    if (pattern[j] == '\'') {
                        if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
                            quoted += '\'';
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    quoted += pattern[j++];
                }
                addLiteral(quoted);
                // An unclosed quote runs to the end of the pattern: j stops at its size, i passes
                // it, and the loop ends.
                i = j + 1;
                continue;
            }
            if (isLetter(c)) {
                size_t j = i;
                while (j < pattern.size() && pattern[j] == c)
                    ++j;
                std::string run = pattern.substr(i, j - i);
                Field field = fieldFor(run);
                if (field == Field::Literal)
                    addLiteral(run);
                else
                    tokens.push_back({ field, {} });
                i = j;
                continue;
            }
            // The bytes of a multi-byte character are added one at a time and rejoin in the same
            // literal token.
            addLiteral(std::string(1, c));
            ++i;
        }
        return tokens;
    }

    // The sign goes before the zeros, and longer numbers are not cut: -5 at width 2 gives "-05",
    // while 12345 at width 4 stays "12345".
    std::string padded(int value, int width)
    {
        std::string digits = std::to_string(value < 0 ? -value : value);
        while (static_cast<int>(digits.size()) < width)
            digits.insert(digits.begin(), '0');
        return value < 0 ? "-" + digits : digits;
    }

    bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

    int daysInMonth(int year, int month)
    {
        static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
        // month must be 1 to 12 for the table lookup; parse checks that range before it calls
        // this.
        return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
    }

}

std::string format(Clock::TimePoint instant, const std::string& pattern)
{
    using namespace std::chrono;
    // floor rounds toward negative infinity, so millis stays in 0..999 before 1970 too: -1500 ms
    // gives -2 seconds and 500 ms.
    auto sinceEpoch = duration_cast<milliseconds>(instant.time_since_epoch());
    auto seconds = floor<std::chrono::seconds>(sinceEpoch);
    int millis = static_cast<int>((sinceEpoch - seconds).count());
    std::time_t time = static_cast<std::time_t>(seconds.count());
    std::tm local {};
    if (!localtime_r(&time, &local))
        return {};

    std::string out;
    for (auto& token : tokenize(pattern)) {
        switch (token.field) {
        case Field::Literal:
            out += token.literal;
            break;
        case Field::Year4:
            out += padded(local.tm_year + 1900, 4);
            break;
        case Field::Year2:
            // Keeps only the last two digits of the year: 2024 gives "24" and 2005 gives "05".
            out += padded((local.tm_year + 1900) % 100, 2);
            break;
        case Field::Month2:
            out += padded(local.tm_mon + 1, 2);
            break;
        case Field::Month:
            out += std::to_string(local.tm_mon + 1);
            break;
        case Field::Day2:
            out += padded(local.tm_mday, 2);
            break;
        case Field::Day:
            out += std::to_string(local.tm_mday);
            break;
        case Field::Hour2:
            out += padded(local.tm_hour, 2);
            break;
        case Field::Hour:
            out += std::to_string(local.tm_hour);
            break;
        case Field::Minute2:
            out += padded(local.tm_min, 2);
            break;
        case Field::Second2:
            out += padded(local.tm_sec, 2);
            break;
        case Field::Millisecond3:
            out += padded(millis, 3);
            break;
        }
    }
    return out;
}

// Fields the pattern lacks default to 1970-01-01 00:00:00.000 local time; "yy" means 2000 to 2099.
std::optional<Clock::TimePoint> parse(const std::string& text, const std::string& pattern)
{
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millis = 0;
    size_t at = 0;

    // Reads digits greedily up to maxDigits. Below minDigits it fails and leaves at and into
    // unchanged. With pattern "Md", the text "112" reads as month 11 and day 2, never month 1 and
    // day 12.
    auto number = [&](size_t minDigits, size_t maxDigits, int& into) {
        size_t count = 0;
        int value = 0;
        while (count < maxDigits && at + count < text.size() && isDigit(text[at + count])) {
            value = value * 10 + (text[at + count] - '0');
            ++count;
        }
        if (count < minDigits)
            return false;
        at += count;
        into = value;
        return true;
    };

    for (auto& token : tokenize(pattern)) {
        bool ok = true;
        switch (token.field) {
        case Field::Literal:
            // Compares against the rest of the text. When fewer characters remain than the literal
            // holds, the shorter piece differs and the match fails.
            ok = text.compare(at, token.literal.size(), token.literal) == 0;
            if (ok)
                at += token.literal.size();
            break;
        case Field::Year4:
            ok = number(4, 4, year);
            break;
        case Field::Year2:
            ok = number(2, 2, year);
            // "99" parses as 2099, not 1999.
            year += 2000;
            break;
        case Field::Month2:
            ok = number(2, 2, month);
            break;
        case Field::Month:
            ok = number(1, 2, month);
            break;
        case Field::Day2:
            ok = number(2, 2, day);
            break;
        case Field::Day:
            ok = number(1, 2, day);
            break;
        case Field::Hour2:
            ok = number(2, 2, hour);
            break;
        case Field::Hour:
            ok = number(1, 2, hour);
            break;
        case Field::Minute2:
            ok = number(2, 2, minute);
            break;
        case Field::Second2:
            ok = number(2, 2, second);
            break;
        case Field::Millisecond3:
            ok = number(3, 3, millis);
            break;
        }
        if (!ok)
            return std::nullopt;
    }
    // Text left over after the last token fails the parse, so "2024-01-0112" does not match
    // "yyyy-MM-dd".
    if (at != text.size())
        return std::nullopt;
    // Only digits are read and SSS allows at most 999, so apart from month and day, only upper
    // bounds need checking. February 29 passes only in leap years, so 2100-02-29 is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime work out whether daylight saving time applies on that date, rather than
    // assuming either way.
    local.tm_isdst = -1;
    std::time_t time = std::mktime(&local);
    // The clock counts in nanoseconds, about 292 years either side of 1970: a date beyond that is no time of
    // the clock (converting it would overflow).
    constexpr auto limit = std::chrono::duration_cast<std::chrono::seconds>(Clock::TimePoint::duration::max()).count() - 1;
    if (time > limit || time < -limit)
        return std::nullopt;
    return Clock::TimePoint(std::chrono::seconds(time)) + std::chrono::milliseconds(millis);
}

}
