#pragma once

#include "app/DBRow.h"
#include "app/Record.h"

#include <memory>
#include <optional>
#include <string>

// The root of every record class. A record is made empty and then filled once, either from one
// reply element or from one row of the local database. Fields stay text exactly as they came;
// a key the source lacks leaves the field absent, not empty.
class BaseModel {
public:
    BaseModel() = default;
    virtual ~BaseModel() = default;

    // Overrides call the base version first, then set each field from its reply name.
    // Keys the record does not know are ignored.
    virtual void initWithDictionary(const Record&);
    virtual void initWithResultRow(const DBRow&);

    template<class T>
    static std::shared_ptr<T> fromDictionary(const Record& record)
    {
        auto model = std::make_shared<T>();
        model->initWithDictionary(record);
        return model;
    }

    template<class T>
    static std::shared_ptr<T> fromResultRow(const DBRow& row)
    {
        auto model = std::make_shared<T>();
        model->initWithResultRow(row);
        return model;
    }

protected:
    // The text under the key, or absent when the dictionary lacks it.
    static std::optional<std::string> valueFor(const Record&, const std::string& key);
};
