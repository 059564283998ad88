#pragma once

#include "platform/foundation/Value.h"

#include <map>
#include <string>
#include <vector>

namespace foundation {

// The text of a user defaults file: one JSON object whose keys hold texts, numbers and truth values. Keys of
// other kinds (lists, dictionaries, null) are kept as their JSON text, so that writing the store back loses
// nothing.
//
// A damaged text is read member by member: a member whose value does not read is left out and named in
// `lost`, and after bytes that belong to no member (a stray byte before the object, between two members, after
// its end) the reader goes on at the next key it finds, so every member that still reads is kept.
struct UserDefaultsFile {
    ValueMap values;
    std::map<std::string, std::string> others;
    // False when the text is not one whole JSON object.
    bool whole { true };
    // The keys of a damaged text whose values did not read, in the order met; a key that also reads
    // elsewhere in the text is not lost.
    std::vector<std::string> lost;

    static UserDefaultsFile read(const std::string& text);

    // The file's text for these keys, indented; texts that are not UTF-8 get U+FFFD in place of the bad bytes.
    std::string text() const;
};

}
