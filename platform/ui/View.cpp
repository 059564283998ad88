/*
 * Keeps a tree of views in which each parent owns its children through shared pointers and each
 * child points back weakly, with coordinates derived from frames and bounds origins as pure
 * translations. Moving a view between parents or windows sends didMoveToSuperview and then
 * notifyMovedToWindow, and a view leaving its window gives up first responder status for its
 * subtree. Layout is a layoutIfNeeded pass down the tree in which each view's constraints are
 * applied one at a time, each setting its first item's frame before the next is read. Animations
 * apply their changes at once and queue only the completion on the main run loop, where
 * finishAllAnimations can run it early.
 */
#include "platform/ui/View.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <map>
#include <optional>

namespace ui {

namespace {

    // Offset of a view's bounds coordinates from its root's bounds coordinates: frames are pure translations.
    Point offsetFromRoot(const View* view)
    {
        // The root itself adds nothing. A child at frame x 10 in a parent at frame x 20 with
        // bounds x 5, under the root, is 10 + 15 = 25 from the root.
        Point offset;
        for (const View* v = view; v;) {
            auto parent = v->superview();
            if (!parent)
                break;
            offset.x += v->frame().x() - v->bounds().x();
            offset.y += v->frame().y() - v->bounds().y();
            v = parent.get();
        }
        return offset;
    }

    const View* rootOf(const View* view)
    {
        const View* v = view;
        while (auto parent = v->superview())
            v = parent.get();
        return v;
    }

    // What the constraints of one layout pass said about one axis of one view.
    struct AxisValues {
        // Each slot holds the last constraint value that set it in the pass; slots left unset let
        // the current frame decide.
        std::optional<double> min;
        std::optional<double> max;
        std::optional<double> center;
        std::optional<double> size;

        // The origin and length from the two values that decide them; the current ones fill in the rest.
        std::pair<double, double> solve(double origin, double length) const
        {
            // A size wins, placed by min, else max, else center, else the current origin.
            if (size) {
                if (min)
                    return { *min, *size };
                if (max)
                    return { *max - *size, *size };
                if (center)
                    return { *center - *size / 2, *size };
                return { origin, *size };
            }
            // Without a size, two values decide both: min 10 with max 50, or min 10 with center
            // 30, gives origin 10 and length 40.
            if (min && max)
                return { *min, *max - *min };
            if (min && center)
                return { *min, 2 * (*center - *min) };
            if (max && center)
                return { 2 * *center - *max, 2 * (*max - *center) };
            // One value alone: min and center move the view keeping its length, while max
            // stretches it from the current origin; a max left of the origin gives a negative
            // length, which the caller clamps to 0.
            if (min)
                return { *min, length };
            if (max)
                return { origin, *max - origin };
            if (center)
                return { *center - length / 2, length };
            return { origin, length };
        }
    };

    struct ItemValues {
        AxisValues horizontal;
        AxisValues vertical;
    };

    // Every attribute not listed, including Top, Bottom, Baseline, Height and CenterY, counts as
    // vertical.
    bool isHorizontal(LayoutAttribute attribute)
    {
        switch (attribute) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Right:
        case LayoutAttribute::Leading:
        case LayoutAttribute::Trailing:
        case LayoutAttribute::Width:
        case LayoutAttribute::CenterX:
            return true;
        default:
            return false;
        }
    }

    double valueOf(const Rect& rect, LayoutAttribute attribute)
    {
        switch (attribute) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Leading:
            return rect.minX();
        case LayoutAttribute::Right:
        case LayoutAttribute::Trailing:
            return rect.maxX();
        case LayoutAttribute::Top:
            return rect.minY();
        case LayoutAttribute::Bottom:
        // Baseline is read as the bottom edge.
        case LayoutAttribute::Baseline:
            return rect.maxY();
        case LayoutAttribute::Width:
            return rect.width();
        case LayoutAttribute::Height:
            return rect.height();
        case LayoutAttribute::CenterX:
            return rect.midX();
        case LayoutAttribute::CenterY:
            return rect.midY();
        // NotAnAttribute reads as 0.
        case LayoutAttribute::NotAnAttribute:
            break;
        }
        return 0;
    }

    std::optional<double>& slotFor(AxisValues& axis, LayoutAttribute attribute)
    {
        switch (attribute) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Leading:
        case LayoutAttribute::Top:
            return axis.min;
        case LayoutAttribute::Right:
        case LayoutAttribute::Trailing:
        case LayoutAttribute::Bottom:
        case LayoutAttribute::Baseline:
            return axis.max;
        case LayoutAttribute::CenterX:
        case LayoutAttribute::CenterY:
            return axis.center;
        // Width, Height and anything not listed fill the size slot.
        default:
            return axis.size;
        }
    }

    void applyConstraints(const std::vector<LayoutConstraint>& constraints)
    {
        // Values gather per view for this call only, so two constraints on one axis combine, and a
        // later one on the same slot replaces the earlier.
        std::map<View*, ItemValues> values;
        for (auto& constraint : constraints) {
            auto first = constraint.firstItem.lock();
            // Constraints whose first item is gone or that name no attribute are skipped.
            if (!first || constraint.firstAttribute == LayoutAttribute::NotAnAttribute)
                continue;
            auto container = first->superview();
            double value = constraint.constant;
            auto second = constraint.secondItem.lock();
            if (second && constraint.secondAttribute != LayoutAttribute::NotAnAttribute) {
                // Positions are compared in the first item's superview coordinates.
                if (!container && constraint.secondAttribute != LayoutAttribute::Width
                    && constraint.secondAttribute != LayoutAttribute::Height)
                    continue;
                // With no superview only a width or height reaches here, and that is the same in
                // root coordinates.
                Rect rect = second->convertRectToView(second->bounds(), container.get());
                // The multiplier scales only the second item's value: a width of 0.5 × a 200-wide
                // view plus 10 gives 110.
                value = valueOf(rect, constraint.secondAttribute) * constraint.multiplier + constraint.constant;
            } else if (constraint.firstAttribute != LayoutAttribute::Width
                && constraint.firstAttribute != LayoutAttribute::Height) {
                // With no second item only a width or height constant is used; a position with
                // nothing to measure from is skipped.
                continue;
            }

            auto& item = values[first.get()];
            bool horizontal = isHorizontal(constraint.firstAttribute);
            AxisValues& axis = horizontal ? item.horizontal : item.vertical;
            slotFor(axis, constraint.firstAttribute) = value;

            // Applied at once, so that later constraints see this item where it now is.
            Rect frame = first->frame();
            if (horizontal) {
                auto [x, width] = axis.solve(frame.x(), frame.width());
                frame.origin.x = x;
                // Lengths below 0 become 0.
                frame.size.width = std::max(0.0, width);
            } else {
                auto [y, height] = axis.solve(frame.y(), frame.height());
                frame.origin.y = y;
                frame.size.height = std::max(0.0, height);
            }
            // setFrame marks the view for layout when its size changed.
            first->setFrame(frame);
        }
    }

    // Animations in flight. A completion whose timer or posted work the run loop dropped (a reset between
    // tests) is dropped with it: its token has gone.
    struct PendingAnimation {
        // Matched by completeAnimation to find its entry.
        uint64_t id;
        std::function<void(bool)> completion;
        std::weak_ptr<void> token;
        // Kept so finishAllAnimations can invalidate it; null for a zero-length animation, which
        // is posted instead.
        std::shared_ptr<foundation::Timer> timer;
    };

    std::vector<PendingAnimation>& pendingAnimations()
    {
        // Allocated once and never deleted; each access first drops entries whose token has
        // expired.
        static auto* pending = new std::vector<PendingAnimation>;
        std::erase_if(*pending, [](auto& animation) { return animation.token.expired(); });
        return *pending;
    }

    void completeAnimation(uint64_t id)
    {
        auto& pending = pendingAnimations();
        auto found = std::find_if(pending.begin(), pending.end(), [id](auto& animation) { return animation.id == id; });
        if (found == pending.end())
            return;
        // Taken out and erased before it runs, so a completion that starts or finishes animations
        // sees a list without this one. An id that is not found has already completed through
        // finishAllAnimations.
        auto completion = std::move(found->completion);
        pending.erase(found);
        if (completion)
            completion(true);
    }

}

View::View(const Rect& frame)
    : m_frame(frame)
{
}

// A recogniser that outlives its view must not point at it.
View::~View()
{
    for (auto& recognizer : m_gestures)
        recognizer->m_view = nullptr;
}

void View::setFrame(const Rect& frame)
{
    // An unchanged frame does nothing; only a size change needs layout, while a move needs only a
    // redraw.
    if (frame == m_frame)
        return;
    bool resized = frame.size != m_frame.size;
    m_frame = frame;
    if (resized)
        setNeedsLayout();
    setNeedsDisplay();
}

void View::setBoundsOrigin(Point origin)
{
    if (origin == m_boundsOrigin)
        return;
    m_boundsOrigin = origin;
    setNeedsDisplay();
}

void View::setCenter(Point center)
{
    // Keeps the size and moves the origin so the frame's middle sits at center.
    setFrame({ center.x - m_frame.width() / 2, center.y - m_frame.height() / 2, m_frame.width(), m_frame.height() });
}

void View::insertSubview(std::shared_ptr<View> view, size_t index)
{
    // A view cannot hold itself or one of its ancestors.
    if (!view || isDescendantOf(view.get()))
        return;
    auto oldParent = view->superview();
    // Reordering within this view sends no notifications; only the position changes.
    if (oldParent.get() == this) {
        auto found = std::find(m_subviews.begin(), m_subviews.end(), view);
        // The erase shifts later entries down: moving a to index 3 in [a, b, c] inserts at 2 and
        // gives [b, c, a].
        if (static_cast<size_t>(found - m_subviews.begin()) < index)
            --index;
        m_subviews.erase(found);
        m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
        setNeedsDisplay();
        return;
    }
    Window* oldWindow = view->window();
    Window* newWindow = window();
    if (oldParent)
        oldParent->detachSubview(*view, newWindow != oldWindow);
    // An index past the end appends.
    m_subviews.insert(m_subviews.begin() + std::min(index, m_subviews.size()), view);
    view->m_superview = weak_from_this();
    // A view that added subviews in its own constructor could not name itself their parent then (nothing
    // owned it yet); now that it is owned and placed, it does.
    for (auto& child : view->m_subviews) {
        if (!child->m_superview.lock())
            child->m_superview = view;
    }
    // The superview notice comes before the window notice, which reaches the whole subtree.
    view->didMoveToSuperview();
    if (newWindow != oldWindow)
        view->notifyMovedToWindow();
    setNeedsLayout();
    setNeedsDisplay();
}

// Takes a child out of the list; the caller sends the notifications. A child that leaves its window takes
// the first responder status of anything inside it along.
void View::detachSubview(View& child, bool leavingWindow)
{
    // The responder is cleared through the window directly, without asking it, since the child
    // leaves either way.
    if (Window* w = leavingWindow ? window() : nullptr) {
        auto responder = w->firstResponder();
        if (responder && responder->isDescendantOf(&child))
            w->setFirstResponder(nullptr);
    }
    // willRemoveSubview runs while the child is still listed and still has this view as its
    // superview.
    willRemoveSubview(child);
    std::erase_if(m_subviews, [&](auto& subview) { return subview.get() == &child; });
    child.m_superview.reset();
    setNeedsDisplay();
}

void View::addSubview(std::shared_ptr<View> view) { insertSubview(std::move(view), m_subviews.size()); }

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling)
{
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == sibling; });
    // A sibling that is not found gives the end, so the view goes on top.
    insertSubview(std::move(view), found - m_subviews.begin());
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling)
{
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == sibling; });
    // Not found, the view goes on top here as well.
    size_t index = found == m_subviews.end() ? m_subviews.size() : (found - m_subviews.begin()) + 1;
    insertSubview(std::move(view), index);
}

void View::removeFromSuperview()
{
    auto parent = superview();
    if (!parent)
        return;
    // Keeps this view alive until it has heard that it left, even when the parent held the last reference.
    auto self = weak_from_this().lock();
    Window* oldWindow = window();
    // A view in a window clears first responder inside itself on leaving; the window notice is
    // sent only if there was a window.
    parent->detachSubview(*this, oldWindow != nullptr);
    didMoveToSuperview();
    if (oldWindow)
        notifyMovedToWindow();
}

void View::bringSubviewToFront(const View* view)
{
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == view; });
    if (found == m_subviews.end())
        return;
    // Moved to the end, which is drawn over the others and hit-tested first.
    std::rotate(found, found + 1, m_subviews.end());
    setNeedsDisplay();
}

void View::sendSubviewToBack(const View* view)
{
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == view; });
    if (found == m_subviews.end())
        return;
    // Moved to the start, behind the others.
    std::rotate(m_subviews.begin(), found, found + 1);
    setNeedsDisplay();
}

// A view counts as its own descendant; null is no view's ancestor.
bool View::isDescendantOf(const View* ancestor) const
{
    if (!ancestor)
        return false;
    if (ancestor == this)
        return true;
    for (auto parent = superview(); parent; parent = parent->superview()) {
        if (parent.get() == ancestor)
            return true;
    }
    return false;
}

Window* View::window() const
{
    // Each view defers to its superview; in this body a root has no window.
    auto parent = superview();
    return parent ? parent->window() : nullptr;
}

std::shared_ptr<View> View::viewWithTag(int tag)
{
    // Depth first, this view before its subviews and those in list order; the first match wins.
    if (m_tag == tag)
        return weak_from_this().lock();
    for (auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    setNeedsDisplay();
}

void View::setAlpha(double alpha)
{
    // Clamped to the range 0 to 1 before comparing, so repeated out-of-range values change
    // nothing.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    setNeedsDisplay();
}

void View::setTransform(const Transform& transform)
{
    if (transform == m_transform)
        return;
    m_transform = transform;
    setNeedsDisplay();
}

void View::setBackgroundColor(std::optional<Color> color)
{
    m_backgroundColor = color;
    setNeedsDisplay();
}

void View::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    setNeedsDisplay();
}

void View::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    setNeedsDisplay();
}

void View::setBorderWidth(double width)
{
    m_borderWidth = width;
    setNeedsDisplay();
}

void View::setBorderColor(const Color& color)
{
    m_borderColor = color;
    setNeedsDisplay();
}

void View::setShadow(std::optional<Shadow> shadow)
{
    m_shadow = std::move(shadow);
    setNeedsDisplay();
}

std::shared_ptr<View> View::hitTest(Point point)
{
    // Hidden, nearly transparent (alpha 0.01 or less) or non-interactive views keep their whole
    // subtree from touches.
    if (m_hidden || m_alpha <= 0.01 || !m_userInteractionEnabled || !pointInside(point))
        return nullptr;
    // A copy: a subclass's hit test may change the tree.
    auto subviews = m_subviews;
    // The last child, front-most, is tried first.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        auto& child = *it;
        // Into the child's bounds coordinates: a point (30, 40) over a child with frame origin
        // (10, 10) and bounds origin (0, 5) becomes (20, 35).
        Point local { point.x - child->m_frame.x() + child->m_boundsOrigin.x,
            point.y - child->m_frame.y() + child->m_boundsOrigin.y };
        if (auto hit = child->hitTest(local))
            return hit;
    }
    // No child took the point, so this view does.
    return weak_from_this().lock();
}

bool View::pointInside(Point point) const { return bounds().contains(point); }

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recogniser belongs to one view at a time, so it is taken off its previous one.
    if (recognizer->m_view && recognizer->m_view != this) {
        auto& others = recognizer->m_view->m_gestures;
        others.erase(std::remove(others.begin(), others.end(), recognizer), others.end());
    }
    recognizer->m_view = this;
    // Adding one twice keeps a single entry.
    if (std::find(m_gestures.begin(), m_gestures.end(), recognizer) == m_gestures.end())
        m_gestures.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    // Only this view's own recognisers are removed.
    if (!recognizer || recognizer->m_view != this)
        return;
    auto kept = recognizer; // the argument may be one of the elements erased
    kept->m_view = nullptr;
    std::erase(m_gestures, kept);
}

// Views in different trees are each taken in their own root's coordinates, which for views in a window are
// window coordinates.
Point View::convertPointToView(Point point, const View* other) const
{
    // Both offsets lead to the root, so their difference carries a point across: from an offset of
    // 25 to one of 5, x grows by 20.
    Point from = offsetFromRoot(this);
    Point to = other ? offsetFromRoot(other) : Point {};
    if (!other) {
        // Window coordinates: the root's bounds origin is the window's own, normally zero.
        Rect rootBounds = rootOf(this)->bounds();
        to = { rootBounds.x(), rootBounds.y() };
    }
    return { point.x + from.x - to.x, point.y + from.y - to.y };
}

Point View::convertPointFromView(Point point, const View* other) const
{
    // The reverse of converting from the other view into this one.
    if (other)
        return other->convertPointToView(point, this);
    Rect rootBounds = rootOf(this)->bounds();
    Point offset = offsetFromRoot(this);
    // The inverse of converting to window coordinates.
    return { point.x + rootBounds.x() - offset.x, point.y + rootBounds.y() - offset.y };
}

Rect View::convertRectToView(const Rect& rect, const View* other) const
{
    // Only the origin moves; the size is kept.
    Point origin = convertPointToView(rect.origin, other);
    return { origin.x, origin.y, rect.width(), rect.height() };
}

// Only a flag; the next layoutIfNeeded acts on it.
void View::setNeedsLayout() { m_needsLayout = true; }

// A view that holds constraints lays out on every pass: their constants are changed in place, unseen.
void View::layoutIfNeeded()
{
    // Held so that layout which removes this view from its parent does not free it mid-pass.
    auto self = weak_from_this().lock();
    if (m_needsLayout || !m_constraints.empty()) {
        m_needsLayout = false;
        layoutSubviews();
    }
    // A copy, since layout may add or remove subviews.
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->layoutIfNeeded();
}

// Constraints held here may name any views, not only this one or its children.
void View::layoutSubviews() { applyConstraints(m_constraints); }

void View::sizeToFit()
{
    // The origin stays; the size is what sizeThatFits offers for the current size.
    Size size = sizeThatFits(m_frame.size);
    setFrame({ m_frame.x(), m_frame.y(), size.width, size.height });
}

void View::addConstraint(LayoutConstraint constraint)
{
    m_constraints.push_back(std::move(constraint));
    // Applied on the next layout pass, not now.
    setNeedsLayout();
}

void View::removeAllConstraints()
{
    m_constraints.clear();
    setNeedsLayout();
}

void View::removeConstraintsOnSelf()
{
    // Searches the whole tree from the root, since any view may hold a constraint on this one;
    // only constraints whose first item is this view are removed.
    std::function<void(View&)> visit = [&](View& holder) {
        auto removed = std::erase_if(holder.m_constraints, [this](auto& constraint) {
            auto first = constraint.firstItem.lock();
            return first.get() == this;
        });
        // A holder that lost constraints lays out again.
        if (removed)
            holder.setNeedsLayout();
        for (auto& subview : holder.m_subviews)
            visit(*subview);
    };
    visit(*const_cast<View*>(rootOf(this)));
}

void View::setNeedsDisplay()
{
    // One window-wide flag; a view outside a window has nothing to mark.
    if (auto* w = window())
        w->setNeedsDisplayFlag(true);
}

bool View::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    Window* w = window();
    if (!w)
        return false;
    // Already first responder succeeds without going through the window.
    if (w->firstResponder().get() == this)
        return true;
    // The window decides, and its answer is the result.
    return w->setFirstResponder(shared_from_this());
}

bool View::resignFirstResponder()
{
    Window* w = window();
    // A view that is not first responder has nothing to give up.
    if (!w || w->firstResponder().get() != this)
        return true;
    w->setFirstResponder(nullptr);
    // True only if the window let it go.
    return w->firstResponder().get() != this;
}

bool View::isFirstResponder() const
{
    Window* w = window();
    return w && w->firstResponder().get() == this;
}

bool View::cancel()
{
    if (!m_cancelAction)
        return false;
    // The action may take this view's last owner with it.
    auto keep = weak_from_this().lock();
    // A copy, since the action may replace or clear m_cancelAction while it runs.
    auto action = m_cancelAction;
    action();
    return true;
}

bool View::endEditing(bool force)
{
    Window* w = window();
    if (!w)
        return true;
    auto responder = w->firstResponder();
    // Nothing inside this view holds first responder status.
    if (!responder || !responder->isDescendantOf(this))
        return true;
    // A refused resign is overridden only when forced, by clearing the responder directly.
    if (!responder->resignFirstResponder() && force)
        w->setFirstResponder(nullptr);
    responder = w->firstResponder();
    // True when no first responder is left inside this view.
    return !responder || !responder->isDescendantOf(this);
}

void View::notifyMovedToWindow()
{
    auto self = weak_from_this().lock();
    // This view first, then each subview, over a copy of the list.
    didMoveToWindow();
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->notifyMovedToWindow();
}

void View::animate(double seconds, const std::function<void()>& changes, std::function<void(bool finished)> completion)
{
    // Ids count up from 1 and identify an entry for completeAnimation.
    static uint64_t nextId = 1;
    // The changes take effect at once; only the completion waits for the duration.
    if (changes)
        changes();
    uint64_t id = nextId++;
    // The token lives only in the scheduled closure while the entry holds it weakly, so a dropped
    // timer or post takes the entry with it.
    auto token = std::make_shared<int>(0);
    PendingAnimation animation { id, std::move(completion), token, nullptr };
    auto& loop = foundation::RunLoop::main();
    if (seconds > 0) {
        auto duration = std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(seconds));
        animation.timer
            = loop.scheduleTimer(duration, false, [id, token](foundation::Timer&) { completeAnimation(id); });
    } else {
        // Zero or negative durations complete on a later turn of the run loop, never inside this
        // call.
        loop.post([id, token] { completeAnimation(id); });
    }
    pendingAnimations().push_back(std::move(animation));
}

// Completions that start new animations are finished too, up to a bound that stops a repeating one.
void View::finishAllAnimations()
{
    for (int round = 0; round < 100; ++round) {
        // The list is taken out and emptied, so completions that start animations add to a fresh
        // list for the next round.
        auto pending = std::move(pendingAnimations());
        pendingAnimations().clear();
        if (pending.empty())
            return;
        for (auto& animation : pending) {
            // Timers are stopped before any completion runs, so none fires later for an animation
            // already finished.
            if (animation.timer)
                animation.timer->invalidate();
        }
        for (auto& animation : pending) {
            // Completions report finished as true here, as they do when their timer fires.
            if (animation.completion)
                animation.completion(true);
        }
    }
}

// Expired entries are dropped before counting.
size_t View::runningAnimationCount() { return pendingAnimations().size(); }

}
