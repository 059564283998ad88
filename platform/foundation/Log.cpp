#include "platform/foundation/Log.h"

#include <cstdio>
#include <mutex>

namespace foundation::Log {

namespace {

    struct State {
        // Recursive so that a sink which itself logs does not deadlock; calls from threads are serialised.
        std::recursive_mutex mutex;
        std::function<void(Level, const std::string&)> sink;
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
        return "?";
    }

}

void write(Level level, const std::string& message)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.sink) {
        s.sink(level, message);
        return;
    }
    std::fprintf(stderr, "[brellisk] %s %s\n", levelName(level), message.c_str());
}

void setSink(std::function<void(Level, const std::string&)> sink)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

}
