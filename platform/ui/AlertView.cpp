/*
 * Keeps an alert's buttons in DialogButtons, and its title, message and text fields in a DialogBox
 * subview. show covers the key window with the dimmed alert and adds it last among the window's
 * subviews. It also holds a strong reference in a static list until dismissal, so callers need not
 * keep one. While visible, a press goes to DialogButtons::press. Dismissal takes the alert off the
 * list, tells the delegate it will dismiss, ends editing and fades out before finishDismissal
 * runs. visibleAlerts drops alerts whose window has gone.
 */
#include "platform/ui/AlertView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

    constexpr double dismissSeconds = 0.2;
    const Color dimColor = Color::black().withAlpha(0.4);

    // Shown alerts are held here, as the platform holds them, so that a screen may let go of its alert.
    std::vector<std::shared_ptr<AlertView>>& shownAlerts()
    {
        // One list shared by every alert, built on first use.
        static std::vector<std::shared_ptr<AlertView>> alerts;
        return alerts;
    }

}

AlertView::AlertView()
    : m_box(std::make_shared<DialogBox>(DialogBox::Style::Alert))
{
}

AlertView::AlertView(const std::string& title, const std::string& message, std::weak_ptr<AlertViewDelegate> delegate,
    const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : m_title(title)
    , m_message(message)
    , m_delegate(std::move(delegate))
    , m_box(std::make_shared<DialogBox>(DialogBox::Style::Alert))
{
    // Cancel is added before the others so that it takes index 0. For example, cancel "No" with
    // others "Yes" and "Later" gives indices 0, 1 and 2.
    if (!cancelButtonTitle.empty())
        m_buttons.addCancel(cancelButtonTitle);
    for (auto& other : otherButtonTitles)
        m_buttons.add(other);
    m_box->setTitle(m_title);
    m_box->setMessage(m_message);
    rebuildButtons();
}

AlertView::~AlertView() = default;

void AlertView::setTitle(const std::string& title)
{
    m_title = title;
    m_box->setTitle(title);
    setNeedsLayout();
}

void AlertView::setMessage(const std::string& message)
{
    m_message = message;
    m_box->setMessage(message);
    setNeedsLayout();
}

int AlertView::addButtonWithTitle(const std::string& title)
{
    int index = m_buttons.add(title);
    rebuildButtons();
    return index;
}

std::string AlertView::buttonTitleAtIndex(int index) const { return m_buttons.titleAt(index); }

int AlertView::firstOtherButtonIndex() const { return m_buttons.firstOtherIndex(); }

std::shared_ptr<Button> AlertView::buttonAtIndex(int index) const { return m_box->buttonAt(index); }

void AlertView::rebuildButtons()
{
    m_buttons.applyTo(*m_box);
    setNeedsLayout();
}

void AlertView::setAlertViewStyle(AlertViewStyle style)
{
    m_style = style;
    // Every style change replaces the fields, so text typed in the old ones is lost and they leave
    // the box.
    m_fields.clear();
    auto makeField = [](bool secure) {
        auto field = make<TextField>(Rect());
        field->setBorderStyle(TextBorderStyle::Line);
        field->setBackgroundColor(Color::whiteColor());
        field->setFont(Font::systemFont(13));
        field->setSecureTextEntry(secure);
        return field;
    };
    switch (style) {
    case AlertViewStyle::Default:
        break;
    case AlertViewStyle::SecureTextInput:
        m_fields.push_back(makeField(true));
        break;
    case AlertViewStyle::PlainTextInput:
        m_fields.push_back(makeField(false));
        break;
    // The login field is index 0 and the password field is index 1.
    case AlertViewStyle::LoginAndPasswordInput:
        m_fields.push_back(makeField(false));
        m_fields.push_back(makeField(true));
        break;
    }
    m_box->setTextFields(m_fields);
    setNeedsLayout();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_fields.size()))
        return nullptr;
    return m_fields[index];
}

void AlertView::show()
{
    if (m_visible)
        return;
    Window* window = Window::keyWindow();
    auto self = std::static_pointer_cast<AlertView>(weak_from_this().lock());
    // Without a key window or a shared owner, the alert stays hidden and off the list, and only a
    // warning is logged.
    if (!window || !self) {
        foundation::Log::warning("AlertView shown without a key window: " + m_title);
        return;
    }
    if (m_box->superview().get() != this)
        addSubview(m_box);
    std::weak_ptr<AlertView> weakSelf = self;
    m_box->onButton = [weakSelf](int index) {
        if (auto alert = weakSelf.lock())
            alert->buttonPressed(index);
    };
    setBackgroundColor(dimColor);
    // A faded-out dismissal leaves alpha at 0, so it is reset here or a reshown alert would be
    // invisible.
    setAlpha(1);
    setFrame(window->bounds());
    // Last among the window's subviews: above the root screen and every presented one.
    window->addSubview(self);
    m_visible = true;
    window->beginTransition(this);
    // This strong reference is what keeps the alert alive once its creator lets go.
    shownAlerts().push_back(self);
    layoutSubviews();
    if (!m_fields.empty() && m_fields.front()->becomeFirstResponder())
        layoutSubviews();
}

void AlertView::layoutSubviews()
{
    View::layoutSubviews();
    m_box->layoutInContainer(bounds().size);
}

void AlertView::buttonPressed(int index)
{
    if (m_visible)
        DialogButtons::press(*this, m_delegate, onClick, index);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated)
{
    if (!m_visible)
        return;
    // self keeps the alert alive through the fade, since removing it from shownAlerts may drop the
    // last other strong reference.
    auto self = std::static_pointer_cast<AlertView>(weak_from_this().lock());
    m_visible = false;
    if (auto* window = this->window())
        window->beginTransition();
    // Removed before the delegate is told, so visibleAlerts called from the delegate no longer
    // lists it.
    std::erase(shownAlerts(), self);
    if (auto delegate = m_delegate.lock())
        delegate->willDismissWithButtonIndex(*this, index);
    // Ends editing in the alert's fields so they give up focus before it goes.
    endEditing(true);
    if (!animated) {
        finishDismissal(index);
        return;
    }
    animate(
        dismissSeconds, [this] { setAlpha(0); },
        [self, index](bool) {
            if (self)
                self->finishDismissal(index);
        });
}

void AlertView::finishDismissal(int index) { DialogButtons::finishDismissal(*this, m_delegate, index); }

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts()
{
    // An alert whose window has gone is no longer on screen.
    auto& alerts = shownAlerts();
    // Each dropped alert is also marked hidden, so a later dismiss returns early and show works
    // again.
    std::erase_if(alerts, [](auto& alert) {
        if (alert->window())
            return false;
        alert->m_visible = false;
        return true;
    });
    // Returns a copy, so callers may dismiss alerts while looping over the result.
    return alerts;
}

}
