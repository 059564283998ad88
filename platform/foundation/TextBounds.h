#pragma once

#include <cstddef>
#include <string_view>

namespace foundation {

// The bounds of what the app reads from its stored files and from replies. A real file or reply stays far below
// them; past them a text is damage (a stored file) or no answer (a reply), never data read as well as it goes.
namespace TextBounds {

    // The deepest nesting read: lists and dictionaries in JSON, elements in XML.
    inline constexpr size_t maxNesting { 64 };
    // The largest user defaults file read; only this much of a larger file is read before it is set aside.
    inline constexpr size_t maxSettingsFileBytes { 4 * 1024 * 1024 };

    // How deep the lists and dictionaries of a JSON text nest, counting no further than limit + 1 (a text
    // between quotes holds no nesting). Brackets that do not close count as open.
    size_t jsonNesting(std::string_view text, size_t limit = maxNesting);
    // How deep the elements of an XML text nest, counting no further than limit + 1. Comments, CDATA, processing
    // instructions, declarations and quoted attribute values hold none; an empty element tag ("<a/>") counts.
    size_t xmlNesting(std::string_view text, size_t limit = maxNesting);

    bool jsonWithinNesting(std::string_view text, size_t limit = maxNesting);
    bool xmlWithinNesting(std::string_view text, size_t limit = maxNesting);

}

}
