/*
 * Fills each of the six owner-record fields from the dictionary key of the same name, after the
 * base class has read the record.
 */
#include "account/profile/PersonalInfo.h"

void PersonalInfo::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_ownerName = valueFor(record, "ownerName");
    m_sex = valueFor(record, "sex");
    m_ownerPhone = valueFor(record, "ownerPhone");
    m_customPropert = valueFor(record, "customPropert");
    m_priviceId = valueFor(record, "priviceId");
    m_cityId = valueFor(record, "cityId");
}
