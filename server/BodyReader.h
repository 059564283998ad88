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
// than maxNesting is refused unread.
namespace BodyReader {

    inline constexpr size_t maxNesting { 64 };

    // The child elements of the root, each with its text (the text of every element inside it); the last of a
    // name wins. Nothing when the text is not a UTF-8 XML document the reader reads.
    std::optional<std::map<std::string, std::string>> xmlFields(std::string_view text);

    // The JSON value of the text; a discarded value when it is not JSON or nests past the bound.
    nlohmann::json json(std::string_view text);

    // Whether the text declares a document type in its prolog (before its root element), or cannot be read as the
    // UTF-8 text whose prolog that is (a NUL byte, a byte-order mark of another encoding).
    bool declaresDocumentType(std::string_view text);

}

}
