#include "tests/server/OperatorTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using operatorstub::Reply;

namespace {

// A raw connection to the stand-in, for clients that no HTTP library would imitate.
class RawConnection {
public:
    explicit RawConnection(int port)
        : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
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

private:
    int m_socket;
    bool m_connected { false };
};

// Clients that begin a request head and then send one more byte of it now and then, never ending it.
class TricklingClients {
public:
    TricklingClients(int port, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            m_connections.push_back(std::make_unique<RawConnection>(port));
            m_connections.back()->send("GET /kvtapp/slow HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
        }
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (!m_stopping) {
                for (auto& connection : m_connections)
                    connection->send("a");
                m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopping; });
            }
        });
    }

    ~TricklingClients()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    bool allConnected() const
    {
        return std::all_of(m_connections.begin(), m_connections.end(), [](auto& each) { return each->connected(); });
    }
    RawConnection& first() { return *m_connections.front(); }

private:
    std::vector<std::unique_ptr<RawConnection>> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping { false };
    std::thread m_thread;
};

Reply textReply(int status, std::string body)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.body = std::move(body);
    return reply;
}

}

TEST_F(OperatorTest, RequestIsAnsweredBesideSixtyFourSlowClients)
{
    server.script("kvtapp/fast", textReply(200, "fast"));
    TricklingClients slow(server.port(), 64);
    ASSERT_TRUE(slow.allConnected());

    // Accepted after the slow ones; the client gives up long before the slow heads would time out.
    client->set_connection_timeout(std::chrono::seconds(5));
    client->set_read_timeout(std::chrono::seconds(5));
    auto result = client->Get("/kvtapp/fast");
    ASSERT_TRUE(result) << "no answer while slow clients hold the server";
    EXPECT_EQ(result->body, "fast");
    EXPECT_TRUE(server.requestsTo("kvtapp/slow").empty());
}

TEST_F(OperatorTest, HeadNotEndedInTimeIsClosedHoweverItTrickles)
{
    server.stop();
    server.setHeadTimeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(server.start());

    TricklingClients slow(server.port(), 1);
    auto received = slow.first().readUntilClosed();
    ASSERT_TRUE(received) << "the trickling connection is still open";
    EXPECT_EQ(*received, "");
    EXPECT_TRUE(server.requestsTo("kvtapp/slow").empty());
}

TEST_F(OperatorTest, MalformedContentLengthIsAnswered400)
{
    server.script("kvtapp/form", textReply(200, "taken"));
    struct Case {
        std::string lengthLines;
        std::string body;
        std::string statusLine;
    };
    const std::vector<Case> cases {
        { "Content-Length: -1\r\n", "", "HTTP/1.1 400 " },
        { "Content-Length: 99999999999999999999999\r\n", "", "HTTP/1.1 400 " },
        { "Content-Length: 18446744073709551616\r\n", "", "HTTP/1.1 400 " },
        { "Content-Length: +3\r\n", "a=b", "HTTP/1.1 400 " },
        { "Content-Length: 3abc\r\n", "a=b", "HTTP/1.1 400 " },
        { "Content-Length: 0x3\r\n", "a=b", "HTTP/1.1 400 " },
        { "Content-Length:\r\n", "", "HTTP/1.1 400 " },
        { "Content-Length: 3\r\ncontent-length: 4\r\n", "a=b", "HTTP/1.1 400 " },
        { "Content-Length: 3\r\n", "a=b", "HTTP/1.1 200 " },
        { "Content-Length: 3\r\ncontent-length: 3\r\n", "a=b", "HTTP/1.1 200 " },
        { "Content-Length:  3 \r\n", "a=b", "HTTP/1.1 200 " },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.lengthLines);
        RawConnection connection(server.port());
        ASSERT_TRUE(connection.connected());
        connection.send("POST /kvtapp/form HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n"
            + c.lengthLines + "\r\n" + c.body);
        auto reply = connection.readUntilClosed();
        ASSERT_TRUE(reply) << "the connection was left hanging";
        EXPECT_EQ(reply->substr(0, c.statusLine.size()), c.statusLine);
    }
}
