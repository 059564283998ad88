#pragma once

#include "home/questionnaires/QuestionContentListCellDelegate.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// One row of the answering page: an option with its check mark (the box of a multiple choice, "check", or the
// mark of a single choice, "check1"), or the text view of a free-text question. A row of a question of
// another type shows only its text, without a mark.
class QuestionContentListCell : public ui::TableViewCell, public ui::TextViewDelegate {
public:
    static constexpr const char* ReuseIdentifier = "QuestionContentListCell";
    static constexpr double OptionHeight = 35;
    static constexpr double FreeTextHeight = 100;

    explicit QuestionContentListCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<QuestionContentListCell> make();

    const char* className() const override { return "QuestionContentListCell"; }

    std::weak_ptr<QuestionContentListCellDelegate> delegate;
    // Run after a check mark was tapped.
    std::function<void()> checkBoxClickBlock;
    // Run with the whole text on every change of the text view.
    std::function<void(const std::string&)> textChangeBlock;

    void setCellText(const std::string& text, const std::string& type, bool status);
    // A tap on the row: acts as a tap on the check mark shown; a free-text row does nothing.
    void clickCheckBoxByCell();
    void selClick(const std::shared_ptr<ui::Button>& button);
    // Sets the shown check mark (the box first); a free-text row does nothing.
    void setCheckStatus(bool selected);
    bool isCheckBoxSel() const;

    void textViewDidChange(ui::TextView&) override;

    std::shared_ptr<ui::Label> text() const { return m_text; }
    std::shared_ptr<ui::View> selectView() const { return m_selectView; }
    std::shared_ptr<ui::View> inputView() const { return m_inputView; }
    std::shared_ptr<ui::Button> check() const { return m_check; }
    std::shared_ptr<ui::Button> check1() const { return m_check1; }
    std::shared_ptr<ui::TextView> textView() const { return m_textView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_background;
    std::shared_ptr<ui::Label> m_text;
    std::shared_ptr<ui::View> m_selectView;
    std::shared_ptr<ui::View> m_inputView;
    std::shared_ptr<ui::Button> m_check;
    std::shared_ptr<ui::Button> m_check1;
    std::shared_ptr<ui::TextView> m_textView;
};
