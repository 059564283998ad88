#pragma once

class KeyBordVIew;

namespace ui {
class TextField;
}

// What the chat input bar tells its owner. All are optional.
class KeyBordVIewDelegate {
public:
    virtual ~KeyBordVIewDelegate() = default;
    virtual void beginRecord() { }
    virtual void finishRecord() { }
    virtual void textFiledBegin(KeyBordVIew&, ui::TextField&) { }
    virtual void textFiledReturn(KeyBordVIew&, ui::TextField&) { }
};
