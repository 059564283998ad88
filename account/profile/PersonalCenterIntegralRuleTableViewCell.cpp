/*
 * Builds the points-rule row: the level in dark 15-point text above the required points in grey
 * 14-point text. make creates and adds both labels, loadCellData fills them from one rule, and
 * layoutSubviews places them.
 */
#include "account/profile/PersonalCenterIntegralRuleTableViewCell.h"

#include "account/profile/integralRulesModel.h"
#include "platform/ui/Label.h"

#include <algorithm>

PersonalCenterIntegralRuleTableViewCell::PersonalCenterIntegralRuleTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<PersonalCenterIntegralRuleTableViewCell> PersonalCenterIntegralRuleTableViewCell::make(
    const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<PersonalCenterIntegralRuleTableViewCell>(reuseIdentifier);
    cell->setBackgroundColor(ui::Color::whiteColor());
    // The rows are only read, so a tap leaves no highlight.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_level = ui::make<ui::Label>();
    cell->m_level->setFont(ui::Font::systemFont(15));
    cell->m_level->setTextColor(ui::Color::rgb255(51, 51, 51));
    cell->contentView()->addSubview(cell->m_level);
    cell->m_minIntegral = ui::make<ui::Label>();
    cell->m_minIntegral->setFont(ui::Font::systemFont(14));
    cell->m_minIntegral->setTextColor(ui::Color::rgb255(120, 120, 120));
    cell->contentView()->addSubview(cell->m_minIntegral);
    return cell;
}

void PersonalCenterIntegralRuleTableViewCell::loadCellData(const integralRulesModel& rule)
{
    // A missing level or score leaves just the caption.
    m_level->setText("等级:     " + rule.membersLevel().value_or(""));
    m_minIntegral->setText("需要积分达到:     " + rule.minimumScore().value_or(""));
}

void PersonalCenterIntegralRuleTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = std::max(0.0, bounds.width() - 30);
    // With a 64-point row the level spans y 10 to 32 and the points 34 to 54, leaving 10 points
    // below. Both labels keep a 15-point inset, so a 375-wide content view gives 345-wide labels.
    m_level->setFrame(ui::Rect(15, 10, width, 22));
    m_minIntegral->setFrame(ui::Rect(15, 34, width, 20));
}
