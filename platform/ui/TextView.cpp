/*
 * Keeps the text and caret in an EditedText and lays them out in textRect, the content less the
 * container inset and a 5-point pad on each side. Content height, caret placement and
 * tap-to-offset all go through the shared TextMeasurer at the same width, so what is measured
 * matches what is drawn. Edits ask the delegate through askDelegate; textChanged then resizes the
 * content, scrolls to the caret, redraws, tells the delegate and posts a notification. Editing
 * needs both m_editing and first responder status, which becomeFirstResponder and
 * resignFirstResponder start and end.
 */
#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextMeasurer.h"

#include <algorithm>

namespace ui {

namespace {

    // The platform keeps text this far from the sides of the text container.
    constexpr double linePadding = 5;

}

// Leaves the content size to the first updateContentSize, which setFrame, setText, setFont and
// setTextContainerInset each call.
TextView::TextView() = default;

TextView::TextView(const Rect& frame)
    : ScrollView(frame)
{
    // With FixedTextMeasurer, empty text at the default 12-point font and insets gives a content
    // height of ceil(14.4 + 16) = 31.
    updateContentSize();
}

TextView::~TextView() = default;

void TextView::setText(const std::string& text)
{
    m_edited.setText(text);
    // The content size is updated before the offset is clamped, so the clamp uses the new text's
    // height.
    updateContentSize();
    // A shorter text does not leave the view scrolled past its end, where it would show nothing.
    setContentOffset(clampedContentOffset(contentOffset()));
    setNeedsDisplay();
}

void TextView::setFont(const Font& font)
{
    m_font = font;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    m_textAlignment = alignment;
    setNeedsDisplay();
}

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    // Editing ends through resignFirstResponder, which the delegate may refuse, leaving the view
    // first responder.
    if (!editable && isFirstResponder())
        resignFirstResponder();
}

void TextView::setTextContainerInset(const EdgeInsets& inset)
{
    m_textContainerInset = inset;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate)
{
    m_delegate = delegate;
    // The delegate is locked once here, so one that has already expired leaves the scroll view
    // with an empty delegate.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

double TextView::contentHeightForWidth(double width) const
{
    // The width must match the one textRect gives caretRectAt and offsetAt, so that height, caret
    // and hit test agree on the wrapping.
    double textWidth = width - m_textContainerInset.left - m_textContainerInset.right - 2 * linePadding;
    auto& measurer = TextMeasurer::shared();
    double height = measurer.lineHeight(m_font);
    // Empty text still takes one line, so the caret has room.
    if (!text().empty())
        height = measurer.measure(text(), m_font, std::max(1.0, textWidth), 0).height;
    return std::ceil(height + m_textContainerInset.top + m_textContainerInset.bottom);
}

void TextView::updateContentSize()
{
    // The content is exactly as wide as the view, so it never scrolls sideways.
    double width = bounds().width();
    setContentSize({ width, contentHeightForWidth(width) });
}

Size TextView::sizeThatFits(Size size) const
{
    // A proposed width of 0 or less keeps the current width.
    double width = size.width > 0 ? size.width : bounds().width();
    return { width, contentHeightForWidth(width) };
}

void TextView::setFrame(const Rect& frame)
{
    ScrollView::setFrame(frame);
    // A new width may rewrap the text and change its height.
    updateContentSize();
}

Rect TextView::textRect() const
{
    double width = bounds().width() - m_textContainerInset.left - m_textContainerInset.right - 2 * linePadding;
    // The height comes from the content size, so it is current only after updateContentSize.
    return { m_textContainerInset.left + linePadding, m_textContainerInset.top, width,
        contentSize().height - m_textContainerInset.top - m_textContainerInset.bottom };
}

Rect TextView::caretRect() const
{
    // An empty rect outside editing lets draw and keepCaretInView skip the caret.
    if (!isEditing())
        return {};
    return caretRectAt(m_edited.caret());
}

Rect TextView::caretRectAt(size_t byteOffset) const
{
    auto rect = textRect();
    auto caret
        = TextMeasurer::shared().caretRect(text(), m_font, std::max(1.0, rect.width()), m_textAlignment, byteOffset);
    // Keeps the caret's whole width inside the text rect; the max holds when the rect is narrower
    // than the caret.
    double x = std::clamp(
        rect.minX() + caret.minX(), rect.minX(), std::max(rect.minX(), rect.maxX() - TextEditing::caretWidth));
    return { x, rect.minY() + caret.minY(), TextEditing::caretWidth, caret.height() };
}

size_t TextView::offsetAt(Point point) const
{
    auto rect = textRect();
    // The point is taken into the text's own coordinates, where the measurer lays out from the
    // origin.
    return TextMeasurer::shared().offsetAt(
        text(), m_font, std::max(1.0, rect.width()), m_textAlignment, { point.x - rect.minX(), point.y - rect.minY() });
}

void TextView::draw(GraphicsContext& context)
{
    context.drawText(
        AttributedString(text()), textRect(), m_font, m_textColor, m_textAlignment, LineBreakMode::WordWrap, 0, false);
    // The caret is drawn as a line down its rect's middle, as thick as the rect is wide.
    if (auto caret = caretRect(); !caret.isEmpty())
        context.drawLine({ caret.midX(), caret.minY() }, { caret.midX(), caret.maxY() }, Color::tint(), caret.width());
}

bool TextView::becomeFirstResponder()
{
    // Already first responder: nothing is asked or sent again.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !window())
        return false;
    // Keeps the view alive through the delegate calls and notification observers below.
    auto protect = weak_from_this().lock();
    // Editing that the window ended without asking (a forced endEditing) is closed first.
    if (m_editing)
        finishEditing();
    auto delegate = m_delegate.lock();
    // The delegate may refuse before any state has changed.
    if (delegate && !delegate->textViewShouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    m_editing = true;
    // The caret starts at the end; a tap moves it afterwards.
    m_edited.moveCaret(text().size());
    keepCaretInView();
    setNeedsDisplay();
    if (delegate)
        delegate->textViewDidBeginEditing(*this);
    foundation::NotificationCenter::defaultCenter().post({ TextDidBeginEditingNotification, this, {} });
    return true;
}

bool TextView::resignFirstResponder()
{
    auto protect = weak_from_this().lock();
    // Only a first responder asks the delegate and the window; stale editing state is closed in
    // either case.
    if (isFirstResponder()) {
        if (auto delegate = m_delegate.lock(); delegate && !delegate->textViewShouldEndEditing(*this))
            return false;
        if (!ScrollView::resignFirstResponder())
            return false;
    }
    if (m_editing)
        finishEditing();
    return true;
}

void TextView::finishEditing()
{
    // Cleared before the callbacks, so the delegate already sees isEditing as false.
    m_editing = false;
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidEndEditing(*this);
    foundation::NotificationCenter::defaultCenter().post({ TextDidEndEditingNotification, this, {} });
}

EditedText::Ask TextView::askDelegate(const std::string& replacement)
{
    // EditedText calls this with the range it will replace; with no delegate every change is
    // allowed. The closure holds this as a raw pointer, so it is used only within the edit call
    // that receives it.
    return [this, replacement](size_t location, size_t length) {
        auto delegate = m_delegate.lock();
        return !delegate || delegate->shouldChangeTextInRange(*this, location, length, replacement);
    };
}

void TextView::textChanged()
{
    // Content size first, so keepCaretInView clamps against the new height.
    updateContentSize();
    keepCaretInView();
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidChange(*this);
    foundation::NotificationCenter::defaultCenter().post({ TextDidChangeNotification, this, {} });
}

void TextView::insertText(const std::string& typed)
{
    if (!m_editable)
        return;
    auto protect = weak_from_this().lock();
    // textChanged runs only when EditedText reports a change.
    if (m_edited.insert(typed, askDelegate(typed)))
        textChanged();
}

void TextView::deleteBackward()
{
    if (!m_editable)
        return;
    auto protect = weak_from_this().lock();
    if (m_edited.deleteBackward(askDelegate({})))
        textChanged();
}

bool TextView::keyDown(Key key)
{
    // Without editing, keys go to the scroll view.
    if (!isEditing())
        return ScrollView::keyDown(key);
    auto caret = caretRect();
    // A line up or down at the caret's x; from the first line up goes to the start, from the last down to the end.
    auto lineAway = [&](double dy, size_t past) {
        auto offset = offsetAt({ caret.midX(), caret.midY() + dy });
        // offsetAt clamps rows, so a probe beyond the first or last line returns a caret on the
        // caret's own row, and that case sends the caret to past. Up on the first line probes half
        // a line above the top, stays on row 0 and goes to offset 0.
        return caretRectAt(offset).minY() == caret.minY() ? past : offset;
    };
    switch (key) {
    case Key::Left:
        moveCaret(TextEditing::previousBoundary(text(), m_edited.caret()));
        return true;
    case Key::Right:
        moveCaret(TextEditing::nextBoundary(text(), m_edited.caret()));
        return true;
    case Key::Up:
        moveCaret(lineAway(-caret.height(), 0));
        return true;
    case Key::Down:
        moveCaret(lineAway(caret.height(), text().size()));
        return true;
    case Key::Home:
        // A point a view's width left of the text lands before the first character's middle,
        // giving the line's start; one two widths right passes every middle, giving its end.
        moveCaret(offsetAt({ -bounds().width(), caret.midY() }));
        return true;
    case Key::End:
        moveCaret(offsetAt({ 2 * bounds().width(), caret.midY() }));
        return true;
    case Key::PageUp:
    case Key::PageDown:
        return ScrollView::keyDown(key);
    case Key::Space:
        // Typed as a space.
        return true;
    }
    // Keys not named above are left unhandled.
    return false;
}

void TextView::moveCaret(size_t byteOffset)
{
    // Nothing scrolls or redraws when EditedText does not move the caret.
    if (!m_edited.moveCaret(byteOffset))
        return;
    keepCaretInView();
    setNeedsDisplay();
}

void TextView::keepCaretInView()
{
    auto caret = caretRect();
    if (caret.isEmpty())
        return;
    auto offset = contentOffset();
    // The insets come into view with the caret: with the caret from 100 to 115, offset 0, height
    // 100 and bottom inset 8, bottom is 123 and the offset becomes 23.
    double top = caret.minY() - m_textContainerInset.top;
    double bottom = caret.maxY() + m_textContainerInset.bottom;
    if (top < offset.y)
        offset.y = top;
    else if (bottom > offset.y + bounds().height())
        offset.y = bottom - bounds().height();
    setContentOffset(clampedContentOffset(offset));
}

// Goes through insertText, so the delegate is asked with "\n".
void TextView::returnKey() { insertText("\n"); }

void TextView::touchesEnded(const Touch& touch)
{
    auto protect = weak_from_this().lock();
    ScrollView::touchesEnded(touch);
    // The touch location arrives in window coordinates.
    Point local = convertPointFromView(touch.location, nullptr);
    if (!bounds().contains(local) || !m_editable)
        return;
    // Taken before editing begins, which may scroll.
    size_t tapped = offsetAt(local);
    if (!isFirstResponder() && !becomeFirstResponder())
        return;
    // Replaces the end position that becomeFirstResponder set.
    moveCaret(tapped);
}

}
