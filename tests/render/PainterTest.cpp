// The painter's part of a view's looks: frames, backgrounds, corners, clipping, alpha, borders, scroll offsets.
#include "tests/render/Pixels.h"

#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/StretchableImageView.h"
#include "platform/ui/View.h"
#include "tests/support/TestHome.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

using pixels::Rgba;

// Fully opaque colours, so that painted pixels can be compared for exact equality.
const Rgba red { 255, 0, 0, 255 };
const Rgba green { 0, 255, 0, 255 };
const Rgba blue { 0, 0, 255, 255 };
const Rgba white { 255, 255, 255, 255 };

// A view of the given frame filled with one background colour, the building block of most cases
// below.
std::shared_ptr<ui::View> coloured(const ui::Rect& frame, const ui::Color& color)
{
    auto view = ui::make<ui::View>(frame);
    view->setBackgroundColor(color);
    return view;
}

// Each test starts from a bare 100 x 100 point root with no background, so anything unpainted
// reads as transparent.
class PainterTest : public ::testing::Test {
protected:
    testsupport::TestHome home;
    std::shared_ptr<ui::View> root = ui::make<ui::View>(ui::Rect(0, 0, 100, 100));
};

// The frame covers x 10 to 60 and y 20 to 50. The probes at 59.5 and 49.5 fall in its last half
// point, while 9.5, 60 and y 50 lie just outside it.
TEST_F(PainterTest, FillsTheBackgroundWithinTheFrameOnly)
{
    root->addSubview(coloured({ 10, 20, 50, 30 }, ui::Color::redColor()));
    auto image = render::snapshot(*root);

    // With no scale given, the snapshot doubles: 100 points become 200 pixels.
    ASSERT_EQ(image.pixelWidth(), 200);
    ASSERT_EQ(image.pixelHeight(), 200);
    EXPECT_EQ(pixels::atPoint(image, 10, 20), red);
    EXPECT_EQ(pixels::atPoint(image, 59.5, 49.5), red);
    EXPECT_EQ(pixels::atPoint(image, 9.5, 30), pixels::transparent());
    EXPECT_EQ(pixels::atPoint(image, 60, 30), pixels::transparent());
    EXPECT_EQ(pixels::atPoint(image, 30, 50), pixels::transparent());
}

// The card spans y 20 to 60. Its shadow, moved down 5 to y 25 to 65 and fading over a radius of
// 10, reaches y 15 to 75, so y 14 and y 76 stay white while y 61 and y 70 fall in the shade.
TEST_F(PainterTest, AShadowFallsUnderTheBackgroundAndFadesOverItsRadius)
{
    struct Case {
        const char* what;
        std::optional<ui::Color> background;
        double opacity;
        bool shaded;
    };
    // A shadow needs both a non-zero opacity and a background to shade. Without either, the probes
    // below the card stay exactly white.
    const Case cases[] {
        { "a card with a shadow", ui::Color::whiteColor(), 0.3, true },
        { "no opacity, no shadow", ui::Color::whiteColor(), 0, false },
        { "no background, nothing to shade", std::nullopt, 0.3, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh white page for each case, so shading shows as a drop in red and no card from an
        // earlier case remains.
        auto page = coloured({ 0, 0, 100, 100 }, ui::Color::whiteColor());
        auto card = ui::make<ui::View>(ui::Rect(20, 20, 60, 40));
        card->setBackgroundColor(c.background);
        card->setCornerRadius(10);
        card->setShadow(ui::Shadow { ui::Color::black(), ui::Size { 0, 5 }, c.opacity, 10 });
        page->addSubview(card);
        auto image = render::snapshot(*page);

        auto below = pixels::atPoint(image, 50, 61);
        auto further = pixels::atPoint(image, 50, 70);
        EXPECT_EQ(pixels::atPoint(image, 50, 40), white) << "the card covers its own shadow";
        EXPECT_EQ(pixels::atPoint(image, 50, 14), white) << "moved down 5, spread 10";
        EXPECT_EQ(pixels::atPoint(image, 50, 76), white);
        if (c.shaded) {
            EXPECT_LT(below.red, 235) << below;
            // Black at opacity 0.3 over white can bring red down to no less than about 178; the
            // bound of 170 leaves room for rounding.
            EXPECT_GT(below.red, 170) << below << " at most the opacity";
            EXPECT_LT(below.red, further.red) << "darkest at the shape";
            EXPECT_EQ(below.red, below.blue) << "black shade on white stays grey";
        } else {
            EXPECT_EQ(below, white);
            EXPECT_EQ(further, white);
        }
    }
}

TEST_F(PainterTest, PaintsTheRootAtTheOriginWhateverItsFrame)
{
    auto view = coloured({ 500, 300, 20, 10 }, ui::Color::blueColor());
    // At scale 1 the snapshot is the view's own 20 x 10 size. The frame's origin of 500, 300 does
    // not move it.
    auto image = render::snapshot(*view, 1);

    ASSERT_EQ(image.pixelWidth(), 20);
    ASSERT_EQ(image.pixelHeight(), 10);
    // pixels::at takes pixel indices: 19, 9 is the last pixel of the 20 x 10 image.
    EXPECT_EQ(pixels::at(image, 0, 0), blue);
    EXPECT_EQ(pixels::at(image, 19, 9), blue);
}

// With radius 20 the point 8, 8 lies about 17 from the arc's centre at 20, 20, so it is inside.
// Points 1 from each corner lie outside the arc.
TEST_F(PainterTest, RoundedCornersLeaveTheCornersTransparent)
{
    auto view = coloured({ 0, 0, 100, 100 }, ui::Color::blueColor());
    view->setCornerRadius(20);
    root->addSubview(view);
    auto image = render::snapshot(*root);

    for (auto corner : { ui::Point { 1, 1 }, { 98.5, 1 }, { 1, 98.5 }, { 98.5, 98.5 } })
        EXPECT_EQ(pixels::atPoint(image, corner.x, corner.y), pixels::transparent()) << corner.x << ", " << corner.y;
    for (auto inside : { ui::Point { 50, 0 }, { 0, 50 }, { 50, 50 }, { 8, 8 } })
        EXPECT_EQ(pixels::atPoint(image, inside.x, inside.y), blue) << inside.x << ", " << inside.y;
}

// The green child spans 40 to 80 and sticks out past its 50-wide parent. Point 45 is inside both,
// and point 60 shows green only when the parent does not clip.
TEST_F(PainterTest, ClipsSubviewsOnlyWhenAsked)
{
    for (bool clips : { true, false }) {
        auto parent = ui::make<ui::View>(ui::Rect(0, 0, 50, 50));
        parent->setClipsToBounds(clips);
        parent->addSubview(coloured({ 40, 40, 40, 40 }, ui::Color::rgb(0, 1, 0)));
        root->addSubview(parent);
        auto image = render::snapshot(*root);
        // The parent is removed after each snapshot, so the second pass starts from a bare root
        // again.
        parent->removeFromSuperview();

        EXPECT_EQ(pixels::atPoint(image, 45, 45), green) << "clips " << clips;
        EXPECT_EQ(pixels::atPoint(image, 60, 60), clips ? pixels::transparent() : green) << "clips " << clips;
    }
}

// The clip follows the arc: 2, 2 lies about 40 from the corner centre at 30, 30, beyond the radius
// of 30, so the red child is cut there.
TEST_F(PainterTest, ClippingFollowsTheCornerRadius)
{
    auto parent = ui::make<ui::View>(ui::Rect(0, 0, 100, 100));
    parent->setClipsToBounds(true);
    parent->setCornerRadius(30);
    parent->addSubview(coloured({ 0, 0, 100, 100 }, ui::Color::redColor()));
    root->addSubview(parent);
    auto image = render::snapshot(*root);

    EXPECT_EQ(pixels::atPoint(image, 2, 2), pixels::transparent());
    EXPECT_EQ(pixels::atPoint(image, 50, 50), red);
}

// Alpha applies to the subtree once it is composed. At 50, 50 the blue child covers the red one,
// and the group is then faded to 128, 128, 255. If each child were faded on its own, red would
// show through the blue there.
TEST_F(PainterTest, AlphaHalvesTheColourOfTheWholeSubtree)
{
    root->setBackgroundColor(ui::Color::whiteColor());
    auto translucent = ui::make<ui::View>(ui::Rect(0, 0, 100, 100));
    translucent->setAlpha(0.5);
    // Two opaque overlapping children: in the overlap only the front one may show, at half strength.
    translucent->addSubview(coloured({ 0, 0, 60, 100 }, ui::Color::redColor()));
    translucent->addSubview(coloured({ 40, 0, 60, 100 }, ui::Color::blueColor()));
    root->addSubview(translucent);
    auto image = render::snapshot(*root);

    EXPECT_TRUE(pixels::near(pixels::atPoint(image, 20, 50), { 255, 128, 128, 255 })) << pixels::atPoint(image, 20, 50);
    EXPECT_TRUE(pixels::near(pixels::atPoint(image, 50, 50), { 128, 128, 255, 255 })) << pixels::atPoint(image, 50, 50);
    EXPECT_TRUE(pixels::near(pixels::atPoint(image, 80, 50), { 128, 128, 255, 255 })) << pixels::atPoint(image, 80, 50);
}

// Translucent views nested, moved and painted again frame after frame: each frame composes as the first did,
// from group surfaces kept per depth rather than made anew, and what an earlier frame drew there never shows.
TEST_F(PainterTest, NestedTranslucentViewsPaintAlikeFrameAfterFrameOnKeptSurfaces)
{
    root->setBackgroundColor(ui::Color::whiteColor());
    auto outer = ui::make<ui::View>(ui::Rect(0, 0, 100, 100));
    outer->setAlpha(0.5);
    auto inner = coloured({ 0, 0, 50, 100 }, ui::Color::redColor());
    inner->setAlpha(0.5);
    inner->addSubview(coloured({ 0, 0, 20, 20 }, ui::Color::blueColor()));
    outer->addSubview(inner);
    outer->addSubview(coloured({ 60, 0, 40, 100 }, ui::Color::rgb255(0, 255, 0)));
    root->addSubview(outer);
    // One frame of the test: where the inner view sits, and a point that must read red, blue or
    // plain white.
    struct Frame {
        double innerX;
        ui::Point red;
        ui::Point blue;
        ui::Point white;
    };
    // The second frame moves the inner view right by 5, so 2, 50, red in the first frame, must now
    // be plain white. The third frame repeats the first.
    const Frame frames[] = {
        { 0, { 30, 50 }, { 10, 10 }, { 55, 50 } },
        { 5, { 35, 50 }, { 15, 10 }, { 2, 50 } },
        { 0, { 30, 50 }, { 10, 10 }, { 55, 50 } },
    };
    for (auto& frame : frames) {
        SCOPED_TRACE(frame.innerX);
        inner->setFrame({ frame.innerX, 0, 50, 100 });
        auto image = render::snapshot(*root);
        // Red at a quarter over white, blue (over red, within the inner group) at a quarter, green at half.
        EXPECT_TRUE(pixels::near(pixels::atPoint(image, frame.red.x, frame.red.y), { 255, 191, 191, 255 }))
            << pixels::atPoint(image, frame.red.x, frame.red.y);
        // 191 is 255 less a quarter of 255: outer 0.5 times inner 0.5.
        EXPECT_TRUE(pixels::near(pixels::atPoint(image, frame.blue.x, frame.blue.y), { 191, 191, 255, 255 }))
            << pixels::atPoint(image, frame.blue.x, frame.blue.y);
        // 55, 50 lies between the inner view (0 to 50) and the green view (60 to 100), where only
        // the white root shows.
        EXPECT_EQ(pixels::atPoint(image, frame.white.x, frame.white.y), white);
        EXPECT_TRUE(pixels::near(pixels::atPoint(image, 80, 50), { 128, 255, 128, 255 })) << pixels::atPoint(image, 80, 50);
    }
    // Two nested translucent levels, the outer and the inner, and one surface is kept for each.
    EXPECT_EQ(render::Painter::groupSurfacesKept(), 2u);
}

// A translucent view's group surface is kept only while frames still use it: after a frame without one it
// goes when memory is given back, and the next frame that needs it paints as the first did.
TEST_F(PainterTest, GroupSurfacesTheLastFrameDidNotUseAreLetGo)
{
    root->setBackgroundColor(ui::Color::whiteColor());
    auto translucent = coloured({ 0, 0, 50, 100 }, ui::Color::redColor());
    root->addSubview(translucent);
    // The blue child is added for this frame only and removed after the snapshot, so calls never
    // pile children up.
    auto paintFrame = [&](double alpha) {
        translucent->setAlpha(alpha);
        auto subview = coloured({ 0, 0, 20, 20 }, ui::Color::blueColor());
        translucent->addSubview(subview);
        render::Painter::frameBegins();
        auto image = render::snapshot(*root);
        subview->removeFromSuperview();
        return image;
    };
    // What earlier paints on this thread kept goes first.
    render::Painter::frameBegins();
    render::Painter::letGoOfWhatTheLastFrameDidNotUse();
    // Starting from zero makes the counts below this test's own.
    ASSERT_EQ(render::Painter::groupSurfacesKept(), 0u);
    auto first = paintFrame(0.5);
    // One translucent view at alpha 0.5 keeps one group surface.
    EXPECT_EQ(render::Painter::groupSurfacesKept(), 1u);
    render::Painter::letGoOfWhatTheLastFrameDidNotUse();
    EXPECT_EQ(render::Painter::groupSurfacesKept(), 1u) << "the last frame used it";

    // At alpha 1 the frame needs no group surface, so the next call lets it go.
    paintFrame(1);
    render::Painter::letGoOfWhatTheLastFrameDidNotUse();
    EXPECT_EQ(render::Painter::groupSurfacesKept(), 0u);

    auto again = paintFrame(0.5);
    // Once the surface is made anew, the blue child at 10, 10 and the red view at 30, 50 must
    // match the first frame.
    EXPECT_EQ(pixels::atPoint(again, 10, 10), pixels::atPoint(first, 10, 10));
    EXPECT_EQ(pixels::atPoint(again, 30, 50), pixels::atPoint(first, 30, 50));
}

TEST_F(PainterTest, InvisibleViewsAndTheirSubviewsAreNotPainted)
{
    struct Case {
        const char* name;
        bool hidden;
        double alpha;
    };
    // Both cases must hide the blue child too, not only the red view itself.
    for (auto c : { Case { "hidden", true, 1 }, Case { "transparent", false, 0 } }) {
        auto view = coloured({ 0, 0, 100, 100 }, ui::Color::redColor());
        view->addSubview(coloured({ 10, 10, 20, 20 }, ui::Color::blueColor()));
        view->setHidden(c.hidden);
        view->setAlpha(c.alpha);
        root->addSubview(view);
        auto image = render::snapshot(*root);
        view->removeFromSuperview();

        // The root has no background, so any painted pixel at all would count as ink.
        EXPECT_EQ(pixels::inkCount(image), 0) << c.name;
    }
}

TEST_F(PainterTest, TheBoundsOriginScrollsTheSubviews)
{
    auto scroller = ui::make<ui::View>(ui::Rect(0, 0, 100, 100));
    // A bounds origin of 0, 30 shifts subviews up by 30: the row at y 40 to 50 shows at 10 to 20.
    // Its unscrolled place at 45 stays empty.
    scroller->setBoundsOrigin({ 0, 30 });
    scroller->addSubview(coloured({ 0, 40, 100, 10 }, ui::Color::redColor()));
    root->addSubview(scroller);
    auto image = render::snapshot(*root);

    EXPECT_EQ(pixels::atPoint(image, 50, 15), red);
    EXPECT_EQ(pixels::atPoint(image, 50, 45), pixels::transparent());
}

// The 4-wide border runs from 10 to 14 and from 86 to 90. It is painted over the red child that
// fills the frame, and nothing lies outside it at 9.
TEST_F(PainterTest, TheBorderIsDrawnInsideTheBoundsAboveTheSubviews)
{
    auto framed = ui::make<ui::View>(ui::Rect(10, 10, 80, 80));
    framed->setBorderWidth(4);
    framed->setBorderColor(ui::Color::blueColor());
    framed->addSubview(coloured({ 0, 0, 80, 80 }, ui::Color::redColor()));
    root->addSubview(framed);
    auto image = render::snapshot(*root);

    EXPECT_EQ(pixels::atPoint(image, 11, 50), blue);
    EXPECT_EQ(pixels::atPoint(image, 88.5, 50), blue);
    EXPECT_EQ(pixels::atPoint(image, 50, 50), red);
    EXPECT_EQ(pixels::atPoint(image, 9, 50), pixels::transparent());
}

// Subtrees outside the clip are skipped, but not a view whose own subviews reach into it.
TEST_F(PainterTest, SkipsOnlySubtreesThatCannotReachTheClip)
{
    auto list = ui::make<ui::View>(ui::Rect(0, 0, 100, 100));
    list->setClipsToBounds(true);
    // Scrolled to 1000 with 20-tall rows, the visible 100 points hold rows 50 to 54, the five rows
    // counted below.
    list->setBoundsOrigin({ 0, 1000 });
    for (int row = 0; row < 100; ++row)
        list->addSubview(coloured({ 0, row * 20.0, 100, 20 }, ui::Color::redColor()));
    // Outside the visible area itself, but its unclipped subview is inside.
    auto carrier = ui::make<ui::View>(ui::Rect(0, 0, 10, 10));
    // The child at y 1050 to 1060 shows at 50 to 60. It was added after the rows, so it is painted
    // over them, and probe 55 reads blue.
    carrier->addSubview(coloured({ 0, 1050, 100, 10 }, ui::Color::blueColor()));
    list->addSubview(carrier);
    root->addSubview(list);

    // A 200 x 200 surface at scale 2, painted through a Painter directly so its painted and
    // skipped counts can be read.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    cairo_t* cairo = cairo_create(surface);
    size_t painted = 0, skipped = 0;
    {
        // The inner block ends the context and the painter before the cairo objects they were
        // built on are destroyed.
        render::CairoContext context(cairo, 2);
        render::Painter painter(context);
        painter.paint(*root);
        painted = painter.paintedCount();
        skipped = painter.skippedCount();
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);

    // root, list, five rows, the carrier and its child.
    EXPECT_EQ(painted, 9u);
    // All 100 rows but the five visible ones are skipped. The carrier is not skipped, because its
    // child reaches the visible area.
    EXPECT_EQ(skipped, 95u);
    auto image = render::snapshot(*root);
    EXPECT_EQ(pixels::atPoint(image, 50, 55), blue);
    // 50, 5 is y 1005 in the list, inside row 50.
    EXPECT_EQ(pixels::atPoint(image, 50, 5), red);
}

// 20 x 20 pixels at scale 1, each of the colour that colourAt(x, y) gives.
template<class ColourAt>
ui::Image picture(ColourAt colourAt)
{
    std::vector<uint32_t> data;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            Rgba c = colourAt(x, y);
            // Each pixel is packed as alpha, red, green and blue from the high byte down, row by
            // row.
            data.push_back(static_cast<uint32_t>(c.alpha) << 24 | static_cast<uint32_t>(c.red) << 16
                | static_cast<uint32_t>(c.green) << 8 | static_cast<uint32_t>(c.blue));
        }
    }
    return ui::Image::fromPixels(20, 20, std::move(data));
}

// In quadrants: red, green / blue, white.
ui::Image checker()
{
    return picture([](int x, int y) { return y < 10 ? (x < 10 ? red : green) : (x < 10 ? blue : white); });
}

struct Probe {
    ui::Point at;
    Rgba expected;
};

// Paints the root with the view on it and reads the probes back.
void expectPainted(
    ui::View& root, const std::shared_ptr<ui::View>& view, const char* name, const std::vector<Probe>& probes)
{
    // The view is removed after the snapshot, so the next case paints on a bare root again.
    root.addSubview(view);
    auto image = render::snapshot(root);
    view->removeFromSuperview();
    for (auto& probe : probes)
        EXPECT_EQ(pixels::atPoint(image, probe.at.x, probe.at.y), probe.expected)
            << name << " at " << probe.at.x << ", " << probe.at.y;
}

TEST_F(PainterTest, AnImageViewDrawsTheImagePixelsInItsContentMode)
{
    struct Case {
        const char* name;
        ui::ContentMode mode;
        ui::Rect frame;
        std::vector<Probe> probes;
    };
    // The picture is 20 x 20 and the frame 80 x 40. Aspect fit scales by 2 to 40 x 40, centred at
    // x 20 to 60. Aspect fill scales by 4 to 80 x 80, centred on the frame at y 30 to 70, which
    // puts it at y 10 to 90. Centre places the picture at x 30 to 50, y 10 to 30; top at x 30 to
    // 50, y 0 to 20; left at x 0 to 20, y 10 to 30.
    const Case cases[] = {
        { "scale to fill", ui::ContentMode::ScaleToFill, { 0, 0, 80, 40 },
            { { { 5, 5 }, red }, { { 75, 5 }, green }, { { 5, 35 }, blue }, { { 75, 35 }, white } } },
        { "aspect fit leaves bands", ui::ContentMode::ScaleAspectFit, { 0, 0, 80, 40 },
            { { { 5, 20 }, pixels::transparent() }, { { 25, 5 }, red }, { { 55, 35 }, white },
                { { 75, 20 }, pixels::transparent() } } },
        { "aspect fill overflows", ui::ContentMode::ScaleAspectFill, { 0, 30, 80, 40 },
            { { { 5, 15 }, red }, { { 75, 85 }, white } } },
        { "centre keeps the size", ui::ContentMode::Center, { 0, 0, 80, 40 },
            { { { 35, 15 }, red }, { { 45, 25 }, white }, { { 25, 20 }, pixels::transparent() } } },
        { "top", ui::ContentMode::Top, { 0, 0, 80, 40 },
            { { { 35, 5 }, red }, { { 45, 15 }, white }, { { 40, 30 }, pixels::transparent() } } },
        { "left", ui::ContentMode::Left, { 0, 0, 80, 40 },
            { { { 5, 15 }, red }, { { 15, 25 }, white }, { { 30, 20 }, pixels::transparent() } } },
    };
    for (auto& c : cases) {
        auto imageView = ui::make<ui::ImageView>(c.frame);
        imageView->setImage(checker());
        imageView->setContentMode(c.mode);
        expectPainted(*root, imageView, c.name, c.probes);
    }
}

}

// A picture known to be opaque (a decoded JPEG) replaces what lies below instead of being blended with it; it
// paints the same pixels as the same picture not known to be opaque, scaled, at the edges and over a colour.
TEST_F(PainterTest, AnOpaquePicturePaintsAsTheSamePixelsWithAlpha)
{
    // The channels run up to 234 for red, 232 for green and 204 for blue, so each stays within a
    // byte.
    std::vector<uint32_t> argb(40 * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            argb[static_cast<size_t>(y * 40 + x)] = 0xFF000000u | static_cast<uint32_t>(x * 6) << 16
                | static_cast<uint32_t>(y * 8) << 8 | static_cast<uint32_t>((x + y) * 3);
    // Encoding to JPEG at quality 0.9 and decoding again gives a picture flagged opaque.
    auto jpeg = ui::Image::fromData(ui::Image::fromPixels(40, 30, argb).jpegData(0.9));
    ASSERT_TRUE(jpeg.isOpaque());
    // The same decoded pixels rebuilt from raw data carry no opaque flag, so they are blended.
    auto sameWithAlpha = ui::Image::fromPixels(jpeg.pixelWidth(), jpeg.pixelHeight(), jpeg.pixels());
    ASSERT_FALSE(sameWithAlpha.isOpaque());

    auto paint = [](const ui::Image& image) {
        auto back = coloured(ui::Rect(0, 0, 90, 70), ui::Color::rgb255(200, 30, 30));
        // 40 x 30 drawn into 75 x 57 is a scale that is not a whole number, so edge pixels are
        // filtered, and the view sits over a red background.
        auto imageView = ui::make<ui::ImageView>(ui::Rect(7, 5, 75, 57));
        imageView->setImage(image);
        imageView->setContentMode(ui::ContentMode::ScaleToFill);
        back->addSubview(imageView);
        return render::snapshot(*back);
    };
    auto opaque = paint(jpeg);
    auto blended = paint(sameWithAlpha);
    ASSERT_EQ(opaque.pixels().size(), blended.pixels().size());
    EXPECT_EQ(opaque.pixels(), blended.pixels());
    // 2, 2 lies outside the image view, which starts at 7, 5, so the background shows there.
    EXPECT_EQ(pixels::atPoint(opaque, 2, 2), (Rgba { 200, 30, 30, 255 }));
}

namespace {

// A red column of 4 (the tail), a green one of 1 (the line that stretches), blue for the rest.
ui::Image bubble()
{
    // The columns are 0 to 3 red, 4 green and 5 to 19 blue.
    return picture([](int x, int) { return x < 4 ? red : x == 4 ? green : blue; });
}

}

TEST_F(PainterTest, AStretchableImageKeepsItsCapsAndStretchesOnlyTheLineAfterThem)
{
    struct Case {
        const char* name;
        ui::Size caps;
        ui::Rect frame;
        std::vector<Probe> probes;
    };
    // At width 80 the caps of 4 and 15 stay, so green stretches over 4 to 65. Taller only, columns
    // keep their place. At width 10, ends of 4 and 15 sum to 19, more than 10. With no caps, a
    // factor of 4 makes red span 0 to 16.
    const Case cases[] = {
        { "wider: the tail stays 4 wide, the far edge 15", { 4, 0 }, { 0, 0, 80, 20 },
            { { { 3.5, 10 }, red }, { { 4.5, 10 }, green }, { { 64.5, 10 }, green }, { { 65.5, 10 }, blue },
                { { 79.5, 10 }, blue } } },
        { "taller only: no vertical cap scales as a whole", { 4, 0 }, { 0, 0, 20, 60 },
            { { { 3.5, 59.5 }, red }, { { 4.5, 30 }, green }, { { 5.5, 0.5 }, blue } } },
        { "narrower than both ends: they shrink alike", { 4, 0 }, { 0, 0, 10, 20 },
            { { { 1.5, 10 }, red }, { { 2.5, 10 }, blue }, { { 9.5, 10 }, blue } } },
        { "no caps: scaled as a whole", { 0, 0 }, { 0, 0, 80, 20 }, { { { 10, 10 }, red }, { { 40, 10 }, blue } } },
    };
    for (auto& c : cases) {
        auto imageView = ui::make<ui::StretchableImageView>(c.frame);
        imageView->setImage(bubble());
        imageView->setCaps(c.caps);
        // Each case is painted on the bare root and its probes checked by name.
        expectPainted(*root, imageView, c.name, c.probes);
    }
}
