#pragma once

#include <optional>
#include <string>
#include <vector>

// One reply of the door-key service, read defensively: the service is outside input, so a field of the wrong
// type counts as absent and is never dereferenced.
struct DoorKeyReply {
    static constexpr const char* kSuccess { "IOD00000" };
    static constexpr const char* kNotAuthenticated { "IODB0002" };
    static constexpr const char* kNoDoorService { "IOD0020" };

    // "code" when the reply is a JSON object whose "code" is text; none otherwise, which matches no code.
    std::optional<std::string> code;
    // The body's "authStatus" text, when the body is an object holding one.
    std::optional<std::string> authStatus;
    // The "key" texts of every entry of every project's "keys", in reply order; entries, projects and keys
    // of the wrong type are skipped.
    std::vector<std::string> keys;

    static DoorKeyReply parse(const std::string& text);

    bool isSuccess() const { return code == kSuccess; }
    bool is(const char* expected) const { return code == expected; }
};
