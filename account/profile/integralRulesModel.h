/*
 * One level of the points rules as read from a record. The id, the level name and the minimum
 * points are each an optional string, and nothing here turns minimumScore into a number or checks
 * the order of levels.
 */
#pragma once

#include "app/BaseModel.h"

#include <optional>
#include <string>
#include <utility>

// One member level of the points rules and the points it needs.
class integralRulesModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    const std::optional<std::string>& irId() const { return m_irId; }
    void setIrId(std::optional<std::string> value) { m_irId = std::move(value); }
    const std::optional<std::string>& membersLevel() const { return m_membersLevel; }
    void setMembersLevel(std::optional<std::string> value) { m_membersLevel = std::move(value); }
    // The points needed for the level, kept as the string that was read.
    const std::optional<std::string>& minimumScore() const { return m_minimumScore; }
    void setMinimumScore(std::optional<std::string> value) { m_minimumScore = std::move(value); }

private:
    std::optional<std::string> m_irId;
    std::optional<std::string> m_membersLevel;
    std::optional<std::string> m_minimumScore;
};
