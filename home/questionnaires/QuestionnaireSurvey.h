#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One questionnaire of a project's list ("questionnaire" elements). Every field keeps its element's text; a
// missing element leaves it absent.
class QuestionnaireSurvey : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    // The questionnaire's id, handed to the answering page.
    std::optional<std::string> mpqid;
    std::optional<std::string> title;
    // From "description".
    std::optional<std::string> questionDescription;
    std::optional<std::string> starttime;
    std::optional<std::string> endtime;
};
