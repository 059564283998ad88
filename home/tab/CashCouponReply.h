#pragma once

#include <optional>
#include <string>

// One reply of the marketing service, read defensively: the service is outside input. "code" and "subCode"
// are compared as texts; a number counts as its decimal text, true, false and null as those words. A reply
// that is not a JSON object, or an entry that is an array or an object, has no such text and matches nothing.
struct CashCouponReply {
    std::optional<std::string> code;
    std::optional<std::string> subCode;

    static CashCouponReply parse(const std::string& text);

    bool is(const char* expectedCode, const char* expectedSubCode) const
    {
        return code == expectedCode && subCode == expectedSubCode;
    }
};
