/*
 * Fills a house listing's detail from one record. The base model reads the record first; then each
 * field takes the text of the element of the same name through valueFor, and stays absent when
 * that element is missing. Only picPath is passed through HouseListModel::trimmedPicPath, so list
 * rows and detail pages drop a trailing "," the same way. Some keys are read with the spellings
 * they have here: "raleaseTime", "projectAdress" and "propertyInhandeName".
 */
#include "neighbourhood/houses/HouseDetailModel.h"

#include "neighbourhood/houses/HouseListModel.h"

void HouseDetailModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    projectId = valueFor(record, "projectId");
    recordId = valueFor(record, "recordId");
    title = valueFor(record, "title");
    projectName = valueFor(record, "projectName");
    roomTypeName = valueFor(record, "roomTypeName");
    price = valueFor(record, "price");
    priceType = valueFor(record, "priceType");
    houseSize = valueFor(record, "houseSize");
    recordTypeName = valueFor(record, "recordTypeName");
    // For "a.jpg|x,b.jpg|y," the field keeps "a.jpg|x,b.jpg|y".
    picPath = HouseListModel::trimmedPicPath(valueFor(record, "picPath"));
    raleaseTime = valueFor(record, "raleaseTime");
    orientation = valueFor(record, "orientation");
    floor = valueFor(record, "floor");
    totalFloors = valueFor(record, "totalFloors");
    houseTypeName = valueFor(record, "houseTypeName");
    buildingYears = valueFor(record, "buildingYears");
    buildingAddress = valueFor(record, "buildingAddress");
    houseDesc = valueFor(record, "houseDesc");
    houseLighting = valueFor(record, "houseLighting");
    houseDecoration = valueFor(record, "houseDecoration");
    schoolArea = valueFor(record, "schoolArea");
    advantage = valueFor(record, "advantage");
    lookTime = valueFor(record, "lookTime");
    longitude = valueFor(record, "longitude");
    latitude = valueFor(record, "latitude");
    roomType = valueFor(record, "roomType");
    orientationName = valueFor(record, "orientationName");
    propertyInhand = valueFor(record, "propertyInhand");
    propertyInhandeName = valueFor(record, "propertyInhandeName");
    houseType = valueFor(record, "houseType");
    property = valueFor(record, "property");
    propertyName = valueFor(record, "propertyName");
    orderId = valueFor(record, "orderId");
    projectAdress = valueFor(record, "projectAdress");
    buildNo = valueFor(record, "buildNo");
    linkPhone = valueFor(record, "linkPhone");
    // The element is "linkMan", with a capital M, unlike the field name, so renaming the field
    // must keep the key.
    linkman = valueFor(record, "linkMan");
    roomNo = valueFor(record, "roomNo");
}
