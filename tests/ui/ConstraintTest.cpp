/*
 * Tests the layout constraint solver on a small scene of a parent and two children. Scene adds
 * every constraint to the parent, and each test adds constraints, calls layoutIfNeeded and
 * compares the resulting frames. Constraints apply in the order they were added, so a later
 * constraint sees the frames an earlier one produced within the same pass. An attribute with no
 * constraint keeps the view's current value.
 */
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

using Attr = LayoutAttribute;

// A 200 x 100 parent holding two children; constraints are held by the parent, as the screens add them.
struct Scene {
    std::shared_ptr<View> parent = make<View>(Rect(0, 0, 200, 100));
    // The starting frames are distinct values, so a test can see which parts a constraint left
    // alone.
    std::shared_ptr<View> a = make<View>(Rect(1, 2, 3, 4));
    std::shared_ptr<View> b = make<View>(Rect(5, 6, 7, 8));

    Scene()
    {
        parent->addSubview(a);
        parent->addSubview(b);
    }

    // Adds item.attribute = to.toAttribute × multiplier + constant; for example, Right to Right
    // with -10 on the 200-wide parent gives a right edge at 190.
    void pin(const std::shared_ptr<View>& item, Attr attribute, const std::shared_ptr<View>& to, Attr toAttribute,
        double constant, double multiplier = 1)
    {
        parent->addConstraint({ item, attribute, to, toAttribute, multiplier, constant });
    }
    // Sets the attribute to a plain constant, with no second item.
    void fix(const std::shared_ptr<View>& item, Attr attribute, double constant)
    {
        parent->addConstraint({ item, attribute, {}, Attr::NotAnAttribute, 1, constant });
    }
};

}

TEST(LayoutConstraints, SolveFramesFromTheConstraintsInOrder)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> constrain;
        Rect a;
        Rect b;
    };
    // Wherever b is left unconstrained it keeps its starting frame of (5, 6, 7, 8).
    const Case cases[] = {
        { "four edges pinned with insets",
            [](Scene& s) {
                s.pin(s.a, Attr::Left, s.parent, Attr::Left, 10);
                s.pin(s.a, Attr::Top, s.parent, Attr::Top, 20);
                s.pin(s.a, Attr::Right, s.parent, Attr::Right, -10);
                s.pin(s.a, Attr::Bottom, s.parent, Attr::Bottom, -20);
            },
            Rect(10, 20, 180, 60), Rect(5, 6, 7, 8) },
        { "leading and trailing are left and right",
            [](Scene& s) {
                s.pin(s.a, Attr::Leading, s.parent, Attr::Leading, 15);
                s.pin(s.a, Attr::Trailing, s.parent, Attr::Trailing, -15);
            },
            Rect(15, 2, 170, 4), Rect(5, 6, 7, 8) },
        { "centred with a fixed size",
            [](Scene& s) {
                s.pin(s.a, Attr::CenterX, s.parent, Attr::CenterX, 0);
                s.pin(s.a, Attr::CenterY, s.parent, Attr::CenterY, 5);
                s.fix(s.a, Attr::Width, 50);
                s.fix(s.a, Attr::Height, 30);
            },
            Rect(75, 40, 50, 30), Rect(5, 6, 7, 8) },
        { "width then right moves the origin",
            [](Scene& s) {
                // The width of 50 comes first and the right edge of 190 second, so the origin
                // moves to 140 and the width is kept; in the four-edge case, left then right
                // instead gives a width of 180.
                s.fix(s.a, Attr::Width, 50);
                s.pin(s.a, Attr::Right, s.parent, Attr::Right, -10);
            },
            Rect(140, 2, 50, 4), Rect(5, 6, 7, 8) },
        { "right alone stretches from the current origin",
            [](Scene& s) { s.pin(s.a, Attr::Right, s.parent, Attr::Right, -9); }, Rect(1, 2, 190, 4),
            Rect(5, 6, 7, 8) },
        { "bottom with a height sits above the edge",
            [](Scene& s) {
                // A height of 44 followed by a bottom at 100 puts the top at 56.
                s.fix(s.a, Attr::Height, 44);
                s.pin(s.a, Attr::Bottom, s.parent, Attr::Bottom, 0);
            },
            Rect(1, 56, 3, 44), Rect(5, 6, 7, 8) },
        { "multiplier on the superview's size",
            [](Scene& s) {
                // The width is 200 × 0.5 = 100, and the height is 200 × 0.25 - 10 = 40, taken from
                // the parent's width.
                s.pin(s.a, Attr::Width, s.parent, Attr::Width, 0, 0.5);
                s.pin(s.a, Attr::Height, s.parent, Attr::Width, -10, 0.25);
            },
            Rect(1, 2, 100, 40), Rect(5, 6, 7, 8) },
        { "sibling placed after one solved earlier in the pass",
            [](Scene& s) {
                s.pin(s.a, Attr::Left, s.parent, Attr::Left, 10);
                s.fix(s.a, Attr::Width, 40);
                // a's right edge is already 10 + 40 = 50 when b's constraints run, so b's left is
                // 58, its top is 2 + 4 + 2 = 8, and its right edge at 200 leaves a width of 142.
                s.pin(s.b, Attr::Left, s.a, Attr::Right, 8);
                s.pin(s.b, Attr::Top, s.a, Attr::Bottom, 2);
                s.pin(s.b, Attr::Right, s.parent, Attr::Right, 0);
            },
            Rect(10, 2, 40, 4), Rect(58, 8, 142, 8) },
        { "equal widths of siblings", [](Scene& s) { s.pin(s.b, Attr::Width, s.a, Attr::Width, 1, 3); },
            Rect(1, 2, 3, 4), Rect(5, 6, 10, 8) },
    };
    for (auto& c : cases) {
        // A fresh Scene for each case, so constraints never carry over between cases.
        Scene scene;
        c.constrain(scene);
        scene.parent->layoutIfNeeded();
        EXPECT_EQ(scene.a->frame(), c.a) << c.name;
        EXPECT_EQ(scene.b->frame(), c.b) << c.name;
    }
}

TEST(LayoutConstraints, ChangedConstantAndResizedSuperviewTakeEffectOnTheNextPass)
{
    Scene scene;
    scene.pin(scene.a, Attr::Left, scene.parent, Attr::Left, 10);
    scene.pin(scene.a, Attr::Right, scene.parent, Attr::Right, -10);
    scene.fix(scene.a, Attr::Height, 20);
    scene.pin(scene.a, Attr::Bottom, scene.parent, Attr::Bottom, 0);
    scene.parent->layoutIfNeeded();
    EXPECT_EQ(scene.a->frame(), Rect(10, 80, 180, 20));

    // A keyboard pushes the bottom up: the screens change the constant in place.
    scene.parent->constraints()[3].constant = -216 + 150;
    scene.parent->layoutIfNeeded();
    EXPECT_EQ(scene.a->frame(), Rect(10, 14, 180, 20));

    // The -66 constant is kept, so in the 400-high parent the bottom is at 334 and the top at 314,
    // and the width becomes 300 - 20 = 280.
    scene.parent->setFrame(Rect(0, 0, 300, 400));
    scene.parent->layoutIfNeeded();
    EXPECT_EQ(scene.a->frame(), Rect(10, 314, 280, 20));
}

TEST(LayoutConstraints, ItemsInOtherSubtreesAreComparedInTheFirstItemsSuperview)
{
    Scene scene;
    auto nested = make<View>(Rect(0, 0, 10, 10));
    scene.b->setFrame(Rect(30, 40, 100, 50));
    scene.b->addSubview(nested);
    // The holder is the common ancestor; nested lines up with a's left edge in parent coordinates.
    scene.pin(scene.a, Attr::Left, scene.parent, Attr::Left, 50);
    // nested's left edge matches a's left at 50 in parent coordinates, which is 50 - 30 = 20 in
    // b's coordinates; its top of 45 becomes 45 - 40 = 5.
    scene.pin(nested, Attr::Left, scene.a, Attr::Left, 0);
    scene.pin(nested, Attr::Top, scene.parent, Attr::Top, 45);
    scene.parent->layoutIfNeeded();
    EXPECT_EQ(nested->frame(), Rect(20, 5, 10, 10));
}

TEST(LayoutConstraints, RemoveConstraintsOnSelfDropsThemFromEveryHolder)
{
    Scene scene;
    scene.fix(scene.a, Attr::Width, 50);
    scene.fix(scene.b, Attr::Width, 60);
    // This constraint is held by a itself, so a's constraints now live in two holders.
    scene.a->addConstraint({ scene.a, Attr::Height, {}, Attr::NotAnAttribute, 1, 30 });
    scene.parent->layoutIfNeeded();
    EXPECT_EQ(scene.a->frame().size, (Size { 50, 30 }));

    // Removes a's constraints from both the parent and a, leaving only b's width constraint.
    scene.a->removeConstraintsOnSelf();
    ASSERT_EQ(scene.parent->constraints().size(), 1u);
    EXPECT_EQ(scene.parent->constraints()[0].firstItem.lock(), scene.b);
    EXPECT_TRUE(scene.a->constraints().empty());

    // Without constraints the view keeps its last frame and can be placed by hand.
    scene.a->setFrame(Rect(0, 0, 5, 5));
    scene.parent->layoutIfNeeded();
    EXPECT_EQ(scene.a->frame(), Rect(0, 0, 5, 5));
}
