/*
 * Fills the name and id from a server record after the base class reads its own fields.
 */
#include "account/profile/CustomPropertyModel.h"

void CustomPropertyModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_propertyName = valueFor(record, "propertyName");
    m_propertyId = valueFor(record, "propertyId");
}
