#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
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
// Slow clients cannot stop it: a connection has headTimeout to send its whole request head, whatever it
// trickles meanwhile, and every connection gets a worker of its own (up to maximumWorkers, made as they are
// needed), so that a request sent at once is answered beside many slow ones. A head whose Content-Length
// is not one plain number within the payload limit is answered 400 and closed.
class OperatorHttpServer final : public httplib::Server {
public:
    static constexpr std::string_view rangeFieldAlias = "X-Operator-Range-Field";
    static constexpr std::chrono::milliseconds defaultHeadTimeout { 10'000 };
    static constexpr size_t maximumWorkers { 256 };

    OperatorHttpServer();

    // Applies to the connections accepted from then on.
    void setHeadTimeout(std::chrono::milliseconds timeout) { m_headTimeout = timeout; }
    // httplib listens with a queue of five connections not yet accepted; a burst of clients beyond it waits for
    // the kernel to retry their connections, seconds later. Called once bound, it lengthens the queue.
    void lengthenAcceptQueue();

private:
    bool process_and_close_socket(socket_t sock) override;

    std::atomic<std::chrono::milliseconds> m_headTimeout { defaultHeadTimeout };
};

}
