/*
 * Hands out turns at hashing under one mutex: enter takes a free turn at once, or queues the
 * request in arrival order and waits on m_turnFreed, or refuses it when its address already has
 * its full number waiting. A Turn gives its slot back through leave when it is destroyed, and
 * every change of limits or holdings wakes all waiters to recheck goes. An address's counts are
 * dropped once it holds and waits for nothing.
 */
#include "server/HashGate.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace operatorstub {

HashGate::Limits HashGate::defaultLimits()
{
    // hardware_concurrency may report 0; the max still leaves two turns, and 8 processors give
    // four.
    size_t processors = std::thread::hardware_concurrency();
    return { std::max<size_t>(2, processors / 2), 2, 4 };
}

HashGate::HashGate(Limits limits)
    : m_limits(limits)
{
}

HashGate::Turn::Turn(HashGate& gate, std::string address)
    : m_gate(&gate)
    , m_address(std::move(address))
{
}

HashGate::Turn::Turn(Turn&& other) noexcept
    : m_gate(std::exchange(other.m_gate, nullptr))
    , m_address(std::move(other.m_address))
{
}

HashGate::Turn::~Turn()
{
    if (m_gate)
        m_gate->leave(m_address);
}

void HashGate::setLimits(Limits limits)
{
    {
        std::lock_guard lock(m_mutex);
        m_limits = limits;
    }
    m_turnFreed.notify_all();
}

bool HashGate::goes(std::list<std::string>::const_iterator waiter) const
{
    if (m_holding >= m_limits.all)
        return false;
    if (!underShare(*waiter))
        return false;
    // The first waiter whose address may take a turn goes first.
    return std::none_of(m_queue.begin(), waiter, [this](const std::string& each) { return underShare(each); });
}

bool HashGate::underShare(const std::string& address) const
{
    auto found = m_addresses.find(address);
    return found == m_addresses.end() || found->second.holding < m_limits.perAddress;
}

std::optional<HashGate::Turn> HashGate::enter(const std::string& address)
{
    std::unique_lock lock(m_mutex);
    auto& counts = m_addresses[address];
    // Taking a turn straight away also needs no queued waiter able to go, else a newcomer would
    // pass requests already waiting.
    bool free = m_holding < m_limits.all && counts.holding < m_limits.perAddress
        && std::none_of(m_queue.begin(), m_queue.end(), [this](const std::string& each) { return underShare(each); });
    if (!free) {
        if (counts.waiting >= m_limits.waitingPerAddress) {
            // Drops the entry that m_addresses[address] just created for an address with nothing
            // held or waiting.
            if (counts.holding == 0 && counts.waiting == 0)
                m_addresses.erase(address);
            return std::nullopt;
        }
        ++counts.waiting;
        auto place = m_queue.insert(m_queue.end(), address);
        m_turnFreed.wait(lock, [this, place] { return goes(place); });
        m_queue.erase(place);
        --m_addresses[address].waiting;
    }
    ++m_addresses[address].holding;
    ++m_holding;
    // The one behind may go as well, when there are turns to spare.
    if (!m_queue.empty())
        m_turnFreed.notify_all();
    return Turn(*this, address);
}

void HashGate::leave(const std::string& address)
{
    {
        std::lock_guard lock(m_mutex);
        --m_holding;
        auto found = m_addresses.find(address);
        if (found != m_addresses.end() && --found->second.holding == 0 && found->second.waiting == 0)
            m_addresses.erase(found);
    }
    m_turnFreed.notify_all();
}

size_t HashGate::holding(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_addresses.find(address);
    return found == m_addresses.end() ? 0 : found->second.holding;
}

size_t HashGate::waiting(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_addresses.find(address);
    return found == m_addresses.end() ? 0 : found->second.waiting;
}

}
