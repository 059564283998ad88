/*
 * Keeps one lazily made, never destroyed engine, seeded from four random_device draws; each
 * seeding and each draw holds the mutex.
 */
#include "platform/foundation/Random.h"

#include <utility>

namespace foundation {

Random& Random::shared()
{
    static Random* instance = new Random;
    return *instance;
}

Random::Random()
{
    std::random_device device;
    std::seed_seq seeds { device(), device(), device(), device() };
    m_engine.seed(seeds);
}

void Random::seed(uint64_t seed)
{
    std::lock_guard lock(m_mutex);
    m_engine.seed(seed);
}

int64_t Random::uniform(int64_t low, int64_t high)
{
    // Bounds given in reverse are swapped: uniform(9, 3) draws from [3, 9].
    if (low > high)
        std::swap(low, high);
    std::lock_guard lock(m_mutex);
    return std::uniform_int_distribution<int64_t>(low, high)(m_engine);
}

}
