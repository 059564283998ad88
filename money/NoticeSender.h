#pragma once

// Sends the notices of paid trades, as the payment platforms do: each from a thread of its own, and again later
// (a few times, each wait twice the last) until the receiver takes it. How a notice goes and what counts as
// taken is the delivery's, a function the sender is made with: the stand-in operator's services post it and read
// the answer at once; the simulated wallet hands it to its transfers and says later. Header only, on the
// standard library alone, for the wallet and the operator alike.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace money {

class NoticeSender {
public:
    struct Notice {
        std::string key; // what the notice is of (a trade number, a prepay id): one of it waits at a time
        std::string url;
        std::string body;
    };
    // Called once per attempt with whether the receiver took the notice, from any thread, at once or later.
    using Done = std::function<void(bool taken)>;
    using Delivery = std::function<void(const Notice& notice, Done done)>;
    enum class Outcome { Taken, NotTaken, GivenUp };
    // Told of each attempt's outcome (GivenUp after the last one not taken); on the thread that called done.
    using Report = std::function<void(const Notice& notice, Outcome outcome)>;

    static constexpr int kAttempts { 8 };

    explicit NoticeSender(Delivery delivery, Report report = {})
        : m_state(std::make_shared<State>())
    {
        m_state->delivery = std::move(delivery);
        m_state->report = std::move(report);
    }

    // Stops: what waits is dropped and no answer is heard any more; a delivery running on the sender's thread ends
    // first.
    ~NoticeSender()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
        }
        m_state->changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    NoticeSender(const NoticeSender&) = delete;
    NoticeSender& operator=(const NoticeSender&) = delete;

    // How long the sender waits before the attempt after a notice's attempt-th (from 0) was not taken.
    std::chrono::milliseconds waitAfter(int attempt) const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->firstWait * (1LL << attempt);
    }
    void setFirstWait(std::chrono::milliseconds wait)
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->firstWait = wait;
        }
        m_state->changed.notify_all();
    }

    // Queues a notice to go now; false, and nothing queued, when one of its key waits already or is being delivered
    // (its answer decides whether it goes again), or the sender stops.
    bool send(Notice notice)
    {
        std::lock_guard lock(m_state->mutex);
        auto& waiting = m_state->waiting;
        if (m_state->stopping || m_state->deliveringKeys.count(notice.key)
            || std::any_of(
                waiting.begin(), waiting.end(), [&](const Entry& each) { return each.notice.key == notice.key; }))
            return false;
        waiting.push_back({ std::move(notice), 0, Clock::now() });
        if (!m_thread.joinable())
            m_thread = std::thread([state = m_state] { run(state); });
        m_state->changed.notify_all();
        return true;
    }

    // The notices waiting or being delivered.
    int pending() const
    {
        std::lock_guard lock(m_state->mutex);
        return static_cast<int>(m_state->waiting.size()) + m_state->delivering;
    }

    // Whether a notice of the key waits or is being delivered.
    bool pending(const std::string& key) const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->deliveringKeys.count(key) > 0
            || std::any_of(m_state->waiting.begin(), m_state->waiting.end(),
                [&](const Entry& each) { return each.notice.key == key; });
    }

    // Waits until no notice is pending, at most the bound; whether none is.
    bool waitUntilDone(std::chrono::milliseconds bound) const
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(
            lock, bound, [this] { return m_state->waiting.empty() && m_state->delivering == 0; });
    }

    // Forgets every notice: what waits is dropped, and the answer to a delivery under way is not heard.
    void forget()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->waiting.clear();
            m_state->delivering = 0;
            m_state->deliveringKeys.clear();
            ++m_state->generation;
        }
        m_state->changed.notify_all();
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Entry {
        Notice notice;
        int attempt { 0 };
        Clock::time_point due;
    };

    // Shared with the thread and with every delivery's done, which may come after the sender is gone.
    struct State {
        Delivery delivery;
        Report report;
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::deque<Entry> waiting;
        int delivering { 0 };
        std::multiset<std::string> deliveringKeys;
        unsigned generation { 0 };
        bool stopping { false };
        std::chrono::milliseconds firstWait { std::chrono::seconds(1) };
    };

    std::shared_ptr<State> m_state;
    std::thread m_thread; // started with the first notice

    static void run(const std::shared_ptr<State>& shared)
    {
        auto& state = *shared;
        std::unique_lock lock(state.mutex);
        while (!state.stopping) {
            auto soonest = std::min_element(state.waiting.begin(), state.waiting.end(),
                [](const Entry& a, const Entry& b) { return a.due < b.due; });
            if (soonest == state.waiting.end()) {
                state.changed.wait(lock);
                continue;
            }
            if (soonest->due > Clock::now()) {
                state.changed.wait_until(lock, soonest->due);
                continue;
            }
            auto entry = std::make_shared<Entry>(std::move(*soonest));
            state.waiting.erase(soonest);
            ++state.delivering;
            state.deliveringKeys.insert(entry->notice.key);
            auto generation = state.generation;
            auto delivery = state.delivery;
            lock.unlock();
            delivery(entry->notice, [shared, entry, generation, called = std::make_shared<bool>(false)](bool taken) {
                heard(*shared, *entry, generation, taken, *called);
            });
            lock.lock();
        }
    }

    static void heard(State& state, Entry& entry, unsigned generation, bool taken, bool& called)
    {
        Report report;
        Outcome outcome { taken ? Outcome::Taken : Outcome::NotTaken };
        {
            std::lock_guard lock(state.mutex);
            if (called || state.stopping || generation != state.generation)
                return;
            called = true;
            --state.delivering;
            if (auto key = state.deliveringKeys.find(entry.notice.key); key != state.deliveringKeys.end())
                state.deliveringKeys.erase(key);
            if (!taken) {
                if (entry.attempt + 1 < kAttempts) {
                    entry.due = Clock::now() + state.firstWait * (1LL << entry.attempt);
                    ++entry.attempt;
                    state.waiting.push_back(entry);
                } else {
                    outcome = Outcome::GivenUp;
                }
            }
            report = state.report;
        }
        state.changed.notify_all();
        if (report)
            report(entry.notice, outcome);
    }
};

}
