#pragma once

#include "platform/foundation/Value.h"

#include <map>
#include <string>

namespace foundation {

// The text of a user defaults file, read as far as it goes: one JSON object whose keys hold texts, numbers
// and truth values. Keys of other kinds (lists, dictionaries, null) are kept as their JSON text, so that
// writing the store back loses nothing. A damaged text keeps the keys read before the damage.
struct UserDefaultsFile {
    ValueMap values;
    std::map<std::string, std::string> others;
    // False when the text is not one whole JSON object.
    bool whole { true };

    static UserDefaultsFile read(const std::string& text);
};

}
