#include "platform/ui/Window.h"

#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <atomic>

namespace ui {

namespace {

    Window* s_keyWindow { nullptr };

    // Every form keeps the input in focus clear of the keyboard: the scroll views that the input lies in
    // scroll it above the keyboard (and the bar a screen shows on it), innermost first, and a content that
    // ends too soon for that gets room below it (its bottom inset) until the keyboard goes.
    constexpr double KeyboardGap = 8; // between the input's foot and the keyboard

    struct KeyboardRoom {
        std::weak_ptr<ScrollView> scrollView;
        double added { 0 };
        double insetSet { 0 };
    };
    // The scroll views moved for the keyboard while it is up (one keyboard, one app window at a time).
    std::vector<KeyboardRoom> s_keyboardRooms;

    KeyboardRoom& roomOf(const std::shared_ptr<ScrollView>& scrollView)
    {
        for (auto& room : s_keyboardRooms) {
            if (room.scrollView.lock() == scrollView)
                return room;
        }
        return s_keyboardRooms.emplace_back(KeyboardRoom { scrollView });
    }

    // Scrolls so that the view lies within the scroll view's bounds and ends above keyboardTop (window
    // coordinates), as far as the content and the room given allow.
    void scrollAboveKeyboard(const std::shared_ptr<ScrollView>& scrollView, const View& view, double keyboardTop)
    {
        Rect target = view.convertRectToView(view.bounds(), scrollView.get());
        double targetTop = target.minY();
        double targetFoot = target.maxY() + KeyboardGap;
        Rect visible = scrollView->bounds();
        double bottom = std::min(visible.maxY(), scrollView->convertPointFromView({ 0, keyboardTop }, nullptr).y);
        // One that the keyboard covers whole shows the view within its bounds; one further out brings it up.
        if (bottom - visible.minY() < 1)
            bottom = visible.maxY();
        Point offset = visible.origin;
        if (targetFoot > bottom)
            offset.y += targetFoot - bottom;
        // Taller than the room left: its top shows.
        if (targetTop < offset.y)
            offset.y = targetTop;
        if (double missing = offset.y - scrollView->maximumContentOffset().y; missing > 0.5) {
            auto& room = roomOf(scrollView);
            auto inset = scrollView->contentInset();
            inset.bottom += missing;
            scrollView->setContentInset(inset);
            room.added += missing;
            room.insetSet = inset.bottom;
        }
        if (Point shown = scrollView->clampedContentOffset(offset); shown != scrollView->contentOffset()) {
            roomOf(scrollView);
            scrollView->setContentOffset(shown, true);
        }
    }

    void keepAboveKeyboard(Window& window, const View& responder)
    {
        if (!Keyboard::isVisible() || responder.window() != &window)
            return;
        window.layoutIfNeeded();
        double keyboardTop = Keyboard::topIn(window.bounds().height());
        // Innermost first: an outer scroll view then brings the inner one up as well when it must.
        for (auto holder = responder.superview(); holder; holder = holder->superview()) {
            if (auto scrollView = std::dynamic_pointer_cast<ScrollView>(holder))
                scrollAboveKeyboard(scrollView, responder, keyboardTop);
        }
    }

    // The keyboard goes, and with it the room made for it; offsets come back within their contents. A page
    // that has set an inset of its own since keeps it.
    void hideKeyboard()
    {
        Keyboard::hide();
        auto rooms = std::move(s_keyboardRooms);
        s_keyboardRooms.clear();
        for (auto& room : rooms) {
            auto scrollView = room.scrollView.lock();
            if (!scrollView)
                continue;
            if (auto inset = scrollView->contentInset(); room.added > 0 && inset.bottom == room.insetSet) {
                inset.bottom = std::max(0.0, inset.bottom - room.added);
                scrollView->setContentInset(inset);
            }
            scrollView->setContentOffset(scrollView->clampedContentOffset(scrollView->contentOffset()), true);
        }
    }

    std::atomic<double> s_screenScale { 2 };

    bool isRecognized(const GestureRecognizer& recognizer)
    {
        auto state = recognizer.state();
        return state == GestureRecognizer::State::Began || state == GestureRecognizer::State::Changed
            || state == GestureRecognizer::State::Ended;
    }

}

Window::Window(const Rect& frame)
    : View(frame)
{
}

Window::~Window()
{
    if (s_keyWindow == this)
        s_keyWindow = nullptr;
    // The input that held the keyboard goes with the window, and so does the keyboard: the next window (the app
    // started again) must not lay out around a keyboard nobody typed into.
    if (!m_firstResponder.expired())
        Keyboard::hide();
}

Window* Window::keyWindow() { return s_keyWindow; }

double Window::screenScale() { return s_screenScale; }

void Window::setScreenScale(double scale)
{
    if (scale > 0)
        s_screenScale = scale;
}

Size Window::screenSize()
{
    if (s_keyWindow)
        return s_keyWindow->frame().size;
    return { 375, 667 };
}

void Window::makeKeyAndVisible()
{
    s_keyWindow = this;
    setHidden(false);
    if (m_visible)
        return;
    m_visible = true;
    if (!m_root) {
        layoutIfNeeded();
        return;
    }
    auto view = m_root->view();
    view->setFrame(bounds());
    if (view->superview().get() != this)
        insertSubview(view, 0);
    layoutIfNeeded();
    m_root->beginAppearanceTransition(true, false);
    m_root->endAppearanceTransition();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_root)
        return;
    auto old = m_root;
    std::shared_ptr<View> view;
    if (controller) {
        view = controller->view();
        view->setFrame(bounds());
    }
    if (m_visible) {
        if (old)
            beginTransition(view.get());
        if (old)
            old->beginAppearanceTransition(false, false);
        if (controller)
            controller->beginAppearanceTransition(true, false);
    }
    if (old && old->isViewLoaded() && old->view()->superview().get() == this)
        old->view()->removeFromSuperview();
    m_root = controller;
    // The root stays below whatever is presented or shown over it.
    if (view)
        insertSubview(view, 0);
    if (m_visible) {
        layoutIfNeeded();
        if (old)
            old->endAppearanceTransition();
        if (controller)
            controller->endAppearanceTransition();
    }
    dropFirstResponderIfGone();
    setNeedsDisplay();
}

void Window::pushPresented(std::shared_ptr<ViewController> controller)
{
    if (!controller || std::find(m_presented.begin(), m_presented.end(), controller) != m_presented.end())
        return;
    auto view = controller->view();
    view->setFrame(bounds());
    addSubview(view);
    m_presented.push_back(std::move(controller));
    // The screen covers the whole window: an input it covers is off the screen and gives up the keyboard.
    if (auto responder = firstResponder(); responder && !responder->isDescendantOf(view.get())) {
        if (!responder->resignFirstResponder() && firstResponder() == responder)
            setFirstResponder(nullptr);
    }
    setNeedsDisplay();
}

void Window::popPresented(ViewController* controller)
{
    auto it
        = std::find_if(m_presented.begin(), m_presented.end(), [controller](auto& c) { return c.get() == controller; });
    if (it == m_presented.end())
        return;
    auto kept = *it;
    m_presented.erase(it);
    if (kept->isViewLoaded() && kept->view()->superview().get() == this)
        kept->view()->removeFromSuperview();
    dropFirstResponderIfGone();
    setNeedsDisplay();
}

std::shared_ptr<ViewController> Window::frontViewController() const
{
    auto front = m_presented.empty() ? m_root : m_presented.back();
    while (front) {
        auto children = front->childrenOnScreen();
        if (children.empty())
            break;
        front = children.back();
    }
    return front;
}

bool Window::sendMotion(EventSubtype motion)
{
    for (ViewController* screen = frontViewController().get(); screen; screen = screen->parentViewController()) {
        if (!screen->canBecomeFirstResponder())
            continue;
        // Held while it handles the motion, which may push or pop screens.
        auto keep = screen->shared_from_this();
        screen->motionBegan(motion);
        screen->motionEnded(motion);
        return true;
    }
    return false;
}

bool Window::setFirstResponder(const std::shared_ptr<View>& view)
{
    auto old = m_firstResponder.lock();
    if (old == view)
        return true;
    if (view && (!view->canBecomeFirstResponder() || view->window() != this))
        return false;

    if (!view) {
        m_firstResponder.reset();
        // While one input hands over to another the keyboard stays up.
        if (!m_switchingResponder)
            hideKeyboard();
        return true;
    }

    if (old) {
        // The old one resigns through its own hook (a text field ends editing there); it may refuse.
        m_switchingResponder = true;
        bool resigned = old->resignFirstResponder();
        m_switchingResponder = false;
        if (!resigned && m_firstResponder.lock() == old)
            return false;
    }
    m_firstResponder = view;
    Keyboard::show();
    // Once the keyboard's observers have heard of it (a form may have grown its content for it).
    keepAboveKeyboard(*this, *view);
    return true;
}

void Window::dropFirstResponderIfGone()
{
    auto responder = m_firstResponder.lock();
    if (responder && responder->window() != this) {
        m_firstResponder.reset();
        hideKeyboard();
    }
}

void Window::layoutSubviews()
{
    if (m_root && m_root->isViewLoaded() && m_root->view()->superview().get() == this)
        m_root->view()->setFrame(bounds());
    for (auto& controller : m_presented) {
        if (controller->isViewLoaded())
            controller->view()->setFrame(bounds());
    }
    View::layoutSubviews();
}

// Views below the topmost presented screen are covered by it and never get touches.
std::shared_ptr<View> Window::hitTestTouch(Point location)
{
    View* stopAt = nullptr;
    if (!m_presented.empty() && m_presented.back()->isViewLoaded())
        stopAt = m_presented.back()->view().get();
    auto children = subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto& child = *it;
        auto frame = child->frame();
        auto bounds = child->bounds();
        Point local { location.x - frame.x() + bounds.x(), location.y - frame.y() + bounds.y() };
        if (auto hit = child->hitTest(local))
            return hit;
        if (child.get() == stopAt)
            break;
    }
    return nullptr;
}

bool Window::sendKeyDown(Key key, Point pointer)
{
    // A text input keeps its keys: Space types a space there, it doesn't page the form behind it.
    if (auto responder = firstResponder())
        return responder->keyDown(key);
    for (auto view = hitTestTouch(pointer); view; view = view->superview()) {
        if (view->keyDown(key))
            return true;
    }
    return false;
}

bool Window::touchRecognized() const
{
    return std::any_of(m_touchGestures.begin(), m_touchGestures.end(),
        [](auto& g) { return g->cancelsTouchesInView() && isRecognized(*g); });
}

foundation::Clock::TimePoint Window::Transition::end() const
{
    return start
        + std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(transitionSeconds));
}

bool Window::Transition::covers(const View& view) const
{
    if (wholeWindow)
        return true;
    auto moving = scope.lock();
    if (!moving)
        return false;
    for (auto* each = &view; each; each = each->superview().get()) {
        if (each == moving.get())
            return true;
    }
    return false;
}

void Window::beginTransition(View* scope)
{
    auto now = foundation::Clock::now();
    std::erase_if(m_transitions, [&](const Transition& each) {
        return (!each.wholeWindow && each.scope.expired()) || (!each.awaitsFrame && each.end() < now);
    });
    Transition transition;
    transition.wholeWindow = !scope || scope == this;
    if (!transition.wholeWindow)
        transition.scope = scope->weak_from_this();
    transition.start = std::max(now, m_lastTouchTime);
    m_transitions.push_back(transition);
    if (m_touchView && transition.covers(*m_touchView))
        cancelTouch();
}

void Window::framePresented()
{
    auto now = foundation::Clock::now();
    for (auto& transition : m_transitions) {
        if (transition.awaitsFrame) {
            transition.awaitsFrame = false;
            transition.start = std::max(transition.start, now);
        }
    }
}

foundation::Clock::TimePoint Window::touchableFrom() const
{
    auto from = foundation::Clock::now();
    for (auto& transition : m_transitions)
        from = std::max(from, transition.end());
    return from;
}

bool Window::inTransition(const View& view, foundation::Clock::TimePoint at) const
{
    return std::any_of(m_transitions.begin(), m_transitions.end(),
        [&](const Transition& each) { return at < each.end() && each.covers(view); });
}

void Window::cancelTouch()
{
    if (!m_touchView)
        return;
    auto target = std::move(m_touchView);
    auto recognizers = std::move(m_touchGestures);
    m_touchView = nullptr;
    m_touchGestures.clear();
    bool cancelled = m_touchCancelled;
    m_touchCancelled = false;
    Touch touch { m_touchLocation, foundation::Clock::now(), 1 };
    for (auto& recognizer : recognizers)
        recognizer->touchesCancelled(touch);
    if (!cancelled)
        target->touchesCancelled(touch);
}

void Window::sendTouchBegan(const Touch& touch)
{
    m_lastTouchTime = std::max(m_lastTouchTime, touch.timestamp);
    m_touchLocation = touch.location;
    m_touchGestures.clear();
    m_touchCancelled = false;
    m_touchView = hitTestTouch(touch.location);
    if (m_touchView && inTransition(*m_touchView, touch.timestamp))
        m_touchView = nullptr;
    if (!m_touchView)
        return;

    // A control's own tap wins over taps watched by its ancestors, as on the platform: a button inside a
    // view with a tap recogniser still fires.
    bool hitControl = dynamic_cast<Control*>(m_touchView.get()) != nullptr;
    for (auto* view = m_touchView.get(); view; view = view->superview().get()) {
        for (auto& recognizer : view->gestureRecognizers()) {
            if (!recognizer->isEnabled())
                continue;
            if (hitControl && view != m_touchView.get() && dynamic_cast<TapGestureRecognizer*>(recognizer.get()))
                continue;
            m_touchGestures.push_back(recognizer);
        }
    }

    auto target = m_touchView;
    for (auto& recognizer : std::vector(m_touchGestures))
        recognizer->touchesBegan(touch);
    target->touchesBegan(touch);
}

void Window::sendTouchMoved(const Touch& touch)
{
    if (!m_touchView)
        return;
    m_touchLocation = touch.location;
    auto target = m_touchView;
    for (auto& recognizer : std::vector(m_touchGestures))
        recognizer->touchesMoved(touch);
    if (m_touchCancelled)
        return;
    if (touchRecognized()) {
        m_touchCancelled = true;
        target->touchesCancelled(touch);
        return;
    }
    target->touchesMoved(touch);
}

void Window::sendTouchEnded(const Touch& touch)
{
    m_lastTouchTime = std::max(m_lastTouchTime, touch.timestamp);
    if (!m_touchView)
        return;
    auto target = std::move(m_touchView);
    auto recognizers = std::move(m_touchGestures);
    m_touchView = nullptr;
    m_touchGestures.clear();
    for (auto& recognizer : recognizers)
        recognizer->touchesEnded(touch);
    if (m_touchCancelled)
        return;
    if (std::any_of(recognizers.begin(), recognizers.end(),
            [](auto& g) { return g->cancelsTouchesInView() && isRecognized(*g); })) {
        target->touchesCancelled(touch);
        return;
    }
    target->touchesEnded(touch);
}

}
