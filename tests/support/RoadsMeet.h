#pragma once

#include "money/SettleStep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace testsupport {

// Makes two roads that settle the same money meet inside one step on purpose. The first road stops at `inside` (a
// point it passes once it has done the first half of its step) until the second road has either been answered (the
// test says so: secondDone()) or found the step held and waits for it (StepPoints::kWaits). The second road, when it
// passes `secondStarts`, waits there until the first is inside, whichever of them the test started first. Each wait
// is bounded only so that a road that never comes fails the test instead of hanging it.
//
//   testsupport::RoadsMeet meet("lines-paid", "result-asked");
//   service.stepPoints().watch(meet.watcher());
class RoadsMeet {
public:
    RoadsMeet(std::string inside, std::string secondStarts = {})
        : m_inside(std::move(inside))
        , m_secondStarts(std::move(secondStarts))
    {
    }

    money::StepPoints::Watcher watcher()
    {
        return [this](std::string_view point, const std::string& key) { passed(point, key); };
    }

    // Waits until the first road is inside its step; whether it came.
    bool firstInside()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [this] { return m_firstInside; });
    }
    // The test saw the second road's answer.
    void secondDone()
    {
        std::lock_guard lock(m_mutex);
        m_secondDone = true;
        m_changed.notify_all();
    }
    // Whether the second road found the step held and waited for it.
    bool secondWaited() const
    {
        std::lock_guard lock(m_mutex);
        return m_secondWaited;
    }
    // The key the first road was inside for.
    std::string key() const
    {
        std::lock_guard lock(m_mutex);
        return m_key;
    }

private:
    static constexpr std::chrono::seconds kBound { 60 };

    void passed(std::string_view point, const std::string& key)
    {
        std::unique_lock lock(m_mutex);
        if (point == m_inside && !m_firstInside) {
            m_firstInside = true;
            m_key = key;
            m_changed.notify_all();
            if (!m_changed.wait_for(lock, kBound, [this] { return m_secondWaited || m_secondDone; }))
                ADD_FAILURE() << "the second road never came while the first was inside its step";
        } else if (point == money::StepPoints::kWaits && m_firstInside) {
            m_secondWaited = true;
            m_changed.notify_all();
        } else if (!m_secondStarts.empty() && point == m_secondStarts) {
            if (!m_changed.wait_for(lock, kBound, [this] { return m_firstInside; }))
                ADD_FAILURE() << "the first road never came inside its step";
        }
    }

    const std::string m_inside;
    const std::string m_secondStarts;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_firstInside { false };
    bool m_secondWaited { false };
    bool m_secondDone { false };
    std::string m_key;
};

}
