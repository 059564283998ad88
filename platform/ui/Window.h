#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace ui {

class ViewController;

// The app's one window: the root screen's view fills it, presented screens stand above it, and it keeps
// the first responder (a window that goes takes that one's keyboard down with it). Screen size is 375 x 667
// points unless set.
class Window : public View {
public:
    explicit Window(const Rect& frame = Rect(0, 0, 375, 667));
    ~Window() override;

    const char* className() const override { return "Window"; }
    Window* window() const override { return const_cast<Window*>(this); }

    // The key window (the last one made key), or null.
    static Window* keyWindow();
    void makeKeyAndVisible();
    // Whether makeKeyAndVisible was called: screens in a visible window get the appearance calls.
    bool isVisible() const { return m_visible; }

    std::shared_ptr<ViewController> rootViewController() const { return m_root; }
    // Replacing the root sends the old root's disappear calls and the new root's appear calls.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Presented screens, bottom to top; the top one gets touches.
    const std::vector<std::shared_ptr<ViewController>>& presentedStack() const { return m_presented; }
    void pushPresented(std::shared_ptr<ViewController> controller); // used by ViewController::present...
    void popPresented(ViewController* controller);

    std::shared_ptr<View> firstResponder() const { return m_firstResponder.lock(); }
    // Used by View::becomeFirstResponder/resignFirstResponder; a change posts the keyboard notifications.
    bool setFirstResponder(const std::shared_ptr<View>& view);

    // The main screen's size (the key window's, else 375 x 667).
    static Size screenSize();
    // Device pixels per point on the main screen: 2, as on the phone, unless the host window that shows the
    // app says otherwise. Pictures fetched for a view are decoded for its size at this scale.
    static double screenScale();
    static void setScreenScale(double scale);

    // Delivers a touch in window coordinates: hit testing, gesture recognisers, then the view.
    void sendTouchBegan(const Touch& touch);
    void sendTouchMoved(const Touch& touch);
    void sendTouchEnded(const Touch& touch);
    // The view the touch under way went down on, as hit testing found it; null between touches.
    std::shared_ptr<View> touchedView() const { return m_touchView; }
    // Delivers a key that types no text (see View::keyDown): to the first responder alone when there is one,
    // else to the view under the pointer (window coordinates) and up its superviews. True when one took it.
    bool sendKeyDown(Key key, Point pointer);

    // Delivers a motion (began, then ended) to the front screen that can become first responder: the top
    // presented screen or the root, followed down through the screens on screen to the front one, then back
    // up its containers. True when a screen took it.
    bool sendMotion(EventSubtype motion);
    // A screen coming or going (a push or a pop, a presentation or a dismissal, an alert or a sheet shown or
    // closed, a new root, a web view's new page) moves in over transitionSeconds on the phone, and takes no
    // touch meanwhile: the second tap of a double tap then never lands on the screen the first one brought. Here
    // the change is made at once, and the window refuses a touch that begins on the moving screen (scope, or the
    // whole window when none is given) before the transition's end; what stands beside it (a card put on the
    // window) takes touches as ever. A touch under way on the moving screen when its transition begins is
    // cancelled: it was aimed at what is no longer in front.
    // The transition starts at the latest touch the window has seen, or now if that is later, or at the first
    // frame shown after it (framePresented) if that is later still: a tap the host could not read while it
    // drew the new screen still falls inside it. Touches carry their instant, so the rule needs no timer.
    static constexpr double transitionSeconds = 0.35;
    void beginTransition(View* scope = nullptr);
    // The host has shown a frame.
    void framePresented();
    // The first instant at which a touch beginning anywhere would be taken: now, or the end of the transitions
    // under way.
    foundation::Clock::TimePoint touchableFrom() const;

    // The screen in front: the deepest on-screen child of the top presented screen, else of the root.
    std::shared_ptr<ViewController> frontViewController() const;

    // Repaint bookkeeping: views mark the window dirty when they change.
    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplayFlag(bool dirty) { m_needsDisplay = dirty; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ViewController> m_root;
    std::vector<std::shared_ptr<ViewController>> m_presented;
    std::weak_ptr<View> m_firstResponder;
    std::shared_ptr<View> hitTestTouch(Point location);
    bool touchRecognized() const;
    void dropFirstResponderIfGone();

    struct Transition {
        std::weak_ptr<View> scope; // expired with a scope given: the transition is over
        bool wholeWindow { false };
        foundation::Clock::TimePoint start;
        bool awaitsFrame { true };
        foundation::Clock::TimePoint end() const;
        bool covers(const View& view) const;
    };
    // Whether a touch beginning at that instant on the view is refused.
    bool inTransition(const View& view, foundation::Clock::TimePoint at) const;
    void cancelTouch();

    foundation::Clock::TimePoint m_lastTouchTime {};
    std::vector<Transition> m_transitions;
    Point m_touchLocation {};
    std::shared_ptr<View> m_touchView;
    std::vector<std::shared_ptr<GestureRecognizer>> m_touchGestures;
    bool m_touchCancelled { false };
    bool m_switchingResponder { false };
    bool m_visible { false };
    bool m_needsDisplay { true };
};

}
