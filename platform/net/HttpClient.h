#pragma once

#include "platform/net/Http.h"

#include <functional>

namespace net {

// HTTP over libcurl. Each send runs its transfer on a worker thread and posts the completion
// to foundation::RunLoop::main(), so callbacks always run on the main thread. TLS verification stays on.
// There is no blocking send: the main thread never waits for a server.
class HttpClient {
public:
    // The result is the completion's own: it may move the body out instead of copying it.
    using Completion = std::function<void(HttpResult&&)>;

    static void send(HttpRequest request, Completion completion);

    // Transfers sent between these two calls wait, in order, and start at the second. A starting app holds them
    // until its first frame is shown: the first transfer loads the network library (some thirty libraries), and
    // while a library loads no thread can be started, which the first frame's text and pictures need.
    static void holdTransfers();
    static void releaseTransfers();

    // Cancels every transfer and waits for their threads; held transfers are dropped unsent, and one sent
    // afterwards completes as cancelled. A program calls it before it exits: a transfer thread still loading or
    // using the network library while the process's exit handlers tear that library down would crash it.
    static void endTransfers();

    // Number of transfers started by send() whose completion has not yet run; for tests and shutdown.
    static int inFlight();
};

}
