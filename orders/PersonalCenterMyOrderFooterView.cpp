/*
 * Draws the action footer under one order of the list and ties its buttons to the page's actions.
 * The three buttons are made once and hidden. Each setBtnArray shows one button per entry and
 * hides the rest, and it sets the title, colour and bound action again, so a reused footer keeps
 * nothing from the section it showed before. A button calls the delegate method found by its
 * entry's function name, passing itself, so the page reads the section from its tag, which
 * setViewWithTag sets. layoutSubviews then lines the shown buttons up from the right edge.
 */
#include "orders/PersonalCenterMyOrderFooterView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kButtonWidth = 76;
constexpr double kButtonHeight = 30;
constexpr double kGap = 10;

using Action = void (PersonalCenterMyOrderFooterViewDelegate::*)(ui::Button&);

// The names an entry may carry and the page actions they run. A name not listed binds nothing.
constexpr std::pair<const char*, Action> kActions[] = {
    { "toPay:", &PersonalCenterMyOrderFooterViewDelegate::toPay },
    { "toCancel:", &PersonalCenterMyOrderFooterViewDelegate::toCancel },
    { "toAccepted:", &PersonalCenterMyOrderFooterViewDelegate::toAccepted },
    { "toRefund:", &PersonalCenterMyOrderFooterViewDelegate::toRefund },
    { "toRefundDetail:", &PersonalCenterMyOrderFooterViewDelegate::toRefundDetail },
    { "toTrace:", &PersonalCenterMyOrderFooterViewDelegate::toTrace },
    { "toComment:", &PersonalCenterMyOrderFooterViewDelegate::toComment },
};

}

PersonalCenterMyOrderFooterView::PersonalCenterMyOrderFooterView()
{
    setBackgroundColor(ui::Color::whiteColor());
    m_line = ui::make<ui::View>();
    m_line->setBackgroundColor(ui::Color::rgb255(230, 230, 230));
    addSubview(m_line);
    m_bottom = ui::make<ui::ImageView>();
    m_bottom->setImage(ui::Image::named("MyOrderFooter"));
    addSubview(m_bottom);
    // All three buttons start hidden, so a footer shows nothing until setBtnArray gives it
    // entries.
    for (auto& button : m_buttons) {
        button = ui::Button::make();
        button->titleLabel()->setFont(ui::Font::systemFont(14));
        button->setTitleColor(ui::Color::whiteColor(), ui::Normal);
        button->setHidden(true);
        addSubview(button);
    }
}

void PersonalCenterMyOrderFooterView::setViewWithTag(int section)
{
    for (auto& button : m_buttons)
        button->setTag(section);
}

void PersonalCenterMyOrderFooterView::setBtnArray(const std::vector<OrderAction>& entries)
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto& button = *m_buttons[i];
        // Removing the old action first stops a reused footer from running the previous section's
        // action, or running two actions on one tap.
        button.removeAllActions();
        // Entries beyond the third have no button and are dropped; buttons beyond the entries are
        // hidden.
        if (i >= entries.size()) {
            button.setHidden(true);
            continue;
        }
        button.setHidden(false);
        button.setBorderWidth(1);
        button.setCornerRadius(5);
        button.setTitle(entries[i].text, ui::Normal);
        // Runs after setTitle because the colour is chosen from the title.
        setBtnColor(button);
        bind(button, entries[i]);
    }
    setNeedsLayout();
}

void PersonalCenterMyOrderFooterView::bind(ui::Button& button, const OrderAction& entry)
{
    // With no function name or no live delegate the button stays visible but does nothing when
    // tapped.
    if (entry.function.empty() || m_delegate.expired())
        return;
    auto found = std::find_if(std::begin(kActions), std::end(kActions),
        [&entry](const auto& pair) { return entry.function == pair.first; });
    if (found == std::end(kActions))
        return;
    // The closure holds the delegate weakly and the member pointer by value, so a tap after the
    // page is gone does nothing.
    button.addAction(ui::ControlEvent::TouchUpInside, [delegate = m_delegate, action = found->second](ui::Control& control) {
        if (auto target = delegate.lock())
            ((*target).*action)(static_cast<ui::Button&>(control));
    });
}

void PersonalCenterMyOrderFooterView::setBtnColor(ui::Button& button)
{
    auto title = button.title(ui::Normal);
    auto colour = title == "确认收货" || title == "去支付" ? ui::Color::rgb255(98, 205, 1) : ui::Color::rgb255(255, 209, 9);
    button.setBackgroundColor(colour);
    button.setBorderColor(colour);
}

void PersonalCenterMyOrderFooterView::layoutSubviews()
{
    ui::View::layoutSubviews();
    auto bounds = this->bounds();
    m_line->setFrame(ui::Rect(0, 0, bounds.width(), 0.5));
    m_bottom->setFrame(ui::Rect(0, bounds.height() - 5, bounds.width(), 5));
    // Example with a 375-point width and two buttons shown: x = 375 − 10 − 152 − 10 = 203, so the
    // buttons sit at 203 and 289 and the last ends at 365, 10 points from the edge. y = (50 − 5 −
    // 30) / 2 = 7.5 at the 50-point Height.
    int shown = static_cast<int>(std::count_if(m_buttons.begin(), m_buttons.end(), [](auto& b) { return !b->isHidden(); }));
    double x = bounds.width() - kGap - shown * kButtonWidth - (shown - 1) * kGap;
    double y = (bounds.height() - 5 - kButtonHeight) / 2;
    for (auto& button : m_buttons) {
        if (button->isHidden())
            continue;
        button->setFrame(ui::Rect(x, y, kButtonWidth, kButtonHeight));
        x += kButtonWidth + kGap;
    }
}

void PersonalCenterMyOrderFooterView::viewWillAppear() { m_fixbtn = m_buttons[0]; }
