#include "server/OperatorHttpServer.h"

#include "server/RequestHead.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace operatorstub {

namespace {

    using SteadyClock = std::chrono::steady_clock;

    // Writes a short answer to a connection without waiting for it; what does not fit is dropped.
    void answerAndClose(socket_t sock, std::string_view text)
    {
        (void)::send(sock, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }

    const char* refusalOf(Head verdict)
    {
        switch (verdict) {
        case Head::BadLength:
            return "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain;charset=UTF-8\r\n"
                   "Content-Length: 20\r\nConnection: close\r\n\r\nbad Content-Length\r\n";
        case Head::TooLong:
            return "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        case Head::TooLarge:
            return "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        case Head::NoLength:
            return "HTTP/1.1 411 Length Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        case Head::Complete:
        case Head::Unfinished:
            break;
        }
        return "";
    }

    constexpr int kSendBuffer { 256 * 1024 };

    // A body's buffer at first: the connections still sending, each holding this much, take about a third of the
    // bytes received at once (maximumReceiving of them; defaultBodyBytes in all).
    constexpr size_t kFirstBodyBuffer { 4096 };

    // A body this long leaves freed memory worth giving back to the system once its request is answered.
    constexpr size_t kLargeBody { 1024 * 1024 };

    // What the allocator keeps of memory freed in its arenas goes back to the system.
    void giveBackFreedMemory()
    {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

    // Too many connections of the client's address, or its body does not fit the bytes received at once.
    constexpr std::string_view kBusy
        = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

    // Closes the connection at once, its unsent bytes discarded (the peer is reset), rather than leaving the
    // system to send them to a peer that does not read.
    void dropAndClose(socket_t sock)
    {
        linger abort { 1, 0 };
        ::setsockopt(sock, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(sock);
    }

    void socketAddress(socket_t sock, int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port)
    {
        sockaddr_storage storage {};
        socklen_t length = sizeof storage;
        if (query(sock, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
            return;
        char text[INET6_ADDRSTRLEN] {};
        if (storage.ss_family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (storage.ss_family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    std::string peerAddress(socket_t sock)
    {
        std::string ip;
        int port { 0 };
        socketAddress(sock, ::getpeername, ip, port);
        return ip;
    }

    // The workers, made as they are needed and kept for the next requests, up to a limit, shared fairly between
    // client addresses. Each address's requests wait in its own queue, in the order they came, and no address has
    // more than its share of the workers answering its requests at once, however many it sends: a client that
    // floods the server waits for its own requests, not the others for it. When every worker is busy, a worker
    // that comes free takes the next address in turn, so that an address with one request waiting is served
    // before a busy address's next one. shutdown() lets the workers finish what is queued.
    class FairWorkers final {
    public:
        FairWorkers(size_t maximum, size_t perAddress)
            : m_maximum(std::max<size_t>(maximum, 1))
            , m_share(std::clamp<size_t>(perAddress, 1, std::max<size_t>(m_maximum / 2, 1)))
        {
        }

        ~FairWorkers() { shutdown(); }

        void enqueue(const std::string& address, std::function<void()> job)
        {
            std::lock_guard lock(m_mutex);
            auto& queue = m_addresses[address];
            change(address, queue, [&] { queue.jobs.push_back(std::move(job)); });
            ++m_queued;
            if (m_startable > m_idle && m_threads.size() < m_maximum)
                m_threads.emplace_back([this] { work(); });
            else
                m_wake.notify_one();
            updateWaiting();
        }

        // Whether a request waits for a worker: every worker is busy, or its address has its share at work.
        bool jobsWaiting() const { return m_waiting; }

        void shutdown()
        {
            std::vector<std::thread> threads;
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
                threads.swap(m_threads);
            }
            m_wake.notify_all();
            for (auto& thread : threads)
                thread.join();
        }

    private:
        struct Queue {
            std::deque<std::function<void()>> jobs;
            size_t running { 0 };
            bool inTurn { false };
        };

        // Jobs of the address that a free worker may start now.
        size_t startable(const Queue& queue) const
        {
            return queue.running >= m_share ? 0 : std::min(queue.jobs.size(), m_share - queue.running);
        }

        // Applies a change to an address's queue, keeping the count of startable jobs and the turns.
        template<typename Change>
        void change(const std::string& address, Queue& queue, Change&& apply)
        {
            m_startable -= startable(queue);
            apply();
            m_startable += startable(queue);
            if (!queue.inTurn && startable(queue) > 0) {
                queue.inTurn = true;
                m_turns.push_back(address);
            }
        }

        void updateWaiting() { m_waiting = m_queued > std::min(m_idle, m_startable); }

        void work()
        {
            std::unique_lock lock(m_mutex);
            while (true) {
                ++m_idle;
                updateWaiting();
                m_wake.wait(lock, [this] { return m_stopping || !m_turns.empty(); });
                --m_idle;
                if (m_turns.empty())
                    return;
                auto address = std::move(m_turns.front());
                m_turns.pop_front();
                auto& queue = m_addresses[address];
                queue.inTurn = false;
                std::function<void()> job;
                change(address, queue, [&] {
                    job = std::move(queue.jobs.front());
                    queue.jobs.pop_front();
                    ++queue.running;
                });
                --m_queued;
                updateWaiting();
                lock.unlock();
                job();
                // Destroyed before the worker counts as free, so that what the job held is gone by then.
                job = nullptr;
                lock.lock();
                auto& done = m_addresses[address];
                change(address, done, [&] { --done.running; });
                if (done.jobs.empty() && done.running == 0)
                    m_addresses.erase(address);
                else if (m_startable > 0)
                    m_wake.notify_one();
            }
        }

        const size_t m_maximum;
        const size_t m_share;
        std::mutex m_mutex;
        std::condition_variable m_wake;
        std::map<std::string, Queue> m_addresses;
        // Addresses with a job a free worker may start, in the order they take the next free worker.
        std::deque<std::string> m_turns;
        std::vector<std::thread> m_threads;
        size_t m_idle { 0 };
        size_t m_queued { 0 };
        size_t m_startable { 0 };
        std::atomic<bool> m_waiting { false };
        bool m_stopping { false };
    };

    // A connection whose request has been received whole: httplib reads its head from memory, and then reads
    // nothing more (the body is handed to the request apart), and writes the answer to the socket, within the
    // reply's time from its first byte.
    class ReceivedSocketStream final : public httplib::Stream {
    public:
        ReceivedSocketStream(socket_t socket, std::string head, std::chrono::milliseconds replyTimeout,
            const std::function<bool()>& othersWaiting)
            : m_socket(socket)
            , m_replyTimeout(replyTimeout)
            , m_othersWaiting(othersWaiting)
            , m_pending(std::move(head))
        {
        }

        bool is_readable() const override { return m_offset < m_pending.size(); }
        bool is_writable() const override { return waitToWrite(); }

        // The head, and then the end of the stream: one request is answered on each connection.
        ssize_t read(char* buffer, size_t size) override
        {
            size_t count = std::min(size, m_pending.size() - m_offset);
            m_pending.copy(buffer, count, m_offset);
            m_offset += count;
            return static_cast<ssize_t>(count);
        }

        // What the socket takes now, waiting for room no longer than the reply's time.
        ssize_t write(const char* data, size_t size) override
        {
            while (waitToWrite()) {
                auto count = ::send(m_socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (count >= 0)
                    return count;
                if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                    return -1;
            }
            return -1;
        }

        void get_remote_ip_and_port(std::string& ip, int& port) const override
        {
            socketAddress(m_socket, ::getpeername, ip, port);
        }
        void get_local_ip_and_port(std::string& ip, int& port) const override
        {
            socketAddress(m_socket, ::getsockname, ip, port);
        }
        socket_t socket() const override { return m_socket; }

        // Whether the reply was not read within its time.
        bool outOfTime() const { return m_outOfTime; }

    private:
        bool wait(short events, int timeoutMs) const
        {
            pollfd descriptor { m_socket, events, 0 };
            int ready;
            do {
                ready = ::poll(&descriptor, 1, timeoutMs);
            } while (ready < 0 && errno == EINTR);
            return ready > 0;
        }

        // Whether the socket has room before the reply's time, which runs from its first byte, is out, and before
        // the client has read nothing for stallWhileOthersWait while another request waits for a worker.
        bool waitToWrite() const
        {
            constexpr std::chrono::milliseconds slice { 50 };
            auto now = SteadyClock::now();
            if (!m_replyDeadline) {
                m_replyDeadline = now + m_replyTimeout;
                m_lastRoom = now;
            }
            while (true) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_replyDeadline - now);
                if (left.count() <= 0)
                    break;
                if (wait(POLLOUT, static_cast<int>(std::min(left, slice).count()))) {
                    m_lastRoom = SteadyClock::now();
                    return true;
                }
                now = SteadyClock::now();
                if (now - m_lastRoom >= OperatorHttpServer::stallWhileOthersWait && m_othersWaiting
                    && m_othersWaiting()) {
                    m_outOfTime = true;
                    return false;
                }
            }
            m_outOfTime = true;
            return false;
        }

        socket_t m_socket;
        std::chrono::milliseconds m_replyTimeout;
        const std::function<bool()>& m_othersWaiting;
        mutable std::optional<SteadyClock::time_point> m_replyDeadline;
        mutable SteadyClock::time_point m_lastRoom;
        mutable bool m_outOfTime { false };
        std::string m_pending;
        size_t m_offset { 0 };
    };

}

// Reads every connection that is still sending its request, on one thread, and hands each request received
// whole to the workers. As httplib's task queue it takes each accepted connection on the accepting thread. It
// keeps what each client address holds: its connections until they are closed, and the lengths of its bodies
// until they are answered.
class OperatorHttpServer::Reception final : public httplib::TaskQueue {
public:
    explicit Reception(OperatorHttpServer& server)
        : m_server(server)
        , m_workers(server.m_workers, server.m_workersPerAddress)
        , m_othersWaiting([this] { return m_workers.jobsWaiting(); })
    {
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { receive(); });
    }

    ~Reception() override
    {
        shutdown();
        for (int end : m_wake) {
            if (end >= 0)
                ::close(end);
        }
        Reception* self = this;
        m_server.m_reception.compare_exchange_strong(self, nullptr);
    }

    // httplib's job for an accepted connection, process_and_close_socket(), only admits it: it is quick.
    void enqueue(std::function<void()> job) override { job(); }

    // Closes the connections still sending, unanswered, and lets the workers finish the requests they have.
    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        if (m_thread.joinable())
            m_thread.join();
        m_workers.shutdown();
    }

    void admit(socket_t sock)
    {
        auto now = SteadyClock::now();
        Receiving arrival { sock, peerAddress(sock), now + m_server.m_headTimeout.load(),
            now + m_server.m_requestTimeout.load() };
        bool admitted = false;
        {
            std::lock_guard lock(m_mutex);
            auto& holding = m_addresses[arrival.address];
            if (!m_stopping && m_admitted.size() + m_count < maximumReceiving
                && holding.connections < m_server.m_connectionsPerAddress) {
                ++holding.connections;
                m_admitted.push_back(std::move(arrival));
                admitted = true;
            } else if (holding.connections == 0) {
                m_addresses.erase(arrival.address);
            }
        }
        if (!admitted) {
            answerAndClose(sock, kBusy);
            return;
        }
        // What the system holds of a reply for a client that does not read it, and what its worker copies before
        // it waits, is bounded; a client that reads is sent as fast as it reads.
        ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
        wake();
    }

private:
    struct Receiving {
        socket_t sock;
        std::string address;
        SteadyClock::time_point headDeadline, requestDeadline;
        std::string received; // until the head has ended
        std::optional<ReceivedHead> head; // once the head has ended
        std::string body; // received apart from the head, so that it is handed on without a copy
        size_t taken { 0 }; // the body's buffer, taken from the bytes received at once
        bool ended { false }; // closed or handed to a worker: dropped at the end of the pass
    };

    struct Holding {
        size_t connections { 0 };
        size_t bodyBytes { 0 };
    };

    enum class Progress { Receiving, Closed, Handed };

    void wake()
    {
        if (m_wake[1] >= 0) {
            char byte = 0;
            (void)::write(m_wake[1], &byte, 1);
        }
    }

    enum class Room { Taken, AddressFull, AllFull };

    // Takes bytes for a body's buffer from the bytes received at once, in all and from its address, if they have
    // them left.
    Room take(const std::string& address, size_t bytes)
    {
        std::lock_guard lock(m_mutex);
        auto& holding = m_addresses[address];
        if (bytes > m_server.m_bodyBytesPerAddress - holding.bodyBytes)
            return Room::AddressFull;
        if (bytes > m_server.m_bodyBytes - m_bodyBytes)
            return Room::AllFull;
        m_bodyBytes += bytes;
        holding.bodyBytes += bytes;
        return Room::Taken;
    }

    // The bytes received at once are short for a body of the asking address: a body still arriving from the
    // address that holds the most gives way (answered 503 and closed), when that address holds more than the
    // asking one would with the bytes it asks. An address holding little always finds room, however fast a few
    // others have sent all but the ends of their bodies. Whether one gave way.
    bool giveWay(const std::string& asking, size_t bytes)
    {
        Receiving* yielding { nullptr };
        size_t yieldingHolds { 0 };
        {
            std::lock_guard lock(m_mutex);
            auto holdingOf = [this](const std::string& address) {
                auto found = m_addresses.find(address);
                return found == m_addresses.end() ? size_t { 0 } : found->second.bodyBytes;
            };
            auto asked = holdingOf(asking) + bytes;
            for (auto& other : m_receiving) {
                if (other.ended || other.taken == 0 || other.address == asking)
                    continue;
                auto holds = holdingOf(other.address);
                if (holds > asked
                    && (!yielding || std::pair(holds, other.taken) > std::pair(yieldingHolds, yielding->taken))) {
                    yielding = &other;
                    yieldingHolds = holds;
                }
            }
        }
        if (!yielding)
            return false;
        answerAndClose(yielding->sock, kBusy);
        release(yielding->address, yielding->taken);
        std::string().swap(yielding->body);
        yielding->taken = 0;
        yielding->ended = true;
        return true;
    }

    // Lets the body's buffer hold `more` bytes beyond what has arrived, taking what the buffer grows by from the
    // bytes received at once. The buffer starts small and doubles, up to the body's length, so that a body holds
    // about what it has sent, never what it declares: bodies declared large and sent slowly keep nobody else's
    // body out. Grown into a new buffer of the exact size, so that what is taken is what is held.
    bool makeRoom(Receiving& each, size_t more)
    {
        auto needed = each.body.size() + more;
        if (needed <= each.taken)
            return true;
        auto grown = std::min(each.head->bodyLength, std::max({ needed, each.taken * 2, kFirstBodyBuffer }));
        auto room = take(each.address, grown - each.taken);
        while (room == Room::AllFull && giveWay(each.address, grown - each.taken))
            room = take(each.address, grown - each.taken);
        if (room != Room::Taken)
            return false;
        std::string body;
        body.reserve(grown);
        body.append(each.body);
        each.body.swap(body);
        each.taken = grown;
        return true;
    }

    // A connection of the address is closed, with the length its body took.
    void release(const std::string& address, size_t taken)
    {
        std::lock_guard lock(m_mutex);
        auto found = m_addresses.find(address);
        if (found == m_addresses.end())
            return;
        found->second.bodyBytes -= taken;
        m_bodyBytes -= taken;
        if (--found->second.connections == 0)
            m_addresses.erase(found);
    }

    // The bytes to read from the connection now: no more than its request once its head has ended.
    static size_t wanted(const Receiving& each, size_t buffer)
    {
        if (!each.head)
            return buffer;
        return std::min(buffer, each.head->bodyLength - each.body.size());
    }

    Progress progress(Receiving& each)
    {
        if (!each.head) {
            auto head = examineHead(each.received, m_server.payload_max_length_);
            if (head.verdict == Head::Unfinished)
                return Progress::Receiving;
            if (head.verdict != Head::Complete) {
                answerAndClose(each.sock, refusalOf(head.verdict));
                return Progress::Closed;
            }
            each.head = std::move(head);
            // What came after the head, up to the body's length; the rest of the body is received after it.
            auto early = std::string_view(each.received).substr(each.head->length, each.head->bodyLength);
            if (!early.empty() && !makeRoom(each, early.size())) {
                answerAndClose(each.sock, kBusy);
                return Progress::Closed;
            }
            each.body.append(early);
            std::string().swap(each.received);
            if (each.head->expectsContinue && each.body.size() < each.head->bodyLength)
                (void)::send(each.sock, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        if (each.body.size() < each.head->bodyLength)
            return Progress::Receiving;
        auto sock = each.sock;
        auto address = each.address;
        m_workers.enqueue(address,
            [this, sock, address = std::move(each.address), taken = each.taken, head = std::move(each.head->text),
                body = std::move(each.body)]() mutable {
                bool read = m_server.answer(sock, std::move(head), std::move(body), m_othersWaiting);
                // Given back before the client can see the connection end, so that its next request finds them.
                release(address, taken);
                if (read) {
                    ::shutdown(sock, SHUT_RDWR);
                    ::close(sock);
                } else {
                    // A reply not read in its time is dropped.
                    dropAndClose(sock);
                }
                if (taken >= kLargeBody)
                    giveBackFreedMemory();
            });
        return Progress::Handed;
    }

    void receive()
    {
        auto& receiving = m_receiving;
        std::vector<pollfd> descriptors;
        char buffer[64 * 1024];
        while (true) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    break;
                for (auto& each : m_admitted)
                    receiving.push_back(std::move(each));
                m_admitted.clear();
                m_count = receiving.size();
            }
            auto now = SteadyClock::now();
            auto nearest = now + std::chrono::seconds(1);
            descriptors.assign(1, pollfd { m_wake[0], POLLIN, 0 });
            for (auto& each : receiving) {
                descriptors.push_back(pollfd { each.sock, POLLIN, 0 });
                nearest = std::min(nearest, deadlineOf(each));
            }
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(nearest - now).count();
            int ready;
            do {
                ready = ::poll(descriptors.data(), descriptors.size(), static_cast<int>(std::max<long long>(wait, 0)));
            } while (ready < 0 && errno == EINTR);
            if (descriptors[0].revents & POLLIN) {
                while (::read(m_wake[0], buffer, sizeof buffer) > 0) { }
            }
            now = SteadyClock::now();
            for (size_t i = 0; i < receiving.size(); ++i) {
                auto& each = receiving[i];
                // It gave way to another body in this pass.
                if (each.ended)
                    continue;
                auto state = Progress::Receiving;
                if (descriptors[i + 1].revents != 0) {
                    ssize_t count;
                    do {
                        count = ::recv(each.sock, buffer, wanted(each, sizeof buffer), MSG_DONTWAIT);
                    } while (count < 0 && errno == EINTR);
                    if (count > 0 && each.head && !makeRoom(each, static_cast<size_t>(count))) {
                        answerAndClose(each.sock, kBusy);
                        state = Progress::Closed;
                    } else if (count > 0) {
                        (each.head ? each.body : each.received).append(buffer, static_cast<size_t>(count));
                        state = progress(each);
                    } else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        // Closed or failed before its request was whole.
                        ::close(each.sock);
                        state = Progress::Closed;
                    }
                }
                if (state == Progress::Receiving && now >= deadlineOf(each)) {
                    // Out of time, however it trickles: closed unanswered.
                    ::shutdown(each.sock, SHUT_RDWR);
                    ::close(each.sock);
                    state = Progress::Closed;
                }
                if (state == Progress::Closed)
                    release(each.address, each.taken);
                each.ended = state != Progress::Receiving;
            }
            std::erase_if(receiving, [](const Receiving& each) { return each.ended; });
        }
        std::vector<Receiving> unanswered;
        {
            std::lock_guard lock(m_mutex);
            unanswered.swap(m_admitted);
            m_count = 0;
        }
        for (auto* list : { &receiving, &unanswered }) {
            for (auto& each : *list) {
                ::close(each.sock);
                release(each.address, each.taken);
            }
        }
    }

    static SteadyClock::time_point deadlineOf(const Receiving& each)
    {
        return each.head ? each.requestDeadline : std::min(each.headDeadline, each.requestDeadline);
    }

    OperatorHttpServer& m_server;
    FairWorkers m_workers;
    const std::function<bool()> m_othersWaiting;
    std::thread m_thread;
    int m_wake[2] { -1, -1 };
    std::mutex m_mutex;
    std::vector<Receiving> m_admitted; // accepted, not yet taken by the receiving thread
    size_t m_count { 0 }; // connections the receiving thread reads
    std::map<std::string, Holding> m_addresses; // what each client address holds
    std::vector<Receiving> m_receiving; // the connections still sending, for the receiving thread only
    size_t m_bodyBytes { 0 }; // the bodies' buffers taken, in all
    bool m_stopping { false };
};

OperatorHttpServer::OperatorHttpServer()
{
    new_task_queue = [this] {
        auto* reception = new Reception(*this);
        m_reception = reception;
        return reception;
    };
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

OperatorHttpServer::~OperatorHttpServer() = default;

void OperatorHttpServer::lengthenAcceptQueue()
{
    if (socket_t sock = svr_sock_; sock != INVALID_SOCKET)
        ::listen(sock, SOMAXCONN);
}

bool OperatorHttpServer::process_and_close_socket(socket_t sock)
{
    if (auto* reception = m_reception.load()) {
        reception->admit(sock);
        return true;
    }
    ::close(sock);
    return false;
}

bool OperatorHttpServer::answer(
    socket_t sock, std::string head, std::string body, const std::function<bool()>& othersWaiting)
{
    ReceivedSocketStream stream(sock, std::move(head), m_replyTimeout.load(), othersWaiting);
    bool connectionClosed = false;
    process_request(stream, true, connectionClosed, [&body](httplib::Request& request) {
        // The methods whose bodies httplib would read; the body of any other (a GET's) is dropped unread, as
        // httplib drops it.
        static constexpr std::array<std::string_view, 5> withBodies { "POST", "PUT", "PATCH", "DELETE", "PRI" };
        if (std::find(withBodies.begin(), withBodies.end(), request.method) != withBodies.end())
            request.body = std::move(body);
        else
            std::string().swap(body);
    });
    return !stream.outOfTime();
}

std::string OperatorHttpServer::takeBody(const httplib::Request& request)
{
    // Every request answered here is httplib's own object, made for the answer and not const: its body can be
    // moved out rather than copied.
    return std::move(const_cast<httplib::Request&>(request).body);
}

void OperatorHttpServer::keepLittleFreedMemory()
{
#if defined(__GLIBC__)
    // A block of a megabyte or more (a request body, the pieces a reader makes of it) is mapped on its own and
    // given back to the system when freed, rather than left in an arena; a threshold set here also stops the
    // allocator from raising it after such a block is freed. A few arenas are shared by the many workers, so
    // that memory freed on one is found by the next.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_ARENA_MAX, 4);
#endif
}

}
