/*
 * Builds and lays out a popup card and shows it over a page on a dimming backdrop. make constructs
 * the view and then runs build, which creates the picture, the optional title, the message and
 * both buttons. layoutSubviews places them using the picture's size and the message's line height,
 * and hides the other button when its text is empty. showOver and didMoveToSuperview together keep
 * the backdrop tied to the panel, and buttonAction routes both buttons and the back keys by tag.
 */
#include "app/WMAlertView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"

namespace {

// Both buttons share this size; layoutSubviews also uses the width to centre a lone cancel button.
constexpr double buttonWidth = 80;
constexpr double buttonHeight = 30;

}

std::shared_ptr<WMAlertView> WMAlertView::make(const ui::Rect& frame, const std::optional<std::string>& title,
    const std::string& message, const std::string& cancel, const std::optional<std::string>& other)
{
    // The view is built in two steps so that showOver and buttonAction, which call
    // shared_from_this, find an owner. The constructor is private, so every panel is made here.
    std::shared_ptr<WMAlertView> view(new WMAlertView(frame));
    view->build(title, message, cancel, other);
    return view;
}

WMAlertView::WMAlertView(const ui::Rect& frame)
    : View(frame)
{
}

void WMAlertView::build(const std::optional<std::string>& title, const std::string& message, const std::string& cancel,
    const std::optional<std::string>& other)
{
    // Kept for layoutSubviews, which hides the other button only when this holds an empty text.
    m_otherStr = other;
    // A card of its own: the picture does not cover the whole panel, and the page must not show through.
    setBackgroundColor(ui::Color::whiteColor());
    setCornerRadius(8);
    setClipsToBounds(true);

    m_imageView = ui::make<ui::ImageView>(ui::Image::named("123.jpg"));
    addSubview(m_imageView);

    // The title label is skipped only when a title is present but empty.
    if (!title || !title->empty()) {
        m_titleLabel = ui::make<ui::Label>();
        m_titleLabel->setText(title.value_or(""));
        m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
        addSubview(m_titleLabel);
    }

    m_messageLabel = ui::make<ui::Label>();
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setText(message);
    m_messageLabel->setTextAlignment(ui::TextAlignment::Center);
    addSubview(m_messageLabel);

    m_cancelButton = makeButton(cancel, ui::Color::rgb(0.95, 0.95, 0.95), ui::Color::black(), cancelButtonTag);
    // This button is always made, even without a text; layoutSubviews decides whether it shows.
    m_otherButton
        = makeButton(other.value_or(""), ui::Color::rgb(1.0, 0.96, 0.21), ui::Color::redColor(), otherButtonTag);
    // The back keys close the panel as its cancel button does.
    setCancelAction([this] { buttonAction(cancelButtonTag); });
}

std::shared_ptr<ui::Button> WMAlertView::makeButton(
    const std::string& title, const ui::Color& background, const ui::Color& titleColor, int tag)
{
    auto button = ui::Button::make();
    button->setCornerRadius(6);
    button->setBackgroundColor(background);
    button->setTitleColor(titleColor, ui::Normal);
    button->setTag(tag);
    button->setTitle(title, ui::Normal);
    addSubview(button);
    // The button belongs to this view, so it cannot outlive it.
    button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control& control) { buttonAction(control.tag()); });
    return button;
}

void WMAlertView::layoutSubviews()
{
    View::layoutSubviews();
    ui::Rect bounds = this->bounds();
    // The view spans the full bounds width at 0.6 of the picture's own height; for example, a
    // picture 500 points high gives a view 300 points high.
    m_imageView->setFrame({ bounds.x(), bounds.y(), bounds.width(), 0.6 * m_imageView->image().size().height });
    auto width = static_cast<float>(m_imageView->frame().width());

    if (m_titleLabel)
        m_titleLabel->setFrame({ 0, 20, width, 30 });

    double lineHeight = ui::TextMeasurer::shared().measure(m_messageLabel->text(), m_messageLabel->font(), 0, 1).height;
    // The title frame is 30 high at y 20, so the message starts at 50 with a title and at 20
    // without one.
    double messageTop = (m_titleLabel ? m_titleLabel->frame().height() : 0) + 20;
    // The frame is one measured line plus 20 high, inset 30 points on each side.
    m_messageLabel->setFrame({ 30, messageTop, width - 60, lineHeight + 20 });

    bool otherHidden = m_otherStr && m_otherStr->empty();
    m_otherButton->setHidden(otherHidden);

    double buttonTop = m_messageLabel->frame().maxY() + 20;
    // For width 300, a lone cancel button is centred at x 110; with the other button, cancel sits
    // at 45 and the other at 170.
    double cancelX = otherHidden ? (width - buttonWidth) * 0.5 : width / 5 - 15;
    m_cancelButton->setFrame({ cancelX, buttonTop, buttonWidth, buttonHeight });
    m_otherButton->setFrame({ width - 130, buttonTop, buttonWidth, buttonHeight });
}

void WMAlertView::showOver(ui::View& page)
{
    // Off any page (and backdrop) it stood on first.
    removeFromSuperview();
    auto backdrop = ui::make<ui::View>(page.bounds());
    backdrop->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.4));
    page.addSubview(backdrop);
    // Set before the addSubview below so that didMoveToSuperview finds the panel on its own
    // backdrop and keeps it. It is held weakly because the page owns the backdrop.
    m_backdrop = backdrop;
    backdrop->addSubview(shared_from_this());
}

void WMAlertView::didMoveToSuperview()
{
    View::didMoveToSuperview();
    auto backdrop = m_backdrop.lock();
    // Any move off the backdrop takes that backdrop away, including the removeFromSuperview at the
    // start of showOver. The link is cleared first so the backdrop is removed only once.
    if (backdrop && superview() != backdrop) {
        m_backdrop.reset();
        backdrop->removeFromSuperview();
    }
}

void WMAlertView::buttonAction(int tag)
{
    // The block or the removal may drop the caller's last reference.
    auto protect = shared_from_this();
    // Cancel runs its block and then removes the panel, and the other button only runs its block.
    // Any other tag does nothing.
    if (tag == cancelButtonTag) {
        if (m_quxiaoBlock)
            m_quxiaoBlock();
        removeFromSuperview();
    } else if (tag == otherButtonTag) {
        if (m_lookBaojiaBlock)
            m_lookBaojiaBlock();
    }
}
