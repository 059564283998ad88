#pragma once

#include "app/BaseModel.h"
#include "home/questionnaires/QuestionnaireSurveyElementModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One question of a questionnaire: "0" single choice, "1" multiple choice, "2" free text; any other type
// cannot be answered.
class QuestionnaireSurveySubjectModel : public BaseModel {
public:
    static constexpr const char* SingleChoice = "0";
    static constexpr const char* MultipleChoice = "1";
    static constexpr const char* FreeText = "2";

    void initWithDictionary(const Record&) override;

    std::optional<std::string> subjectId;
    std::optional<std::string> title;
    std::optional<std::string> type;
    // The free-text answer; the empty text until the resident types.
    std::string content;
    // The options in reply order, filled by the reader of the questionnaire.
    std::vector<std::shared_ptr<QuestionnaireSurveyElementModel>> elements;
};
