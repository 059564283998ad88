#pragma once

#include <chrono>
#include <optional>
#include <string>

// Digests and the one blocking HTTP call of the WeChat Pay road.
class WXUtil {
public:
    // 32 upper-case hex digits of the MD5 of the text's bytes: CommonUtil's digest in capitals.
    static std::string md5(const std::string& text);
    // 40 lower-case hex digits of the SHA-1 of the text's bytes, as CommonUtil makes it.
    static std::string sha1(const std::string& text);

    // Sends the body on the calling thread with "Content-Type: text/xml" and "charset: UTF-8" and answers
    // the reply's bytes whatever its status, or nothing when no reply came within the time-out. Only https
    // addresses are sent, and plain http to this machine's loopback (the stand-in merchant API).
    static std::optional<std::string> httpSend(const std::string& url, const std::string& method,
        const std::string& data, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    static bool isAllowedAddress(const std::string& url);
};
