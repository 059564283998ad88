#include "home/repairs/MyPostRepair.h"

void MyPostRepair::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    userId = valueFor(record, "userId");
    orderId = valueFor(record, "orderId");
    createDate = valueFor(record, "createDate");
    orderNum = valueFor(record, "orderNum");
    serviceName = valueFor(record, "serviceName");
    state = valueFor(record, "state");
    stateId = valueFor(record, "stateId");
}

std::string MyPostRepair::shownDate(const std::string& createDate)
{
    // Steps back over three characters from the end; continuation bytes belong to the character before them.
    size_t end = createDate.size();
    for (int dropped = 0; dropped < 3 && end > 0; ++dropped) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(createDate[end]) & 0xC0) == 0x80)
            --end;
    }
    return createDate.substr(0, end);
}
