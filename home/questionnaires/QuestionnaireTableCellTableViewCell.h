/*
 * Declares the questionnaire row cell: its reuse identifier and 44-point row height constants, a
 * factory that builds its subviews, a loader that takes a survey, and accessors that hand out the
 * box and title views the factory builds.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class QuestionnaireSurvey;

namespace ui {
class Label;
class View;
}

// The slim row of the questionnaire list: the title in a rounded box.
class QuestionnaireTableCellTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "QuestionnaireTableCellTableViewCell";
    static constexpr double Height = 44;

    // The identifier defaults to ReuseIdentifier, so make(), which passes no argument, gets a cell
    // under the same name.
    explicit QuestionnaireTableCellTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<QuestionnaireTableCellTableViewCell> make();

    const char* className() const override { return "QuestionnaireTableCellTableViewCell"; }

    void loadCellData(const QuestionnaireSurvey& survey);

    std::shared_ptr<ui::View> bgView() const { return m_bgView; }
    std::shared_ptr<ui::Label> title() const { return m_title; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::Label> m_title;
};
