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
    // "answered" "1": the resident has answered it already; "errorMsg" is the operator's reason a second answer is
    // refused.
    std::optional<std::string> answered;
    std::optional<std::string> errorMsg;

    bool isAnswered() const { return answered == "1"; }
    // What the list says of a questionnaire answered already: the operator's reason, or a plain word of it.
    std::string answeredText() const;
};
