#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

// The instant and the random bits a handler sees while it answers one request. A request answered live
// sees the wall clock and fresh random bits; one replayed from the operator's store sees the instant and
// the seed it was first answered with, so that it makes the same records (times, ids, keys) again.
class RequestContext {
public:
    using Clock = std::chrono::system_clock;

    static Clock::time_point now();
    static uint64_t randomBits();

    // What a handler learned from outside its request (how far it read the wallet's ledger) is kept with the
    // request in the store, as a header named with this prefix, so that a replay learns the same and no more.
    static constexpr const char* kFactPrefix = "x-operator-fact-";
    static void keepFact(const std::string& name, const std::string& value);
    // The facts kept since the scope began, for the store.
    static std::vector<std::pair<std::string, std::string>> keptFacts();
    // Whether the request is one replayed from the store, whose facts its headers hold.
    static bool replaying();
    // A fact kept so far in this scope; in a replay, the facts of the first answer are kept from the start.
    static std::optional<std::string> fact(const std::string& name);

    // A parameter the store must not keep, such as a password: the store drops it (and the request's body),
    // and the handler keeps as a fact what a replay needs of it.
    static void withhold(const std::string& param);
    // The parameters withheld since the scope began, for the store.
    static std::vector<std::string> withheld();

    // Said by a handler that answered without changing anything (a refusal, or an answer from what is kept
    // already): the store does not keep the request, since answering it again would change nothing.
    static void changedNothing();
    // Whether the handler may have changed something since the scope began: true until changedNothing().
    static bool mayHaveChanged();

    // Fixes the instant and seeds the random bits on this thread until it goes out of scope.
    class Scope {
    public:
        Scope(Clock::time_point at, uint64_t seed, bool replay = false);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::optional<Clock::time_point> m_previousAt;
        uint64_t m_previousState { 0 };
        bool m_previousSeeded { false };
        bool m_previousReplay { false };
        bool m_previousUnchanged { false };
        std::vector<std::pair<std::string, std::string>> m_previousFacts;
        std::vector<std::string> m_previousWithheld;
    };
};

}
