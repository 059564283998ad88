#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>

// One row of a local query, columns by name. A column holding NULL is present with no text;
// a column the query did not select is missing from the map. Both read as absent through text().
struct DBRow {
    std::map<std::string, std::optional<std::string>> columns;

    // SQLite column names are case-insensitive and a table keeps the spelling it was created with
    // ("specialofferstatus"), so a name that has no exact match is looked up ignoring ASCII case.
    std::optional<std::string> text(const std::string& column) const
    {
        auto it = columns.find(column);
        if (it != columns.end())
            return it->second;
        auto sameName = [&](auto& entry) {
            return std::equal(entry.first.begin(), entry.first.end(), column.begin(), column.end(),
                [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
        };
        it = std::find_if(columns.begin(), columns.end(), sameName);
        if (it == columns.end())
            return std::nullopt;
        return it->second;
    }
};
