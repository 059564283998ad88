#pragma once

#include "platform/ui/DialogButtons.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ActionSheet;
class Button;
class DialogBox;

// Every method is optional.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet&, int index) { }
    virtual void willDismissWithButtonIndex(ActionSheet&, int index) { }
    virtual void didDismissWithButtonIndex(ActionSheet&, int index) { }
};

// A sheet of choices that slides up from the bottom of the window. Its buttons are numbered as on the
// platform: the destructive one first (if any), then the others in order, then the cancel one; buttons
// added later follow. The cancel button is always drawn apart at the bottom; the others scroll (by drag
// or wheel) when they do not all fit above it.
class ActionSheet : public View {
public:
    ActionSheet();
    ActionSheet(const std::string& title, std::weak_ptr<ActionSheetDelegate> delegate,
        const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
        const std::vector<std::string>& otherButtonTitles);
    ~ActionSheet() override;

    const char* className() const override { return "ActionSheet"; }

    // Block style: called with the pressed button's index, after the delegate.
    std::function<void(int index)> onClick;

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    std::weak_ptr<ActionSheetDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { m_delegate = std::move(delegate); }

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return m_buttons.count(); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_buttons.cancelIndex(); } // -1 without one
    int destructiveButtonIndex() const { return m_buttons.destructiveIndex(); } // -1 without one
    int firstOtherButtonIndex() const;
    std::shared_ptr<Button> buttonAtIndex(int index) const;

    bool isVisible() const { return m_visible; }
    // Shows the sheet over the view's window (or over the view itself when it is in none).
    void showInView(const std::shared_ptr<View>& view);
    void dismissWithClickedButtonIndex(int index, bool animated);

    void layoutSubviews() override;

private:
    void rebuildButtons();
    void buttonPressed(int index);
    void finishDismissal(int index);

    std::string m_title;
    std::weak_ptr<ActionSheetDelegate> m_delegate;
    DialogButtons m_buttons;
    std::shared_ptr<DialogBox> m_box;
    bool m_visible { false };
};

}
