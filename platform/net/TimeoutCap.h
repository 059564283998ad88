#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace net {

// Every transfer HttpClient sends from then on to an address `which` takes (every address without it) gives up
// after at most `cap`, whatever its own time-out; a zero cap lifts it. For a test that holds replies until the
// roads give up, so that it need not wait their full time.
void capTimeouts(std::chrono::milliseconds cap, std::function<bool(const std::string& url)> which = {});

}
