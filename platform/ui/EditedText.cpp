/*
 * Holds a UTF-8 string and a byte caret. insert and deleteBackward both go through replace, which
 * turns the byte range into a span, asks Ask with the span's location and length, and splices in
 * the replacement, leaving the caret just after it.
 */
#include "platform/ui/EditedText.h"

#include "platform/ui/TextEditing.h"

#include <algorithm>

namespace ui {

void EditedText::setText(const std::string& text)
{
    m_text = text;
    m_caret = m_text.size();
}

bool EditedText::moveCaret(size_t byteOffset)
{
    byteOffset = std::min(byteOffset, m_text.size());
    if (byteOffset == m_caret)
        return false;
    m_caret = byteOffset;
    return true;
}

bool EditedText::insert(const std::string& typed, const Ask& ask)
{
    if (typed.empty())
        return false;
    return replace(m_caret, m_caret, typed, ask);
}

bool EditedText::deleteBackward(const Ask& ask)
{
    // Clamping comes before the zero check, so the range handed to previousBoundary always lies
    // inside the text.
    m_caret = std::min(m_caret, m_text.size());
    if (m_caret == 0)
        return false;
    // Deletes from TextEditing::previousBoundary up to the caret, so one Backspace can remove more
    // than one byte.
    return replace(TextEditing::previousBoundary(m_text, m_caret), m_caret, {}, ask);
}

bool EditedText::replace(size_t byteStart, size_t byteEnd, const std::string& replacement, const Ask& ask)
{
    auto span = TextEditing::span(m_text, byteStart, byteEnd);
    // Kept so the code can tell whether the Ask callback changed the text (through setText, say)
    // before the splice.
    auto asked = m_text;
    if (ask && !ask(span.location, span.length))
        return false;
    // One who set other text while asked gets the replacement at the caret of that text.
    if (m_text != asked)
        span = TextEditing::span(m_text, m_caret, m_caret);
    m_text.replace(span.byteStart, span.byteEnd - span.byteStart, replacement);
    // Replacing bytes 2..2 with "xy" leaves the caret at 4.
    m_caret = span.byteStart + replacement.size();
    return true;
}

}
