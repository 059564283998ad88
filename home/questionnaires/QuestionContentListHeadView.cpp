/*
 * Draws a question's header: an opaque card-top image across the whole view with a bold title line
 * inset 10 points. make builds the pieces and lays them out at once, so the header has its frames
 * before any layout pass; setTitleText only changes the text.
 */
#include "home/questionnaires/QuestionContentListHeadView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

QuestionContentListHeadView::QuestionContentListHeadView(const ui::Rect& frame)
    : ui::View(frame)
{
}

std::shared_ptr<QuestionContentListHeadView> QuestionContentListHeadView::make(const ui::Rect& frame)
{
    auto head = std::make_shared<QuestionContentListHeadView>(frame);
    head->setBackgroundColor(ui::Color::clear());
    head->m_background = ui::make<ui::ImageView>();
    head->m_background->setImage(ui::Image::named("QuestionSurveyDetaiTop"));
    // Opaque, so that a header pinned to the top of the table hides the rows scrolling under it.
    head->m_background->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    head->m_title = ui::make<ui::Label>();
    head->m_title->setFont(ui::Font::boldSystemFont(15));
    head->m_title->setTextColor(ui::Color::rgb255(57, 57, 57));
    head->m_line = ui::make<ui::ImageView>();
    head->addSubview(head->m_background);
    head->addSubview(head->m_title);
    head->addSubview(head->m_line);
    // The frame is given at construction, so laying out here gives the pieces their frames without
    // waiting for a layout pass.
    head->layoutSubviews();
    return head;
}

void QuestionContentListHeadView::setTitleText(const std::string& text) { m_title->setText(text); }

void QuestionContentListHeadView::layoutSubviews()
{
    ui::View::layoutSubviews();
    auto bounds = this->bounds();
    m_background->setFrame(bounds);
    // The title sits 10 points from the left, top and right and is 20 high; with the 40-point
    // Height this leaves 10 points below it.
    m_title->setFrame(ui::Rect(10, 10, std::max(0.0, bounds.width() - 20), 20));
}
