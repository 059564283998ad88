#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/LayoutConstraint.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Window;
class GestureRecognizer;

struct Touch {
    Point location; // in window coordinates
    foundation::Clock::TimePoint timestamp;
    int tapCount { 1 };
    // A second finger down with the first (a pinch), in window coordinates.
    std::optional<Point> secondLocation;
};

// A drop shadow of a view's background shape, as a layer's shadow is set: the shape moved by the offset and
// blurred over the radius, in the colour at the opacity.
struct Shadow {
    Color color { Color::black() };
    Size offset { 0, -3 };
    double opacity { 0 };
    double radius { 3 };
};

// Keys that move through content rather than type text.
enum class Key { Up, Down, Left, Right, PageUp, PageDown, Home, End, Space };

// A scale about a view's centre, the part of the phone's affine transform that the app uses. It changes how
// the view and its subtree are painted, not its frame, layout or touches.
struct Transform {
    double scaleX { 1 };
    double scaleY { 1 };

    Transform scaled(double sx, double sy) const { return { scaleX * sx, scaleY * sy }; }
    bool isIdentity() const { return scaleX == 1 && scaleY == 1; }
    bool operator==(const Transform&) const = default;
};

// A rectangle on screen with subviews. A parent owns its children; a child points back without ownership.
class View : public std::enable_shared_from_this<View> {
public:
    View() = default;
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // A short class name for tests and snapshots ("Label", "Button"...).
    virtual const char* className() const { return "View"; }

    // Geometry. The frame is in the superview's coordinates; the bounds origin is the scroll offset.
    Rect frame() const { return m_frame; }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return { m_boundsOrigin.x, m_boundsOrigin.y, m_frame.width(), m_frame.height() }; }
    void setBoundsOrigin(Point origin);
    Point center() const { return { m_frame.midX(), m_frame.midY() }; }
    void setCenter(Point center);

    // Tree.
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, size_t index);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    bool isDescendantOf(const View* ancestor) const;
    // The window this view is in (through its superviews), or null.
    virtual Window* window() const;
    std::shared_ptr<View> viewWithTag(int tag); // itself or the first descendant, depth first

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Look.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& color);
    // Drawn under a view that has a background colour.
    const std::optional<Shadow>& shadow() const { return m_shadow; }
    void setShadow(std::optional<Shadow> shadow);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode) { m_contentMode = mode; }
    Transform transform() const { return m_transform; }
    void setTransform(const Transform& transform);

    // Touches.
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    // The deepest visible, interactive view under the point (in this view's bounds coordinates), or null.
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;
    virtual void touchesBegan(const Touch&) { }
    virtual void touchesMoved(const Touch&) { }
    virtual void touchesEnded(const Touch&) { }
    virtual void touchesCancelled(const Touch&) { }
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestures; }

    // Coordinates.
    Point convertPointToView(Point point, const View* other) const; // other null: window coordinates
    Point convertPointFromView(Point point, const View* other) const;
    Rect convertRectToView(const Rect& rect, const View* other) const;

    // Layout.
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews();
    virtual Size sizeThatFits(Size size) const { return m_frame.size; }
    void sizeToFit();
    void addConstraint(LayoutConstraint constraint);
    void removeAllConstraints();
    std::vector<LayoutConstraint>& constraints() { return m_constraints; }
    // Constraints held anywhere whose first item is this view are dropped from their holders.
    void removeConstraintsOnSelf();

    // Drawing. Backgrounds, borders and clipping are drawn by the painter; a view draws its own content here.
    virtual void draw(GraphicsContext&) { }
    void setNeedsDisplay();

    // Responder chain: text inputs become first responder (the window keeps which) to take typing.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder(); // false when it can't or is in no window
    virtual bool resignFirstResponder(); // asks the window to drop it; true when it is no longer first
    bool isFirstResponder() const;
    // Typing reaches the first responder through these (UTF-8 text, and the return and delete keys).
    virtual void insertText(const std::string&) { }
    virtual void deleteBackward() { }
    virtual void returnKey() { }
    // A key that types no text. The window offers it to the first responder (when that takes typing, to it
    // alone), else to the view under the pointer, then to their superviews in turn until one returns true.
    virtual bool keyDown(Key) { return false; }

    // Ends editing of the first responder inside this view (or this view itself). Returns true when none is left.
    virtual bool endEditing(bool force);

    // An overlay that stands in front of a screen with a way to close of its own (a sheet's 关闭, a popup's
    // 取消) is given that way here, on its outermost view: the desktop's back keys close the front-most such
    // overlay on show as its own cancel does, before they leave the screen. An empty action takes it back.
    void setCancelAction(std::function<void()> cancel) { m_cancelAction = std::move(cancel); }
    bool hasCancelAction() const { return static_cast<bool>(m_cancelAction); }
    // Closes the overlay its own way; false for a view without a cancel action.
    bool cancel();

    // Animations run on the main run loop's clock: the changes apply at once and the completion runs when
    // the duration has passed (with true), or at once when finishAll() is called.
    static void animate(
        double seconds, const std::function<void()>& changes, std::function<void(bool finished)> completion = {});
    static void finishAllAnimations();
    static size_t runningAnimationCount();

protected:
    virtual void didMoveToSuperview() { }
    virtual void didMoveToWindow() { }
    virtual void willRemoveSubview(View&) { }
    void notifyMovedToWindow();

private:
    void detachSubview(View& child, bool leavingWindow);

    Rect m_frame;
    Point m_boundsOrigin;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::weak_ptr<View> m_superview;
    int m_tag { 0 };
    bool m_hidden { false };
    double m_alpha { 1 };
    std::optional<Color> m_backgroundColor;
    bool m_clipsToBounds { false };
    double m_cornerRadius { 0 };
    double m_borderWidth { 0 };
    Color m_borderColor { Color::black() };
    std::optional<Shadow> m_shadow;
    ContentMode m_contentMode { ContentMode::ScaleToFill };
    Transform m_transform;
    bool m_userInteractionEnabled { true };
    bool m_needsLayout { true };
    std::vector<LayoutConstraint> m_constraints;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestures;
    std::function<void()> m_cancelAction;
};

// Makes a view of a class with a frame: auto label = ui::make<ui::Label>(ui::Rect(0, 0, 100, 20));
template<class T, class... Args>
std::shared_ptr<T> make(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}
