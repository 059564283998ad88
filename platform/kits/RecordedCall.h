#pragma once

#include <string>
#include <vector>

namespace kits {

// One call that the app made on a stand-in kit, kept so tests and the demo can see what was asked.
struct RecordedCall {
    std::string name;
    std::vector<std::string> arguments;
    bool operator==(const RecordedCall&) const = default;
};

}
