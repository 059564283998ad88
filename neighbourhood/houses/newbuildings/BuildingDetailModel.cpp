/*
 * Fills a new building's detail from one record. The base model reads the record first; then each
 * field takes the text of the element of the same name through valueFor, and stays absent when
 * that element is missing. Unlike the house models, picPath is kept exactly as the server sent it,
 * and any trailing "," stays.
 */
#include "neighbourhood/houses/newbuildings/BuildingDetailModel.h"

void BuildingDetailModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    projectName = valueFor(record, "projectName");
    averagePrice = valueFor(record, "averagePrice");
    houseSize = valueFor(record, "houseSize");
    salesStatusName = valueFor(record, "salesStatusName");
    discount = valueFor(record, "discount");
    openTime = valueFor(record, "openTime");
    tradeTime = valueFor(record, "tradeTime");
    address = valueFor(record, "address");
    buildingType = valueFor(record, "buildingType");
    propertyType = valueFor(record, "propertyType");
    decorationStandard = valueFor(record, "decorationStandard");
    propertyRight = valueFor(record, "propertyRight");
    aroundConfig = valueFor(record, "aroundConfig");
    floorAreaRatio = valueFor(record, "floorAreaRatio");
    greeningRate = valueFor(record, "greeningRate");
    planningUsers = valueFor(record, "planningUsers");
    floorCondition = valueFor(record, "floorCondition");
    landArea = valueFor(record, "landArea");
    buildCountArea = valueFor(record, "buildCountArea");
    projectSchedule = valueFor(record, "projectSchedule");
    propertyCost = valueFor(record, "propertyCost");
    propertyEnterprise = valueFor(record, "propertyEnterprise");
    projectDeveloper = valueFor(record, "projectDeveloper");
    projectInvestors = valueFor(record, "projectInvestors");
    salesAddr = valueFor(record, "salesAddr");
    // Not passed through HouseListModel::trimmedPicPath, so code that splits this text may meet an
    // empty last piece.
    picPath = valueFor(record, "picPath");
    apartments = valueFor(record, "apartments");
}
