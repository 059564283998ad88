/*
 * Reads the id, name and level from a server record after the base fields.
 */
#include "account/profile/DistinctModel.h"

void DistinctModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_cityId = valueFor(record, "cityId");
    m_cityName = valueFor(record, "cityName");
    m_level = valueFor(record, "level");
}
