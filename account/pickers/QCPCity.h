#pragma once

#include <optional>
#include <string>

// One project the project picker offers. Fields the reply does not carry stay absent.
struct QCPCity {
    std::optional<std::string> projectId;
    std::optional<std::string> projectName;
    // The project picker by city never fills it.
    std::optional<std::string> qrCode;
    // Search keys made from projectName (PinyinHelper): the first letter of each syllable ("yghy") and
    // the syllables run together ("yangguanghuayuan").
    std::optional<std::string> shortName;
    std::optional<std::string> pinyin;
    // The index letter of the city group the project belongs to.
    std::optional<std::string> initials;
    // Metres from the resident, as text; nearby projects only.
    std::optional<std::string> distance;
};
