/*
 * Keeps one process-wide state for logging: the sink, the stderr level and a recursive mutex that
 * every call locks, so lines from different threads come out whole and a sink may log again. write
 * gives each line to the sink when one is set, and otherwise filters it by level and prints it to
 * stderr. levelNamed maps a name to a level through the same names that are printed.
 */
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

namespace foundation::Log {

namespace {

    // Made on first use, so logging works before and after any other static object.
    struct State {
        // Recursive so that a sink which itself logs does not deadlock; calls from threads are serialised.
        std::recursive_mutex mutex;
        std::function<void(Level, const std::string&)> sink;
        // Until setLevel runs, Debug and Info lines are left out of stderr.
        Level level { Level::Warning };
    };

    // Never destroyed: objects with static storage may still log while the program exits.
    State& state()
    {
        static State* s = new State;
        return *s;
    }

    char const* levelName(Level level)
    {
        switch (level) {
        case Level::Debug:
            return "DEBUG";
        case Level::Info:
            return "INFO";
        case Level::Warning:
            return "WARNING";
        case Level::Error:
            return "ERROR";
        }
        // Only a Level value outside the four named ones gets here.
        return "?";
    }

}

void write(Level level, const std::string& message)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // A sink gets every line, whatever the level.
    if (s.sink) {
        s.sink(level, message);
        return;
    }
    // This relies on the enum's order, Debug < Info < Warning < Error.
    if (level < s.level)
        return;
    // For example "[brellisk] WARNING " followed by the message.
    std::fprintf(stderr, "[brellisk] %s %s\n", levelName(level), message.c_str());
}

void setLevel(Level level)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.level = level;
}

Level level()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.level;
}

std::optional<Level> levelNamed(const std::string& name)
{
    auto first = name.find_first_not_of(" \t");
    auto last = name.find_last_not_of(" \t");
    // Only spaces and tabs are trimmed: "  Info\t" becomes "Info", and a blank name becomes empty.
    std::string wanted = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    for (auto candidate : { Level::Debug, Level::Info, Level::Warning, Level::Error }) {
        std::string known = levelName(candidate);
        // The four-iterator std::equal also needs the lengths to match, so "inf" or an empty name
        // matches no level. Only the wanted name is uppercased, because the known names already
        // are.
        if (std::equal(wanted.begin(), wanted.end(), known.begin(), known.end(),
                [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
            return candidate;
    }
    return std::nullopt;
}

void setSink(std::function<void(Level, const std::string&)> sink)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // An empty function clears the sink, so write prints to stderr again.
    s.sink = std::move(sink);
}

}
