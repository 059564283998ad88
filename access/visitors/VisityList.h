#pragma once

#include "access/visitors/visitorsModel.h"

#include <optional>
#include <string>
#include <vector>

// The door-key service's visitor list reply: "code", "msg", "subCode" and "visitors" at the top level.
// A reply that is not a JSON object, or fields of the wrong type, read as absent; elements of "visitors" that
// are not objects are skipped.
struct VisityList {
    std::optional<std::string> code;
    std::string msg;
    std::string subCode;
    std::vector<visitorsModel> visitors;

    static VisityList parse(const std::string& text);

    bool isSuccess() const { return code == "IOD00000"; }
};
