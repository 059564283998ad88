/*
 * Builds and drives one answer row: a label with two stacked check marks for choice questions, or
 * a bordered text view for free text, all over a card image. setCellText chooses which pieces show
 * for the question's type. A tap on a mark, or on the row through clickCheckBoxByCell, goes to
 * selClick, which flips or sets the mark and then runs checkBoxClickBlock. Typing runs
 * textChangeBlock with the whole text. layoutSubviews places either the text box or the mark and
 * label, so setCellText asks for a new layout after each change.
 */
#include "home/questionnaires/QuestionContentListCell.h"

#include "app/Common.h"
#include "home/questionnaires/QuestionnaireSurveySubjectModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// Side of each mark and of its holder; the label starts after it, at 10 + 30 + 5 = 45.
constexpr double kMarkSide = 30;

// Both marks use the same pair of images, unchecked or checked by the button's selected state;
// they differ only by the field that holds them.
std::shared_ptr<ui::Button> makeMark()
{
    auto mark = ui::Button::make();
    mark->setImage(ui::Image::named("checkBoxNO"), ui::Normal);
    mark->setImage(ui::Image::named("checkBoxOK"), ui::Selected);
    return mark;
}

}

QuestionContentListCell::QuestionContentListCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<QuestionContentListCell> QuestionContentListCell::make()
{
    // The tap actions and the text view's delegate take the cell as a shared pointer, which exists
    // only after construction, so they are wired here.
    auto cell = std::make_shared<QuestionContentListCell>();
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_background = ui::make<ui::ImageView>();
    cell->m_background->setImage(ui::Image::named("QuestionSurveyDetaiCell"));
    // Index 0 keeps the card behind every other piece of the content view.
    cell->contentView()->insertSubview(cell->m_background, 0);

    cell->m_selectView = ui::make<ui::View>();
    cell->m_check = makeMark();
    cell->m_check1 = makeMark();
    std::weak_ptr<QuestionContentListCell> weak = cell;
    // One action serves both marks. It captures the cell and the mark weakly, so a tap after
    // either is gone does nothing, and selClick learns from the mark passed which one was tapped.
    for (auto& mark : { cell->m_check, cell->m_check1 }) {
        std::weak_ptr<ui::Button> weakMark = mark;
        mark->addAction(ui::ControlEvent::TouchUpInside, [weak, weakMark](ui::Control&) {
            auto self = weak.lock();
            auto tapped = weakMark.lock();
            if (self && tapped)
                self->selClick(tapped);
        });
        cell->m_selectView->addSubview(mark);
    }

    cell->m_text = ui::make<ui::Label>();
    cell->m_text->setFont(ui::Font::systemFont(14));
    cell->m_text->setTextColor(ui::Color::rgb255(57, 57, 57));

    cell->m_inputView = ui::make<ui::View>();
    // Stays hidden until setCellText shows a free-text question.
    cell->m_inputView->setHidden(true);
    cell->m_textView = std::make_shared<ui::TextView>();
    cell->m_textView->setFont(ui::Font::systemFont(14));
    Common::setRoundBorder(*cell->m_textView, 0.5, 3, ui::Color::rgb255(210, 210, 210));
    cell->m_textView->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(cell));
    cell->m_inputView->addSubview(cell->m_textView);

    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> { cell->m_selectView, cell->m_text, cell->m_inputView })
        cell->contentView()->addSubview(view);
    return cell;
}

void QuestionContentListCell::setCellText(const std::string& text, const std::string& type, bool status)
{
    // The label takes the text even for free text, where layoutSubviews gives it an empty frame.
    m_text->setText(text);
    // Each branch sets both the holder and the input box, since a reused row may come from a
    // question of another type.
    if (type == QuestionnaireSurveySubjectModel::SingleChoice) {
        m_selectView->setHidden(false);
        m_inputView->setHidden(true);
        m_check->setHidden(true);
        m_check1->setHidden(false);
        m_check1->setSelected(status);
    } else if (type == QuestionnaireSurveySubjectModel::MultipleChoice) {
        m_selectView->setHidden(false);
        m_inputView->setHidden(true);
        m_check->setHidden(false);
        m_check->setSelected(status);
        m_check1->setHidden(true);
    } else if (type == QuestionnaireSurveySubjectModel::FreeText) {
        m_selectView->setHidden(true);
        m_inputView->setHidden(false);
        // For free text the text passed is the answer typed so far, put back into the box when the
        // row is built again.
        m_textView->setText(text);
    } else {
        // A reused row keeps nothing of the kind of question it showed before: no mark that could act.
        m_selectView->setHidden(true);
        m_inputView->setHidden(true);
        m_check->setHidden(true);
        m_check1->setHidden(true);
    }
    setNeedsLayout();
}

void QuestionContentListCell::clickCheckBoxByCell()
{
    // The box is tried before the single-choice mark; with the holder hidden, as for free text,
    // nothing happens.
    if (!m_selectView->isHidden() && !m_check->isHidden())
        selClick(m_check);
    else if (!m_selectView->isHidden() && !m_check1->isHidden())
        selClick(m_check1);
}

void QuestionContentListCell::selClick(const std::shared_ptr<ui::Button>& button)
{
    // The box toggles, so a second tap unchecks it. selClick only sets the single-choice mark, and
    // clearing the others is left to whoever runs checkBoxClickBlock. Any other button returns
    // before the block runs.
    if (button == m_check)
        m_check->setSelected(!m_check->isSelected());
    else if (button == m_check1)
        m_check1->setSelected(true);
    else
        return;
    if (checkBoxClickBlock)
        checkBoxClickBlock();
}

void QuestionContentListCell::setCheckStatus(bool selected)
{
    if (!m_check->isHidden())
        m_check->setSelected(selected);
    else if (!m_check1->isHidden())
        m_check1->setSelected(selected);
}

bool QuestionContentListCell::isCheckBoxSel() const { return m_check->isSelected() || m_check1->isSelected(); }

void QuestionContentListCell::textViewDidChange(ui::TextView& view)
{
    // The whole text is passed, not the change, so the receiver can store it as it is.
    if (textChangeBlock)
        textChangeBlock(view.text());
}

void QuestionContentListCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The card's middle runs the row's whole height: a free-text row is taller than the 36-point piece, and
    // its box must lie on the card.
    m_background->setFrame(ui::Rect(0, 0, bounds.width(), std::max(36.0, bounds.height())));
    // Free-text row: the box fills the row less 15 points each side and 5 above and below, so a
    // 320-wide, 100-high row gives (15, 5, 290, 90). The label is collapsed so the answer does not
    // show twice.
    if (!m_inputView->isHidden()) {
        m_inputView->setFrame(ui::Rect(15, 5, std::max(0.0, bounds.width() - 30), std::max(0.0, bounds.height() - 10)));
        m_textView->setFrame(m_inputView->bounds());
        m_text->setFrame(ui::Rect());
        return;
    }
    // The holder is centred in height, so a 35-high option row puts it at y = 2.5. Both marks sit
    // in the same spot, and only one is shown.
    m_selectView->setFrame(ui::Rect(10, (bounds.height() - kMarkSide) / 2, kMarkSide, kMarkSide));
    m_check->setFrame(ui::Rect(0, 0, kMarkSide, kMarkSide));
    m_check1->setFrame(ui::Rect(0, 0, kMarkSide, kMarkSide));
    double textX = 10 + kMarkSide + 5;
    // The label takes the rest of the width less a 10-point right margin, and its width never goes
    // below zero.
    m_text->setFrame(ui::Rect(textX, 0, std::max(0.0, bounds.width() - textX - 10), bounds.height()));
}
