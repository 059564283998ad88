/*
 * Builds the chat input bar and routes its events. make sets the frame before initialData, since
 * every child is placed from that frame's height. initialData adds the background, the buttons and
 * the text field, and each button action reaches the bar through a weak pointer. voiceBtnPress
 * swaps which of the text field and the hold-to-talk button is visible and changes the voice
 * button's pictures to match. Presses on the talk button and the text field's begin and return
 * events go to the delegate while it still exists.
 */
#include "home/service/KeyBordVIew.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr const char* kVoiceNormal = "chat_bottom_voice_nor.png";
constexpr const char* kVoicePressed = "chat_bottom_voice_press.png";
constexpr const char* kKeyboardNormal = "chat_bottom_keyboard_nor.png";
constexpr const char* kKeyboardPressed = "chat_bottom_keyboard_press.png";

// Turns a centre point into a rect: centred(30, 22, 33, 33) gives x 13.5 and y 5.5.
ui::Rect centred(double x, double y, double width, double height)
{
    return ui::Rect(x - width / 2, y - height / 2, width, height);
}

}

std::shared_ptr<KeyBordVIew> KeyBordVIew::make(const ui::Rect& frame)
{
    // The bar is owned by a shared_ptr before initialData runs, because initialData calls
    // shared_from_this for the weak pointers and the text field delegate.
    std::shared_ptr<KeyBordVIew> bar(new KeyBordVIew);
    bar->setFrame(frame);
    bar->initialData();
    return bar;
}

std::shared_ptr<ui::Button> KeyBordVIew::buttonWith(
    const std::string& normal, const std::string& highlighted, std::function<void()> action)
{
    auto button = ui::Button::make();
    button->setImage(ui::Image::named(normal), ui::Normal);
    button->setImage(ui::Image::named(highlighted), ui::Highlighted);
    // An empty action is allowed; the tap is then ignored.
    button->addAction(ui::ControlEvent::TouchUpInside, [action = std::move(action)](ui::Control&) {
        if (action)
            action();
    });
    return button;
}

void KeyBordVIew::initialData()
{
    double h = frame().height();
    std::weak_ptr<KeyBordVIew> weak = std::static_pointer_cast<KeyBordVIew>(shared_from_this());
    // Wraps a member function into a callback that does nothing once the bar has been destroyed,
    // so no button keeps the bar alive.
    auto run = [weak](void (KeyBordVIew::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock())
                ((*self).*action)();
        };
    };
    m_backImageView = ui::make<ui::ImageView>();
    m_backImageView->setFrame(ui::Rect(0, 0, frame().width(), h));
    m_backImageView->setImage(ui::Image::named("toolbar_bottom_bar.png"));
    addSubview(m_backImageView);

    m_voiceBtn = buttonWith(kVoiceNormal, kVoicePressed, run(&KeyBordVIew::voiceBtnPress));
    m_voiceImageName = kVoiceNormal;
    m_voiceBtn->setFrame(centred(30, h / 2, 33, 33));
    addSubview(m_voiceBtn);

    m_textField = ui::make<ui::TextField>();
    // The field is 180 wide and 80% of the bar's height, centred at x 145, so it spans x 55 to
    // 235. The voice button ends at 46.5 and the emoji button starts at 243.5, so the three do not
    // overlap.
    m_textField->setFrame(centred(145, h / 2, 180, 0.8 * h));
    m_textField->setReturnKeyType(ui::ReturnKeyType::Send);
    // The stand-in platform draws every text in its one family.
    m_textField->setFont(ui::Font::systemFont(14));
    m_textField->setPlaceholder("请输入...");
    m_textField->setBackgroundColor(ui::Color::whiteColor());
    m_textField->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    // The bar is its own text field delegate and receives the begin and return callbacks below.
    m_textField->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(
        std::static_pointer_cast<KeyBordVIew>(shared_from_this())));
    addSubview(m_textField);

    m_imageBtn = buttonWith("chat_bottom_smile_nor.png", "chat_bottom_smile_press.png", run(&KeyBordVIew::imageBtnPress));
    m_imageBtn->setFrame(centred(260, h / 2, 33, 33));
    addSubview(m_imageBtn);
    m_addBtn = buttonWith("chat_bottom_up_nor.png", "chat_bottom_up_press.png", run(&KeyBordVIew::addBtnPress));
    m_addBtn->setFrame(centred(300, h / 2, 33, 33));
    addSubview(m_addBtn);

    m_speakBtn = ui::Button::make();
    m_speakBtn->setTitle("按住说话", ui::Normal);
    m_speakBtn->setTitleColor(ui::Color::gray(), ui::Normal);
    m_speakBtn->setTitleColor(ui::Color::redColor(), ui::Highlighted);
    m_speakBtn->setBackgroundColor(ui::Color::whiteColor());
    // The talk button takes the text field's frame exactly and starts hidden, so voiceBtnPress can
    // swap the two without moving either.
    m_speakBtn->setFrame(m_textField->frame());
    m_speakBtn->setHidden(true);
    // Touch-down starts a recording and touch-up-inside ends it, each passed on to the delegate.
    m_speakBtn->addAction(ui::ControlEvent::TouchDown, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->touchDown();
    });
    m_speakBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->speakBtnPress();
    });
    addSubview(m_speakBtn);
}

void KeyBordVIew::setVoiceImages(const std::string& normal, const std::string& highlighted)
{
    // The normal picture name is stored as well, so voiceImageName tells which mode the button
    // currently offers.
    m_voiceImageName = normal;
    m_voiceBtn->setImage(ui::Image::named(normal), ui::Normal);
    m_voiceBtn->setImage(ui::Image::named(highlighted), ui::Highlighted);
}

void KeyBordVIew::voiceBtnPress()
{
    // Whether the talk button is visible is the mode itself: hidden means typing. A press then
    // switches to talking and gives the voice button the keyboard pictures, so the next press
    // switches back.
    if (m_speakBtn->isHidden()) {
        m_speakBtn->setHidden(false);
        m_textField->setHidden(true);
        setVoiceImages(kKeyboardNormal, kKeyboardPressed);
    } else {
        m_speakBtn->setHidden(true);
        m_textField->setHidden(false);
        setVoiceImages(kVoiceNormal, kVoicePressed);
    }
}

void KeyBordVIew::touchDown()
{
    if (auto delegate = m_delegate.lock())
        delegate->beginRecord();
    // Logged even when no delegate is set.
    foundation::Log::info("开始录音");
}

void KeyBordVIew::speakBtnPress()
{
    if (auto delegate = m_delegate.lock())
        delegate->finishRecord();
    foundation::Log::info("结束录音");
}

bool KeyBordVIew::textFieldShouldBeginEditing(ui::TextField& field)
{
    if (auto delegate = m_delegate.lock())
        delegate->textFiledBegin(*this, field);
    // Editing may always begin; the delegate is only told about it.
    return true;
}

bool KeyBordVIew::textFieldShouldReturn(ui::TextField& field)
{
    if (auto delegate = m_delegate.lock())
        delegate->textFiledReturn(*this, field);
    // Returns true whatever the delegate does; sending the text is left to textFiledReturn.
    return true;
}
