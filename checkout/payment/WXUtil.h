#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// Digests and the one HTTP call of the WeChat Pay road.
class WXUtil {
public:
    using Reply = std::function<void(std::optional<std::string>)>;

    // 32 upper-case hex digits of the MD5 of the text's bytes: CommonUtil's digest in capitals.
    static std::string md5(const std::string& text);
    // 40 lower-case hex digits of the SHA-1 of the text's bytes, as CommonUtil makes it.
    static std::string sha1(const std::string& text);

    // Sends the body with "Content-Type: text/xml" and "charset: UTF-8" and hands done, on the main loop, the
    // reply's bytes whatever its status, or nothing when no reply came within the time-out. Only https
    // addresses are sent, and plain http to this machine's loopback (the stand-in merchant API).
    static void httpSend(const std::string& url, const std::string& method, const std::string& data, Reply done,
        std::chrono::milliseconds timeout = std::chrono::seconds(5));

    static bool isAllowedAddress(const std::string& url);
};
