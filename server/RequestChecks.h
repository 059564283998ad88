#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace operatorstub {

struct RecordedRequest;

// What the stand-in operator holds every request to before a handler keeps anything of it, as a real
// service does: each text is UTF-8 without NUL or other control characters and of a bounded length. Each
// check answers the errorMsg of a refusal, or nothing when the request passes.
namespace RequestChecks {

    // Any parameter, name or value, of any operation; tabs and line breaks pass (remarks hold them).
    constexpr size_t kMaximumNameCharacters { 100 };
    constexpr size_t kMaximumValueCharacters { 10'000 };

    // One field that an operation bounds more tightly; a single-line field holds no tab or line break either.
    struct Bound {
        const char* key;
        const char* label; // how the errorMsg names it: "收货人"
        size_t maximumCharacters;
        bool multiline { false };
    };

    std::optional<std::string> textProblem(const RecordedRequest& request);
    std::optional<std::string> boundProblem(const RecordedRequest& request, std::span<const Bound> bounds);

    // The number of characters of a text that is UTF-8 with no control character but tab, line feed and
    // carriage return (none of those either unless multiline); nothing for any other text.
    std::optional<size_t> characterCount(std::string_view text, bool multiline);

    // Whether the text is a sum of money as a resident types it: digits, then at most one point followed by one
    // or two decimals ("12", "12.5", "12.50"; not "", "12.", ".5", "12.345", "12a").
    bool isAmount(std::string_view text);

    // Whether a goods whose style list ("standardModel", styles joined by ",") is `styles` is sold in
    // `style`; a goods without styles is sold only without one.
    bool offersStyle(std::string_view styles, std::string_view style);

    // Whether the request names a resident ("userId") other than the owner: the order is not theirs.
    bool namesAnotherResident(const RecordedRequest& request, const std::string& owner);

}

}
