#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class DialogBox;

// The buttons of an alert or action sheet as the platform numbers them: the titles by index, and which index
// is the cancel button and which the destructive one (-1 for none).
class DialogButtons {
public:
    // Each returns the new button's index.
    int add(const std::string& title);
    int addCancel(const std::string& title);
    int addDestructive(const std::string& title);

    int count() const { return static_cast<int>(m_titles.size()); }
    // Empty for an index out of range.
    std::string titleAt(int index) const;
    int cancelIndex() const { return m_cancelIndex; }
    int destructiveIndex() const { return m_destructiveIndex; }
    // The first button that is neither the cancel nor the destructive one, or -1.
    int firstOtherIndex() const;

    // Gives the box a button for each title, the cancel and destructive ones marked as such.
    void applyTo(DialogBox& box) const;

    // A pressed button tells the delegate, then the block, and then dismisses the dialog, as on the platform.
    template<typename Dialog, typename Delegate>
    static void press(Dialog& dialog, const std::weak_ptr<Delegate>& delegate,
        const std::function<void(int index)>& onClick, int index)
    {
        auto protect = dialog.weak_from_this().lock();
        if (auto strong = delegate.lock())
            strong->clickedButtonAtIndex(dialog, index);
        if (onClick)
            onClick(index);
        dialog.dismissWithClickedButtonIndex(index, true);
    }

    // Takes the dismissed dialog off the screen, ready to be shown again, and tells the delegate.
    template<typename Dialog, typename Delegate>
    static void finishDismissal(Dialog& dialog, const std::weak_ptr<Delegate>& delegate, int index)
    {
        auto protect = dialog.weak_from_this().lock();
        dialog.removeFromSuperview();
        dialog.setAlpha(1);
        if (auto strong = delegate.lock())
            strong->didDismissWithButtonIndex(dialog, index);
    }

private:
    std::vector<std::string> m_titles;
    int m_cancelIndex { -1 };
    int m_destructiveIndex { -1 };
};

}
