#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace foundation {

// The app's pseudo-random source for things that need no secrecy (order-number tails).
// Seeded from the system at start; tests seed it for repeatable draws. Safe to use from any thread.
class Random {
public:
    static Random& shared();

    void seed(uint64_t seed);
    // Uniform in [low, high].
    int64_t uniform(int64_t low, int64_t high);

private:
    Random();
    std::mutex m_mutex;
    std::mt19937_64 m_engine;
};

}
