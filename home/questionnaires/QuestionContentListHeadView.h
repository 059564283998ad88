#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// The header of a question on the answering page: the question's number and title over the top of its card.
class QuestionContentListHeadView : public ui::View {
public:
    static constexpr double Height = 40;

    explicit QuestionContentListHeadView(const ui::Rect& frame);
    static std::shared_ptr<QuestionContentListHeadView> make(const ui::Rect& frame);

    const char* className() const override { return "QuestionContentListHeadView"; }

    void setTitleText(const std::string& text);

    std::shared_ptr<ui::Label> title() const { return m_title; }
    // An image slot that stays empty.
    std::shared_ptr<ui::ImageView> line() const { return m_line; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_background;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::ImageView> m_line;
};
