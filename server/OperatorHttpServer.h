#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace operatorstub {

// httplib's server, taking requests the way the app sends them to the operator.
//
// The file server's upload header "range" is a plain field ("0"), not an HTTP byte range; httplib would
// refuse it with 416 before any handler runs. The header reaches the handlers renamed to rangeFieldAlias,
// and byte ranges are never applied to replies.
//
// Every connection carries one request and is closed after the reply, so that stop() never waits for an
// idle kept-alive connection. The listening socket is not shared with other processes (no SO_REUSEPORT).
//
// Slow clients cannot stop it: a connection is read by one receiving thread, beside every other connection
// still sending, until its whole request (head and body) has come, and only then does a worker take it. A
// connection has headTimeout to send its whole request head and requestTimeout to send the whole request,
// whatever it trickles meanwhile; past either it is closed unanswered. Workers are made as they are needed (up
// to maximumWorkers) and answer complete requests only, so that a request sent at once is answered beside
// many slow ones. A head whose Content-Length is not one plain number is answered 400, a body past the payload
// limit 413, and a body without a Content-Length (chunked) 411; each is closed.
//
// Nor can a busy client. The requests of one client address are answered by no more than its share of the workers
// at once (workersPerAddress, and never more than half of them); its other requests wait in its own queue, in the
// order they came, so that a client sending more than the server answers waits for its own requests while those of
// the other addresses are answered beside them. When every worker is busy, the addresses with requests waiting
// take the next free worker in turn. The workers are few enough (maximumWorkers) that the requests at work, all
// waiting for the store's lock at worst, keep one of the others waiting for a short while only.
//
// Nor can a heavy client. The connections of one client address, from accepting them to closing them, are bounded
// (connectionsPerAddress); one past them is answered 503 and closed at once, so that the addresses of the others always
// find a connection and a worker. A body is received into a buffer taken from the bytes the server receives at once: in
// all (bodyBytes) and from one address (bodyBytesPerAddress); the buffer stays taken until the request has been
// answered. It is taken as the body arrives, never for the length the head declares: it starts small and doubles up to
// that length, so that clients declaring large bodies and sending them slowly hold about what they have sent, and the
// bodies of the others still find room. When the bytes in all are short, a body still arriving from the address that
// holds the most gives way (answered 503) to an address holding less, so that a few addresses sending all but the ends
// of their bodies at once keep nobody out either. A body whose buffer cannot grow even so is answered 503 at once. A
// reply has replyTimeout from its first byte to be read whole, after which the connection is dropped (reset, its unsent
// bytes discarded) and the worker is free again. A reply is written by its worker as the client reads it; one whose
// client has read nothing for stallWhileOthersWait while another request waits for a worker is dropped then, so that
// clients that do not read their replies never keep the others waiting for long.
//
// A body is received apart from the head, into a buffer of its length once it is whole, and handed to the request
// without a copy: a handler takes it with takeBody(). Once a large body's request is answered, the memory freed is
// given back.
class OperatorHttpServer final : public httplib::Server {
public:
    static constexpr std::string_view rangeFieldAlias = "X-Operator-Range-Field";
    static constexpr std::chrono::milliseconds defaultHeadTimeout { 10'000 };
    static constexpr std::chrono::milliseconds defaultRequestTimeout { 60'000 };
    // Past them, the addresses with requests waiting take turns.
    static constexpr size_t maximumWorkers { 64 };
    // Connections still sending their requests; one past them is answered 503 and closed at once.
    static constexpr size_t maximumReceiving { 4096 };
    static constexpr size_t defaultConnectionsPerAddress { 128 };
    // Far above the requests a screen of the app sends at once; a quarter of the workers.
    static constexpr size_t defaultWorkersPerAddress { 16 };
    static constexpr size_t defaultBodyBytes { 48 * 1024 * 1024 };
    static constexpr size_t defaultBodyBytesPerAddress { 24 * 1024 * 1024 };
    static constexpr std::chrono::milliseconds defaultReplyTimeout { 30'000 };
    static constexpr std::chrono::milliseconds stallWhileOthersWait { 250 };

    OperatorHttpServer();
    ~OperatorHttpServer() override;

    // Apply to the connections accepted from then on.
    void setHeadTimeout(std::chrono::milliseconds timeout) { m_headTimeout = timeout; }
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    void setReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }
    // Before the server listens.
    void setWorkers(size_t count) { m_workers = count; }
    void setConnectionsPerAddress(size_t count) { m_connectionsPerAddress = count; }
    void setWorkersPerAddress(size_t count) { m_workersPerAddress = count; }
    void setBodyBytes(size_t all, size_t perAddress)
    {
        m_bodyBytes = all;
        m_bodyBytesPerAddress = perAddress;
    }
    // httplib listens with a queue of five connections not yet accepted; a burst of clients beyond it waits for
    // the kernel to retry their connections, seconds later. Called once bound, it lengthens the queue.
    void lengthenAcceptQueue();

    // The body of a request this server answers, moved out of it: the request is left without one. For a handler,
    // once, in place of httplib's content reader, which reads nothing here.
    static std::string takeBody(const httplib::Request& request);

    // Called once at the start of a program serving large bodies: memory freed after a large request is given
    // back to the system rather than kept by the allocator for the thread that freed it.
    static void keepLittleFreedMemory();

private:
    class Reception;

    bool process_and_close_socket(socket_t sock) override;
    // On a worker: answers the request received whole on the connection; whether its reply was read in time.
    bool answer(socket_t sock, std::string head, std::string body, const std::function<bool()>& othersWaiting);

    std::atomic<std::chrono::milliseconds> m_headTimeout { defaultHeadTimeout };
    std::atomic<std::chrono::milliseconds> m_requestTimeout { defaultRequestTimeout };
    std::atomic<std::chrono::milliseconds> m_replyTimeout { defaultReplyTimeout };
    size_t m_workers { maximumWorkers };
    size_t m_connectionsPerAddress { defaultConnectionsPerAddress };
    size_t m_workersPerAddress { defaultWorkersPerAddress };
    size_t m_bodyBytes { defaultBodyBytes };
    size_t m_bodyBytesPerAddress { defaultBodyBytesPerAddress };
    std::atomic<Reception*> m_reception { nullptr };
};

}
