#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace operatorstub {

// Shares out the slow work of deriving password hashes among the clients' addresses: at most `all` hashes are
// derived at once, at most `perAddress` of them for one address, and at most `waitingPerAddress` more requests of
// one address wait for their turn; one past that is turned away at once. Waiting requests go in the order they
// came, skipping those whose address holds its share already, so that one address's flood never stands in front of
// another address's sign-in.
class HashGate {
public:
    struct Limits {
        size_t all;
        size_t perAddress;
        size_t waitingPerAddress;
    };
    // Half the processors (two at least), two for each address and four more waiting.
    static Limits defaultLimits();

    explicit HashGate(Limits limits = defaultLimits());
    HashGate(const HashGate&) = delete;
    HashGate& operator=(const HashGate&) = delete;

    // A turn at hashing, given back when it goes out of scope.
    class Turn {
    public:
        Turn(Turn&& other) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        friend class HashGate;
        Turn(HashGate& gate, std::string address);

        HashGate* m_gate;
        std::string m_address;
    };

    // Waits for the address's turn; none when the address has as many requests waiting as it may.
    std::optional<Turn> enter(const std::string& address);

    void setLimits(Limits limits);
    // How many turns the address holds, and how many of its requests wait for one.
    size_t holding(const std::string& address) const;
    size_t waiting(const std::string& address) const;

private:
    struct Counts {
        size_t holding { 0 };
        size_t waiting { 0 };
    };
    void leave(const std::string& address);
    // Under the lock: whether the waiter at this place in the queue goes now.
    bool goes(std::list<std::string>::const_iterator waiter) const;
    bool underShare(const std::string& address) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_turnFreed;
    Limits m_limits;
    size_t m_holding { 0 };
    std::map<std::string, Counts> m_addresses;
    std::list<std::string> m_queue; // the waiting requests' addresses, in the order they came
};

}
