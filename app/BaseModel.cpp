/*
 * Supplies empty fill hooks for the base record and a key lookup that answers absent, never empty,
 * for a missing key.
 */
#include "app/BaseModel.h"

void BaseModel::initWithDictionary(const Record&) { }

void BaseModel::initWithResultRow(const DBRow&) { }

std::optional<std::string> BaseModel::valueFor(const Record& record, const std::string& key)
{
    auto it = record.find(key);
    if (it == record.end())
        return std::nullopt;
    return it->second;
}
