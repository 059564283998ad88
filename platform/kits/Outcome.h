#pragma once

#include <optional>
#include <string>

namespace kits {

// How a simulated person answers in another app: pays or signs in, backs out, or runs into an error.
enum class Outcome { Success, Cancel, Failure };

// "success", "cancel" or "failure" (any letter case); nothing for other text.
std::optional<Outcome> outcomeFromText(const std::string& text);
const char* outcomeName(Outcome outcome);

}
