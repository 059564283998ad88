#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace foundation {

// A property-list value: what user defaults and notifications carry.
using Value = std::variant<std::string, int64_t, double, bool>;
using ValueMap = std::map<std::string, Value>;

// Conversions in the loose way the phone platform reads stored values:
// a number read as text gives its decimal form, text read as a number gives its leading number or 0.
std::string valueAsString(const Value&);
int64_t valueAsInteger(const Value&);
double valueAsDouble(const Value&);
bool valueAsBool(const Value&);

}
