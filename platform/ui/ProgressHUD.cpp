/*
 * Draws a modal overlay: a rounded dark box, centred over its bounds and shifted by yOffset,
 * holding an optional spinner and then a label and a details text stacked with padding between
 * them. The overlay fades in and out through its alpha. m_generation counts each show and hide, so
 * an animated hide's completion runs done() only if nothing happened after it. A delayed hide is a
 * one-shot timer on the main run loop, kept in m_hideTimer. Every show and hide cancels that timer
 * first. done() removes the overlay when removeFromSuperViewOnHide is set, then calls onHidden.
 * boxRect() and draw() measure the content the same way, so the drawn content fits the box.
 */
#include "platform/ui/ProgressHUD.h"

#include "platform/ui/AttributedString.h"
#include "platform/ui/TextMeasurer.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

    // Length of each fade in and fade out.
    constexpr double animationSeconds = 0.3;
    // The spinner takes a 37 by 37 square at the top of the box. The padding is the gap between
    // each pair of stacked items.
    constexpr double spinnerSize = 37;
    constexpr double padding = 4;
    constexpr double boxCornerRadius = 10;
    constexpr int spinnerSpokes = 12;

}

// Every constructor starts at alpha 0, so nothing shows until show().
ProgressHUD::ProgressHUD() { setAlpha(0); }

ProgressHUD::ProgressHUD(const Rect& frame)
    : View(frame)
{
    setAlpha(0);
}

// A null view gives an empty frame; didMoveToSuperview resizes it later anyway.
ProgressHUD::ProgressHUD(const std::shared_ptr<View>& view)
    : View(view ? view->bounds() : Rect())
{
    setAlpha(0);
}

// Invalidates any pending delayed-hide timer as the overlay goes.
ProgressHUD::~ProgressHUD() { cancelDelayedHide(); }

std::shared_ptr<ProgressHUD> ProgressHUD::showOnView(const std::shared_ptr<View>& view, bool animated)
{
    // It is set to remove itself before it is added, so any later hide also takes it out of the
    // view. A null view still gives a shown overlay, but with no parent.
    auto hud = make<ProgressHUD>(view);
    hud->setRemoveFromSuperViewOnHide(true);
    if (view)
        view->addSubview(hud);
    hud->show(animated);
    return hud;
}

bool ProgressHUD::hideForView(const std::shared_ptr<View>& view, bool animated)
{
    if (!view)
        return false;
    auto& subviews = view->subviews();
    // Walks from back to front, so the topmost overlay is the one hidden. Only one overlay is
    // hidden per call, even when several are stacked.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it)) {
            hud->setRemoveFromSuperViewOnHide(true);
            hud->hide(animated);
            return true;
        }
    }
    return false;
}

void ProgressHUD::setMode(ProgressHUDMode mode)
{
    m_mode = mode;
    setNeedsDisplay();
}

void ProgressHUD::setLabelText(const std::string& text)
{
    m_labelText = text;
    setNeedsDisplay();
}

void ProgressHUD::setDetailsText(const std::string& text)
{
    m_detailsText = text;
    setNeedsDisplay();
}

void ProgressHUD::setOpacity(double opacity)
{
    // Values outside 0..1 are pinned, e.g. 1.4 draws as 1 and -0.2 as 0.
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    setNeedsDisplay();
}

void ProgressHUD::setLabelFont(const Font& font)
{
    m_labelFont = font;
    setNeedsDisplay();
}

void ProgressHUD::setLabelColor(const Color& color)
{
    m_labelColor = color;
    setNeedsDisplay();
}

void ProgressHUD::setDetailsLabelFont(const Font& font)
{
    m_detailsLabelFont = font;
    setNeedsDisplay();
}

void ProgressHUD::setDetailsLabelColor(const Color& color)
{
    m_detailsLabelColor = color;
    setNeedsDisplay();
}

void ProgressHUD::setDimBackground(bool dim)
{
    m_dimBackground = dim;
    setNeedsDisplay();
}

void ProgressHUD::setMargin(double margin)
{
    m_margin = margin;
    setNeedsDisplay();
}

void ProgressHUD::setYOffset(double offset)
{
    m_yOffset = offset;
    setNeedsDisplay();
}

// Each time it gets a new parent, it takes the parent's bounds as its frame.
void ProgressHUD::didMoveToSuperview() { coverSuperview(); }

void ProgressHUD::coverSuperview()
{
    if (auto parent = superview())
        setFrame(parent->bounds());
}

void ProgressHUD::cancelDelayedHide()
{
    // The timer is invalidated as well as dropped, because the run loop may still hold it.
    if (m_hideTimer)
        m_hideTimer->invalidate();
    m_hideTimer.reset();
}

void ProgressHUD::show(bool animated)
{
    // Cancels a pending delayed hide and bumps the generation, so a fade-out that is still running
    // finds itself stale and skips done().
    cancelDelayedHide();
    ++m_generation;
    m_showing = true;
    coverSuperview();
    setHidden(false);
    // Raised above any sibling added after it, so it stays on top and covers them.
    if (auto parent = superview())
        parent->bringSubviewToFront(this);
    if (animated)
        animate(animationSeconds, [this] { setAlpha(1); });
    else
        setAlpha(1);
}

void ProgressHUD::hide(bool animated)
{
    cancelDelayedHide();
    // This hide's generation; a later show() or hide() changes m_generation, and then this hide's
    // completion does nothing.
    int generation = ++m_generation;
    bool wasShowing = m_showing;
    m_showing = false;
    // An unanimated hide, or a hide of an overlay that is not showing, finishes at once. So done()
    // and onHidden run even for an overlay that was never shown.
    if (!animated || !wasShowing) {
        setAlpha(0);
        done();
        return;
    }
    // The completion holds the overlay so that it can finish even when its parent lets it go meanwhile;
    // a show() in between makes it stale.
    auto self = std::static_pointer_cast<ProgressHUD>(weak_from_this().lock());
    animate(
        animationSeconds, [this] { setAlpha(0); },
        [self, generation](bool) {
            if (self && self->m_generation == generation)
                self->done();
        });
}

void ProgressHUD::hide(bool animated, double afterDelaySeconds)
{
    cancelDelayedHide();
    // The timer needs an owning reference to keep the overlay until it fires; without one, the
    // overlay hides at once.
    auto self = std::static_pointer_cast<ProgressHUD>(weak_from_this().lock());
    if (!self) {
        hide(animated);
        return;
    }
    // A negative delay counts as zero. The seconds are converted to the run loop clock's duration
    // type.
    auto delay = std::chrono::duration_cast<foundation::Clock::Duration>(
        std::chrono::duration<double>(std::max(0.0, afterDelaySeconds)));
    // The callback holds self, so the overlay lives until the timer fires. The hide(animated) it
    // calls cancels the timer as its first step.
    m_hideTimer = foundation::RunLoop::main().scheduleTimer(
        delay, false, [self, animated](foundation::Timer&) { self->hide(animated); });
}

void ProgressHUD::done()
{
    // Holds a strong reference, so the overlay outlives removeFromSuperview even when the parent
    // held its last reference, and onHidden gets a live object.
    auto protect = weak_from_this().lock();
    if (m_removeFromSuperViewOnHide)
        removeFromSuperview();
    if (onHidden)
        onHidden(*this);
}

// Stacks the content: the spinner in indeterminate mode, then the label, then the details text,
// each capped at maxWidth, with the margin added on every side. E.g. bounds 320x480, margin 20,
// indeterminate mode, label measuring 100x20: maxWidth = 240, content = 100 wide and 37+4+20 = 61
// high, so the box is 140x101 at x 90, y round(189.5) = 190, plus the bounds origin.
Rect ProgressHUD::boxRect() const
{
    auto& measurer = TextMeasurer::shared();
    // Four margins in all: one inside and one outside the box on each side. Never below zero on a
    // narrow view.
    double maxWidth = std::max(0.0, bounds().width() - 4 * m_margin);
    Size content;
    if (m_mode == ProgressHUDMode::Indeterminate)
        content = { spinnerSize, spinnerSize };
    auto stack = [&](Size size) {
        // A text that measures with no height adds nothing, not even padding. Padding goes only
        // between two items that are present.
        if (size.height <= 0)
            return;
        content.width = std::max(content.width, std::min(size.width, maxWidth));
        content.height += (content.height > 0 ? padding : 0) + size.height;
    };
    if (!m_labelText.empty())
        stack(measurer.measure(m_labelText, m_labelFont, maxWidth, 1));
    if (!m_detailsText.empty())
        stack(measurer.measure(m_detailsText, m_detailsLabelFont, maxWidth, 0));
    double width = content.width + 2 * m_margin;
    double height = content.height + 2 * m_margin;
    // Rounded to whole points, so the box edges land on pixel boundaries at integer scale.
    return { bounds().x() + std::round((bounds().width() - width) / 2),
        bounds().y() + std::round((bounds().height() - height) / 2 + m_yOffset), width, height };
}

void ProgressHUD::draw(GraphicsContext& context)
{
    if (m_dimBackground)
        context.fillRect(bounds(), Color::black().withAlpha(0.5));
    Rect box = boxRect();
    context.fillRect(box, Color::black().withAlpha(m_opacity), boxCornerRadius);

    auto& measurer = TextMeasurer::shared();
    // The same width as boxRect's content, because the box was built from that content plus two
    // margins.
    double maxWidth = box.width() - 2 * m_margin;
    double y = box.y() + m_margin;
    if (m_mode == ProgressHUDMode::Indeterminate) {
        Point centre { box.midX(), y + spinnerSize / 2 };
        for (int spoke = 0; spoke < spinnerSpokes; ++spoke) {
            // Twelve spokes, 30 degrees apart. Each runs from 25% to 47% of spinnerSize from the
            // centre. Alpha rises from 0.25 at spoke 0 to 0.25 + 0.75*11/12 = 0.9375 at spoke 11.
            double angle = 2 * std::numbers::pi * spoke / spinnerSpokes;
            double inner = spinnerSize * 0.25;
            double outer = spinnerSize * 0.47;
            Point from { centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle) };
            Point to { centre.x + outer * std::cos(angle), centre.y + outer * std::sin(angle) };
            context.drawLine(from, to, Color::whiteColor().withAlpha(0.25 + 0.75 * spoke / spinnerSpokes), 3);
        }
        // Steps past the spinner with the same padding that boxRect's stack() adds, so the texts
        // land inside the measured box.
        y += spinnerSize + padding;
    }
    if (!m_labelText.empty()) {
        // The label is measured again here with boxRect's limits, so its rectangle matches the
        // height the box allowed for it.
        double height = measurer.measure(m_labelText, m_labelFont, maxWidth, 1).height;
        context.drawText(AttributedString(m_labelText), { box.x() + m_margin, y, maxWidth, height }, m_labelFont,
            m_labelColor, TextAlignment::Center, LineBreakMode::TruncateTail, 1, true);
        y += height + padding;
    }
    if (!m_detailsText.empty()) {
        double height = measurer.measure(m_detailsText, m_detailsLabelFont, maxWidth, 0).height;
        context.drawText(AttributedString(m_detailsText), { box.x() + m_margin, y, maxWidth, height },
            m_detailsLabelFont, m_detailsLabelColor, TextAlignment::Center, LineBreakMode::WordWrap, 0, false);
    }
}

}
