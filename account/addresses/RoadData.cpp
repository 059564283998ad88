/*
 * Fills a RoadData from one server record after the base model reads its own part. Each field
 * takes the text under its key.
 */
#include "account/addresses/RoadData.h"

void RoadData::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    // An absent key gives empty text, so filling a used object again clears what a missing key
    // held before.
    auto text = [&record](const char* key) { return valueFor(record, key).value_or(std::string()); };
    m_address = text("address");
    m_isDefault = text("isDefault");
    m_projectId = text("projectId");
    m_projectName = text("projectName");
    m_relateId = text("relateId");
    m_buildingId = text("buildingId");
    m_location = text("location");
    m_authen = text("authen");
    m_contactTel = text("contactTel");
    m_contactName = text("contactName");
}
