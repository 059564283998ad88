#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace money {

// Named points of the roads that settle money (a payment taken, a record made, a result said). A test watches them
// to stop one road at a point on purpose, so that another road meets it there; without a watcher, passing a point
// does nothing.
class StepPoints {
public:
    using Watcher = std::function<void(std::string_view point, const std::string& key)>;

    // Passed by a road that finds another road inside the step it needs (SettleStep::take), before it waits.
    static constexpr std::string_view kWaits { "waits" };

    void watch(Watcher watcher)
    {
        std::lock_guard lock(m_mutex);
        m_watcher = std::move(watcher);
    }

    // Tells the watcher that a road passes the point for the key (a trade number, an order id); called on the road's
    // own thread.
    void pass(std::string_view point, const std::string& key) const
    {
        Watcher watcher;
        {
            std::lock_guard lock(m_mutex);
            watcher = m_watcher;
        }
        if (watcher)
            watcher(point, key);
    }

private:
    mutable std::mutex m_mutex;
    Watcher m_watcher;
};

// One step of the roads that settle the same money: what a road checks and what it then does (the lines paid and the
// trade marked, an order paid and its record made) are done while it holds the step, so that no other road sees
// them half done. A road that finds the step held passes StepPoints::kWaits before it waits for it. One step serves
// the roads of every key, so each road takes it under the key of the money it settles (the serial number it pays,
// the order whose applications it changes): the roads of one key are the roads that settle the same money.
class SettleStep {
public:
    std::unique_lock<std::mutex> take(const StepPoints& points, const std::string& key)
    {
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            points.pass(StepPoints::kWaits, key);
            lock.lock();
        }
        return lock;
    }

private:
    std::mutex m_mutex;
};

}
