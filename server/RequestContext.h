#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace operatorstub {

// The instant and the random bits a handler sees while it answers one request. A request answered live
// sees the wall clock and fresh random bits; one replayed from the operator's store sees the instant and
// the seed it was first answered with, so that it makes the same records (times, ids, keys) again.
class RequestContext {
public:
    using Clock = std::chrono::system_clock;

    static Clock::time_point now();
    static uint64_t randomBits();

    // Fixes the instant and seeds the random bits on this thread until it goes out of scope.
    class Scope {
    public:
        Scope(Clock::time_point at, uint64_t seed);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::optional<Clock::time_point> m_previousAt;
        uint64_t m_previousState { 0 };
        bool m_previousSeeded { false };
    };
};

}
