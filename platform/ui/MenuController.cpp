/*
 * Implements the single shared edit menu: a bar with one copy button, built on first show and
 * reused after that. setTargetRect records the view and rectangle to point at. setMenuVisible
 * checks that the first responder of that view's window allows copying, places the bar in the
 * window, and posts the notifications. The button calls perform on the shared controller, which
 * copies and then hides the bar.
 */
#include "platform/ui/MenuController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kBarWidth = 64;
constexpr double kBarHeight = 36;

}

MenuController& MenuController::shared()
{
    // A function-local static, created on first use and shared by every caller.
    static MenuController controller;
    return controller;
}

void MenuController::setTargetRect(const Rect& rect, const std::shared_ptr<View>& inView)
{
    m_targetRect = rect;
    // Held weakly, so the menu does not keep a removed view alive; once that view is gone the menu
    // cannot show.
    m_targetView = inView;
}

EditActionResponder* MenuController::responder() const
{
    auto target = m_targetView.lock();
    auto* window = target ? target->window() : nullptr;
    auto first = window ? window->firstResponder() : nullptr;
    // Null when there is no target, no window, no first responder, or the first responder is not
    // an EditActionResponder.
    return dynamic_cast<EditActionResponder*>(first.get());
}

void MenuController::setMenuVisible(bool visible, bool)
{
    if (visible == m_visible)
        return;
    auto& center = foundation::NotificationCenter::defaultCenter();
    if (!visible) {
        // The notification goes out before the bar is removed, so observers still see it on
        // screen.
        center.post(foundation::Notification { WillHideMenuNotification, this, {} });
        m_visible = false;
        if (m_bar)
            m_bar->removeFromSuperview();
        return;
    }
    auto target = m_targetView.lock();
    auto* window = target ? target->window() : nullptr;
    auto* allowed = responder();
    // Like the phone's menu, nothing shows without a target in a window or an action to offer.
    if (!window || !allowed || !allowed->canPerformAction(EditAction::Copy))
        return;
    center.post(foundation::Notification { MenuController::WillShowMenuNotification, this, {} });
    if (!m_bar) {
        m_bar = make<View>();
        m_bar->setBackgroundColor(Color::rgb255(40, 40, 40, 0.95));
        m_copyButton = Button::make();
        m_copyButton->setTitle("拷贝", Normal);
        m_copyButton->setTitleColor(Color::whiteColor(), Normal);
        m_copyButton->titleLabel()->setFont(Font::systemFont(14));
        // The action goes through shared() instead of capturing a pointer, since the bar outlives
        // any single show.
        m_copyButton->addAction(ControlEvent::TouchUpInside, [](Control&) { MenuController::shared().perform(EditAction::Copy); });
        m_bar->addSubview(m_copyButton);
    }
    auto inWindow = target->convertRectToView(m_targetRect, nullptr);
    // Centres the 64-point bar on the target and keeps it inside the window. In a 375-wide window
    // a target with midX 20 gives -12, clamped to 0; midX 370 gives 338, clamped to 311.
    double x = std::clamp(inWindow.midX() - kBarWidth / 2, 0.0, std::max(0.0, window->bounds().width() - kBarWidth));
    // Goes above the target when at least 36 points lie above it, otherwise just below its bottom
    // edge.
    double y = inWindow.y() >= kBarHeight ? inWindow.y() - kBarHeight : inWindow.maxY();
    m_bar->setFrame(Rect(x, y, kBarWidth, kBarHeight));
    m_copyButton->setFrame(Rect(0, 0, kBarWidth, kBarHeight));
    window->addSubview(m_bar);
    m_visible = true;
}

bool MenuController::perform(EditAction action)
{
    // When the menu is hidden nothing runs, but the call still returns false.
    auto* allowed = m_visible ? responder() : nullptr;
    bool run = allowed && allowed->canPerformAction(action);
    if (run && action == EditAction::Copy)
        allowed->copy();
    // Hides even when the action was refused.
    setMenuVisible(false, true);
    return run;
}

}
