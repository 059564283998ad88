/*
 * Fills a reason from a server record after the base fields; a missing key leaves that field as it
 * was.
 */
#include "access/visitors/VisitReasonModel.h"

void VisitReasonModel::initWithDictionary(const Record& item)
{
    BaseModel::initWithDictionary(item);
    if (auto found = item.find("reasonId"); found != item.end())
        reasonId = found->second;
    if (auto found = item.find("reasonName"); found != item.end())
        reasonName = found->second;
}
