#include "platform/ble/DeliveryQueue.h"

#include <algorithm>

namespace ble {

DeliveryQueue::DeliveryQueue()
    : m_self { std::make_shared<DeliveryQueue*>(this) }
{
}

DeliveryQueue::~DeliveryQueue()
{
    *m_self = nullptr;
    if (m_timer)
        m_timer->invalidate();
}

void DeliveryQueue::push(foundation::Clock::Duration delay, std::function<void()> work)
{
    auto due = foundation::Clock::now() + std::max(delay, foundation::Clock::Duration::zero());
    if (!m_items.empty())
        due = std::max(due, m_items.back().due);
    m_items.push_back(Item { due, std::move(work) });
    if (m_items.size() == 1)
        schedule();
}

void DeliveryQueue::clear()
{
    m_items.clear();
    m_posted = false;
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void DeliveryQueue::schedule()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    if (m_items.empty() || m_posted)
        return;
    std::weak_ptr<DeliveryQueue*> self = m_self;
    auto wait = m_items.front().due - foundation::Clock::now();
    // A timer's interval is raised to a tenth of a millisecond, which a fixed clock never reaches: work that is
    // due now is posted instead.
    if (wait <= foundation::Clock::Duration::zero()) {
        m_posted = true;
        foundation::RunLoop::main().post([self] {
            if (auto queue = self.lock(); queue && *queue) {
                (*queue)->m_posted = false;
                (*queue)->pump();
            }
        });
        return;
    }
    m_timer = foundation::RunLoop::main().scheduleTimer(wait, false, [self](foundation::Timer&) {
        if (auto queue = self.lock(); queue && *queue)
            (*queue)->pump();
    });
}

void DeliveryQueue::pump()
{
    m_timer.reset();
    auto guard = m_self;
    // Work may queue more (it runs in this pass when already due) or clear the queue, or destroy it.
    while (*guard && !m_items.empty() && m_items.front().due <= foundation::Clock::now()) {
        auto work = std::move(m_items.front().work);
        m_items.pop_front();
        work();
    }
    if (*guard && !m_items.empty() && !m_timer && !m_posted)
        schedule();
}

}
