#pragma once

#include <string>

// The real name a resident gives on the house forms: two to four characters, counted as code points, each
// a common Chinese character (U+4E00 to U+9FFE).
class ResidentNameRule {
public:
    ResidentNameRule() = delete;

    static bool isValid(const std::string& name);
};
