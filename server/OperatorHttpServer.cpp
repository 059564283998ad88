#include "server/OperatorHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace operatorstub {

namespace {

    constexpr size_t maximumHeadLength = 64 * 1024;

    bool isRangeLine(std::string_view line)
    {
        constexpr std::string_view name = "range:";
        if (line.size() < name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
                return false;
        }
        return true;
    }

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
            if (!m_headRead)
                readHead();
            if (m_offset < m_pending.size()) {
                size_t count = std::min(size, m_pending.size() - m_offset);
                m_pending.copy(buffer, count, m_offset);
                m_offset += count;
                return static_cast<ssize_t>(count);
            }
            return receive(buffer, size);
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

        ssize_t receive(char* buffer, size_t size)
        {
            if (!wait(POLLIN, m_readTimeoutMs))
                return -1;
            ssize_t count;
            do {
                count = ::recv(m_socket, buffer, size, 0);
            } while (count < 0 && errno == EINTR);
            return count;
        }

        void readHead()
        {
            m_headRead = true;
            char buffer[4096];
            size_t headEnd;
            while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
                if (m_pending.size() > maximumHeadLength)
                    return;
                auto count = receive(buffer, sizeof buffer);
                if (count <= 0)
                    return;
                m_pending.append(buffer, static_cast<size_t>(count));
            }
            std::string head;
            size_t start = 0;
            while (start < headEnd) {
                size_t end = m_pending.find("\r\n", start);
                std::string_view line(m_pending.data() + start, end - start);
                if (start > 0 && isRangeLine(line)) {
                    head += OperatorHttpServer::rangeFieldAlias;
                    head += line.substr(5);
                } else {
                    head += line;
                }
                head += "\r\n";
                start = end + 2;
            }
            m_pending = head + m_pending.substr(headEnd + 2);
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
        bool m_headRead { false };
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
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

bool OperatorHttpServer::process_and_close_socket(socket_t sock)
{
    bool processed = false;
    {
        RenamingSocketStream stream(sock, milliseconds(read_timeout_sec_, read_timeout_usec_),
            milliseconds(write_timeout_sec_, write_timeout_usec_));
        bool connectionClosed = false;
        processed = process_request(stream, true, connectionClosed, nullptr);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return processed;
}

}
