#pragma once

#include <map>
#include <optional>
#include <string>

// One row of a local query, columns by name. A column holding NULL is present with no text;
// a column the query did not select is missing from the map. Both read as absent through text().
struct DBRow {
    std::map<std::string, std::optional<std::string>> columns;

    std::optional<std::string> text(const std::string& column) const
    {
        auto it = columns.find(column);
        if (it == columns.end())
            return std::nullopt;
        return it->second;
    }
};
