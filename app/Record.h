#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// One reply element turned into a flat dictionary: child element name to its text.
using Record = std::map<std::string, std::string>;
using RecordList = std::vector<Record>;

// Request parameters in the order they are sent.
using Parameters = std::vector<std::pair<std::string, std::string>>;
