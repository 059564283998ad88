/*
 * Builds and lays out one row of the questionnaire list. make creates the cell with a white box
 * that has a rounded, light grey border and holds a single title label. loadCellData sets that
 * title from a survey. layoutSubviews sizes the box and title from the content view's bounds each
 * time the cell lays out, so the row follows whatever width the table gives it.
 */
#include "home/questionnaires/QuestionnaireTableCellTableViewCell.h"

#include "app/Common.h"
#include "home/questionnaires/QuestionnaireSurvey.h"
#include "platform/ui/Label.h"

#include <algorithm>

QuestionnaireTableCellTableViewCell::QuestionnaireTableCellTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<QuestionnaireTableCellTableViewCell> QuestionnaireTableCellTableViewCell::make()
{
    auto cell = std::make_shared<QuestionnaireTableCellTableViewCell>();
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_bgView = ui::make<ui::View>();
    cell->m_bgView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*cell->m_bgView, 1, 3, ui::Color::rgb255(220, 220, 220));
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(15));
    cell->m_title->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_bgView->addSubview(cell->m_title);
    cell->contentView()->addSubview(cell->m_bgView);
    return cell;
}

void QuestionnaireTableCellTableViewCell::loadCellData(const QuestionnaireSurvey& survey)
{
    // A survey without a title sets an empty text, so a reused cell does not keep an earlier
    // survey's title.
    m_title->setText(survey.title.value_or(""));
}

void QuestionnaireTableCellTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The box is inset 10 on each side and 3 at top and bottom; for a 320 by 44 content view it is
    // 300 by 38. The std::max calls stop a very small cell from getting a negative size.
    double width = std::max(0.0, bounds.width() - 20);
    double height = std::max(0.0, bounds.height() - 6);
    m_bgView->setFrame(ui::Rect(10, 3, width, height));
    // This frame is relative to the box, not the content view: the title sits 10 in from each side
    // of the box and is as tall as the box.
    m_title->setFrame(ui::Rect(10, 0, std::max(0.0, width - 20), height));
}
