#include "platform/foundation/WorkerPool.h"

#include <gtest/gtest.h>

#include <sched.h>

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
