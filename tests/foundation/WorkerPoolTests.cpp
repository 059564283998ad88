#include "platform/foundation/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <sched.h>
#include <vector>

using foundation::WorkerPool;

// A process limited to some processors (taskset, a container's cpuset) counts those, not the machine's: a pool
// of more threads than it may run at once only takes turns with the thread that waits for it.
TEST(WorkerPool, CountsTheProcessorsItMayRunOnAndStartsNoMoreThreads)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu) {
        if (CPU_ISSET(cpu, &before))
            first = cpu;
    }
    ASSERT_GE(first, 0);
    EXPECT_EQ(WorkerPool::usableCores(), static_cast<unsigned>(CPU_COUNT(&before)));

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(WorkerPool::usableCores(), 1u);
    EXPECT_EQ(WorkerPool(4).threadCount(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(WorkerPool(1).threadCount(), 1u);
    EXPECT_EQ(WorkerPool(64).threadCount(), static_cast<unsigned>(CPU_COUNT(&before)));
}

// A held pool's threads take no job: jobs submitted meanwhile wait, in order, for the hold to end, and those
// still waiting when the pool goes are dropped unrun.
TEST(WorkerPool, AHeldPoolRunsNothingUntilReleasedThenRunsInOrder)
{
    std::atomic<int> ran { 0 };
    {
        WorkerPool pool(1);
        pool.start();
        pool.hold(true);
        for (int i = 0; i < 3; ++i)
            pool.submit([&] { ++ran; });
    }
    EXPECT_EQ(ran, 0) << "a held job ran";

    WorkerPool pool(1);
    pool.hold(true);
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> last;
    for (int i = 0; i < 4; ++i) {
        pool.submit([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            if (i == 3)
                last.set_value();
        });
    }
    pool.hold(false);
    last.get_future().wait();
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3 }));
}

// Waiting for an idle pool returns once every job submitted before has run, jobs that submit more included; a
// held pool does not make the wait hang.
TEST(WorkerPool, WaitingUntilIdleSeesEveryJobSubmittedBeforeHaveRun)
{
    WorkerPool pool(2);
    pool.waitUntilIdle();
    std::atomic<int> ran { 0 };
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 5; ++i) {
            pool.submit([&] {
                ++ran;
                pool.submit([&] { ++ran; });
            });
        }
        pool.waitUntilIdle();
        EXPECT_EQ(ran, (round + 1) * 10) << "round " << round;
    }

    pool.hold(true);
    pool.submit([&] { ++ran; });
    pool.waitUntilIdle();
    EXPECT_EQ(ran, 200);
    pool.hold(false);
    pool.waitUntilIdle();
    EXPECT_EQ(ran, 201);
}
