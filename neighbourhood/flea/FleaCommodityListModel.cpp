/*
 * Copies each named element of a list row record into its field after the base model has read the
 * record.
 */
#include "neighbourhood/flea/FleaCommodityListModel.h"

void FleaCommodityListModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    stId = valueFor(record, "stId");
    stNo = valueFor(record, "stNo");
    title = valueFor(record, "title");
    price = valueFor(record, "price");
    positionName = valueFor(record, "positionName");
    createTime = valueFor(record, "createTime");
    picture = valueFor(record, "picture");
    hasNext = valueFor(record, "hasNext");
}
