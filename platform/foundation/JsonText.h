#pragma once

#include "platform/foundation/TextBounds.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace foundation {

// A JSON text from a reply or a file, read within the bounds: a text that is not JSON, or that nests deeper than
// TextBounds::maxNesting, gives a discarded value, as nlohmann::json::parse without exceptions does for the first.
inline nlohmann::json parseBoundedJson(std::string_view text)
{
    if (!TextBounds::jsonWithinNesting(text))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

}
