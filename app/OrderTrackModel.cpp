#include "app/OrderTrackModel.h"

void OrderTrackModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    trackDesc = valueFor(record, "trackDesc");
    submitDate = valueFor(record, "submitDate");
    if (!submitDate)
        submitDate = valueFor(record, "updateTime");
}
