#pragma once

#include <httplib.h>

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
class OperatorHttpServer final : public httplib::Server {
public:
    static constexpr std::string_view rangeFieldAlias = "X-Operator-Range-Field";

    OperatorHttpServer();

private:
    bool process_and_close_socket(socket_t sock) override;
};

}
