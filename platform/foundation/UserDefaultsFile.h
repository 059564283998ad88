#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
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
//
// How much a damaged text lost is told only as far as the text shows it. Bytes passed over that hold no quote
// cannot have held a member, so with none other passed over every member that did not read is counted. Passed-over
// bytes that hold a quote may have held members whose keys lost their shape, so the count is not known. A text
// that ends inside its object (cut short, or a text or bracket that never closes) lost whatever followed the
// damage. A text that was never there to read (its folder found as something else and kept aside) lost All: the
// reader never answers it, the store does.
struct UserDefaultsFile {
    enum class Loss { Counted, Uncounted, Rest, All };

    ValueMap values;
    std::map<std::string, std::string> others;
    // False when the text is not one whole JSON object.
    bool whole { true };
    // The keys of a damaged text whose values did not read, in the order met; a key that also reads
    // elsewhere in the text is not lost.
    std::vector<std::string> lost;
    // Members whose key itself did not read, so they have no name in `lost`.
    size_t unnamedLost { 0 };
    Loss loss { Loss::Counted };

    // The members known not to have read; the whole loss only when `loss` is Counted.
    size_t lostCount() const { return lost.size() + unnamedLost; }

    static UserDefaultsFile read(const std::string& text);

    // The file's text for these keys, indented; texts that are not UTF-8 get U+FFFD in place of the bad bytes.
    std::string text() const;
};

}
