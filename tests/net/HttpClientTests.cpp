/*
 * Drives net::HttpClient against a loopback httplib server that each test's SetUp starts on a free
 * port; its handlers record the method, form fields, body and X-Probe header of each request that
 * arrives. A test builds an HttpRequest, sends it with HttpClient::send and runs the main RunLoop
 * until the completion has stored its HttpResult, then checks the response or error kind and what
 * the server saw. TearDown runs the loop until the client's in-flight count is zero, then releases
 * any /slow handler, stops the server and joins its thread, in that order. The HttpClientExit
 * tests run in death-test children to check how the process exits with transfers waiting, held or
 * ended.
 */
#include "platform/foundation/Crypto.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "tests/support/TestHome.h"

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using foundation::RunLoop;
using net::Fields;
using net::HttpClient;
using net::HttpError;
using net::HttpRequest;
using net::HttpResult;

// Splits with the server library's own decoder, so the check does not lean on net::formDecode.
Fields splitForm(const std::string& text)
{
    // Walks the text one '&'-separated pair at a time, decoding names and values with '+' read as
    // a space. A pair without '=' gets an empty value, an empty pair between two '&' still yields
    // an entry with empty name and value, and empty text yields no fields. Example: "a=1&b" gives
    // {a,1} and {b,""}.
    Fields fields;
    size_t start = 0;
    while (start < text.size()) {
        // find gives npos once no '&' is left; min turns that into the end of the text, so the
        // last pair is taken whole.
        size_t end = std::min(text.find('&', start), text.size());
        std::string pair = text.substr(start, end - start);
        size_t equals = pair.find('=');
        fields.emplace_back(httplib::detail::decode_url(pair.substr(0, equals), true),
            equals == std::string::npos ? std::string {} : httplib::detail::decode_url(pair.substr(equals + 1), true));
        // Steps past the '&'; after the last pair start passes the end of the text and the loop
        // stops.
        start = end + 1;
    }
    return fields;
}

// Fields not set here, such as timeout and maxBodySize, keep the HttpRequest defaults, which some
// tests then override.
HttpRequest request(std::string method, std::string url, std::string body = {}, Fields headers = {})
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers = std::move(headers);
    return request;
}

// A loopback server whose handlers record what arrived.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw query after the first '?' is recorded, or nothing when there is none, so a GET's
        // fields can be compared with a POST's body field for field.
        m_server.Get("/form", [this](const httplib::Request& request, httplib::Response& response) {
            auto question = request.target.find('?');
            record(request, question == std::string::npos ? std::string {} : request.target.substr(question + 1));
            response.set_content("ok", "text/plain");
        });
        m_server.Post("/form", [this](const httplib::Request& request, httplib::Response& response) {
            record(request, request.body);
            response.set_content("ok", "text/plain");
        });
        // Records no form and sends the body back unchanged as octet-stream, so bytes can be
        // checked on both legs of the trip.
        m_server.Post("/echo", [this](const httplib::Request& request, httplib::Response& response) {
            record(request, {});
            response.set_content(request.body, "application/octet-stream");
        });
        m_server.Get("/fail", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("boom", "text/plain");
        });
        // The test expects this 302 itself, with its empty body, so the client must hand it back
        // rather than go on to /fail.
        m_server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "/fail");
        });
        m_server.Get("/type", [](const httplib::Request& request, httplib::Response& response) {
            // Without a 'value' parameter no Content-Type is set, and the test expects an empty
            // contentType.
            if (request.has_param("value"))
                response.set_header("Content-Type", request.get_param_value("value"));
        });
        // "/big?size=N" answers N bytes, announced or, with "&chunked=1", not.
        m_server.Get("/big", [](const httplib::Request& request, httplib::Response& response) {
            // std::stoul throws on a missing or non-numeric size; the body-cap test always passes
            // one.
            auto size = std::stoul(request.get_param_value("size"));
            if (!request.has_param("chunked")) {
                response.set_content(std::string(size, 'x'), "text/plain");
                return;
            }
            // Chunked: no Content-Length goes out, so the client can only find the size by
            // counting. Each call writes up to 64 KiB from offset; e.g. 256 KiB + 1 takes four
            // calls of 64 KiB and one of a single byte, and the call at offset == size ends the
            // stream.
            response.set_chunked_content_provider("text/plain", [size](size_t offset, httplib::DataSink& sink) {
                if (offset >= size) {
                    sink.done();
                    return true;
                }
                std::string piece(std::min<size_t>(64 * 1024, size - offset), 'x');
                // A false return from write ends the provider, which lets the server stop when the
                // client drops the connection early.
                return sink.write(piece.data(), piece.size());
            });
        });
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock { m_mutex };
            // Waits up to five seconds, far beyond the 300 ms timeout the slow test sets, unless
            // TearDown releases it first.
            m_release.wait_for(lock, std::chrono::seconds(5), [this] { return m_released; });
            response.set_content("late", "text/plain");
        });
        // Port 0 on loopback lets the system choose a free port; a failed bind gives a value that
        // is not positive.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        // listen_after_bind blocks for the server's life, so it runs on its own thread, joined in
        // TearDown.
        m_serverThread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() is a no-op until the server runs, and a stop that comes too early would leave the
        // listening thread blocked for good.
        for (int i = 0; i < 1000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(m_server.is_running());
    }

    void TearDown() override
    {
        // Lets outstanding completions run on the main loop, for at most ten seconds, before the
        // server goes away.
        RunLoop::main().runUntil([] { return HttpClient::inFlight() == 0; }, std::chrono::seconds(10));
        {
            // Setting the flag under the mutex before notifying means a /slow handler either wakes
            // to see it or sees it before waiting at all, so the join below need not wait out its
            // five seconds.
            std::lock_guard lock { m_mutex };
            m_released = true;
        }
        m_release.notify_all();
        m_server.stop();
        m_serverThread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // Sends through the asynchronous road and runs the main loop until the completion has run.
    HttpResult sendAndWait(HttpRequest request)
    {
        // The completion writes to this local by reference, so it must run before the function
        // returns. On a ten-second timeout the failed expectation is reported and a default
        // HttpResult, with no response, comes back.
        std::optional<HttpResult> result;
        HttpClient::send(std::move(request), [&result](const HttpResult& r) { result = r; });
        EXPECT_TRUE(RunLoop::main().runUntil([&result] { return result.has_value(); }, std::chrono::seconds(10)));
        return result.value_or(HttpResult {});
    }

    // Runs on the server's threads, hence the lock. Only 'form' is split; the body and the X-Probe
    // header, empty when absent, are kept as they came.
    void record(const httplib::Request& request, const std::string& form)
    {
        std::lock_guard lock { m_mutex };
        m_arrived.push_back({ request.method, splitForm(form), request.body, request.get_header_value("X-Probe") });
    }

    // One entry per request that reached a recording handler, in the order the handlers ran.
    struct Arrival {
        std::string method;
        Fields fields;
        std::string body;
        std::string probe;
    };
    // Returns a copy made under the lock, so a test can read it while handlers may still be
    // running.
    std::vector<Arrival> arrivals()
    {
        std::lock_guard lock { m_mutex };
        return m_arrived;
    }

    testsupport::TestHome m_home;
    httplib::Server m_server;
    std::thread m_serverThread;
    int m_port { 0 };
    std::mutex m_mutex;
    std::condition_variable m_release;
    // Guarded by m_mutex; once true it stays true, so a /slow handler that starts later answers at
    // once.
    bool m_released { false };
    std::vector<Arrival> m_arrived;
};

TEST_F(HttpClientTest, FormParametersArriveInOrderWithUtf8Intact)
{
    // Covers order, UTF-8, a value holding '&', '=' and '+' that must be escaped, and an empty
    // value.
    Fields fields { { "zone", "2" }, { "address", "一号楼 3单元" }, { "note", "a&b=c+d" }, { "empty", "" } };

    auto get = sendAndWait(request("GET", url("/form?" + net::formEncode(fields))));
    auto post = sendAndWait(request(
        "POST", url("/form"), net::formEncode(fields), { { "Content-Type", "application/x-www-form-urlencoded" } }));

    for (const auto& result : { get, post }) {
        EXPECT_EQ(result.error.kind, HttpError::Kind::None) << result.error.message;
        ASSERT_TRUE(result.response);
        EXPECT_EQ(result.response->status, 200);
        EXPECT_EQ(result.response->body, "ok");
    }
    auto arrived = arrivals();
    // Arrivals come in send order because sendAndWait finishes the GET before the POST is sent.
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[0].method, "GET");
    EXPECT_EQ(arrived[0].fields, fields);
    EXPECT_EQ(arrived[1].method, "POST");
    EXPECT_EQ(arrived[1].fields, fields);
}

TEST_F(HttpClientTest, BinaryPostBodyArrivesAndReturnsIntact)
{
    std::string body;
    // Eight rounds of every byte from 0 to 255 give 2048 bytes, NUL and bytes above 0x7F included,
    // which any path that treats the body as text would cut or change.
    for (int round = 0; round < 8; ++round) {
        for (int byte = 0; byte < 256; ++byte)
            body += static_cast<char>(byte);
    }

    auto result = sendAndWait(request("POST", url("/echo"), body));

    ASSERT_TRUE(result.response) << result.error.message;
    EXPECT_EQ(result.response->contentType, "application/octet-stream");
    EXPECT_EQ(result.response->body, body);
    auto arrived = arrivals();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].body, body);
}

TEST_F(HttpClientTest, StatusOutsideSuccessRangeIsStillAResponse)
{
    struct Case {
        std::string path;
        long status;
        std::string body;
    };
    for (const auto& c : { Case { "/fail", 500, "boom" }, Case { "/moved", 302, "" } }) {
        SCOPED_TRACE(c.path);
        auto result = sendAndWait(request("GET", url(c.path)));
        EXPECT_EQ(result.error.kind, HttpError::Kind::None);
        ASSERT_TRUE(result.response);
        EXPECT_EQ(result.response->status, c.status);
        EXPECT_EQ(result.response->body, c.body);
    }
}

TEST_F(HttpClientTest, ContentTypeIsTheLowerCaseMediaType)
{
    struct Case {
        std::optional<std::string> sent;
        std::string expected;
    };
    // Parameters after ';' go, blanks around the type are trimmed and letters lowered; with no
    // header the result is the empty string.
    const Case cases[] = {
        { "text/xml;charset=UTF-8", "text/xml" },
        { "Application/JSON", "application/json" },
        { "text/html ; charset=gbk", "text/html" },
        { std::nullopt, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.value_or("(none)"));
        // formEncode carries the type, with its ';' and blanks, through the query; the handler
        // reads it back decoded.
        std::string path = c.sent ? "/type?" + net::formEncode({ { "value", *c.sent } }) : "/type";
        auto result = sendAndWait(request("GET", url(path)));
        ASSERT_TRUE(result.response) << result.error.message;
        EXPECT_EQ(result.response->contentType, c.expected);
    }
}

TEST_F(HttpClientTest, AReplyBodyOverItsCapFailsTheRequest)
{
    // Sizes at and one past the cap are tried both announced and chunked, so the cap must hold
    // whether or not a Content-Length is sent. Per the cases, maxBodySize 0 lifts the cap and
    // leaving it unset applies net::kDefaultMaxBodySize.
    constexpr size_t cap = 256 * 1024;
    struct Case {
        const char* name;
        size_t size;
        bool chunked;
        std::optional<size_t> maxBodySize; // none: the request's default cap
        bool fits;
    };
    const Case cases[] = {
        { "announced, at the cap", cap, false, cap, true },
        { "announced, one byte over", cap + 1, false, cap, false },
        { "unannounced, at the cap", cap, true, cap, true },
        { "unannounced, one byte over", cap + 1, true, cap, false },
        { "unannounced, far over", 8 * cap, true, cap, false },
        { "the default cap, at it", net::kDefaultMaxBodySize, false, std::nullopt, true },
        { "the default cap, over it", net::kDefaultMaxBodySize + 1, true, std::nullopt, false },
        { "no cap", net::kDefaultMaxBodySize + 1, false, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto big = request("GET", url("/big?size=" + std::to_string(c.size) + (c.chunked ? "&chunked=1" : "")));
        // Only set when the case names a cap, so the last two cases keep the default of the
        // request.
        if (c.maxBodySize)
            big.maxBodySize = *c.maxBodySize;
        auto result = sendAndWait(big);
        if (c.fits) {
            ASSERT_TRUE(result.response) << result.error.message;
            EXPECT_EQ(result.response->body.size(), c.size);
        } else {
            EXPECT_FALSE(result.response);
            EXPECT_EQ(result.error.kind, HttpError::Kind::TooLarge);
        }
    }
}

TEST_F(HttpClientTest, RefusedConnectionIsCannotConnect)
{
    // Binding to port 0 makes the system pick a free loopback port; getsockname reads it back, and
    // closing the socket without listening leaves a port where connecting is refused.
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(socket);

    auto result = sendAndWait(request("GET", "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"));

    EXPECT_FALSE(result.response);
    EXPECT_EQ(result.error.kind, HttpError::Kind::CannotConnect);
    EXPECT_FALSE(result.error.message.empty());
}

TEST_F(HttpClientTest, SlowServerIsTimedOut)
{
    auto slow = request("GET", url("/slow"));
    // 300 ms against a handler that holds the answer for up to five seconds, so the client's own
    // timeout must end the wait.
    slow.timeout = std::chrono::milliseconds(300);
    auto result = sendAndWait(slow);

    EXPECT_FALSE(result.response);
    EXPECT_EQ(result.error.kind, HttpError::Kind::TimedOut);
}

TEST_F(HttpClientTest, UnusableRequestsFailWithoutReachingTheServer)
{
    struct Case {
        HttpRequest request;
        HttpError::Kind kind;
    };
    // A non-http scheme and an unclosed IPv6 bracket must fail as BadURL; CR LF inside a header
    // value, a header name or the method must fail as Other. The final check shows none of them
    // reached the server.
    const Case cases[] = {
        { request("GET", "file:///etc/passwd"), HttpError::Kind::BadURL },
        { request("GET", "http://[::1"), HttpError::Kind::BadURL },
        { request("GET", url("/form"), {}, { { "X-Probe", "1\r\nX-Injected: yes" } }), HttpError::Kind::Other },
        { request("GET", url("/form"), {}, { { "X-Probe: 1\r\nX", "2" } }), HttpError::Kind::Other },
        { request("GET /form HTTP/1.1\r\nX:", url("/form")), HttpError::Kind::Other },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.url);
        auto result = sendAndWait(c.request);
        EXPECT_FALSE(result.response);
        EXPECT_EQ(result.error.kind, c.kind);
    }
    EXPECT_TRUE(arrivals().empty());
}

TEST_F(HttpClientTest, CompletionRunsOnTheMainLoopThread)
{
    std::optional<std::thread::id> completionThread;
    HttpClient::send(
        request("GET", url("/fail")), [&](const HttpResult&) { completionThread = std::this_thread::get_id(); });
    HttpClient::send(request("GET", url("/fail")), [](const HttpResult&) {});
    // Both sends count as in flight at once, and neither completion has run yet: completions wait
    // for the main loop, which only turns in runUntil below.
    EXPECT_EQ(HttpClient::inFlight(), 2);
    EXPECT_FALSE(completionThread);

    ASSERT_TRUE(RunLoop::main().runUntil([] { return HttpClient::inFlight() == 0; }, std::chrono::seconds(10)));
    ASSERT_TRUE(completionThread);
    // The loop ran on this test's thread, so the completion must have run on it too.
    EXPECT_EQ(*completionThread, std::this_thread::get_id());
}

TEST_F(HttpClientTest, CompletionDroppedByALoopResetLeavesTheInFlightCount)
{
    // The callback fails the test if it ever runs. Resetting the main loop each round drops the
    // completion the transfer posts, yet the in-flight count must still fall to zero; 500 rounds
    // of 10 ms give the transfer five seconds.
    HttpClient::send(request("GET", url("/fail")), [](const HttpResult&) { ADD_FAILURE() << "dropped work ran"; });
    for (int i = 0; i < 500 && HttpClient::inFlight() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        RunLoop::main().reset();
    }
    EXPECT_EQ(HttpClient::inFlight(), 0);
}

// A socket that listens but never answers: a transfer to it waits until it is ended.
std::string silentAddress()
{
    // Port 0 lets the system choose; with a backlog of 4 the system accepts connections that
    // nobody reads, so a client connects but never gets a reply. The socket is not closed and
    // stays open until the process ends.
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(socket, 4);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

TEST(HttpClientExit, ProcessExitsCleanlyWithATransferStillWaiting)
{
    // The threadsafe style runs the child as a fresh run of the test binary instead of forking a
    // process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child, exiting with a transfer still waiting on a 60 s timeout, ends with
    // code 0, printing anything.
    EXPECT_EXIT(
        {
            // A socket that listens but never answers keeps the transfer waiting until exit.
            auto silent = request("GET", silentAddress());
            silent.timeout = std::chrono::seconds(60);
            HttpClient::send(silent, [](const HttpResult&) {});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The app ends its transfers before it exits. A transfer thread may still be loading the network library then,
// while the exit handlers of a library that was set up after the client (here libcrypto, through a digest) tear
// down what that loading uses: ending the transfers first leaves no such thread. The ended transfer and one sent
// afterwards complete as cancelled; a held one is dropped unsent.
TEST(HttpClientExit, EndedTransfersLeaveNoThreadForTheExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Trace: the first send is held, md5Hex sets the crypto library up, and the release lets the
    // first transfer wait on the silent socket. The second send is held and would exit with 4 if
    // it completed; endTransfers ends the first and drops the second. The third, sent after the
    // end, must complete as cancelled. The last 100 ms run gives any dropped completion time to
    // show; code 5 means the two recorded kinds were not both Cancelled.
    EXPECT_EXIT(
        {
            std::vector<HttpError::Kind> kinds;
            auto record = [&kinds](const HttpResult& result) { kinds.push_back(result.error.kind); };
            auto silent = silentAddress();
            HttpClient::holdTransfers();
            HttpClient::send(request("GET", silent), record);
            foundation::Crypto::md5Hex("sets the crypto library up after the client");
            HttpClient::releaseTransfers();
            HttpClient::holdTransfers();
            HttpClient::send(request("GET", silent), [](const HttpResult&) { std::_Exit(4); });
            HttpClient::endTransfers();
            HttpClient::send(request("GET", silent), record);
            RunLoop::main().runUntil([&kinds] { return kinds.size() == 2; }, std::chrono::seconds(10));
            RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(100));
            bool cancelled
                = kinds.size() == 2 && kinds[0] == HttpError::Kind::Cancelled && kinds[1] == HttpError::Kind::Cancelled;
            std::exit(cancelled ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

}

// A starting app holds its transfers until its first frame is shown: none reaches the server while held, and
// at the release all go and complete.
TEST_F(HttpClientTest, HeldTransfersWaitAndAllGoAtTheRelease)
{
    // While held, the three transfers count as in flight but none reaches the server, as the 200
    // ms wait and the count below check.
    HttpClient::holdTransfers();
    std::vector<std::string> completed;
    for (const char* probe : { "1", "2", "3" }) {
        HttpClient::send(request("POST", url("/form"), "n=" + std::string(probe), { { "X-Probe", probe } }),
            [&completed, probe](const HttpResult& result) {
                EXPECT_TRUE(result.response.has_value());
                completed.push_back(probe);
            });
    }
    // Loopback answers within milliseconds: a transfer that was not held would have arrived.
    EXPECT_FALSE(RunLoop::main().runUntil([this] { return !arrivals().empty(); }, std::chrono::milliseconds(200)));
    EXPECT_EQ(HttpClient::inFlight(), 3);

    HttpClient::releaseTransfers();
    // Completions run on the main loop, so completed is only touched on this thread.
    ASSERT_TRUE(RunLoop::main().runUntil([&completed] { return completed.size() == 3; }, std::chrono::seconds(10)));
    std::vector<std::string> order;
    for (const auto& arrival : arrivals())
        order.push_back(arrival.probe);
    // Each goes on a thread of its own, so they may arrive in any order; each arrives once.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string> { "1", "2", "3" }));
    // A send after the release goes at once.
    EXPECT_EQ(sendAndWait(request("GET", url("/form?n=4"))).response->status, 200);
}
