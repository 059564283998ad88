/*
 * Runs the base model's reading first, then copies the five text fields from the record by their
 * keys.
 */
#include "home/AdImgSlideInfo.h"

void AdImgSlideInfo::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    auto text = [&record](const char* key) { return valueFor(record, key).value_or(std::string()); };
    picPath = text("picPath");
    gmId = text("gmId");
    relatetype = text("relatetype");
    url = text("url");
    title = text("title");
}
