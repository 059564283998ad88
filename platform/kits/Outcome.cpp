/*
 * Converts between Outcome values and their lower-case names.
 */
#include "platform/kits/Outcome.h"

#include <algorithm>
#include <cctype>

namespace kits {

std::optional<Outcome> outcomeFromText(const std::string& text)
{
    std::string lower = text;
    // A lowered copy matches "SUCCESS" or "Cancel"; empty or other text gives nothing.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "success")
        return Outcome::Success;
    if (lower == "cancel")
        return Outcome::Cancel;
    if (lower == "failure")
        return Outcome::Failure;
    return std::nullopt;
}

const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success:
        return "success";
    case Outcome::Cancel:
        return "cancel";
    case Outcome::Failure:
        return "failure";
    }
    // A value outside the listed ones reads as "failure".
    return "failure";
}

}
