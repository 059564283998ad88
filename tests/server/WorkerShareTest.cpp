#include "tests/server/OperatorTest.h"
#include "tests/server/RawConnection.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using operatorstub::RecordedRequest;
using operatorstub::Reply;
using testing::UnorderedElementsAre;
using testsupport::RawConnection;

namespace {

// A handler that holds each request it answers until the test lets one go, and notes whose requests came in, in
// the order they did and how many of one client were held at once. Its waits are bounded, so that a server that
// never lets a test go on still ends.
class HeldRequests {
public:
    static constexpr std::chrono::seconds bound { 20 };

    Reply answer(const RecordedRequest& request)
    {
        auto who = request.param("who").value_or("");
        std::unique_lock lock(m_mutex);
        m_entered.push_back(who);
        auto inside = ++m_inside[who];
        m_mostAtOnce[who] = std::max(m_mostAtOnce[who], inside);
        m_changed.notify_all();
        m_changed.wait_for(lock, bound, [this] { return m_open || m_permits > 0; });
        if (!m_open && m_permits > 0)
            --m_permits;
        --m_inside[who];
        Reply reply;
        reply.contentType = "text/plain";
        reply.body = "held " + who;
        return reply;
    }

    bool waitForEntered(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_entered.size() >= count; });
    }

    // Lets one held request go.
    void letOneGo()
    {
        std::lock_guard lock(m_mutex);
        ++m_permits;
        m_changed.notify_all();
    }

    // Lets every request go, those held and those to come.
    void letAllGo()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    std::vector<std::string> entered()
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }

    size_t mostAtOnce(const std::string& who)
    {
        std::lock_guard lock(m_mutex);
        return m_mostAtOnce[who];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entered;
    std::map<std::string, size_t> m_inside;
    std::map<std::string, size_t> m_mostAtOnce;
    size_t m_permits { 0 };
    bool m_open { false };
};

// Four workers, so that one address has two of them at most.
class WorkerShareTest : public OperatorTest {
protected:
    void SetUp() override
    {
        OperatorTest::SetUp();
        server.stop();
        server.setWorkers(4);
        ASSERT_TRUE(server.start());
        client = makeClient();
        server.handle("kvtapp/held", [held = held](const RecordedRequest& request) { return held->answer(request); });
        Reply fast;
        fast.contentType = "text/plain";
        fast.body = "fast";
        server.script("kvtapp/fast", fast);
    }

    void TearDown() override
    {
        held->letAllGo();
        OperatorTest::TearDown();
    }

    // Requests to the held handler from a client address, each on its own connection, sent whole.
    std::vector<std::unique_ptr<RawConnection>> sendHeld(const char* from, const std::string& who, size_t count)
    {
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (size_t i = 0; i < count; ++i) {
            connections.push_back(std::make_unique<RawConnection>(server.port(), from));
            EXPECT_TRUE(connections.back()->connected());
            connections.back()->send("GET /kvtapp/held?who=" + who + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        }
        return connections;
    }

    // Waits until the server has handed every request sent whole before to its workers: it reads its
    // connections in the order it accepted them, and refuses a head with a malformed length itself, without a
    // worker, once it reaches it.
    void waitUntilHandedOn()
    {
        RawConnection marker(server.port(), "127.0.0.9");
        ASSERT_TRUE(marker.connected());
        marker.send("GET /kvtapp/marker HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: x\r\n\r\n");
        auto refused = marker.readUntilClosed();
        ASSERT_TRUE(refused);
        ASSERT_EQ(refused->substr(0, 13), "HTTP/1.1 400 ");
    }

    static void expectAnswered(std::vector<std::unique_ptr<RawConnection>>& connections, const std::string& who)
    {
        for (auto& connection : connections) {
            auto reply = connection->readUntilClosed(HeldRequests::bound);
            ASSERT_TRUE(reply) << who << " was never answered";
            EXPECT_EQ(reply->substr(0, 13), "HTTP/1.1 200 ") << who;
            EXPECT_NE(reply->find("held " + who), std::string::npos) << who;
        }
    }

    std::shared_ptr<HeldRequests> held { std::make_shared<HeldRequests>() };
};

}

// A client sending more requests at once than its share of the workers has its share answering them and the rest
// waiting for those; another client's request is answered meanwhile, and the waiting ones once the first are done.
TEST_F(WorkerShareTest, AnAddressSendingMoreThanItsShareWaitsForItsOwnRequests)
{
    auto flood = sendHeld("127.0.0.2", "flood", 8);
    waitUntilHandedOn();
    ASSERT_TRUE(held->waitForEntered(2));

    client->set_read_timeout(std::chrono::seconds(5));
    auto fast = client->Get("/kvtapp/fast");
    ASSERT_TRUE(fast) << "another address waits while one address holds every worker";
    EXPECT_EQ(fast->body, "fast");

    held->letAllGo();
    expectAnswered(flood, "flood");
    EXPECT_EQ(held->mostAtOnce("flood"), 2u);
    EXPECT_EQ(held->entered().size(), 8u);
}

// With every worker busy, a worker that comes free goes to the next address in turn: a client with one request
// waiting is served before the next request of the clients that hold the workers, whatever came first.
TEST_F(WorkerShareTest, AFreedWorkerGoesToTheAddressesWaitingInTurn)
{
    auto first = sendHeld("127.0.0.2", "a", 4);
    auto second = sendHeld("127.0.0.3", "b", 4);
    waitUntilHandedOn();
    ASSERT_TRUE(held->waitForEntered(4));
    auto entered = held->entered();
    EXPECT_THAT(entered, UnorderedElementsAre("a", "a", "b", "b")) << "each address has its share of the four";

    auto third = sendHeld("127.0.0.4", "c", 1);
    waitUntilHandedOn();
    held->letOneGo();
    ASSERT_TRUE(held->waitForEntered(5));
    EXPECT_EQ(held->entered().at(4), "c") << "the waiting address comes before the busy ones' next requests";

    held->letAllGo();
    expectAnswered(first, "a");
    expectAnswered(second, "b");
    expectAnswered(third, "c");
    EXPECT_EQ(held->entered().size(), 9u);
}
