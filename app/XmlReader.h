#pragma once

#include "app/Record.h"

#include <optional>
#include <string>

// Turns the app server's XML replies into records. Parsing never substitutes entities, loads a DTD
// or touches the network; a document that declares a document type is not read at all.
namespace XmlReader {

// One record per element named `parentNode` at any depth, in document order. `parentNode` may be a
// path of names joined by "/" ("houseInfoBeans/houseInfo"): then each element of the last name that
// stands directly inside an element of the name before it. A record maps each child element's name to
// its text (all text inside it); the first child of a name wins. Text that is absent, empty or not XML, whose
// elements nest deeper than foundation::TextBounds::maxNesting, or that declares a document type, gives an
// empty list.
RecordList getArrayFromXML(const std::optional<std::string>& text, const std::string& parentNode);

// The same records, or nothing when the text is absent, empty or not an XML document the reader reads (not XML,
// nested past the bound, or declaring a document type): a reply that says nothing is not a list without records.
std::optional<RecordList> readArrayFromXML(const std::optional<std::string>& text, const std::string& parentNode);

// The same records read from the whole document tree. getArrayFromXML reads most replies without
// building the tree and leaves the others to this; tests check that both agree.
RecordList getArrayFromXMLTree(const std::optional<std::string>& text, const std::string& parentNode);

// The text inside the root element, or nothing when the text is not XML or nests past the bound.
std::optional<std::string> getStringFromXML(const std::optional<std::string>& text);

}
