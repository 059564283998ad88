/*
 * Fills a project record from a dictionary: base fields first, then project id, name and QR code.
 */
#include "account/pickers/NeighBorHoodModel.h"

void NeighBorHoodModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    m_projectId = valueFor(record, "projectId");
    m_projectName = valueFor(record, "projectName");
    m_qrCode = valueFor(record, "qrCode");
}
