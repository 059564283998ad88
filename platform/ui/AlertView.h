#pragma once

#include "platform/ui/DialogButtons.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class AlertView;
class Button;
class DialogBox;
class TextField;

// The platform's numbering.
enum class AlertViewStyle { Default = 0, SecureTextInput = 1, PlainTextInput = 2, LoginAndPasswordInput = 3 };

// Every method is optional.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, int index) { }
    virtual void willDismissWithButtonIndex(AlertView&, int index) { }
    virtual void didDismissWithButtonIndex(AlertView&, int index) { }
};

// The classic alert, told apart by its tag. Its cancel button, when it has one, is button 0 and the other
// buttons follow in order. show() puts it over everything on the key window, dimming the screen; it stays
// alive while shown. A pressed button tells the delegate and onClick, then dismisses the alert.
class AlertView : public View {
public:
    AlertView();
    AlertView(const std::string& title, const std::string& message, std::weak_ptr<AlertViewDelegate> delegate,
        const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);
    ~AlertView() override;

    const char* className() const override { return "AlertView"; }

    // Block style: called with the pressed button's index, after the delegate.
    std::function<void(int index)> onClick;

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    const std::string& message() const { return m_message; }
    void setMessage(const std::string& message);
    std::weak_ptr<AlertViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Returns the new button's index.
    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return m_buttons.count(); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_buttons.cancelIndex(); } // -1 without one
    int firstOtherButtonIndex() const;
    // The button on screen for an index, or null.
    std::shared_ptr<Button> buttonAtIndex(int index) const;

    AlertViewStyle alertViewStyle() const { return m_style; }
    void setAlertViewStyle(AlertViewStyle style);
    // The text fields of the input styles (login first, then password); null past them.
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    bool isVisible() const { return m_visible; }
    void show();
    // Dismisses without telling clickedButtonAtIndex, as on the platform.
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The alerts shown and not yet dismissed, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

    void layoutSubviews() override;

private:
    void rebuildButtons();
    void buttonPressed(int index);
    void finishDismissal(int index);

    std::string m_title;
    std::string m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    DialogButtons m_buttons;
    AlertViewStyle m_style { AlertViewStyle::Default };
    std::vector<std::shared_ptr<TextField>> m_fields;
    std::shared_ptr<DialogBox> m_box;
    bool m_visible { false };
};

}
