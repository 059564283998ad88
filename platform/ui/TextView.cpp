#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextMeasurer.h"

namespace ui {

namespace {

    // The platform keeps text this far from the sides of the text container.
    constexpr double linePadding = 5;

}

TextView::TextView() = default;

TextView::TextView(const Rect& frame)
    : ScrollView(frame)
{
    updateContentSize();
}

TextView::~TextView() = default;

void TextView::setText(const std::string& text)
{
    m_text = text;
    updateContentSize();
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
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

double TextView::contentHeightForWidth(double width) const
{
    double textWidth = width - m_textContainerInset.left - m_textContainerInset.right - 2 * linePadding;
    auto& measurer = TextMeasurer::shared();
    double height = measurer.lineHeight(m_font);
    if (!m_text.empty())
        height = measurer.measure(m_text, m_font, std::max(1.0, textWidth), 0).height;
    return std::ceil(height + m_textContainerInset.top + m_textContainerInset.bottom);
}

void TextView::updateContentSize()
{
    double width = bounds().width();
    setContentSize({ width, contentHeightForWidth(width) });
}

Size TextView::sizeThatFits(Size size) const
{
    double width = size.width > 0 ? size.width : bounds().width();
    return { width, contentHeightForWidth(width) };
}

void TextView::setFrame(const Rect& frame)
{
    ScrollView::setFrame(frame);
    updateContentSize();
}

void TextView::draw(GraphicsContext& context)
{
    double width = bounds().width() - m_textContainerInset.left - m_textContainerInset.right - 2 * linePadding;
    Rect rect { m_textContainerInset.left + linePadding, m_textContainerInset.top, width,
        contentSize().height - m_textContainerInset.top - m_textContainerInset.bottom };
    context.drawText(
        AttributedString(m_text), rect, m_font, m_textColor, m_textAlignment, LineBreakMode::WordWrap, 0, false);
}

bool TextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !window())
        return false;
    auto protect = weak_from_this().lock();
    // Editing that the window ended without asking (a forced endEditing) is closed first.
    if (m_editing)
        finishEditing();
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->textViewShouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    m_editing = true;
    setNeedsDisplay();
    if (delegate)
        delegate->textViewDidBeginEditing(*this);
    foundation::NotificationCenter::defaultCenter().post({ TextDidBeginEditingNotification, this, {} });
    return true;
}

bool TextView::resignFirstResponder()
{
    auto protect = weak_from_this().lock();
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
    m_editing = false;
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->textViewDidEndEditing(*this);
    foundation::NotificationCenter::defaultCenter().post({ TextDidEndEditingNotification, this, {} });
}

bool TextView::replaceTail(size_t byteStart, const std::string& replacement)
{
    auto protect = weak_from_this().lock();
    auto tail = TextEditing::tail(m_text, byteStart);
    auto delegate = m_delegate.lock();
    if (delegate && !delegate->shouldChangeTextInRange(*this, tail.location, tail.length, replacement))
        return false;
    TextEditing::replaceTail(m_text, tail.byteStart, replacement);
    updateContentSize();
    // Typing keeps the end of the text in sight.
    setContentOffset(clampedContentOffset({ contentOffset().x, contentSize().height - bounds().height() }));
    setNeedsDisplay();
    if (delegate)
        delegate->textViewDidChange(*this);
    foundation::NotificationCenter::defaultCenter().post({ TextDidChangeNotification, this, {} });
    return true;
}

void TextView::insertText(const std::string& text)
{
    if (!m_editable || text.empty())
        return;
    replaceTail(m_text.size(), text);
}

void TextView::deleteBackward()
{
    if (!m_editable || m_text.empty())
        return;
    replaceTail(TextEditing::lastCharacterStart(m_text), {});
}

void TextView::returnKey() { insertText("\n"); }

void TextView::touchesEnded(const Touch& touch)
{
    auto protect = weak_from_this().lock();
    ScrollView::touchesEnded(touch);
    Point local = convertPointFromView(touch.location, nullptr);
    if (bounds().contains(local) && !isFirstResponder())
        becomeFirstResponder();
}

}
