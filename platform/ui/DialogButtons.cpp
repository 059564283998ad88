/*
 * Records button titles in the order added, along with which index is the cancel one and which the
 * destructive one. applyTo turns them into enabled specs of the matching kinds on a DialogBox.
 */
#include "platform/ui/DialogButtons.h"

#include "platform/ui/DialogBox.h"

namespace ui {

int DialogButtons::add(const std::string& title)
{
    m_titles.push_back(title);
    return count() - 1;
}

int DialogButtons::addCancel(const std::string& title)
{
    // Adding a second cancel button moves the mark to it; the earlier one becomes an ordinary
    // button.
    m_cancelIndex = add(title);
    return m_cancelIndex;
}

int DialogButtons::addDestructive(const std::string& title)
{
    m_destructiveIndex = add(title);
    return m_destructiveIndex;
}

std::string DialogButtons::titleAt(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_titles[index];
}

int DialogButtons::firstOtherIndex() const
{
    for (int index = 0; index < count(); ++index) {
        if (index != m_cancelIndex && index != m_destructiveIndex)
            return index;
    }
    return -1;
}

void DialogButtons::applyTo(DialogBox& box) const
{
    std::vector<DialogBox::ButtonSpec> entries;
    for (int index = 0; index < count(); ++index) {
        auto kind = DialogBox::ButtonKind::Default;
        // A cancel mark takes precedence over a destructive one.
        if (index == m_cancelIndex)
            kind = DialogBox::ButtonKind::Cancel;
        else if (index == m_destructiveIndex)
            kind = DialogBox::ButtonKind::Destructive;
        entries.push_back({ m_titles[index], kind, true });
    }
    box.setButtons(std::move(entries));
}

}
