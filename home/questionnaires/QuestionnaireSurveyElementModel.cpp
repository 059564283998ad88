/*
 * Fills an option's id and title from its record; isSelected keeps its default.
 */
#include "home/questionnaires/QuestionnaireSurveyElementModel.h"

void QuestionnaireSurveyElementModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    elementId = valueFor(record, "elementId");
    title = valueFor(record, "title");
}
