/*
 * Reads the level id, the level name and the minimum points from the keys of the same name.
 */
#include "account/profile/integralRulesModel.h"

void integralRulesModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_irId = valueFor(record, "irId");
    m_membersLevel = valueFor(record, "membersLevel");
    m_minimumScore = valueFor(record, "minimumScore");
}
