/*
 * Declares one option of a choice question: its id, its title and the resident's selection.
 */
#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>

// One option of a choice question.
class QuestionnaireSurveyElementModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> elementId;
    std::optional<std::string> title;
    // parseAnswerToDic reads this to decide which options are answers.
    bool isSelected { false };
};
