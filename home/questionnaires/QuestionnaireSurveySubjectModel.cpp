/*
 * Fills a question's id, title and type; content and elements are not set here.
 */
#include "home/questionnaires/QuestionnaireSurveySubjectModel.h"

void QuestionnaireSurveySubjectModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    subjectId = valueFor(record, "subjectId");
    title = valueFor(record, "title");
    type = valueFor(record, "type");
}
