#include "home/questionnaires/QuestionnaireSurvey.h"

void QuestionnaireSurvey::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    mpqid = valueFor(record, "mpqid");
    title = valueFor(record, "title");
    questionDescription = valueFor(record, "description");
    starttime = valueFor(record, "starttime");
    endtime = valueFor(record, "endtime");
}
