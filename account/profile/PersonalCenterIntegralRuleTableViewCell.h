/*
 * Declares the points-rule row, which shows one integralRulesModel as a level line above a
 * required-points line.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

// Used only by reference here, so a forward declaration is enough.
class integralRulesModel;

namespace ui {
class Label;
}

// A row of the points rules: the level and the points it needs.
class PersonalCenterIntegralRuleTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PersonalCenterIntegralRuleTableViewCell";
    // Fits the two labels, which end 54 points down, with a 10-point margin below.
    static constexpr double Height = 64;

    explicit PersonalCenterIntegralRuleTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<PersonalCenterIntegralRuleTableViewCell> make(
        const std::string& reuseIdentifier = ReuseIdentifier);

    const char* className() const override { return "PersonalCenterIntegralRuleTableViewCell"; }

    // Overwrites both labels' text from the rule, so a reused cell shows only the latest rule
    // given.
    void loadCellData(const integralRulesModel& rule);

    std::shared_ptr<ui::Label> level() const { return m_level; }
    std::shared_ptr<ui::Label> minIntegral() const { return m_minIntegral; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_level;
    std::shared_ptr<ui::Label> m_minIntegral;
};
