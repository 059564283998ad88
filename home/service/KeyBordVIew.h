#pragma once

#include "home/service/KeyBordVIewDelegate.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
}

// The chat input bar: a voice button that switches between typing and a hold-to-talk button, the text
// field, and emoji and add buttons that do nothing yet.
class KeyBordVIew : public ui::View, public ui::TextFieldDelegate {
public:
    static std::shared_ptr<KeyBordVIew> make(const ui::Rect& frame);
    const char* className() const override { return "KeyBordVIew"; }

    void setDelegate(std::weak_ptr<KeyBordVIewDelegate> delegate) { m_delegate = std::move(delegate); }

    // A custom button with the two pictures whose touch-up-inside runs the action.
    std::shared_ptr<ui::Button> buttonWith(
        const std::string& normal, const std::string& highlighted, std::function<void()> action);

    void voiceBtnPress();
    void imageBtnPress() { }
    void addBtnPress() { }
    void touchDown();
    void speakBtnPress();

    bool textFieldShouldBeginEditing(ui::TextField&) override;
    bool textFieldShouldReturn(ui::TextField&) override;

    std::shared_ptr<ui::ImageView> backImageView() const { return m_backImageView; }
    std::shared_ptr<ui::Button> voiceBtn() const { return m_voiceBtn; }
    std::shared_ptr<ui::TextField> textField() const { return m_textField; }
    std::shared_ptr<ui::Button> imageBtn() const { return m_imageBtn; }
    std::shared_ptr<ui::Button> addBtn() const { return m_addBtn; }
    std::shared_ptr<ui::Button> speakBtn() const { return m_speakBtn; }
    // The picture names the voice button shows now.
    const std::string& voiceImageName() const { return m_voiceImageName; }

private:
    using ui::View::View;
    void initialData();
    void setVoiceImages(const std::string& normal, const std::string& highlighted);

    std::weak_ptr<KeyBordVIewDelegate> m_delegate;
    std::shared_ptr<ui::ImageView> m_backImageView;
    std::shared_ptr<ui::Button> m_voiceBtn;
    std::shared_ptr<ui::TextField> m_textField;
    std::shared_ptr<ui::Button> m_imageBtn;
    std::shared_ptr<ui::Button> m_addBtn;
    std::shared_ptr<ui::Button> m_speakBtn;
    std::string m_voiceImageName;
};
