/*
 * Drives the shared main RunLoop's timers, posted work and waiting, mostly under a fixed Clock
 * that only Clock::advance moves. Most tests schedule or post, move time, then call drain to run
 * whatever is due. runUntil, run and timeUntilReady cover the waiting side, and a few tests switch
 * to the system clock for real waits. The loop is one object for all tests, and one test ends with
 * reset to drop what it leaves behind.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestHome.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace foundation;
using namespace std::chrono_literals;

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    // Fixes the clock at m_start before each test, so fire dates are exact sums such as m_start +
    // 5s.
    void SetUp() override { Clock::setNow(m_start); }

    RunLoop& loop() { return RunLoop::main(); }

    testsupport::TestHome m_home;
    // 2016-03-05 08:00 UTC, as sys_days counts.
    Clock::TimePoint m_start { std::chrono::sys_days { std::chrono::year { 2016 } / 3 / 5 } + 8h };
};

TEST_F(RunLoopTest, OneShotTimerFiresOnceAtExactlyItsInterval)
{
    int fired = 0;
    auto timer = loop().scheduleTimer(5s, false, [&](Timer&) { ++fired; });
    EXPECT_EQ(timer->fireDate(), m_start + 5s);

    // 4999 ms is not yet due; the next millisecond makes the timer exactly due, and it fires.
    Clock::advance(5s - 1ms);
    loop().drain();
    EXPECT_EQ(fired, 0);

    Clock::advance(1ms);
    loop().drain();
    EXPECT_EQ(fired, 1);
    // A fired one-shot timer is invalidated and leaves the pending list, so an hour later it does
    // not fire again.
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop().pendingTimerCount(), 0u);

    Clock::advance(1h);
    loop().drain();
    EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, RepeatingTimerFiresEachIntervalAndFiresOnceAfterAJump)
{
    int fired = 0;
    auto timer = loop().scheduleTimer(1s, true, [&](Timer&) { ++fired; });
    for (int second = 1; second <= 3; ++second) {
        Clock::advance(1s);
        loop().drain();
        EXPECT_EQ(fired, second);
    }
    EXPECT_EQ(timer->fireDate(), m_start + 4s);

    // Three and a half intervals pass at once: one firing, then back on the whole-second rhythm.
    Clock::advance(3500ms);
    // Now is m_start + 6.5s. The timer fires once, not three times, and its next fire date is the
    // next whole second, m_start + 7s. So 499 ms more does nothing and 1 ms more fires it.
    loop().drain();
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(timer->fireDate(), m_start + 7s);
    Clock::advance(499ms);
    loop().drain();
    EXPECT_EQ(fired, 4);
    Clock::advance(1ms);
    loop().drain();
    EXPECT_EQ(fired, 5);
    EXPECT_TRUE(timer->isValid());
}

TEST_F(RunLoopTest, TimerInvalidatedInsideItsCallbackStopsAndReleasesWhatItHeld)
{
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    int fired = 0;
    // The callback owns held. Once the timer is invalidated the loop drops the callback, so the
    // int is freed and watch expires.
    loop().scheduleTimer(1s, true, [&fired, held = std::move(held)](Timer& timer) {
        ++*held;
        if (++fired == 2)
            timer.invalidate();
    });

    for (int i = 0; i < 4; ++i) {
        Clock::advance(1s);
        loop().drain();
    }
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    EXPECT_TRUE(watch.expired());
}

TEST_F(RunLoopTest, CallbackMaySchedulePostAndInvalidateOthers)
{
    std::vector<std::string> events;
    std::shared_ptr<Timer> victim = loop().scheduleTimer(3s, false, [&](Timer&) { events.push_back("victim"); });
    // Work posted from a timer callback runs in the same drain. The new 2 s timer is due at
    // m_start + 3s, as the victim was. The victim is invalidated and never fires, so one timer
    // stays pending.
    loop().scheduleTimer(1s, false, [&](Timer&) {
        events.push_back("first");
        victim->invalidate();
        loop().post([&] { events.push_back("posted"); });
        loop().scheduleTimer(2s, false, [&](Timer&) { events.push_back("second"); });
    });

    Clock::advance(1s);
    loop().drain();
    EXPECT_EQ(events, (std::vector<std::string> { "first", "posted" }));
    EXPECT_EQ(loop().pendingTimerCount(), 1u);

    Clock::advance(2s);
    loop().drain();
    EXPECT_EQ(events, (std::vector<std::string> { "first", "posted", "second" }));
}

TEST_F(RunLoopTest, PostedWorkRunsInOrderAndPostFromAnotherThreadWakesTheLoop)
{
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        loop().post([&order, i] { order.push_back(i); });
    loop().drain();
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));

    // A far timer under the fixed clock must not keep the loop from seeing the post.
    loop().scheduleTimer(1h, false, [](Timer&) {});
    bool done = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(20ms);
        loop().post([&] { done = true; });
    });
    // runUntil returns true once the work posted from the worker thread has set done, inside the
    // 10 s bound.
    EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
    worker.join();
}

TEST_F(RunLoopTest, AHostThatSleepsElsewhereKnowsHowLongAndIsWokenByPosts)
{
    // Under the fixed clock only a test moves time, so a far timer lets the host sleep its whole cap.
    EXPECT_EQ(loop().timeUntilReady(250ms), 250ms);
    auto timer = loop().scheduleTimer(5s, false, [](Timer&) {});
    EXPECT_EQ(loop().timeUntilReady(250ms), 250ms);
    Clock::advance(5s);
    // timeUntilReady gives 0 once a timer is due, and the cap again after drain has fired that
    // timer.
    EXPECT_EQ(loop().timeUntilReady(250ms), 0ms) << "a timer is due";
    loop().drain();
    EXPECT_EQ(loop().timeUntilReady(250ms), 250ms);

    Clock::useSystemClock();
    loop().scheduleTimer(300ms, false, [](Timer&) {});
    // With the system clock the wait runs to the 300 ms timer and never past it, while a smaller
    // cap wins.
    auto untilTimer = loop().timeUntilReady(10s);
    EXPECT_GT(untilTimer, 0ms);
    EXPECT_LE(untilTimer, 300ms);
    EXPECT_EQ(loop().timeUntilReady(40ms), 40ms);

    std::atomic<int> wakes { 0 };
    // The wake handler runs once for the post from the worker thread. After the handler is
    // cleared, a further post adds no wake.
    loop().setWakeHandler([&] { ++wakes; });
    std::thread worker([&] { loop().post([] {}); });
    worker.join();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(loop().timeUntilReady(10s), 0ms) << "posted work is ready at once";
    loop().setWakeHandler(nullptr);
    loop().post([] {});
    EXPECT_EQ(wakes, 1);
    // Drops the leftover 300 ms timer and posted work, since the main loop outlives this test.
    loop().reset();
}

TEST_F(RunLoopTest, RunUntilGivesUpAtItsBound)
{
    auto started = std::chrono::steady_clock::now();
    // With a predicate that never holds, runUntil returns false, and only after at least its 50 ms
    // of real time.
    EXPECT_FALSE(loop().runUntil([] { return false; }, 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
}

TEST_F(RunLoopTest, TimersFireByTheSystemClockWhenItIsNotFixed)
{
    Clock::useSystemClock();
    bool fired = false;
    loop().scheduleTimer(20ms, false, [&](Timer&) { fired = true; });
    // After useSystemClock the 20 ms timer fires by real time, with no advance call.
    EXPECT_TRUE(loop().runUntil([&] { return fired; }, 10s));
}

TEST_F(RunLoopTest, RunReturnsAfterQuit)
{
    int ran = 0;
    loop().post([&] {
        ++ran;
        // run returns once the posted work has called quit.
        loop().quit();
    });
    loop().run();
    EXPECT_EQ(ran, 1);
}

TEST_F(RunLoopTest, ResetDropsWorkAndTimers)
{
    bool ran = false;
    auto timer = loop().scheduleTimer(1s, false, [&](Timer&) { ran = true; });
    loop().post([&] { ran = true; });
    // reset drops the posted work and invalidates the timer, so advancing past its fire date runs
    // nothing.
    loop().reset();
    Clock::advance(2s);
    loop().drain();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

}
