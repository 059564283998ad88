#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/EditedText.h"
#include "platform/ui/Font.h"

#include <memory>
#include <string>

namespace ui {

class TextField;

// The keyboards a text input can ask for; the number and phone pads can only type what is on their keys.
enum class KeyboardType { Default, NumberPad, PhonePad, DecimalPad, ASCII };
enum class ReturnKeyType { Default, Go, Search, Send, Next, Done };
enum class TextBorderStyle { None, Line, RoundedRect };
// When the clear button or a side view shows.
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

// Every method is optional; the defaults allow everything.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    // The range is in UTF-16 units of the current text; an empty replacement deletes.
    virtual bool shouldChangeCharactersInRange(
        TextField&, size_t location, size_t length, const std::string& replacement)
    {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
};

// A one-line text input. Typing comes through the window's first responder (insertText, deleteBackward,
// returnKey) and edits at the caret, which starts at the end of the text when editing begins and is moved
// by the arrow, Home and End keys; each accepted change sends EditingChanged and posts
// TextDidChangeNotification with the field as the object. setText() is silent, as on the phone, and puts
// the caret at the end. Text wider than the field scrolls sideways while editing so that the caret stays
// in view; out of editing the field shows the text's start.
class TextField : public Control {
public:
    inline static const std::string TextDidChangeNotification = "TextFieldTextDidChangeNotification";
    inline static const std::string TextDidBeginEditingNotification = "TextFieldTextDidBeginEditingNotification";
    inline static const std::string TextDidEndEditingNotification = "TextFieldTextDidEndEditingNotification";

    TextField() = default;
    explicit TextField(const Rect& frame);
    ~TextField() override;

    const char* className() const override { return "TextField"; }

    const std::string& text() const { return m_edited.text(); }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder);
    Font font() const { return m_font; }
    void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(TextAlignment alignment);
    bool isSecureTextEntry() const { return m_secureTextEntry; }
    void setSecureTextEntry(bool secure);
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type) { m_keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    TextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(TextFieldViewMode mode);
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style);

    std::shared_ptr<View> leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode mode);
    std::shared_ptr<View> rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(TextFieldViewMode mode);

    std::weak_ptr<TextFieldDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isEditing() const { return m_editing && isFirstResponder(); }
    // Where the text is drawn, and the clear button when it shows (empty rect when not), in bounds coordinates.
    Rect textRect() const;
    Rect clearButtonRect() const;
    // The caret's byte offset in the text, and where it is drawn while editing (empty rect when not), in
    // bounds coordinates.
    size_t caretOffset() const { return m_edited.caret(); }
    Rect caretRect() const;

    // Clears as the clear button does: asks textFieldShouldClear, then empties the text with the change events.
    void clearText();

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void returnKey() override;
    // Left and Right move the caret by a character, Home and Up to the start, End and Down to the end.
    bool keyDown(Key key) override;

    std::shared_ptr<View> hitTest(Point point) override;
    void touchesEnded(const Touch&) override;
    void layoutSubviews() override;
    void draw(GraphicsContext&) override;

private:
    // What the delegate is asked before a change to the text.
    EditedText::Ask askDelegate(const std::string& replacement);
    // The field's part once its text changed: the caret in view, the change sent.
    void textChanged();
    void finishEditing();
    bool isSideViewShown(TextFieldViewMode mode) const;
    // The text as shown (dots for secure entry), whole or up to a byte offset of the text.
    std::string displayedText() const;
    std::string displayedText(size_t byteEnd) const;
    void moveCaret(size_t byteOffset);
    // Scrolls the text sideways so that the caret shows, and no further than the text's end needs.
    void keepCaretInView();
    // Whether text this wide scrolls to the caret: while editing, when it is wider than its room.
    bool isScrolling(double textWidth) const;
    // Where text this wide starts: by the alignment, or left of the text rect when it scrolls.
    double textStartX(double textWidth) const;

    EditedText m_edited;
    std::string m_placeholder;
    Font m_font { Font::systemFont(17) };
    Color m_textColor { Color::black() };
    TextAlignment m_textAlignment { TextAlignment::Left };
    bool m_secureTextEntry { false };
    KeyboardType m_keyboardType { KeyboardType::Default };
    ReturnKeyType m_returnKeyType { ReturnKeyType::Default };
    TextFieldViewMode m_clearButtonMode { TextFieldViewMode::Never };
    TextBorderStyle m_borderStyle { TextBorderStyle::None };
    std::shared_ptr<View> m_leftView;
    TextFieldViewMode m_leftViewMode { TextFieldViewMode::Never };
    std::shared_ptr<View> m_rightView;
    TextFieldViewMode m_rightViewMode { TextFieldViewMode::Never };
    std::weak_ptr<TextFieldDelegate> m_delegate;
    bool m_editing { false };
    // How far the text is scrolled left, in points.
    double m_scrollX { 0 };
};

}
