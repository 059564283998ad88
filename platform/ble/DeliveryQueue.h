#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <deque>
#include <functional>
#include <memory>

namespace ble {

// Work that runs on the main run loop after a delay, strictly in the order it was queued: an item never runs
// before one queued earlier, even when its own delay is shorter. clear() drops what has not run.
class DeliveryQueue {
public:
    DeliveryQueue();
    ~DeliveryQueue();
    DeliveryQueue(const DeliveryQueue&) = delete;
    DeliveryQueue& operator=(const DeliveryQueue&) = delete;

    void push(foundation::Clock::Duration delay, std::function<void()> work);
    void clear();
    bool isEmpty() const { return m_items.empty(); }

private:
    struct Item {
        foundation::Clock::TimePoint due;
        std::function<void()> work;
    };
    void schedule();
    void pump();

    std::deque<Item> m_items;
    std::shared_ptr<foundation::Timer> m_timer;
    bool m_posted { false };
    // Lets a pending timer find out that the queue is gone.
    std::shared_ptr<DeliveryQueue*> m_self;
};

}
