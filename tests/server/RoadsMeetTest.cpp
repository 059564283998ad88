// Two roads made to meet inside one settling step, as the stand-in's services take it, by the tests' RoadsMeet.
#include "tests/support/RoadsMeet.h"
#include "money/SettleStep.h"
#include "tests/support/ReleasedThread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::ReleasedThread;
using testsupport::RoadsMeet;

constexpr const char* kInside = "inside";

// One step shared by the roads of every key, as a service's is, and what each road did in it, in order.
struct Roads {
    money::StepPoints points;
    money::SettleStep step;
    std::mutex mutex;
    std::vector<std::string> settled;

    void settle(const std::string& key, const std::string& road)
    {
        auto held = step.take(points, key);
        points.pass(kInside, key);
        std::lock_guard lock(mutex);
        settled.push_back(road + " settled " + key);
    }
    std::vector<std::string> done()
    {
        std::lock_guard lock(mutex);
        return settled;
    }
};

// A test that ends while the first road is stopped inside its step (a failed ASSERT returns there) ends at once: the
// road goes on as the meeting ends, without touching it, and the points are watched no more.
TEST(RoadsMeetTest, AMeetingThatEndsWhileTheFirstRoadIsInsideLetsItGoOn)
{
    Roads roads;
    std::optional<ReleasedThread> first;
    {
        RoadsMeet meet(roads.points, kInside);
        first.emplace([&] { roads.settle("T1", "first"); }, [] {});
        ASSERT_TRUE(meet.firstInside());
        EXPECT_TRUE(roads.done().empty());
    }
    first->finish();
    EXPECT_EQ(roads.done(), std::vector<std::string> { "first settled T1" });
    roads.settle("T1", "later");
    EXPECT_EQ(roads.done().back(), "later settled T1") << "nothing stops a road once the meeting is over";
}

// The step is shared by the roads of every key: a road of another key that finds it held and waits is not the second
// road of the meeting, and the first stays inside until the road of its own key comes.
TEST(RoadsMeetTest, OnlyARoadOfTheFirstRoadsKeyWaitingForTheStepIsTheSecond)
{
    Roads roads;
    RoadsMeet meet(roads.points, kInside);
    ReleasedThread first([&] { roads.settle("T1", "first"); }, [&] { meet.secondDone(); });
    ASSERT_TRUE(meet.firstInside());
    ASSERT_EQ(meet.key(), "T1");
    for (const char* other : { "T2", "T10", "" }) {
        SCOPED_TRACE(other);
        // What SettleStep::take passes for a road of that key that finds the step held, before it waits.
        roads.points.pass(money::StepPoints::kWaits, other);
        EXPECT_FALSE(meet.secondWaited()) << "taken for the second road";
    }
    EXPECT_TRUE(roads.done().empty()) << "the first left its step before the second came";

    ReleasedThread second([&] { roads.settle("T1", "second"); }, [] {});
    second.finish();
    first.finish();
    EXPECT_TRUE(meet.secondWaited());
    EXPECT_EQ(roads.done(), (std::vector<std::string> { "first settled T1", "second settled T1" }));
}

}
