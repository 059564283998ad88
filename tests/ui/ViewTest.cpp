/*
 * Checks the view tree: hit testing, coordinate conversion, subview order and reparenting,
 * window-entry notices, first-responder status, display dirtiness, layout passes and the shared
 * animation queue. Most tests build their own views with make<> and check only what those views
 * report. Animations are static state driven by foundation::Clock and the main RunLoop. So the
 * ViewAnimation fixture finishes any leftover animations and pins the clock before each test, and
 * its advance helper moves time and then drains the loop so that due completions fire.
 */
#include "platform/ui/View.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace ui;

namespace {

// Root 200 x 200 with two overlapping children; "b" is in front and has a child of its own.
struct HitTree {
    // Added in the order a, b, overhang, so b stands in front of a. In root coordinates a covers
    // 10..110 and b covers 50..150 on both axes.
    std::shared_ptr<View> root = make<View>(Rect(0, 0, 200, 200));
    std::shared_ptr<View> a = make<View>(Rect(10, 10, 100, 100));
    std::shared_ptr<View> b = make<View>(Rect(50, 50, 100, 100));
    // Inside b at b-local 10..30, which is root 60..80. So (65,65) lands on inner, while (55,55)
    // is on b but beside inner.
    std::shared_ptr<View> inner = make<View>(Rect(10, 10, 20, 20));
    // Reaches past the root's right edge.
    std::shared_ptr<View> overhang = make<View>(Rect(180, 150, 60, 30));

    // Subviews added later are in front, which is why b wins over a where they overlap.
    HitTree()
    {
        root->addSubview(a);
        root->addSubview(b);
        b->addSubview(inner);
        root->addSubview(overhang);
    }

    // Turns a hit result into a name so a failure message is readable. A null result reads "none",
    // and names.at throws for any view that is not part of this tree.
    std::string nameOf(const std::shared_ptr<View>& view) const
    {
        std::map<View*, std::string> names { { root.get(), "root" }, { a.get(), "a" }, { b.get(), "b" },
            { inner.get(), "inner" }, { overhang.get(), "overhang" } };
        return view ? names.at(view.get()) : "none";
    }
};

}

// Each case builds a fresh tree, applies its optional change, then hit-tests the root. For
// example, (190,20) misses a (x up to 110), b (x up to 150) and overhang (y 150..180), so the root
// itself is hit.
TEST(ViewHitTest, PicksTheDeepestVisibleInteractiveView)
{
    struct Case {
        const char* name;
        std::function<void(HitTree&)> change;
        Point point;
        const char* expected;
    };
    // The two alpha cases place the cutoff for skipping a view between 0.01 and 0.02. The two
    // overhang cases show that the part of a child outside its parent's bounds takes no hit:
    // (210,160) is inside overhang's frame but beyond the root's width of 200.
    const Case cases[] = {
        { "front-most sibling wins", {}, { 55, 55 }, "b" },
        { "only the back sibling there", {}, { 20, 20 }, "a" },
        { "deepest view", {}, { 65, 65 }, "inner" },
        { "empty area is the root", {}, { 190, 20 }, "root" },
        { "outside the root", {}, { 250, 20 }, "none" },
        { "brought to front", [](HitTree& t) { t.root->bringSubviewToFront(t.a.get()); }, { 55, 55 }, "a" },
        { "sent to back", [](HitTree& t) { t.root->sendSubviewToBack(t.b.get()); }, { 55, 55 }, "a" },
        { "hidden view is skipped", [](HitTree& t) { t.b->setHidden(true); }, { 55, 55 }, "a" },
        { "nearly transparent view is skipped", [](HitTree& t) { t.b->setAlpha(0.01); }, { 55, 55 }, "a" },
        { "faint but visible view is hit", [](HitTree& t) { t.b->setAlpha(0.02); }, { 55, 55 }, "b" },
        { "no interaction skips the subtree", [](HitTree& t) { t.b->setUserInteractionEnabled(false); }, { 65, 65 },
            "a" },
        { "child without interaction leaves its parent", [](HitTree& t) { t.inner->setUserInteractionEnabled(false); },
            { 65, 65 }, "b" },
        { "part of a child inside the parent", {}, { 190, 160 }, "overhang" },
        { "part of a child outside the parent", {}, { 210, 160 }, "none" },
        { "scrolled parent",
            [](HitTree& t) {
                // A bounds origin of (0,10) scrolls b's content up by 10. (65,55) is b-local
                // (15,5), plus the origin gives (15,15), which is inside inner's 10..30.
                t.b->setBoundsOrigin({ 0, 10 });
            },
            { 65, 55 }, "inner" },
    };
    for (auto& c : cases) {
        // A fresh tree per case keeps one case's change from reaching the next.
        HitTree tree;
        if (c.change)
            c.change(tree);
        EXPECT_EQ(tree.nameOf(tree.root->hitTest(c.point)), c.expected) << c.name;
    }
}

// A nullptr target or source means window coordinates. Sibling conversions go through the common
// ancestor outer, where inner's origin is (5+30, 5-15+40) = (35,30).
TEST(ViewCoordinates, ConvertBetweenNestedScrolledAndSiblingViews)
{
    auto window = make<Window>();
    auto outer = make<View>(Rect(10, 20, 300, 300));
    auto scrolled = make<View>(Rect(5, 5, 200, 200));
    auto inner = make<View>(Rect(30, 40, 50, 50));
    auto sibling = make<View>(Rect(100, 100, 50, 50));
    window->addSubview(outer);
    outer->addSubview(scrolled);
    scrolled->addSubview(inner);
    outer->addSubview(sibling);
    // Scrolling by 15 shifts every child of scrolled up by 15 in outer's space, but sibling is not
    // affected.
    scrolled->setBoundsOrigin({ 0, 15 });

    // inner's origin in the window: 10 + 5 + 30, 20 + 5 - 15 + 40.
    EXPECT_EQ(inner->convertPointToView({ 0, 0 }, nullptr), (Point { 45, 50 }));
    EXPECT_EQ(inner->convertPointFromView({ 45, 50 }, nullptr), (Point { 0, 0 }));
    // Sibling sits at (100,100) in outer, so a point on inner moves by its (35,30) offset minus
    // 100 on each axis.
    EXPECT_EQ(inner->convertPointToView({ 1, 2 }, sibling.get()), (Point { 1 + 35 - 100, 2 + 30 - 100 }));
    EXPECT_EQ(sibling->convertPointFromView({ 1, 2 }, inner.get()), (Point { 1 + 35 - 100, 2 + 30 - 100 }));
    // A rect keeps its size and only its origin converts.
    EXPECT_EQ(inner->convertRectToView(inner->bounds(), outer.get()), Rect(35, 30, 50, 50));
    // Converting a point into the view it comes from leaves it unchanged.
    EXPECT_EQ(outer->convertPointToView({ 7, 8 }, outer.get()), (Point { 7, 8 }));
}

// Adding a view elsewhere takes it out of its old parent first, so it is never listed twice.
TEST(ViewTree, AddingAViewThatHasASuperviewMovesIt)
{
    auto first = make<View>();
    auto second = make<View>();
    auto child = make<View>();
    first->addSubview(child);
    second->addSubview(child);
    EXPECT_TRUE(first->subviews().empty());
    ASSERT_EQ(second->subviews().size(), 1u);
    EXPECT_EQ(child->superview(), second);

    // Adding again brings it to the front.
    auto other = make<View>();
    second->addSubview(other);
    // Re-adding a present child moves it to the end of subviews, the front, without adding a
    // second entry.
    second->addSubview(child);
    EXPECT_EQ(second->subviews().back(), child);
    EXPECT_EQ(second->subviews().size(), 2u);
}

// A view that builds its parts in its constructor, where nothing owns it yet.
class BuiltInConstructor : public View {
public:
    // Adds part while the view is still being built. The test below checks that once the view is
    // owned by a shared_ptr and placed, part's superview() is that same pointer and its window()
    // is the window.
    BuiltInConstructor()
    {
        part = make<View>(Rect(0, 0, 10, 10));
        addSubview(part);
    }
    std::shared_ptr<View> part;
};

TEST(ViewTree, PartsAddedInAConstructorKnowTheirParentOncePlaced)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    auto built = std::make_shared<BuiltInConstructor>();
    window->addSubview(built);
    EXPECT_EQ(built->part->superview(), built);
    EXPECT_EQ(built->part->window(), window.get());
    EXPECT_TRUE(built->part->isDescendantOf(window.get()));
}

// insertSubviewBelow/Above place relative to a sibling, and insertSubview with an existing child
// moves it to the index given.
TEST(ViewTree, InsertsAtPositionsAndRefusesCycles)
{
    auto root = make<View>();
    auto a = make<View>(), b = make<View>(), c = make<View>(), d = make<View>();
    root->addSubview(a);
    root->addSubview(b);
    // c below b gives a, c, b. Then d above a gives a, d, c, b.
    root->insertSubviewBelow(c, b.get());
    root->insertSubviewAbove(d, a.get());
    std::vector<std::shared_ptr<View>> expected { a, d, c, b };
    EXPECT_EQ(root->subviews(), expected);

    root->insertSubview(b, 0);
    expected = { b, a, d, c };
    EXPECT_EQ(root->subviews(), expected);

    // Both additions are refused: a stays childless and root stays without a superview.
    a->addSubview(root); // an ancestor cannot become a child
    a->addSubview(a);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(root->superview(), nullptr);
}

// After the local pointer is dropped, the parent's subviews hold the last strong reference to
// child. Removing child from its superview therefore frees it, and a tag search from the root can
// no longer reach the grandchild.
TEST(ViewTree, RemovedViewIsFreedUnlessHeldAndTagsFollow)
{
    auto root = make<View>();
    auto child = make<View>();
    auto grandchild = make<View>();
    grandchild->setTag(7);
    root->addSubview(child);
    child->addSubview(grandchild);
    EXPECT_EQ(root->viewWithTag(7), grandchild);
    EXPECT_TRUE(grandchild->isDescendantOf(root.get()));

    std::weak_ptr<View> weakChild = child;
    child.reset();
    root->subviews().front()->removeFromSuperview();
    EXPECT_TRUE(weakChild.expired());
    EXPECT_EQ(root->viewWithTag(7), nullptr);
    EXPECT_EQ(grandchild->superview(), nullptr);
}

namespace {

// Logs each didMoveToWindow with whether a window was present. Its editable flag lets one class
// serve as both a field that can take first-responder status and a view that cannot.
class WindowWatcher : public View {
public:
    using View::View;
    std::vector<bool> inWindow; // one entry per notification: whether it had a window then
    bool canBecomeFirstResponder() const override { return editable; }
    bool editable { false };

protected:
    void didMoveToWindow() override { inWindow.push_back(window() != nullptr); }
};

}

// Notices go to a whole subtree, but only when it enters or leaves a window.
TEST(ViewTree, TellsASubtreeWhenItEntersAndLeavesAWindow)
{
    auto window = make<Window>();
    auto holder = make<View>();
    auto parent = make<WindowWatcher>();
    auto child = make<WindowWatcher>();
    parent->addSubview(child);
    // Parent is in no window yet, so adding a child to it sends no notice.
    EXPECT_TRUE(child->inWindow.empty());

    window->addSubview(parent);
    EXPECT_EQ(parent->inWindow, std::vector<bool> { true });
    EXPECT_EQ(child->inWindow, std::vector<bool> { true });

    // Moving within the same window is no news.
    window->addSubview(holder);
    holder->addSubview(parent);
    // The move into holder keeps parent in the same window, so no new entry is logged.
    EXPECT_EQ(child->inWindow.size(), 1u);

    parent->removeFromSuperview();
    EXPECT_EQ(child->inWindow, (std::vector<bool> { true, false }));
}

// becomeFirstResponder fails outside a window and for a view that refuses, and endEditing resigns
// only a responder inside the view it is called on.
TEST(ViewResponder, BecomesFirstOnlyInAWindowAndEndEditingResigns)
{
    testsupport::TestHome home;
    auto window = make<Window>();
    auto form = make<View>();
    auto field = make<WindowWatcher>();
    field->editable = true;
    form->addSubview(field);

    EXPECT_FALSE(field->becomeFirstResponder()) << "no window";
    window->addSubview(form);
    auto plain = make<WindowWatcher>();
    window->addSubview(plain);
    EXPECT_FALSE(plain->becomeFirstResponder()) << "cannot become";

    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(window->firstResponder(), field);

    // endEditing on a view that does not contain the responder still returns true and leaves the
    // responder in place.
    EXPECT_TRUE(plain->endEditing(false)) << "a view outside leaves it alone";
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(form->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());

    // Leaving the window takes the status along.
    ASSERT_TRUE(field->becomeFirstResponder());
    // Removing an ancestor from the window clears the window's first responder.
    form->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
}

// Each listed change on a view in a window sets the window's needsDisplay flag.
TEST(ViewDisplay, ChangesMarkTheWindowDirty)
{
    auto window = make<Window>();
    auto label = make<Label>(Rect(0, 0, 100, 20));
    window->addSubview(label);
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "text", [&] { label->setText("hi"); } },
        { "hidden", [&] { label->setHidden(true); } },
        { "alpha", [&] { label->setAlpha(0.5); } },
        { "frame", [&] { label->setFrame(Rect(1, 2, 3, 4)); } },
        { "background", [&] { label->setBackgroundColor(Color::redColor()); } },
    };
    for (auto& [name, change] : changes) {
        // Clearing the flag first tests each change on its own.
        window->setNeedsDisplayFlag(false);
        change();
        EXPECT_TRUE(window->needsDisplay()) << name;
    }
}

namespace {

// Counts its layoutSubviews passes and still runs the base layout, which lays out its children.
class LayoutCounter : public View {
public:
    using View::View;
    int passes { 0 };
    void layoutSubviews() override
    {
        ++passes;
        View::layoutSubviews();
    }
};

}

// layoutIfNeeded walks down the tree and lays out only views marked as needing it.
TEST(ViewLayout, LaysOutOnlyWhatNeedsItDownTheTree)
{
    auto parent = make<LayoutCounter>(Rect(0, 0, 100, 100));
    auto child = make<LayoutCounter>(Rect(0, 0, 50, 50));
    parent->addSubview(child);
    // New views need a first layout, so both views get one pass.
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->passes, 1);
    EXPECT_EQ(child->passes, 1);

    parent->layoutIfNeeded();
    EXPECT_EQ(parent->passes, 1);

    // A size change marks only the child. The parent's call still reaches it without laying out
    // the parent again.
    child->setFrame(Rect(0, 0, 60, 50)); // a new size needs a new layout
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->passes, 1);
    EXPECT_EQ(child->passes, 2);

    child->setFrame(Rect(5, 5, 60, 50)); // moving does not
    parent->layoutIfNeeded();
    EXPECT_EQ(child->passes, 2);
}

// Animations and their timers are shared across tests. The fixture finishes any that are left and
// sets a fixed clock before each test.
class ViewAnimation : public ::testing::Test {
protected:
    void SetUp() override
    {
        View::finishAllAnimations();
        foundation::Clock::setNow(foundation::Clock::TimePoint(std::chrono::seconds(1'600'000'000)));
    }
    // Moves the clock, then drains the main loop so timers that are now due fire their
    // completions.
    void advance(double seconds)
    {
        foundation::Clock::advance(
            std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(seconds)));
        foundation::RunLoop::main().drain();
    }

    testsupport::TestHome m_home;
};

// The block's changes apply at once, and the completion waits for the whole duration: 0.2 s is not
// enough, and 0.3 s in total fires it with true.
TEST_F(ViewAnimation, AppliesAtOnceAndCompletesWhenTheDurationHasPassed)
{
    auto view = make<View>();
    std::vector<bool> completions;
    View::animate(
        0.3, [&] { view->setAlpha(0); }, [&](bool finished) { completions.push_back(finished); });
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(View::runningAnimationCount(), 1u);

    advance(0.2);
    EXPECT_TRUE(completions.empty());
    advance(0.1);
    EXPECT_EQ(completions, std::vector<bool> { true });
    EXPECT_EQ(View::runningAnimationCount(), 0u);
}

// Even a zero duration does not complete during animate. Its completion runs only on the next
// drain.
TEST_F(ViewAnimation, ZeroDurationCompletesOnTheNextPass)
{
    int completed = 0;
    View::animate(0, {}, [&](bool) { ++completed; });
    EXPECT_EQ(completed, 0);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(completed, 1);
}

// Completions run in start order, not by duration: "second" would end first in time but runs after
// "first". An animation started from inside a completion is finished by the same call.
TEST_F(ViewAnimation, FinishAllRunsPendingAndChainedCompletionsOnce)
{
    std::vector<std::string> order;
    View::animate(1, {}, [&](bool) {
        order.push_back("first");
        View::animate(2, {}, [&](bool) { order.push_back("chained"); });
    });
    View::animate(0.5, {}, [&](bool) { order.push_back("second"); });

    View::finishAllAnimations();
    EXPECT_EQ(order, (std::vector<std::string> { "first", "second", "chained" }));
    EXPECT_EQ(View::runningAnimationCount(), 0u);

    advance(5);
    EXPECT_EQ(order.size(), 3u) << "timers of finished animations must not fire again";
}

// Resetting the run loop drops pending animations, so their completions never run, even through
// finishAllAnimations.
TEST_F(ViewAnimation, RunLoopResetDropsPendingAnimations)
{
    bool completed = false;
    View::animate(1, {}, [&](bool) { completed = true; });
    foundation::RunLoop::main().reset();
    EXPECT_EQ(View::runningAnimationCount(), 0u);
    View::finishAllAnimations();
    EXPECT_FALSE(completed);
}
