#pragma once

// What the record targets share: a reply's elements as the request road reads them, and the check that a
// record's field holds its element's text, absent when the element lacks it.
#include "app/Record.h"
#include "app/RequestRoad.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace fuzz {

inline RecordList recordsOf(const std::string& reply, const std::string& node)
{
    return RequestRoad::getArrayFromXML(reply, node);
}

inline void expectField(const Record& record, const char* key, const std::optional<std::string>& field)
{
    auto found = record.find(key);
    auto expected = found == record.end() ? std::nullopt : std::optional<std::string>(found->second);
    if (field != expected)
        std::abort();
}

}
