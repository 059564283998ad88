#include "server/HashGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using operatorstub::HashGate;

namespace {

// Waits, within a bound only a broken gate reaches, until the condition holds.
bool eventuallyAtTheGate(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An address's request that waits at the gate for its turn, on a thread of its own, and holds the turn until
// it is let go.
class GateWaiter {
public:
    GateWaiter(HashGate& gate, std::string address)
    {
        m_thread = std::thread([this, &gate, address = std::move(address)] {
            auto turn = gate.enter(address);
            m_entered.set_value(turn.has_value());
            m_release.get_future().wait();
        });
    }
    ~GateWaiter()
    {
        release();
        m_thread.join();
    }
    bool entered() { return m_enteredFuture.get(); }
    bool hasEntered() const { return m_enteredFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<bool> m_entered;
    std::shared_future<bool> m_enteredFuture { m_entered.get_future().share() };
    std::promise<void> m_release;
    bool m_released { false };
    std::thread m_thread;
};

TEST(HashGateTest, AnAddressHoldsNoMoreThanItsShareAndWaitsNoMoreThanItMay)
{
    HashGate gate({ 4, 2, 1 });
    auto first = gate.enter("10.0.0.1");
    auto second = gate.enter("10.0.0.1");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(gate.holding("10.0.0.1"), 2u);

    GateWaiter third(gate, "10.0.0.1");
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate.waiting("10.0.0.1") == 1; }));
    EXPECT_FALSE(third.hasEntered()) << "past its share an address waits";
    EXPECT_FALSE(gate.enter("10.0.0.1")) << "past its waiting places an address is turned away at once";

    // Another address goes at once, beside the first one's share and its waiting request.
    EXPECT_TRUE(gate.enter("10.0.0.2"));

    first.reset();
    EXPECT_TRUE(third.entered()) << "a turn given back goes to the address's waiting request";
    EXPECT_EQ(gate.holding("10.0.0.1"), 2u);
    EXPECT_EQ(gate.waiting("10.0.0.1"), 0u);
}

TEST(HashGateTest, AFloodingAddressNeverStandsInFrontOfAnother)
{
    // Two turns in all, one for each address: the flooding address holds one and has a request waiting.
    HashGate gate({ 2, 1, 4 });
    auto flooding = gate.enter("10.0.0.1");
    auto other = gate.enter("10.0.0.3");
    ASSERT_TRUE(flooding && other);
    std::vector<std::unique_ptr<GateWaiter>> flood;
    for (int i = 0; i < 3; ++i)
        flood.push_back(std::make_unique<GateWaiter>(gate, "10.0.0.1"));
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate.waiting("10.0.0.1") == 3; }));
    GateWaiter later(gate, "10.0.0.2");
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate.waiting("10.0.0.2") == 1; }));

    // The turn given back by the third address goes to the later address, not to the flood that came first.
    other.reset();
    EXPECT_TRUE(later.entered());
    EXPECT_EQ(gate.waiting("10.0.0.1"), 3u);
    EXPECT_EQ(gate.holding("10.0.0.1"), 1u);

    // The flood's requests go one at a time, in turn.
    flooding.reset();
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate.waiting("10.0.0.1") == 2; }));
    EXPECT_EQ(gate.holding("10.0.0.1"), 1u);
    for (auto& waiter : flood)
        waiter->release();
}

TEST(HashGateTest, TurnsInAllAreBounded)
{
    HashGate gate({ 2, 2, 2 });
    auto a = gate.enter("10.0.0.1");
    auto b = gate.enter("10.0.0.2");
    ASSERT_TRUE(a && b);
    GateWaiter c(gate, "10.0.0.3");
    ASSERT_TRUE(eventuallyAtTheGate([&] { return gate.waiting("10.0.0.3") == 1; }));
    EXPECT_FALSE(c.hasEntered());
    b.reset();
    EXPECT_TRUE(c.entered());
    EXPECT_EQ(gate.holding("10.0.0.2"), 0u);
}

}
