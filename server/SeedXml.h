#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

// Reads the small, trusted XML files that seed a service module's store, and writes the XML replies.
namespace SeedXml {

    // One element: its child elements' texts by name (the first of a name wins) and its child elements.
    struct Element {
        std::string name;
        std::map<std::string, std::string> fields;
        std::vector<Element> children;

        std::string field(const std::string& key) const;
    };

    // The root element of the file; none when it is missing or not XML.
    std::optional<Element> read(const std::filesystem::path& file);
    // Every element of the tree named name, depth first.
    std::vector<const Element*> all(const Element& root, const std::string& name);

    std::string escaped(const std::string& text);
    // An XML reply: the declaration and the body.
    std::string document(const std::string& body);

}

}
