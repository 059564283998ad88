#pragma once

#include "platform/net/Http.h"

#include <functional>

namespace net {

// HTTP over libcurl. Each send runs its transfer on a worker thread and posts the completion
// to foundation::RunLoop::main(), so callbacks always run on the main thread. TLS verification stays on.
class HttpClient {
public:
    using Completion = std::function<void(const HttpResult&)>;

    static void send(HttpRequest request, Completion completion);

    // Runs the transfer on the calling thread and returns its result (for the few blocking calls).
    static HttpResult sendSync(const HttpRequest& request);

    // Number of transfers started by send() whose completion has not yet run; for tests and shutdown.
    static int inFlight();
};

}
