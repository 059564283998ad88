#pragma once

#include <optional>
#include <string>

// The door-key service's answer to a visitor pass request, read defensively: a field of the wrong type counts
// as absent.
struct VisitorPassReply {
    static constexpr const char* kSuccess { "IOD00000" };
    static constexpr const char* kRefused { "IOD0010" };
    static constexpr const char* kPassLimitReached { "IOD0010.1" };

    std::optional<std::string> code;
    std::optional<std::string> subCode;
    // The body's "key" and "keyUrl".
    std::optional<std::string> key;
    std::optional<std::string> keyUrl;

    static VisitorPassReply parse(const std::string& text);

    bool isSuccess() const { return code == kSuccess; }
    bool isRefused() const { return code == kRefused; }
};
