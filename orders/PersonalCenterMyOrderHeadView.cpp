/*
 * Draws the strip at the top of an order row. It has a white backing, a picture over it and three
 * labels: the creation time, the order number after "NO." and the state. setViewFrame must be
 * called with the row's width before the labels are in place. The time is shown without its last
 * three characters, counted as UTF-8 code points rather than bytes, so multi-byte text is never
 * cut inside a character.
 */
#include "orders/PersonalCenterMyOrderHeadView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a code point.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}

PersonalCenterMyOrderHeadView::PersonalCenterMyOrderHeadView()
{
    m_white = ui::make<ui::View>();
    m_white->setBackgroundColor(ui::Color::whiteColor());
    addSubview(m_white);
    m_picture = ui::make<ui::ImageView>();
    m_picture->setImage(ui::Image::named("MyCouponListHead"));
    addSubview(m_picture);
    auto label = [this](const ui::Color& colour) {
        auto made = ui::make<ui::Label>();
        made->setFont(ui::Font::systemFont(13));
        made->setTextColor(colour);
        addSubview(made);
        return made;
    };
    m_timeLabel = label(ui::Color::rgb255(125, 125, 125));
    m_timeLabel->setFrame(ui::Rect(8, 8, 128, 21));
    m_orderIdLabel = label(ui::Color::rgb255(125, 125, 125));
    m_stateLabel = label(ui::Color::rgb255(235, 114, 25));
}

void PersonalCenterMyOrderHeadView::setViewFrame(const ui::Rect& frame)
{
    setFrame(frame);
    double width = frame.width();
    m_white->setFrame(ui::Rect(0, 0, width, frame.height()));
    m_picture->setFrame(ui::Rect(0, 0, width, frame.height()));
    m_stateLabel->setFrame(ui::Rect(width - 48, 8, 40, 21));
    // The order number runs from x = 140 up to 50 points short of the right edge, which leaves
    // room for the state label at width − 48.
    m_orderIdLabel->setFrame(ui::Rect(140, 8, std::max(0.0, width - 190), 21));
}

void PersonalCenterMyOrderHeadView::setHeadText(
    const std::string& createDate, const std::string& orderId, const std::string& state)
{
    // Example: "订单详情页" counts 5 characters, not 15 bytes, so it becomes "订单".
    if (characterCount(createDate) > 3)
        m_timeLabel->setText(droppingLastCharacters(createDate, 3));
    m_orderIdLabel->setText("NO." + orderId);
    m_stateLabel->setText(state);
    m_orderstr = orderId;
}

size_t PersonalCenterMyOrderHeadView::characterCount(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

std::string PersonalCenterMyOrderHeadView::droppingLastCharacters(const std::string& text, size_t n)
{
    size_t end = text.size();
    // Each step moves back one byte and then over continuation bytes to the lead byte. For "a订" (4
    // bytes) end goes 4 → 3 → 2 → 1, so one drop leaves "a". The end > 0 test stops at the start
    // when n exceeds the count.
    for (size_t dropped = 0; dropped < n && end > 0; ++dropped) {
        --end;
        while (end > 0 && isContinuation(text[end]))
            --end;
    }
    return text.substr(0, end);
}
