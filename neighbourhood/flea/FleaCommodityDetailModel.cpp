/*
 * Copies each named element of a detail record into its field after the base model has read the
 * record.
 */
#include "neighbourhood/flea/FleaCommodityDetailModel.h"

void FleaCommodityDetailModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    stNo = valueFor(record, "stNo");
    title = valueFor(record, "title");
    price = valueFor(record, "price");
    degree = valueFor(record, "degree");
    person = valueFor(record, "person");
    phone = valueFor(record, "phone");
    positionName = valueFor(record, "positionName");
    cityId = valueFor(record, "cityId");
    createTime = valueFor(record, "createTime");
    // The key differs from the field name here: "description" fills desc.
    desc = valueFor(record, "description");
    classifyName = valueFor(record, "classifyName");
    gcId = valueFor(record, "gcId");
    picture = valueFor(record, "picture");
    state = valueFor(record, "state");
}
