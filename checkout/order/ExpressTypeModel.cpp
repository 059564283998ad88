/*
 * Fills a delivery method either from a list of exactly three fields or from a record's three
 * keys; neither path sets the waybill number.
 */
#include "checkout/order/ExpressTypeModel.h"

void ExpressTypeModel::initWithArray(const std::vector<std::string>& fields)
{
    if (fields.size() != 3)
        return;
    m_expressTypeId = fields[0];
    m_expressTypeName = fields[1];
    m_expressTypePrice = fields[2];
}

void ExpressTypeModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_expressTypeId = valueFor(record, "ExpressTypeId");
    m_expressTypeName = valueFor(record, "ExpressTypeName");
    m_expressTypePrice = valueFor(record, "ExpressTypePrice");
}
