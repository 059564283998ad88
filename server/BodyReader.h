#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace operatorstub {

// The one reader of what a client (or a merchant answering a notice) sends the stand-in as XML or JSON. It reads
// a text the way the app reads the operator's replies: a document that declares a document type is refused before
// it is parsed, so that it can define no entity; nothing is substituted, loaded or fetched; a text nesting deeper
// than maxNesting, or holding more than maxElements elements (values, in JSON), is refused unread, so that reading
// one costs a bounded time and memory however large it is.
namespace BodyReader {

    inline constexpr size_t maxNesting { 64 };
    // Far above any body a client or merchant sends (a payment's fields are about twenty).
    inline constexpr size_t maxElements { 4096 };

    // The child elements of the root, each with its text (the text of every element inside it); the last of a
    // name wins. Nothing when the text is not a UTF-8 XML document the reader reads.
    std::optional<std::map<std::string, std::string>> xmlFields(std::string_view text);

    // The JSON value of the text; a discarded value when it is not JSON or nests past the bound.
    nlohmann::json json(std::string_view text);

    // Whether a body, read as XML when it begins with markup and as JSON when it begins with a list or dictionary,
    // stays within the bounds on nesting and elements; any other body (a form, a picture) is not read here and
    // passes. A scan of the text that keeps nothing of it, so that a body past the bounds is refused before
    // anything is built from it.
    bool withinBounds(std::string_view text);
    // Whether a form body ("a=1&b=2") holds no more than maxElements pairs.
    bool formWithinBounds(std::string_view text);

    // Whether the text declares a document type in its prolog (before its root element), or cannot be read as the
    // UTF-8 text whose prolog that is (a NUL byte, a byte-order mark of another encoding).
    bool declaresDocumentType(std::string_view text);

}

}
