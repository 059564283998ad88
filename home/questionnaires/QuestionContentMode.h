#pragma once

#include <optional>
#include <string>

// A neighbourhood as a questionnaire names it: its name and its address.
struct QuestionContentMode {
    std::optional<std::string> neighborhoodName;
    std::optional<std::string> neighborhoodAddress;
};
