#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// A raw connection to the stand-in, for clients that no HTTP library would imitate; from the given loopback
// address, and with a small receiving buffer when given one.
class RawConnection {
public:
    explicit RawConnection(int port, const char* from = nullptr, int receiveBuffer = 0)
        : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        if (receiveBuffer > 0)
            ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (from) {
            sockaddr_in source {};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from, &source.sin_addr);
            if (::bind(m_socket, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
                return;
        }
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(m_socket); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_connected; }
    bool send(std::string_view text)
    {
        return ::send(m_socket, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }

    // Everything the server sends until it closes the connection; nullopt when it has not closed it within
    // the bound, which only a broken server reaches.
    std::optional<std::string> readUntilClosed(std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        std::string received;
        auto deadline = std::chrono::steady_clock::now() + bound;
        while (true) {
            auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd descriptor { m_socket, POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[1024];
            auto count = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (count <= 0)
                return received;
            received.append(buffer, static_cast<size_t>(count));
        }
    }

    // Whether the server reset the connection (dropping what it had not sent) within the bound, which only a
    // broken server reaches; nothing is read meanwhile.
    bool waitForReset(std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        pollfd descriptor { m_socket, 0, 0 };
        return ::poll(&descriptor, 1, static_cast<int>(bound.count())) > 0
            && (descriptor.revents & (POLLERR | POLLHUP)) != 0;
    }

    // What the server sends first, within the bound; empty when nothing came.
    std::string readSome(std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        pollfd descriptor { m_socket, POLLIN, 0 };
        if (::poll(&descriptor, 1, static_cast<int>(bound.count())) <= 0)
            return {};
        char buffer[1024];
        auto count = ::recv(m_socket, buffer, sizeof buffer, 0);
        return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
    }

private:
    int m_socket;
    bool m_connected { false };
};

}
