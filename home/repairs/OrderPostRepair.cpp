/*
 * Fills one post's detail from a server record and splits its picture list into paths.
 * PostDetailViewController builds one of these from each record of its detail request and reads
 * photoPaths when the photo button is tapped.
 */
#include "home/repairs/OrderPostRepair.h"

void OrderPostRepair::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    address = valueFor(record, "address");
    createDate = valueFor(record, "createDate");
    linkName = valueFor(record, "linkName");
    linkTel = valueFor(record, "linkTel");
    orderId = valueFor(record, "orderId");
    orderNum = valueFor(record, "orderNum");
    serviceId = valueFor(record, "serviceId");
    serviceName = valueFor(record, "serviceName");
    statu = valueFor(record, "state");
    stateId = valueFor(record, "stateId");
    type = valueFor(record, "type");
    userId = valueFor(record, "userId");
    filePath = valueFor(record, "filePath");
}

std::vector<std::string> OrderPostRepair::photoPaths() const
{
    std::vector<std::string> paths;
    if (!filePath)
        return paths;
    size_t start = 0;
    // Example: "a.jpg,,b.jpg," yields a.jpg and b.jpg. The loop ends once a piece has no comma
    // after it.
    while (start <= filePath->size()) {
        auto comma = filePath->find(',', start);
        auto end = comma == std::string::npos ? filePath->size() : comma;
        if (end > start)
            paths.push_back(filePath->substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return paths;
}
