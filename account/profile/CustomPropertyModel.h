/*
 * Holds one customer class as an optional name and an optional id. Both are read from a server
 * record by initWithDictionary, or set through the setters.
 */
#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <utility>

// A customer class the resident can belong to.
class CustomPropertyModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    const std::optional<std::string>& propertyName() const { return m_propertyName; }
    void setPropertyName(std::optional<std::string> value) { m_propertyName = std::move(value); }
    const std::optional<std::string>& propertyId() const { return m_propertyId; }
    void setPropertyId(std::optional<std::string> value) { m_propertyId = std::move(value); }

private:
    std::optional<std::string> m_propertyName;
    std::optional<std::string> m_propertyId;
};
