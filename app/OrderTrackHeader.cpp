/*
 * Builds the tracking band's four labels once in the constructor and places them in two rows
 * whenever layout() is given a width.
 */
#include "app/OrderTrackHeader.h"

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace {

constexpr double kMargin = 10;
constexpr double kCaptionWidth = 80;

std::shared_ptr<ui::Label> makeLabel(const std::string& text, const ui::Color& colour)
{
    auto label = ui::make<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(colour);
    return label;
}

}

OrderTrackHeader::OrderTrackHeader(const std::string& number, const std::string& state)
    : m_view(ui::make<ui::View>())
{
    m_view->setBackgroundColor(ui::Color::whiteColor());
    const auto grey = ui::Color::rgb255(120, 120, 120);
    m_numberCaption = makeLabel("订单编号：", grey);
    m_stateCaption = makeLabel("订单状态：", grey);
    m_number = makeLabel(number, ui::Color::rgb255(57, 57, 57));
    m_state = makeLabel(state, ui::Color::rgb255(246, 131, 29));
    for (auto& label : { m_numberCaption, m_stateCaption, m_number, m_state })
        m_view->addSubview(label);
}

void OrderTrackHeader::layout(double width)
{
    m_view->setFrame(ui::Rect(0, 0, width, Height));
    // Value labels take what is left after both margins and the caption: a 320-point page gives
    // 220, and a page narrower than 100 points gives 0.
    double valueWidth = std::max(0.0, width - 2 * kMargin - kCaptionWidth);
    // The two rows sit at y 10 and 38, each 22 points high, inside the 70-point band.
    m_numberCaption->setFrame(ui::Rect(kMargin, 10, kCaptionWidth, 22));
    m_number->setFrame(ui::Rect(kMargin + kCaptionWidth, 10, valueWidth, 22));
    m_stateCaption->setFrame(ui::Rect(kMargin, 38, kCaptionWidth, 22));
    m_state->setFrame(ui::Rect(kMargin + kCaptionWidth, 38, valueWidth, 22));
}
