#include "server/HashGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using operatorstub::HashGate;

namespace {

// Long enough for any working gate to let a request through; only a broken one reaches it, and then the test fails
// within seconds rather than hanging.
constexpr auto kBound = std::chrono::seconds(5);

// Waits, within the bound, until the condition holds.
bool eventuallyAtTheGate(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An address's request that waits at the gate for its turn, on a thread of its own, and holds the turn until
// it is let go. The thread shares the gate and its own state, so that one a broken gate never lets through can be
// left behind without ending the run.
class GateWaiter {
public:
    GateWaiter(std::shared_ptr<HashGate> gate, std::string address)
        : m_gate(gate)
    {
        m_thread = std::thread([gate, state = m_state, address = std::move(address)] {
            auto turn = gate->enter(address);
            state->entered.set_value(turn.has_value());
            state->release.get_future().wait();
            turn.reset();
            state->done.set_value();
        });
    }
    GateWaiter(const GateWaiter&) = delete;
    GateWaiter& operator=(const GateWaiter&) = delete;
    ~GateWaiter()
    {
        release();
        // A request still waiting when the test ends is let in, however many turns are held.
        if (!hasEntered()) {
            size_t wide = std::numeric_limits<size_t>::max();
            m_gate->setLimits({ wide, wide, wide });
        }
        if (m_done.wait_for(kBound) == std::future_status::ready) {
            m_thread.join();
        } else {
            ADD_FAILURE() << "a request never left the gate";
            m_thread.detach();
        }
    }
    // Whether the request got its turn or was turned away, within the bound; none while it still waits.
    std::optional<bool> outcome()
    {
        if (m_enteredFuture.wait_for(kBound) != std::future_status::ready)
            return std::nullopt;
        return m_enteredFuture.get();
    }
    bool entered() { return outcome() == true; }
    bool hasEntered() const { return m_enteredFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_state->release.set_value();
        }
    }

private:
    struct State {
        std::promise<bool> entered;
        std::promise<void> release;
        std::promise<void> done;
    };
    std::shared_ptr<HashGate> m_gate;
    std::shared_ptr<State> m_state { std::make_shared<State>() };
    std::shared_future<bool> m_enteredFuture { m_state->entered.get_future().share() };
    std::future<void> m_done { m_state->done.get_future() };
    bool m_released { false };
    std::thread m_thread;
};

TEST(HashGateTest, AnAddressHoldsNoMoreThanItsShareAndWaitsNoMoreThanItMay)
{
    auto gate = std::make_shared<HashGate>(HashGate::Limits { 4, 2, 1 });
    auto first = gate->enter("10.0.0.1");
    auto second = gate->enter("10.0.0.1");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(gate->holding("10.0.0.1"), 2u);

    GateWaiter third(gate, "10.0.0.1");
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate->waiting("10.0.0.1") == 1; }));
    EXPECT_FALSE(third.hasEntered()) << "past its share an address waits";
    GateWaiter fourth(gate, "10.0.0.1");
    EXPECT_EQ(fourth.outcome(), false) << "past its waiting places an address is turned away at once";

    // Another address goes at once, beside the first one's share and its waiting request.
    GateWaiter another(gate, "10.0.0.2");
    EXPECT_EQ(another.outcome(), true);
    another.release();

    first.reset();
    EXPECT_TRUE(third.entered()) << "a turn given back goes to the address's waiting request";
    EXPECT_EQ(gate->holding("10.0.0.1"), 2u);
    EXPECT_EQ(gate->waiting("10.0.0.1"), 0u);
}

TEST(HashGateTest, AFloodingAddressNeverStandsInFrontOfAnother)
{
    // Two turns in all, one for each address: the flooding address holds one and has a request waiting.
    auto gate = std::make_shared<HashGate>(HashGate::Limits { 2, 1, 4 });
    auto flooding = gate->enter("10.0.0.1");
    auto other = gate->enter("10.0.0.3");
    ASSERT_TRUE(flooding && other);
    std::vector<std::unique_ptr<GateWaiter>> flood;
    for (int i = 0; i < 3; ++i)
        flood.push_back(std::make_unique<GateWaiter>(gate, "10.0.0.1"));
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate->waiting("10.0.0.1") == 3; }));
    GateWaiter later(gate, "10.0.0.2");
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate->waiting("10.0.0.2") == 1; }));

    // The turn given back by the third address goes to the later address, not to the flood that came first.
    other.reset();
    EXPECT_TRUE(later.entered());
    EXPECT_EQ(gate->waiting("10.0.0.1"), 3u);
    EXPECT_EQ(gate->holding("10.0.0.1"), 1u);

    // The flood's requests go one at a time, in turn.
    flooding.reset();
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate->waiting("10.0.0.1") == 2; }));
    EXPECT_EQ(gate->holding("10.0.0.1"), 1u);
    for (auto& waiter : flood)
        waiter->release();
}

TEST(HashGateTest, TurnsInAllAreBounded)
{
    auto gate = std::make_shared<HashGate>(HashGate::Limits { 2, 2, 2 });
    auto a = gate->enter("10.0.0.1");
    auto b = gate->enter("10.0.0.2");
    ASSERT_TRUE(a && b);
    GateWaiter c(gate, "10.0.0.3");
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate->waiting("10.0.0.3") == 1; }));
    EXPECT_FALSE(c.hasEntered());
    b.reset();
    EXPECT_TRUE(c.entered());
    EXPECT_EQ(gate->holding("10.0.0.2"), 0u);
}

}
