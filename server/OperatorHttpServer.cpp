#include "server/OperatorHttpServer.h"

#include "server/RequestHead.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <condition_variable>
#include <deque>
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

    // One worker per connection, made when no worker is free and kept for the next connections, up to a
    // limit; past it connections wait for a free worker. shutdown() lets the workers finish what is queued.
    class OnDemandWorkers final : public httplib::TaskQueue {
    public:
        explicit OnDemandWorkers(size_t maximum)
            : m_maximum(maximum)
        {
        }

        ~OnDemandWorkers() override { shutdown(); }

        void enqueue(std::function<void()> job) override
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            if (m_jobs.size() > m_idle && m_threads.size() < m_maximum)
                m_threads.emplace_back([this] { work(); });
            else
                m_wake.notify_one();
        }

        void shutdown() override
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
        void work()
        {
            while (true) {
                std::function<void()> job;
                {
                    std::unique_lock lock(m_mutex);
                    ++m_idle;
                    m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                    --m_idle;
                    if (m_jobs.empty())
                        return;
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
                job();
            }
        }

        const size_t m_maximum;
        std::mutex m_mutex;
        std::condition_variable m_wake;
        std::deque<std::function<void()>> m_jobs;
        std::vector<std::thread> m_threads;
        size_t m_idle { 0 };
        bool m_stopping { false };
    };

    // A connection whose request has been received whole: httplib reads it from memory, and writes the answer
    // to the socket.
    class ReceivedSocketStream final : public httplib::Stream {
    public:
        ReceivedSocketStream(socket_t socket, std::string request, int readTimeoutMs, int writeTimeoutMs)
            : m_socket(socket)
            , m_readTimeoutMs(readTimeoutMs)
            , m_writeTimeoutMs(writeTimeoutMs)
            , m_pending(std::move(request))
        {
        }

        bool is_readable() const override { return m_offset < m_pending.size() || wait(POLLIN, m_readTimeoutMs); }
        bool is_writable() const override { return wait(POLLOUT, m_writeTimeoutMs); }

        ssize_t read(char* buffer, size_t size) override
        {
            if (m_offset < m_pending.size()) {
                size_t count = std::min(size, m_pending.size() - m_offset);
                m_pending.copy(buffer, count, m_offset);
                m_offset += count;
                return static_cast<ssize_t>(count);
            }
            return receive(buffer, size, m_readTimeoutMs);
        }

        ssize_t write(const char* data, size_t size) override
        {
            if (!is_writable())
                return -1;
            ssize_t count;
            do {
                count = ::send(m_socket, data, size, MSG_NOSIGNAL);
            } while (count < 0 && errno == EINTR);
            return count;
        }

        void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
        void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
        socket_t socket() const override { return m_socket; }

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

        ssize_t receive(char* buffer, size_t size, int timeoutMs)
        {
            if (!wait(POLLIN, timeoutMs))
                return -1;
            ssize_t count;
            do {
                count = ::recv(m_socket, buffer, size, 0);
            } while (count < 0 && errno == EINTR);
            return count;
        }

        void address(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
        {
            sockaddr_storage storage {};
            socklen_t length = sizeof storage;
            if (query(m_socket, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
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

        socket_t m_socket;
        int m_readTimeoutMs { 0 };
        int m_writeTimeoutMs { 0 };
        std::string m_pending;
        size_t m_offset { 0 };
    };

    int milliseconds(time_t seconds, time_t microseconds)
    {
        return static_cast<int>(seconds * 1000 + microseconds / 1000);
    }

}

// Reads every connection that is still sending its request, on one thread, and hands each request received
// whole to the workers. As httplib's task queue it takes each accepted connection on the accepting thread.
class OperatorHttpServer::Reception final : public httplib::TaskQueue {
public:
    explicit Reception(OperatorHttpServer& server)
        : m_server(server)
        , m_workers(maximumWorkers)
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
        Receiving arrival { sock, now + m_server.m_headTimeout.load(), now + m_server.m_requestTimeout.load() };
        {
            std::lock_guard lock(m_mutex);
            if (!m_stopping && m_admitted.size() + m_count < maximumReceiving) {
                m_admitted.push_back(std::move(arrival));
                sock = INVALID_SOCKET;
            }
        }
        if (sock != INVALID_SOCKET) {
            ::close(sock);
            return;
        }
        wake();
    }

private:
    struct Receiving {
        socket_t sock;
        SteadyClock::time_point headDeadline, requestDeadline;
        std::string received;
        std::optional<ReceivedHead> head; // once the head has ended
    };

    void wake()
    {
        if (m_wake[1] >= 0) {
            char byte = 0;
            (void)::write(m_wake[1], &byte, 1);
        }
    }

    // Whether the connection is done with here: refused, or its request handed to a worker.
    bool progress(Receiving& each)
    {
        if (!each.head) {
            auto head = examineHead(each.received, m_server.payload_max_length_);
            if (head.verdict == Head::Unfinished)
                return false;
            if (head.verdict != Head::Complete) {
                answerAndClose(each.sock, refusalOf(head.verdict));
                return true;
            }
            if (head.expectsContinue && each.received.size() - head.length < head.bodyLength)
                (void)::send(each.sock, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL | MSG_DONTWAIT);
            each.head = std::move(head);
        }
        if (each.received.size() - each.head->length < each.head->bodyLength)
            return false;
        auto request = each.head->text + each.received.substr(each.head->length);
        auto sock = each.sock;
        auto* server = &m_server;
        m_workers.enqueue([server, sock, request = std::move(request)]() mutable { server->answer(sock, std::move(request)); });
        return true;
    }

    void receive()
    {
        std::vector<Receiving> receiving;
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
            std::vector<Receiving> still;
            still.reserve(receiving.size());
            for (size_t i = 0; i < receiving.size(); ++i) {
                auto& each = receiving[i];
                bool done = false;
                if (descriptors[i + 1].revents != 0) {
                    ssize_t count;
                    do {
                        count = ::recv(each.sock, buffer, sizeof buffer, MSG_DONTWAIT);
                    } while (count < 0 && errno == EINTR);
                    if (count > 0) {
                        each.received.append(buffer, static_cast<size_t>(count));
                        done = progress(each);
                    } else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        // Closed or failed before its request was whole.
                        ::close(each.sock);
                        done = true;
                    }
                }
                if (!done && now >= deadlineOf(each)) {
                    // Out of time, however it trickles: closed unanswered.
                    ::shutdown(each.sock, SHUT_RDWR);
                    ::close(each.sock);
                    done = true;
                }
                if (!done)
                    still.push_back(std::move(each));
            }
            receiving.swap(still);
        }
        std::lock_guard lock(m_mutex);
        for (auto& each : m_admitted)
            receiving.push_back(std::move(each));
        m_admitted.clear();
        for (auto& each : receiving)
            ::close(each.sock);
        m_count = 0;
    }

    static SteadyClock::time_point deadlineOf(const Receiving& each)
    {
        return each.head ? each.requestDeadline : std::min(each.headDeadline, each.requestDeadline);
    }

    OperatorHttpServer& m_server;
    OnDemandWorkers m_workers;
    std::thread m_thread;
    int m_wake[2] { -1, -1 };
    std::mutex m_mutex;
    std::vector<Receiving> m_admitted; // accepted, not yet taken by the receiving thread
    size_t m_count { 0 }; // connections the receiving thread reads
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

void OperatorHttpServer::answer(socket_t sock, std::string request)
{
    {
        ReceivedSocketStream stream(sock, std::move(request), milliseconds(read_timeout_sec_, read_timeout_usec_),
            milliseconds(write_timeout_sec_, write_timeout_usec_));
        bool connectionClosed = false;
        process_request(stream, true, connectionClosed, nullptr);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

}
