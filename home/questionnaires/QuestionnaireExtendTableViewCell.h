/*
 * Declares the expanded card row of the questionnaire list, along with its fixed height used by
 * the page's height callback. The owner hands in a block through registJoinQuestionnairBlock, and
 * joinBtnClickHandler runs it.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

class QuestionnaireSurvey;

namespace ui {
class Button;
class Label;
class View;
}

// The expanded row of the questionnaire list: title, description and the join button.
class QuestionnaireExtendTableViewCell : public ui::TableViewCell {
public:
    // The same identifier the page registers and dequeues with.
    static constexpr const char* ReuseIdentifier = "QuestionnaireExtendTableViewCell";
    static constexpr double Height = 130;

    // The constructor alone builds no subviews; make() is what creates and wires them.
    explicit QuestionnaireExtendTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<QuestionnaireExtendTableViewCell> make();

    const char* className() const override { return "QuestionnaireExtendTableViewCell"; }

    void loadCellData(const QuestionnaireSurvey& survey);
    void registJoinQuestionnairBlock(std::function<void()> block) { m_block = std::move(block); }
    void joinBtnClickHandler();

    std::shared_ptr<ui::View> bgView() const { return m_bgView; }
    std::shared_ptr<ui::Label> title() const { return m_title; }
    std::shared_ptr<ui::Label> desc() const { return m_desc; }
    std::shared_ptr<ui::Button> joinBtn() const { return m_joinBtn; }
    // Says why a questionnaire answered already is not offered again; hidden otherwise.
    std::shared_ptr<ui::Label> answeredLabel() const { return m_answered; }

    void layoutSubviews() override;

private:
    // Empty until registered. Each registration replaces it, so a reused cell runs only the latest
    // row's block.
    std::function<void()> m_block;
    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_desc;
    std::shared_ptr<ui::Button> m_joinBtn;
    std::shared_ptr<ui::Label> m_answered;
};
