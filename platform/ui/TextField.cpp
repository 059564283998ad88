/*
 * Implements the one-line text input. EditedText holds the text and the caret, and this class
 * decides what may change them, how they are laid out and drawn, and what is announced. Typing
 * enters through insertText and deleteBackward, which filter by keyboard type, ask the delegate
 * through askDelegate and, when the change goes through, call textChanged. Every path that changes
 * the text, caret, font or the text's room ends in keepCaretInView, which sets m_scrollX. textRect
 * is shared by layout, drawing and caret placement, and all of them measure the displayed text
 * (dots for secure entry).
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextMeasurer.h"

#include <algorithm>

namespace ui {

namespace {

    // Width of the clear button's tappable strip, and the diameter of the circle drawn in it, in
    // points.
    constexpr double clearButtonWidth = 28;
    constexpr double clearButtonGlyph = 15;

    bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

    bool isPhoneKey(char32_t c) { return isDigit(c) || c == '+' || c == '*' || c == '#'; }

    bool isDecimalKey(char32_t c) { return isDigit(c) || c == '.'; }

    // What the keyboard of the given type can type at all.
    std::string typeable(KeyboardType type, const std::string& text)
    {
        // Drops what the pad cannot type: pasting "a1.2" inserts "12" into a NumberPad field and
        // "1.2" into a DecimalPad one. Other keyboard types pass text through unchanged.
        switch (type) {
        case KeyboardType::NumberPad:
            return TextEditing::filterCodePoints(text, isDigit);
        case KeyboardType::PhonePad:
            return TextEditing::filterCodePoints(text, isPhoneKey);
        case KeyboardType::DecimalPad:
            return TextEditing::filterCodePoints(text, isDecimalKey);
        default:
            return text;
        }
    }

    double horizontalPadding(TextBorderStyle style)
    {
        switch (style) {
        case TextBorderStyle::RoundedRect:
            return 7;
        case TextBorderStyle::Line:
            return 2;
        default:
            return 0;
        }
    }

    double widthOf(const std::string& text, const Font& font)
    {
        // Empty text measures 0 without a call to the shared measurer.
        return text.empty() ? 0 : TextMeasurer::shared().measure(text, font, 0, 1).width;
    }

}

TextField::TextField(const Rect& frame)
    : Control(frame)
{
}

TextField::~TextField() = default;

void TextField::setText(const std::string& text)
{
    // Goes straight to EditedText, past askDelegate and textChanged, so neither the delegate nor
    // the action targets hear of it.
    m_edited.setText(text);
    keepCaretInView();
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& placeholder)
{
    m_placeholder = placeholder;
    setNeedsDisplay();
}

void TextField::setFont(const Font& font)
{
    m_font = font;
    // A new font changes the text's width, so the scroll is worked out again; secure entry does
    // the same, since dots replace the characters.
    keepCaretInView();
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    m_textAlignment = alignment;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure)
{
    m_secureTextEntry = secure;
    keepCaretInView();
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode mode)
{
    m_clearButtonMode = mode;
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    m_borderStyle = style;
    // The rounded style paints its own white box, as the platform's does.
    if (style == TextBorderStyle::RoundedRect) {
        // Only fills in what is unset: an existing background colour or a non-zero corner radius
        // is kept.
        if (!backgroundColor())
            setBackgroundColor(Color::whiteColor());
        if (cornerRadius() == 0)
            setCornerRadius(5);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view)
{
    // The old side view leaves the view tree before the new one is added, so a replacement never
    // leaves both as subviews; passing null only removes.
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    if (m_leftView)
        addSubview(m_leftView);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode)
{
    m_leftViewMode = mode;
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view)
{
    if (m_rightView)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(view);
    if (m_rightView)
        addSubview(m_rightView);
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode)
{
    m_rightViewMode = mode;
    setNeedsLayout();
}

bool TextField::isSideViewShown(TextFieldViewMode mode) const
{
    switch (mode) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return isEditing();
    case TextFieldViewMode::UnlessEditing:
        return !isEditing();
    case TextFieldViewMode::Always:
        return true;
    }
    // Reached only for a mode value outside the listed cases.
    return false;
}

Rect TextField::clearButtonRect() const
{
    // Like the platform, the clear button only shows over some text.
    if (text().empty() || !isSideViewShown(m_clearButtonMode))
        return {};
    // The button sits inside the right padding, or just left of a shown right view, and spans the
    // full height; a 200-point rounded field with no right view puts it from x 165 to 193.
    double right = bounds().width() - horizontalPadding(m_borderStyle);
    if (m_rightView && isSideViewShown(m_rightViewMode))
        right = bounds().width() - m_rightView->frame().width();
    return { right - clearButtonWidth, 0, clearButtonWidth, bounds().height() };
}

Rect TextField::textRect() const
{
    double padding = horizontalPadding(m_borderStyle);
    double left = padding;
    double right = bounds().width() - padding;
    // A shown left view pushes the left edge out to at least its width; the right edge is the
    // least of the padding, the right view and the clear button. In a 200-point rounded field with
    // text and a clear button, this gives left 7, right 165, width 158.
    if (m_leftView && isSideViewShown(m_leftViewMode))
        left = std::max(left, m_leftView->frame().width());
    if (m_rightView && isSideViewShown(m_rightViewMode))
        right = std::min(right, bounds().width() - m_rightView->frame().width());
    if (auto clear = clearButtonRect(); !clear.isEmpty())
        right = std::min(right, clear.minX());
    return { left, 0, std::max(0.0, right - left), bounds().height() };
}

void TextField::layoutSubviews()
{
    Control::layoutSubviews();
    double height = bounds().height();
    if (m_leftView) {
        auto frame = m_leftView->frame();
        // Side views keep their own size and are only placed, flush left or flush right and
        // centred vertically; hidden state follows the mode, so it changes when editing begins or
        // ends and those paths call setNeedsLayout.
        m_leftView->setFrame({ 0, (height - frame.height()) / 2, frame.width(), frame.height() });
        m_leftView->setHidden(!isSideViewShown(m_leftViewMode));
    }
    if (m_rightView) {
        auto frame = m_rightView->frame();
        m_rightView->setFrame(
            { bounds().width() - frame.width(), (height - frame.height()) / 2, frame.width(), frame.height() });
        m_rightView->setHidden(!isSideViewShown(m_rightViewMode));
    }
    // The text's room may have changed.
    keepCaretInView();
}

std::string TextField::displayedText() const { return displayedText(text().size()); }

std::string TextField::displayedText(size_t byteEnd) const
{
    auto shown = text().substr(0, std::min(byteEnd, text().size()));
    if (!m_secureTextEntry)
        return shown;
    std::string dots;
    // One bullet per character of the prefix, not per byte, so a caret offset measured through
    // displayedText(byteEnd) lands between the right dots.
    for (size_t i = TextEditing::characterCount(shown); i > 0; --i)
        dots += "\u2022";
    return dots;
}

void TextField::keepCaretInView()
{
    // Out of editing, or with empty text, the scroll falls back to 0 so that the text's start
    // shows.
    double scroll = 0;
    if (isEditing() && !text().empty()) {
        double room = textRect().width() - TextEditing::caretWidth;
        double textWidth = widthOf(displayedText(), m_font);
        if (room > 0 && textWidth > room) {
            double caretX = widthOf(displayedText(caretOffset()), m_font);
            // As little as moves the caret back into view, and never past the text's end.
            scroll = std::clamp(m_scrollX, caretX - room, caretX);
            scroll = std::clamp(scroll, 0.0, textWidth - room);
        }
    }
    // A redraw is asked for only when the scroll really changes.
    if (scroll != m_scrollX) {
        m_scrollX = scroll;
        setNeedsDisplay();
    }
}

bool TextField::isScrolling(double textWidth) const
{
    // Uses the same room as keepCaretInView, the text rect less the caret's width.
    return isEditing() && textWidth > textRect().width() - TextEditing::caretWidth;
}

double TextField::textStartX(double textWidth) const
{
    auto rect = textRect();
    if (isScrolling(textWidth))
        return rect.minX() - m_scrollX;
    switch (m_textAlignment) {
    case TextAlignment::Center:
        // When the text is not scrolling, the alignment places it within the text rect.
        return rect.midX() - textWidth / 2;
    case TextAlignment::Right:
        return rect.maxX() - textWidth;
    default:
        return rect.minX();
    }
}

Rect TextField::caretRect() const
{
    if (!isEditing())
        return {};
    auto rect = textRect();
    double textWidth = widthOf(displayedText(), m_font);
    double caretX = widthOf(displayedText(caretOffset()), m_font);
    // The caret is held to the text rect's right edge, so it never draws over a side view or the
    // clear button.
    double x = std::min(textStartX(textWidth) + caretX, rect.maxX());
    double lineHeight = TextMeasurer::shared().lineHeight(m_font);
    return { x, rect.midY() - lineHeight / 2, TextEditing::caretWidth, lineHeight };
}

void TextField::draw(GraphicsContext& context)
{
    auto box = Rect(0, 0, bounds().width(), bounds().height());
    if (m_borderStyle == TextBorderStyle::RoundedRect)
        context.strokeRect(box, Color::white(0.8), 1, 5);
    else if (m_borderStyle == TextBorderStyle::Line)
        context.strokeRect(box, Color::black(), 1);

    auto rect = textRect();
    // The placeholder shows whenever the text is empty, while editing or not, in a fixed light
    // grey and cut at the tail.
    if (text().empty() && !m_placeholder.empty()) {
        context.drawText(AttributedString(m_placeholder), rect, m_font, Color::white(0.7), m_textAlignment,
            LineBreakMode::TruncateTail, 1, true);
    } else if (double textWidth = widthOf(displayedText(), m_font); isScrolling(textWidth)) {
        // Wider than its room while editing: the whole line, moved left as far as the caret needs and cut at
        // the room's edges.
        context.save();
        context.clipToRect(rect, 0);
        // The rect starts at the scrolled origin and is wide enough to hold the whole line, and
        // the clip trims it to the text rect; save and restore keep that clip from reaching the
        // caret and the clear button.
        context.drawText(AttributedString(displayedText()),
            { textStartX(textWidth), rect.minY(), textWidth + rect.width(), rect.height() }, m_font, m_textColor,
            TextAlignment::Left, LineBreakMode::Clip, 1, true);
        context.restore();
    } else {
        context.drawText(AttributedString(displayedText()), rect, m_font, m_textColor, m_textAlignment,
            LineBreakMode::Clip, 1, true);
    }

    if (auto caret = caretRect(); !caret.isEmpty())
        context.drawLine({ caret.midX(), caret.minY() }, { caret.midX(), caret.maxY() }, Color::tint(), caret.width());

    if (auto clear = clearButtonRect(); !clear.isEmpty()) {
        Rect glyph { clear.midX() - clearButtonGlyph / 2, clear.midY() - clearButtonGlyph / 2, clearButtonGlyph,
            clearButtonGlyph };
        context.fillEllipse(glyph, Color::white(0.75));
        // The cross's arms start and end 30% of the glyph's size in from each side of its box.
        double inset = clearButtonGlyph * 0.3;
        context.drawLine({ glyph.minX() + inset, glyph.minY() + inset }, { glyph.maxX() - inset, glyph.maxY() - inset },
            Color::whiteColor(), 1.5);
        context.drawLine({ glyph.maxX() - inset, glyph.minY() + inset }, { glyph.minX() + inset, glyph.maxY() - inset },
            Color::whiteColor(), 1.5);
    }
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !window())
        return false;
    // Keeps the field alive for the rest of the call, while delegate callbacks, actions and
    // observers run and might drop their references.
    auto protect = weak_from_this().lock();
    // Editing that the window ended without asking (a forced endEditing) is closed first.
    if (m_editing)
        finishEditing();
    auto delegate = m_delegate.lock();
    // The delegate can refuse before first-responder status changes; Control::becomeFirstResponder
    // can still refuse after the delegate agreed, and then nothing is announced.
    if (delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    m_editing = true;
    m_edited.moveCaret(text().size());
    keepCaretInView();
    setNeedsLayout();
    setNeedsDisplay();
    if (delegate)
        delegate->textFieldDidBeginEditing(*this);
    // Announced in a set order: the delegate first, then the EditingDidBegin actions, then the
    // notification.
    sendActions(ControlEvent::EditingDidBegin);
    foundation::NotificationCenter::defaultCenter().post({ TextDidBeginEditingNotification, this, {} });
    return true;
}

bool TextField::resignFirstResponder()
{
    auto protect = weak_from_this().lock();
    // The delegate is asked only while the field is first responder; a field that lost that status
    // without asking still finishes its session below.
    if (isFirstResponder()) {
        if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldEndEditing(*this))
            return false;
        if (!Control::resignFirstResponder())
            return false;
    }
    // m_editing records an open session on its own; isEditing also needs first-responder status,
    // so this can be true while isEditing is false.
    if (m_editing)
        finishEditing();
    return true;
}

void TextField::finishEditing()
{
    // Cleared first so that keepCaretInView sees the field as not editing and scrolls back to 0
    // before the delegate and observers hear of the end.
    m_editing = false;
    keepCaretInView();
    setNeedsLayout();
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::EditingDidEnd);
    foundation::NotificationCenter::defaultCenter().post({ TextDidEndEditingNotification, this, {} });
}

EditedText::Ask TextField::askDelegate(const std::string& replacement)
{
    // Captures this and a copy of the replacement; EditedText supplies the UTF-16 range it is
    // about to change. With no delegate, every change is allowed.
    return [this, replacement](size_t location, size_t length) {
        auto delegate = m_delegate.lock();
        return !delegate || delegate->shouldChangeCharactersInRange(*this, location, length, replacement);
    };
}

void TextField::textChanged()
{
    keepCaretInView();
    setNeedsLayout();
    setNeedsDisplay();
    sendActions(ControlEvent::EditingChanged);
    foundation::NotificationCenter::defaultCenter().post({ TextDidChangeNotification, this, {} });
}

void TextField::insertText(const std::string& text)
{
    auto protect = weak_from_this().lock();
    auto typed = typeable(m_keyboardType, text);
    // The delegate is asked about the filtered text, not the raw input, and the change events
    // follow only when the insert reports a change.
    if (m_edited.insert(typed, askDelegate(typed)))
        textChanged();
}

void TextField::deleteBackward()
{
    auto protect = weak_from_this().lock();
    // An empty replacement tells the delegate that this change is a deletion.
    if (m_edited.deleteBackward(askDelegate({})))
        textChanged();
}

bool TextField::keyDown(Key key)
{
    if (!isEditing())
        return false;
    switch (key) {
    case Key::Left:
        // Steps over whole characters, so a flag or a ZWJ emoji is crossed with one press.
        moveCaret(TextEditing::previousBoundary(text(), caretOffset()));
        return true;
    case Key::Right:
        moveCaret(TextEditing::nextBoundary(text(), caretOffset()));
        return true;
    case Key::Home:
    case Key::Up:
        moveCaret(0);
        return true;
    case Key::End:
    case Key::Down:
        moveCaret(text().size());
        return true;
    default:
        return false;
    }
}

void TextField::moveCaret(size_t byteOffset)
{
    // Only a caret move that EditedText accepts leads to a scroll and a redraw.
    if (!m_edited.moveCaret(byteOffset))
        return;
    keepCaretInView();
    setNeedsDisplay();
}

void TextField::returnKey()
{
    auto protect = weak_from_this().lock();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldReturn(*this))
        return;
    // As on the platform, a field whose return action is wired ends editing by itself.
    bool ends = hasActions(ControlEvent::EditingDidEndOnExit);
    sendActions(ControlEvent::EditingDidEndOnExit);
    if (ends)
        resignFirstResponder();
}

void TextField::clearText()
{
    auto protect = weak_from_this().lock();
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldClear(*this))
        return;
    // The delegate is asked even for empty text; an already empty field then gets no change
    // events.
    if (text().empty())
        return;
    m_edited.setText({});
    textChanged();
}

std::shared_ptr<View> TextField::hitTest(Point point)
{
    auto hit = Control::hitTest(point);
    // A miss, or a hit on the field itself, needs no rewriting.
    if (!hit || hit.get() == this)
        return hit;
    // Side views may hold buttons of their own (a "show password" eye); those keep their touches, and the
    // rest of a side view's area focuses the field.
    for (auto* view = hit.get(); view && view != this; view = view->superview().get()) {
        // Walks up from the hit view to the field; the first control, or view with gesture
        // recognizers, on the way keeps the touch.
        if (dynamic_cast<Control*>(view) || !view->gestureRecognizers().empty())
            return hit;
    }
    return shared_from_this();
}

void TextField::touchesEnded(const Touch& touch)
{
    auto protect = weak_from_this().lock();
    // Inside and on-button are decided before Control::touchesEnded runs, so its handling cannot
    // change them; the button rect is shifted by the bounds origin to match the local point.
    Point local = convertPointFromView(touch.location, nullptr);
    bool inside = bounds().contains(local);
    bool onClearButton = clearButtonRect().offset(bounds().x(), bounds().y()).contains(local);
    Control::touchesEnded(touch);
    if (!inside || !isEnabled())
        return;
    // A tap inside focuses the field first; a tap on the clear button then also clears, even when
    // becoming first responder failed.
    if (!isFirstResponder())
        becomeFirstResponder();
    if (onClearButton)
        clearText();
}

}
