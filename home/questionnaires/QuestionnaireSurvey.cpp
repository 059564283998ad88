/*
 * Reads a questionnaire record's fields by element name and chooses the text shown for an answered
 * questionnaire.
 */
#include "home/questionnaires/QuestionnaireSurvey.h"

void QuestionnaireSurvey::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    mpqid = valueFor(record, "mpqid");
    title = valueFor(record, "title");
    questionDescription = valueFor(record, "description");
    starttime = valueFor(record, "starttime");
    endtime = valueFor(record, "endtime");
    answered = valueFor(record, "answered");
    errorMsg = valueFor(record, "errorMsg");
}

std::string QuestionnaireSurvey::answeredText() const
{
    // An errorMsg that is present but empty also falls back to the fixed text.
    return errorMsg && !errorMsg->empty() ? *errorMsg : "您已参与过该问卷调查";
}
