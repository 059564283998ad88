#include "tests/server/OperatorRun.h"
#include "tests/server/OperatorTest.h"
#include "tests/server/RawConnection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using operatorstub::Reply;
using testsupport::RawConnection;

namespace {

// Another client's address: the test's own client and the app come from 127.0.0.1.
constexpr const char* kOtherClient = "127.0.0.2";

constexpr const char* kUnendedHead = "GET /kvtapp/slow HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
// A whole head whose body then comes a byte at a time: 100,000 bytes, far more than any test waits for.
constexpr const char* kHeadOfALongBody
    = "POST /kvtapp/slow HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\n";

// Clients that begin a request (by default a head they never end) and then send one more byte of it now and
// then.
class TricklingClients {
public:
    TricklingClients(int port, size_t count, std::string_view start = kUnendedHead, const char* from = nullptr)
    {
        for (size_t i = 0; i < count; ++i) {
            m_connections.push_back(std::make_unique<RawConnection>(port, from));
            m_connections.back()->send(start);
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
    RawConnection& at(size_t index) { return *m_connections.at(index); }

private:
    std::vector<std::unique_ptr<RawConnection>> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping { false };
    std::thread m_thread;
};

// A whole head of a change whose body is still to come, and which asks to be told to go on: the server says so
// once it has read the head and begun to receive the body.
std::string headOfAChange(const std::string& path, size_t bodyLength)
{
    return "POST /" + path
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + std::to_string(bodyLength) + "\r\n\r\n";
}

// A resident's request, sent whole from its own address; the status line and body of the answer.
std::string askFrom(int port, const char* from, const std::string& path, const std::string& form)
{
    RawConnection connection(port, from);
    if (!connection.connected())
        return "no connection";
    connection.send("POST /" + path
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + std::to_string(form.size()) + "\r\n\r\n" + form);
    return connection.readUntilClosed(std::chrono::seconds(20)).value_or("no answer");
}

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

// Three hundred clients, more than there are workers, send whole heads and then their bodies a byte at a time:
// the receiving thread holds them, and a request sent at once is answered long before their bodies could end.
// They come from another address, which holds its share of them and has the rest turned away.
TEST_F(OperatorTest, RequestIsAnsweredBesideThreeHundredClientsTricklingTheirBodies)
{
    server.script("kvtapp/fast", textReply(200, "fast"));
    TricklingClients slow(server.port(), 300, kHeadOfALongBody, kOtherClient);
    ASSERT_TRUE(slow.allConnected());

    client->set_connection_timeout(std::chrono::seconds(5));
    client->set_read_timeout(std::chrono::seconds(5));
    auto result = client->Get("/kvtapp/fast");
    ASSERT_TRUE(result) << "no answer while slow bodies hold the server";
    EXPECT_EQ(result->body, "fast");
    EXPECT_TRUE(server.requestsTo("kvtapp/slow").empty());
}

TEST_F(OperatorTest, BodyNotEndedInTimeIsClosedHoweverItTrickles)
{
    server.stop();
    server.setRequestTimeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(server.start());

    TricklingClients slow(server.port(), 1, kHeadOfALongBody);
    auto received = slow.first().readUntilClosed();
    ASSERT_TRUE(received) << "the trickling connection is still open";
    EXPECT_EQ(*received, "");
    EXPECT_TRUE(server.requestsTo("kvtapp/slow").empty());
}

// A client that asks to be told to go on before its body is told so, and its request is answered; a body
// without a length is refused, since it is read before the request is answered.
TEST_F(OperatorTest, ABodyIsReadWholeBeforeTheRequestIsAnswered)
{
    server.script("kvtapp/form", textReply(200, "taken"));
    RawConnection waiting(server.port());
    ASSERT_TRUE(waiting.connected());
    waiting.send("POST /kvtapp/form HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\n");
    auto interim = waiting.readSome();
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    waiting.send("a=b");
    auto reply = waiting.readUntilClosed();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->substr(0, 13), "HTTP/1.1 200 ");
    ASSERT_EQ(server.requestsTo("kvtapp/form").size(), 1u);
    EXPECT_EQ(server.requestsTo("kvtapp/form").front().body, "a=b");

    RawConnection chunked(server.port());
    ASSERT_TRUE(chunked.connected());
    chunked.send(
        "POST /kvtapp/form HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=b\r\n0\r\n\r\n");
    reply = chunked.readUntilClosed();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->substr(0, 13), "HTTP/1.1 411 ");
    EXPECT_EQ(server.requestsTo("kvtapp/form").size(), 1u);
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
        { "Content-Length: 10485761\r\n", "", "HTTP/1.1 413 " },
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

// One client address holds no more connections than its share, however slowly it sends: one past them is told so
// at once, and the connections of another address are answered.
TEST_F(OperatorTest, AnAddressHoldsNoMoreThanItsConnectionsAndOthersAreAnswered)
{
    server.stop();
    server.setConnectionsPerAddress(8);
    ASSERT_TRUE(server.start());
    client = makeClient();
    server.script("kvtapp/fast", textReply(200, "fast"));

    TricklingClients slow(server.port(), 20, kHeadOfALongBody, kOtherClient);
    ASSERT_TRUE(slow.allConnected());
    for (size_t i = 8; i < 20; ++i) {
        auto refused = slow.at(i).readUntilClosed();
        ASSERT_TRUE(refused) << "connection " << i << " of the address is held past its share";
        EXPECT_EQ(refused->substr(0, 13), "HTTP/1.1 503 ") << i;
    }
    auto result = client->Get("/kvtapp/fast");
    ASSERT_TRUE(result) << "no answer while another address holds its share";
    EXPECT_EQ(result->body, "fast");
    EXPECT_TRUE(server.requestsTo("kvtapp/slow").empty());
}

// The bodies being received at once are bounded in bytes, in all and for each address: a body begun whose buffer
// does not fit is refused at once; the buffer is given back once its request is answered; another address keeps
// its own.
TEST_F(OperatorTest, BodiesReceivedAtOnceAreBoundedInBytes)
{
    server.stop();
    server.setBodyBytes(3000, 2000);
    ASSERT_TRUE(server.start());
    client = makeClient();
    server.script("kvtapp/form", textReply(200, "taken"));
    auto head = [](size_t length) {
        return "POST /kvtapp/form HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + std::to_string(length) + "\r\n\r\n";
    };
    auto form = [](size_t length) { return "a=" + std::string(length - 2, 'b'); };

    // The first bytes of a body this short take a buffer of its whole length.
    auto begun = form(1500).substr(0, 3);
    RawConnection first(server.port(), kOtherClient);
    ASSERT_TRUE(first.connected());
    first.send(head(1500) + begun);
    ASSERT_EQ(first.readSome(), "HTTP/1.1 100 Continue\r\n\r\n") << "its body is being received";
    RawConnection second(server.port(), kOtherClient);
    ASSERT_TRUE(second.connected());
    second.send(head(1500) + begun);
    auto refused = second.readUntilClosed();
    ASSERT_TRUE(refused) << "a body past the address's bytes is waited for";
    EXPECT_EQ(refused->substr(0, 13), "HTTP/1.1 503 ");

    auto other = client->Post("/kvtapp/form", form(1000), "application/x-www-form-urlencoded");
    ASSERT_TRUE(other) << "another address has its own bytes";
    EXPECT_EQ(other->status, 200);

    first.send(form(1500).substr(begun.size()));
    auto answered = first.readUntilClosed();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->substr(0, 13), "HTTP/1.1 200 ");
    RawConnection third(server.port(), kOtherClient);
    ASSERT_TRUE(third.connected());
    third.send(head(1500) + form(1500));
    answered = third.readUntilClosed();
    ASSERT_TRUE(answered);
    EXPECT_NE(answered->find("HTTP/1.1 200 "), std::string::npos) << "the answered body gave its bytes back";
    EXPECT_EQ(server.requestsTo("kvtapp/form").size(), 3u);
}

// A reply that is not read in its time is dropped, its unsent bytes with it, and frees its worker; a large file
// is sent from the disk as it is read, so that clients asking for it and never reading hold no copy of it.
TEST_F(OperatorTest, AReplyNotReadInTimeIsDroppedAndOthersAreAnswered)
{
    server.stop();
    server.setReplyTimeout(std::chrono::milliseconds(300));
    ASSERT_TRUE(server.start());
    client = makeClient();
    server.script("kvtapp/fast", textReply(200, "fast"));
    // Far more than the sockets between them can hold.
    writeFile(dataDir / "files" / "large.jpg", std::string(32 * 1024 * 1024, 'p'));

    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int i = 0; i < 8; ++i) {
        readers.push_back(std::make_unique<RawConnection>(server.port(), kOtherClient, 4096));
        ASSERT_TRUE(readers.back()->connected());
        readers.back()->send("GET /files/large.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    auto result = client->Get("/kvtapp/fast");
    ASSERT_TRUE(result) << "no answer while replies wait to be read";
    EXPECT_EQ(result->body, "fast");
    for (auto& reader : readers)
        EXPECT_TRUE(reader->waitForReset()) << "a reply nobody reads keeps its connection";
}

// Clients that ask for a large file and never read it hold every worker, and more wait: each gives its worker up
// once it has read nothing for a short while with another request waiting, long before its reply's own time, so
// that a request sent after them is answered.
TEST_F(OperatorTest, ClientsThatDoNotReadGiveUpTheirWorkersToOthersWaiting)
{
    server.stop();
    server.setWorkers(2);
    // Only a server that keeps a worker for a reply nobody reads waits this long.
    server.setReplyTimeout(std::chrono::minutes(5));
    ASSERT_TRUE(server.start());
    client = makeClient();
    client->set_read_timeout(std::chrono::seconds(30));
    server.script("kvtapp/fast", textReply(200, "fast"));
    // Far more than the sockets between them can hold.
    writeFile(dataDir / "files" / "large.jpg", std::string(32 * 1024 * 1024, 'p'));

    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int i = 0; i < 6; ++i) {
        readers.push_back(std::make_unique<RawConnection>(server.port(), kOtherClient, 4096));
        ASSERT_TRUE(readers.back()->connected());
        readers.back()->send("GET /files/large.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    auto result = client->Get("/kvtapp/fast");
    ASSERT_TRUE(result) << "no answer while clients that do not read hold the workers";
    EXPECT_EQ(result->body, "fast");
    EXPECT_TRUE(readers.front()->waitForReset()) << "a reply nobody reads kept its worker from the others";
}

// Bodies declared large and sent a byte at a time hold about what they have sent, not what they declare: two
// addresses each trickling three 8 MB bodies (all the bytes received at once, were the declared lengths taken)
// keep no other resident's change out, and none of them has to give way to it. Cart adds and an order list from
// other addresses are answered as ever.
TEST_F(OperatorTest, BodiesDeclaredLargeAndTrickledKeepNoOtherResidentOut)
{
    operatortest::OperatorRun run(home.path() / "operator.db", uploadDir);
    ASSERT_TRUE(run.started && run.store);
    const int port = run.server.port();
    const std::string cart = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
    auto head = headOfAChange(cart, size_t { 8 } * 1024 * 1024);
    TricklingClients first(port, 3, head, "127.0.0.2");
    TricklingClients second(port, 3, head, "127.0.0.3");
    ASSERT_TRUE(first.allConnected() && second.allConnected());
    for (auto* trickling : { &first, &second }) {
        for (size_t i = 0; i < 3; ++i)
            ASSERT_EQ(trickling->at(i).readSome(), "HTTP/1.1 100 Continue\r\n\r\n") << "its body is being received";
    }

    struct Case {
        const char* from;
        std::string path;
        std::string form;
        std::string done;
    };
    const std::vector<Case> cases {
        { "127.0.0.4", cart, "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=3", "<string>1</string>" },
        { "127.0.0.5", cart, "userId=1100&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=1", "<string>1</string>" },
        { "127.0.0.6", "kvtapp/rest/goodsModuleInfo/getOrderList", "userId=1001&orderType=0&pageNum=1&perSize=10",
            "<crmOrder>" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.from);
        auto answer = askFrom(port, c.from, c.path, c.form);
        EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 200 ") << answer;
        EXPECT_NE(answer.find(c.done), std::string::npos) << answer;
    }
    for (auto* trickling : { &first, &second }) {
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(trickling->at(i).readSome(std::chrono::milliseconds(0)), "") << "none had to give way";
    }
}

// Nor do bodies sent all but their last byte at once and then left: when the bytes received at once are short, a
// body still arriving from the address that holds the most gives way to an address holding less. Two addresses
// each fill their half of the bytes and stall; another resident's cart add is answered done, and one stalled body
// is refused to make room for it.
TEST_F(OperatorTest, BodiesSentAllButTheirEndGiveWayToAnAddressHoldingLess)
{
    constexpr size_t kBodyLength { 8192 };
    operatortest::OperatorRun run(home.path() / "operator.db", uploadDir, {}, 0,
        [](operatorstub::StandInServer& server) { server.setBodyBytes(6 * kBodyLength, 3 * kBodyLength); });
    ASSERT_TRUE(run.started && run.store);
    const int port = run.server.port();
    const std::string cart = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (const char* from : { "127.0.0.2", "127.0.0.3" }) {
        for (int i = 0; i < 3; ++i) {
            stalled.push_back(std::make_unique<RawConnection>(port, from));
            ASSERT_TRUE(stalled.back()->connected());
            stalled.back()->send(headOfAChange(cart, kBodyLength) + "a=" + std::string(kBodyLength - 3, 'b'));
        }
    }
    // The server reads its connections in the order it accepted them, and refuses a head with a malformed length
    // itself once it reaches it: by then it has read what the stalled ones sent.
    RawConnection marker(port, "127.0.0.9");
    ASSERT_TRUE(marker.connected());
    marker.send("GET /kvtapp/marker HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: x\r\n\r\n");
    ASSERT_EQ(marker.readUntilClosed().value_or("no answer").substr(0, 13), "HTTP/1.1 400 ");

    auto answer = askFrom(port, "127.0.0.4", cart, "userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=3");
    EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 200 ") << answer;
    EXPECT_NE(answer.find("<string>1</string>"), std::string::npos) << answer;
    // The body that gave way was answered (after being told to go on) before the cart add was received.
    auto refused = std::count_if(stalled.begin(), stalled.end(), [](auto& each) {
        return each->readSome(std::chrono::milliseconds(0)).find("HTTP/1.1 503 ") != std::string::npos;
    });
    EXPECT_EQ(refused, 1);
}
