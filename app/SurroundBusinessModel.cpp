#include "app/SurroundBusinessModel.h"

void SurroundBusinessModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    address = valueFor(record, "address");
    businessId = valueFor(record, "businessId");
    businessName = valueFor(record, "businessName");
    businessPicUrl = valueFor(record, "businessPicUrl");
    phone = valueFor(record, "phone");
    longitude = valueFor(record, "longitude");
    latitude = valueFor(record, "latitude");
    distance = valueFor(record, "distance");
    descp = valueFor(record, "description");
    perConsumption = valueFor(record, "perConsumption");
    score = valueFor(record, "score");
    label = valueFor(record, "label");
    reviewNumber = valueFor(record, "reviewNumber");
    isVerified = valueFor(record, "isVerified");
}
