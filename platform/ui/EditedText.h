#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ui {

// The text of a text input and the caret where it is edited, shared by the one-line field and the text
// view: typing goes in at the caret and Backspace takes the character before it. Offsets are bytes of the
// UTF-8 text.
class EditedText {
public:
    // Asked before a change, with its range in UTF-16 units of the text; false refuses the change.
    using Ask = std::function<bool(size_t location, size_t length)>;

    const std::string& text() const { return m_text; }
    size_t caret() const { return m_caret; }
    // Puts the caret at the end.
    void setText(const std::string& text);
    // Clamped to the text; true when the caret moved.
    bool moveCaret(size_t byteOffset);

    // Each asks first, then changes the text and leaves the caret after the change; true when it changed.
    bool insert(const std::string& typed, const Ask& ask);
    bool deleteBackward(const Ask& ask);

private:
    bool replace(size_t byteStart, size_t byteEnd, const std::string& replacement, const Ask& ask);

    std::string m_text;
    size_t m_caret { 0 };
};

}
