/*
 * Keeps per-thread request state: a fixed instant, a random seed, whether the request is a replay,
 * the facts and withheld parameters a handler records, and whether it changed nothing. Outside any
 * Scope, now reads the wall clock and randomBits draws from one shared generator. A Scope pins the
 * state for its thread and restores the earlier state when it ends, so scopes can nest.
 */
#include "server/RequestContext.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace operatorstub {

namespace {

    struct ThreadState {
        std::optional<RequestContext::Clock::time_point> at;
        uint64_t state { 0 };
        bool seeded { false };
        bool replay { false };
        bool unchanged { false };
        std::vector<std::pair<std::string, std::string>> facts;
        std::vector<std::string> withheld;
    };

    // Being thread_local, concurrent requests on different threads never see each other's instant,
    // seed or facts.
    thread_local ThreadState current;

    // SplitMix64: small, and every seed gives a full-quality sequence.
    uint64_t nextBits(uint64_t& state)
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    uint64_t freshBits()
    {
        // The fresh generator is shared by all threads, so each draw is taken under the lock.
        static std::mutex mutex;
        static std::mt19937_64 random { std::random_device {}() };
        std::lock_guard lock { mutex };
        return random();
    }

}

RequestContext::Clock::time_point RequestContext::now() { return current.at.value_or(Clock::now()); }

uint64_t RequestContext::randomBits() { return current.seeded ? nextBits(current.state) : freshBits(); }

void RequestContext::keepFact(const std::string& name, const std::string& value)
{
    // A fact kept twice keeps its first position and its latest value.
    for (auto& [key, kept] : current.facts) {
        if (key == name) {
            kept = value;
            return;
        }
    }
    current.facts.emplace_back(name, value);
}

std::vector<std::pair<std::string, std::string>> RequestContext::keptFacts() { return current.facts; }

bool RequestContext::replaying() { return current.replay; }

std::optional<std::string> RequestContext::fact(const std::string& name)
{
    for (auto& [key, value] : current.facts) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

void RequestContext::withhold(const std::string& param)
{
    if (std::find(current.withheld.begin(), current.withheld.end(), param) == current.withheld.end())
        current.withheld.push_back(param);
}

std::vector<std::string> RequestContext::withheld() { return current.withheld; }

void RequestContext::changedNothing() { current.unchanged = true; }

bool RequestContext::mayHaveChanged() { return !current.unchanged; }

RequestContext::Scope::Scope(Clock::time_point at, uint64_t seed, bool replay)
    : m_previousAt(current.at)
    , m_previousState(current.state)
    , m_previousSeeded(current.seeded)
    , m_previousReplay(current.replay)
    , m_previousUnchanged(current.unchanged)
    , m_previousFacts(std::move(current.facts))
    , m_previousWithheld(std::move(current.withheld))
{
    current.at = at;
    current.state = seed;
    current.seeded = true;
    current.replay = replay;
    current.unchanged = false;
    // The vectors were moved into the saved state, which leaves them unspecified, so they are
    // cleared for the new scope to start empty.
    current.facts.clear();
    current.withheld.clear();
}

RequestContext::Scope::~Scope()
{
    current.at = m_previousAt;
    current.state = m_previousState;
    current.seeded = m_previousSeeded;
    current.replay = m_previousReplay;
    current.unchanged = m_previousUnchanged;
    // Restoring drops whatever facts and withheld parameters this scope recorded.
    current.facts = std::move(m_previousFacts);
    current.withheld = std::move(m_previousWithheld);
}

}
