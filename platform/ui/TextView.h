#pragma once

#include "platform/ui/EditedText.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>

namespace ui {

class TextView;

// Every method is optional; the defaults allow everything. It is also the text view's scroll delegate.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) { }
    // The range is in UTF-16 units of the current text; the return key asks with "\n".
    virtual bool shouldChangeTextInRange(TextView&, size_t location, size_t length, const std::string& replacement)
    {
        return true;
    }
    virtual void textViewDidChange(TextView&) { }
};

// Multi-line editable text that scrolls. Typing edits at the caret, as in the text field: editing begins
// with the caret at the end, or where a tap puts it; a tap moves it, and so do the arrows (Up and Down by a
// line), Home and End (to the ends of its line); the view scrolls to keep it in sight. The content size
// follows the text's height so that a growing text view can size itself from it (or from sizeThatFits).
class TextView : public ScrollView {
public:
    inline static const std::string TextDidChangeNotification = "TextViewTextDidChangeNotification";
    inline static const std::string TextDidBeginEditingNotification = "TextViewTextDidBeginEditingNotification";
    inline static const std::string TextDidEndEditingNotification = "TextViewTextDidEndEditingNotification";

    TextView();
    explicit TextView(const Rect& frame);
    ~TextView() override;

    const char* className() const override { return "TextView"; }

    const std::string& text() const { return m_edited.text(); }
    void setText(const std::string& text);
    Font font() const { return m_font; }
    void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    // Space around the text inside the content; the text also keeps 5 points from the sides.
    EdgeInsets textContainerInset() const { return m_textContainerInset; }
    void setTextContainerInset(const EdgeInsets& inset);

    std::shared_ptr<TextViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

    bool isEditing() const { return m_editing && isFirstResponder(); }
    // The caret's byte offset in the text, and where it is drawn while editing (empty rect when not), in
    // bounds coordinates.
    size_t caretOffset() const { return m_edited.caret(); }
    Rect caretRect() const;

    bool canBecomeFirstResponder() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void returnKey() override;
    bool keyDown(Key key) override;

    void setFrame(const Rect& frame) override;
    Size sizeThatFits(Size size) const override;
    void touchesEnded(const Touch&) override;
    void draw(GraphicsContext&) override;

private:
    EditedText::Ask askDelegate(const std::string& replacement);
    void textChanged();
    Rect caretRectAt(size_t byteOffset) const;
    void moveCaret(size_t byteOffset);
    // Scrolls as little as shows the caret's line.
    void keepCaretInView();
    // Where the text is laid out, in content coordinates, and the text's offset nearest a point there.
    Rect textRect() const;
    size_t offsetAt(Point point) const;
    double contentHeightForWidth(double width) const;
    void updateContentSize();
    void finishEditing();

    EditedText m_edited;
    Font m_font { Font::systemFont(12) };
    Color m_textColor { Color::black() };
    TextAlignment m_textAlignment { TextAlignment::Left };
    bool m_editable { true };
    EdgeInsets m_textContainerInset { 8, 0, 8, 0 };
    std::weak_ptr<TextViewDelegate> m_delegate;
    bool m_editing { false };
};

}
