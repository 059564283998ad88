#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// Class operations every screen shares; no instances and no state. The operations that need no
// view live in Common.cpp; those that show or lay out views belong in a separate source file.
class Common {
public:
    Common() = delete;

    // Network: true when the last status stored in the sign-in record is 1 (mobile) or 2 (Wi-Fi).
    static bool checkNetworkStatus();

    // Validation.
    // An 11-digit number starting with 1, leading zeros tolerated.
    static bool checkPhoneNumInput(const std::string&);
    // Every character a decimal digit; the empty text passes.
    static bool validateNumber(const std::string&);
    // The text itself, or "" when absent or empty.
    static std::string vaildString(const std::optional<std::string>&);

    // Addresses: the file server's base followed directly by the path; "" for an absent or empty path.
    static std::string setCorrectURL(const std::optional<std::string>& path);
    static std::string setCorrectURLByServer(const std::string& base, const std::optional<std::string>& path);

    // Digests and identifiers.
    // 32 upper-case hex digits of the text's bytes up to the first NUL.
    static std::string MD5With(const std::string&);
    // A new random UUID, upper case, 8-4-4-4-12.
    static std::string getUUIDString();

    // JSON: the top-level list or dictionary of the text. Absent when the text is not valid JSON,
    // and also when its top level is a bare scalar ("1", "\"x\"", "null"), which callers cannot use.
    static std::optional<nlohmann::json> getArrayFromJson(const std::string&);

    // Order numbers: letter, local "yyMMddHHmmss", the signed-in user's id (nothing when signed out), tail.
    // Main orders end in a random 0 to 9999, sub-orders in the sub number, property bills in "1".
    static std::string createMainOrderNo();
    static std::string createSubOrderNoWithSubNo(int64_t subNo);
    static std::string createPropertyBillOrderNo();
};
