#include "server/OperatorHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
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

    constexpr size_t maximumHeadLength = 64 * 1024;

    using SteadyClock = std::chrono::steady_clock;

    // Whether the header line starts with the name, which is given in lower case with its colon.
    bool isHeaderLine(std::string_view line, std::string_view name)
    {
        if (line.size() < name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
                return false;
        }
        return true;
    }

    // A Content-Length value is one plain decimal number that fits 64 bits, with blanks around it at most.
    bool isPlainLength(std::string_view value)
    {
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        if (value.empty() || value.size() > 19)
            return false;
        return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    enum class Head {
        Complete,
        BadLength, // a Content-Length that is not one plain number: 400
        TooLong, // 431
        Unfinished, // the client closed, failed or ran out of time before the head ended
    };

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

    // Reads the request head first and renames its "range" lines; everything after the head passes unchanged.
    class RenamingSocketStream final : public httplib::Stream {
    public:
        RenamingSocketStream(socket_t socket, int readTimeoutMs, int writeTimeoutMs)
            : m_socket(socket)
            , m_readTimeoutMs(readTimeoutMs)
            , m_writeTimeoutMs(writeTimeoutMs)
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

        // Reads the whole request head before anything is parsed, by the deadline however the client
        // trickles it, checks its Content-Length and renames its "range" lines.
        Head readHead(SteadyClock::time_point deadline)
        {
            char buffer[4096];
            size_t headEnd;
            while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
                if (m_pending.size() > maximumHeadLength)
                    return Head::TooLong;
                auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
                if (left <= 0)
                    return Head::Unfinished;
                auto count
                    = receive(buffer, sizeof buffer, static_cast<int>(std::min<long long>(left, m_readTimeoutMs)));
                if (count <= 0)
                    return Head::Unfinished;
                m_pending.append(buffer, static_cast<size_t>(count));
            }
            std::string head;
            std::optional<std::string_view> length;
            size_t start = 0;
            while (start < headEnd) {
                size_t end = m_pending.find("\r\n", start);
                std::string_view line(m_pending.data() + start, end - start);
                if (start > 0 && isHeaderLine(line, "content-length:")) {
                    auto value = line.substr(15);
                    if (!isPlainLength(value) || (length && *length != value))
                        return Head::BadLength;
                    length = value;
                }
                if (start > 0 && isHeaderLine(line, "range:")) {
                    head += OperatorHttpServer::rangeFieldAlias;
                    head += line.substr(5);
                } else {
                    head += line;
                }
                head += "\r\n";
                start = end + 2;
            }
            m_pending = head + m_pending.substr(headEnd + 2);
            return Head::Complete;
        }

        bool writeAll(std::string_view text)
        {
            while (!text.empty()) {
                auto count = write(text.data(), text.size());
                if (count <= 0)
                    return false;
                text.remove_prefix(static_cast<size_t>(count));
            }
            return true;
        }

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

OperatorHttpServer::OperatorHttpServer()
{
    new_task_queue = [] { return new OnDemandWorkers(maximumWorkers); };
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

void OperatorHttpServer::lengthenAcceptQueue()
{
    if (socket_t sock = svr_sock_; sock != INVALID_SOCKET)
        ::listen(sock, SOMAXCONN);
}

bool OperatorHttpServer::process_and_close_socket(socket_t sock)
{
    bool processed = false;
    {
        RenamingSocketStream stream(sock, milliseconds(read_timeout_sec_, read_timeout_usec_),
            milliseconds(write_timeout_sec_, write_timeout_usec_));
        switch (stream.readHead(SteadyClock::now() + m_headTimeout.load())) {
        case Head::Complete: {
            bool connectionClosed = false;
            processed = process_request(stream, true, connectionClosed, nullptr);
            break;
        }
        case Head::BadLength:
            stream.writeAll("HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain;charset=UTF-8\r\n"
                            "Content-Length: 20\r\nConnection: close\r\n\r\nbad Content-Length\r\n");
            break;
        case Head::TooLong:
            stream.writeAll("HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
                            "Connection: close\r\n\r\n");
            break;
        case Head::Unfinished:
            break;
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return processed;
}

}
