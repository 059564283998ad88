/*
 * A card-style table cell: make builds a white bordered background holding the title, a three-line
 * description, an answered note and the join button. loadCellData fills these from a
 * QuestionnaireSurvey and switches between the open and answered looks. layoutSubviews sizes
 * everything from the content view's bounds. A tap on the join button runs whatever block the
 * owner registered.
 */
#include "home/questionnaires/QuestionnaireExtendTableViewCell.h"

#include "app/Common.h"
#include "home/questionnaires/QuestionnaireSurvey.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

QuestionnaireExtendTableViewCell::QuestionnaireExtendTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<QuestionnaireExtendTableViewCell> QuestionnaireExtendTableViewCell::make()
{
    // Built through make rather than the constructor alone, because the weak capture below needs
    // the cell to already live in a shared_ptr.
    auto cell = std::make_shared<QuestionnaireExtendTableViewCell>();
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_bgView = ui::make<ui::View>();
    cell->m_bgView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*cell->m_bgView, 1, 3, ui::Color::rgb255(220, 220, 220));
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::boldSystemFont(16));
    cell->m_title->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_desc = ui::make<ui::Label>();
    cell->m_desc->setFont(ui::Font::systemFont(13));
    cell->m_desc->setTextColor(ui::Color::rgb255(120, 120, 120));
    cell->m_desc->setNumberOfLines(3);
    cell->m_joinBtn = ui::Button::make();
    cell->m_joinBtn->setTitle("参与调查", ui::Normal);
    cell->m_joinBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    cell->m_joinBtn->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    cell->m_joinBtn->setCornerRadius(3);
    cell->m_answered = ui::make<ui::Label>();
    cell->m_answered->setFont(ui::Font::systemFont(12));
    cell->m_answered->setTextColor(ui::Color::rgb255(246, 131, 29));
    cell->m_answered->setHidden(true);
    // A weak capture, so the cell, its button and the button's closure do not keep each other
    // alive.
    std::weak_ptr<QuestionnaireExtendTableViewCell> weak = cell;
    cell->m_joinBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->joinBtnClickHandler();
    });
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             cell->m_title, cell->m_desc, cell->m_answered, cell->m_joinBtn })
        cell->m_bgView->addSubview(view);
    cell->contentView()->addSubview(cell->m_bgView);
    return cell;
}

void QuestionnaireExtendTableViewCell::loadCellData(const QuestionnaireSurvey& survey)
{
    m_title->setText(survey.title.value_or(""));
    m_desc->setText(survey.questionDescription.value_or(""));
    // A questionnaire answered already is not offered again: the row says so and its button is spent.
    bool answered = survey.isAnswered();
    m_answered->setHidden(!answered);
    // The note text is cleared too, so a reused cell keeps nothing from an earlier row.
    m_answered->setText(answered ? survey.answeredText() : "");
    m_joinBtn->setTitle(answered ? "已参与" : "参与调查", ui::Normal);
    m_joinBtn->setBackgroundColor(answered ? ui::Color::rgb255(200, 200, 200) : ui::Color::rgb255(246, 131, 29));
    // A disabled button never reaches the block; the page's join still checks the answered state
    // on its own.
    m_joinBtn->setEnabled(!answered);
}

void QuestionnaireExtendTableViewCell::joinBtnClickHandler()
{
    // With no block registered, a tap does nothing.
    if (m_block)
        m_block();
}

void QuestionnaireExtendTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // For a 375×130 content view, the background is at (10,3), 355×124. The button is at (255,86),
    // 90×30, and the answered note is 235 wide at x 10, ending 10 points before the button.
    double width = std::max(0.0, bounds.width() - 20);
    double height = std::max(0.0, bounds.height() - 6);
    m_bgView->setFrame(ui::Rect(10, 3, width, height));
    double inner = std::max(0.0, width - 20);
    m_title->setFrame(ui::Rect(10, 8, inner, 22));
    m_desc->setFrame(ui::Rect(10, 34, inner, 48));
    m_joinBtn->setFrame(ui::Rect(width - 10 - 90, height - 8 - 30, 90, 30));
    m_answered->setFrame(ui::Rect(10, height - 8 - 30, std::max(0.0, width - 10 - 90 - 10 - 10), 30));
}
