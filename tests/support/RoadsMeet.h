#pragma once

#include "money/SettleStep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace testsupport {

// Makes two roads that settle the same money meet inside one step on purpose. The first road stops at `inside` (a
// point it passes once it has done the first half of its step) until the second road has either been answered (the
// test says so: secondDone()) or found the step held and waits for it (StepPoints::kWaits, under the first road's
// key: a step is shared by the roads of every trade or order, and a road of another key waiting for it is no part of
// this meeting). The second road, when it passes `secondStarts`, waits there until the first is inside, whichever of
// them the test started first. Each wait is bounded only so that a road that never comes fails the test instead of
// hanging it.
//
// It watches the points while it lives. However the test ends (a failed ASSERT returns while a road is stopped), its
// end stops watching them and lets every stopped road go on at once, so the test ends with its own failure; a road
// that still holds the watcher (one that took it from the points just before) finds the meeting over and goes on.
//
//   testsupport::RoadsMeet meet(service.stepPoints(), "lines-paid", "result-asked");
class RoadsMeet {
public:
    RoadsMeet(money::StepPoints& points, std::string inside, std::string secondStarts = {})
        : m_points(points)
        , m_meeting(std::make_shared<Meeting>(std::move(inside), std::move(secondStarts)))
    {
        m_points.watch(
            [meeting = m_meeting](std::string_view point, const std::string& key) { meeting->passed(point, key); });
    }
    ~RoadsMeet()
    {
        m_points.watch({});
        m_meeting->end();
    }
    RoadsMeet(const RoadsMeet&) = delete;
    RoadsMeet& operator=(const RoadsMeet&) = delete;

    // Waits until the first road is inside its step; whether it came.
    bool firstInside()
    {
        std::unique_lock lock(m_meeting->mutex);
        return m_meeting->changed.wait_for(lock, kBound, [this] { return m_meeting->firstInside; });
    }
    // The test saw the second road's answer.
    void secondDone()
    {
        std::lock_guard lock(m_meeting->mutex);
        m_meeting->secondDone = true;
        m_meeting->changed.notify_all();
    }
    // Whether the second road found the step held and waited for it.
    bool secondWaited() const
    {
        std::lock_guard lock(m_meeting->mutex);
        return m_meeting->secondWaited;
    }
    // The key the first road was inside for.
    std::string key() const
    {
        std::lock_guard lock(m_meeting->mutex);
        return m_meeting->key;
    }

private:
    static constexpr std::chrono::seconds kBound { 60 };

    // What the roads share with the test, kept by the watcher as long as a road holds it.
    struct Meeting {
        Meeting(std::string inside, std::string secondStarts)
            : inside(std::move(inside))
            , secondStarts(std::move(secondStarts))
        {
        }

        void passed(std::string_view point, const std::string& passing)
        {
            std::unique_lock lock(mutex);
            if (over)
                return;
            if (point == inside && !firstInside) {
                firstInside = true;
                key = passing;
                changed.notify_all();
                if (!changed.wait_for(lock, kBound, [this] { return secondWaited || secondDone || over; }))
                    ADD_FAILURE() << "the second road never came while the first was inside its step";
            } else if (point == money::StepPoints::kWaits && firstInside && passing == key) {
                secondWaited = true;
                changed.notify_all();
            } else if (!secondStarts.empty() && point == secondStarts) {
                if (!changed.wait_for(lock, kBound, [this] { return firstInside || over; }))
                    ADD_FAILURE() << "the first road never came inside its step";
            }
        }

        void end()
        {
            std::lock_guard lock(mutex);
            over = true;
            changed.notify_all();
        }

        const std::string inside;
        const std::string secondStarts;
        std::mutex mutex;
        std::condition_variable changed;
        bool firstInside { false };
        bool secondWaited { false };
        bool secondDone { false };
        bool over { false };
        std::string key;
    };

    money::StepPoints& m_points;
    const std::shared_ptr<Meeting> m_meeting;
};

}
