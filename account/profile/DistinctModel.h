#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <utility>

// A province or a city of the region list; a province's id is the parent id of its cities. A plain value:
// a copy shares nothing with the record it was made from.
class DistinctModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    const std::optional<std::string>& cityId() const { return m_cityId; }
    void setCityId(std::optional<std::string> value) { m_cityId = std::move(value); }
    const std::optional<std::string>& cityName() const { return m_cityName; }
    void setCityName(std::optional<std::string> value) { m_cityName = std::move(value); }
    const std::optional<std::string>& level() const { return m_level; }
    void setLevel(std::optional<std::string> value) { m_level = std::move(value); }

private:
    std::optional<std::string> m_cityId;
    std::optional<std::string> m_cityName;
    std::optional<std::string> m_level;
};
