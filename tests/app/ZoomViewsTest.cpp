/*
 * Tests the zooming photo views. ZOUtil fits a picture into a size. ZOPhotoView is shown
 * full-screen over a host, where it zooms on a double tap or a pinch, closes on a single tap and
 * refits on rotation. TapViewController puts a black backdrop over the key window, grows a tapped
 * thumbnail to the screen width and shrinks it back on a tap. Tests drive a ui::Window with
 * synthetic touches, end animations with ui::View::finishAllAnimations and move time with the
 * harness clock, so every timed step is checked at a fixed moment.
 */
#include "app/TapViewController.h"
#include "app/UIImageViewZOUtil.h"
#include "app/UIImageZOUtil.h"
#include "app/ZOPhotoView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// Builds one touch stamped with the current clock time; a second point makes it a two-finger
// touch, and taps is the count the recognisers see, so 2 marks the second tap of a double tap.
ui::Touch fingers(ui::Point first, std::optional<ui::Point> second = {}, int taps = 1)
{
    return { first, foundation::Clock::now(), taps, second };
}

// A tap is a begin and an end at the same point with the same count; a double tap is sent as a
// count-1 tap followed by a count-2 tap.
void tapAt(ui::Window& window, ui::Point point, int taps = 1)
{
    window.sendTouchBegan(fingers(point, {}, taps));
    window.sendTouchEnded(fingers(point, {}, taps));
}

// A tolerance of 1e-9 absorbs rounding, since centres pass through scaling and coordinate
// conversion.
void expectNear(ui::Point actual, ui::Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// Used after rotation to check that no NaN or infinite value, such as a division by a zero size
// would give, reached a frame.
bool isFinite(const ui::Rect& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

TEST(ZOUtilTest, APictureFitsWithItsShapeFillingOneDirection)
{
    struct Case {
        const char* name;
        ui::Image image;
        ui::Size within;
        ui::Size fitted;
    };
    // The picture scales by the smaller of the two ratios: 200 x 100 into 100 x 100 uses min(0.5,
    // 1) and gives 100 x 50, and into 400 x 400 it uses 2 and grows. The 100 x 200 picture into
    // 300 x 100 uses min(3, 0.5) and gives 50 x 100. A zero side on either the room or the picture
    // gives 0 x 0.
    const Case cases[] = {
        { "wide into a square", phototest::plainPhoto(200, 100, 0xFF000000), { 100, 100 }, { 100, 50 } },
        { "grown past its own size", phototest::plainPhoto(200, 100, 0xFF000000), { 400, 400 }, { 400, 200 } },
        { "tall into a wide frame", phototest::plainPhoto(100, 200, 0xFF000000), { 300, 100 }, { 50, 100 } },
        { "same shape", phototest::plainPhoto(150, 100, 0xFF000000), { 375, 250 }, { 375, 250 } },
        { "a 2x picture has the shape of its pixels",
            ui::Image::fromPixels(400, 200, std::vector<uint32_t>(400 * 200, 0xFF000000), 2), { 100, 100 },
            { 100, 50 } },
        // Nothing to fit, or nowhere to fit it: no division by zero.
        { "no picture", ui::Image(), { 100, 100 }, { 0, 0 } },
        { "no room", phototest::plainPhoto(200, 100, 0xFF000000), { 0, 0 }, { 0, 0 } },
        { "no height", phototest::plainPhoto(200, 100, 0xFF000000), { 100, 0 }, { 0, 0 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZOUtil::sizeThatFits(c.image, c.within), c.fitted);
    }
}

TEST(ZOUtilTest, AnImageViewsContentSizeIsItsPictureFittedToItsBounds)
{
    // The 200 x 100 picture fitted to the 300 x 300 bounds gives 300 x 150; the frame's origin
    // (20, 30) plays no part, and a view without an image gives zero.
    auto imageView = ui::make<ui::ImageView>(ui::Rect(20, 30, 300, 300));
    EXPECT_EQ(ZOUtil::contentSize(*imageView), (ui::Size { 0, 0 }));
    imageView->setImage(phototest::plainPhoto(200, 100, 0xFF000000));
    EXPECT_EQ(ZOUtil::contentSize(*imageView), (ui::Size { 300, 150 }));
}

// Photo views over a 375 x 667 host in a window of that size.
class ZOPhotoViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The host must be in the window, so that touches sent to the window reach the photo shown
        // over it.
        window->makeKeyAndVisible();
        window->addSubview(host);
    }

    // Finishes the fade-in and lays out before returning, so tests read settled frames, insets and
    // zoom limits.
    std::shared_ptr<ZOPhotoView> showPhoto(const ui::Image& image)
    {
        auto photo = ZOPhotoView::showImage(image, host);
        ui::View::finishAllAnimations();
        window->layoutIfNeeded();
        return photo;
    }

    // Where the middle of the container is on screen: the photo is centred when it is the screen's middle.
    ui::Point photoCentreOnScreen(const ZOPhotoView& photo) const
    {
        auto frame = photo.containerView()->frame();
        // Passing nullptr converts into the window's coordinates, which match the screen here
        // since the window and host share the screen's size.
        return photo.convertPointToView({ frame.midX(), frame.midY() }, nullptr);
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>() };
    std::shared_ptr<ui::View> host { ui::make<ui::View>(ui::Rect(0, 0, 375, 667)) };
    testsupport::UiHarness harness;
};

TEST_F(ZOPhotoViewTest, APhotoIsFittedCentredAndMayZoomToItsOwnPixels)
{
    struct Case {
        const char* name;
        ui::Image image;
        ui::Size fitted;
        ui::EdgeInsets insets;
        double maximum;
    };
    // Insets centre the fitted content: the 750 x 375 picture fits 375 x 187.5, leaving (667 -
    // 187.5) / 2 = 239.75 above and below. The maximum zoom is the picture's width over the fitted
    // width, 750 / 375 = 2 or 3000 / 375 = 8, but never below 1: the 75 x 100 picture fits 375 x
    // 500 and stays at 1. With nothing fitted the insets are half the view, 333.5 and 187.5.
    const Case cases[] = {
        { "wide: centred from top and bottom", phototest::quarteredPhoto(750, 375), { 375, 187.5 },
            { 239.75, 0, 239.75, 0 }, 2 },
        { "tall: centred from the sides", phototest::quarteredPhoto(200, 1334), { 100, 667 }, { 0, 137.5, 0, 137.5 },
            2 },
        // A picture smaller than the view is shown larger, but never zooms further than that.
        { "small", phototest::quarteredPhoto(75, 100), { 375, 500 }, { 83.5, 0, 83.5, 0 }, 1 },
        { "no picture", ui::Image(), { 0, 0 }, { 333.5, 187.5, 333.5, 187.5 }, 1 },
        { "a picture without area", ui::Image::fromPixels(0, 40, {}), { 0, 0 }, { 333.5, 187.5, 333.5, 187.5 }, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto photo = showPhoto(c.image);
        EXPECT_EQ(photo->frame(), ui::Rect(0, 0, 375, 667));
        EXPECT_EQ(photo->backgroundColor(), ui::Color::black());
        EXPECT_EQ(photo->alpha(), 1);
        EXPECT_TRUE(photo->bouncesZoom());
        EXPECT_EQ(photo->minSize(), c.fitted);
        EXPECT_EQ(photo->contentSize(), c.fitted);
        EXPECT_EQ(photo->containerView()->frame(), ui::Rect(0, 0, c.fitted.width, c.fitted.height));
        EXPECT_EQ(photo->imageView()->frame(), ui::Rect(0, 0, c.fitted.width, c.fitted.height));
        EXPECT_EQ(photo->imageView()->contentMode(), ui::ContentMode::ScaleAspectFit);
        EXPECT_EQ(photo->containerView()->backgroundColor(), ui::Color::clear());
        EXPECT_EQ(photo->contentInset(), c.insets);
        // An offset of minus the top and left insets puts the content's origin at the inset, so
        // the photo starts centred.
        EXPECT_EQ(photo->contentOffset(), (ui::Point { -c.insets.left, -c.insets.top }));
        EXPECT_EQ(photo->minimumZoomScale(), 1);
        EXPECT_EQ(photo->maximumZoomScale(), c.maximum);
        EXPECT_EQ(photo->zoomScale(), 1);
        photo->removeFromSuperview();
    }
}

TEST_F(ZOPhotoViewTest, ShowingFadesThePhotoInOverItsHost)
{
    auto photo = ZOPhotoView::showImage(phototest::quarteredPhoto(750, 375), host);
    EXPECT_EQ(photo->superview(), host);
    EXPECT_EQ(ui::View::runningAnimationCount(), 1u);
    ui::View::finishAllAnimations();
    EXPECT_EQ(photo->alpha(), 1);
    harness.snapshot("zo-photo-view");
}

TEST_F(ZOPhotoViewTest, ADoubleTapZoomsIntoTheSpotAndASecondOneZoomsBackOut)
{
    // 3000 x 1500: fitted 375 x 187.5 in the middle of the screen, zoomable to 8 times.
    auto photo = showPhoto(phototest::quarteredPhoto(3000, 1500));
    ASSERT_EQ(photo->maximumZoomScale(), 8);
    // The spot 100 points from the photo's left edge and 50 from its top.
    ui::Point spot { 100, 333.5 - 93.75 + 50 };
    // The first tap carries count 1 and the second count 2, as a real double tap does.
    tapAt(*window, spot, 1);
    tapAt(*window, spot, 2);
    EXPECT_EQ(ui::View::runningAnimationCount(), 1u) << "animated";
    ui::View::finishAllAnimations();
    // A 50-point square fills the 375-point width at 7.5 times, centred on the spot where it can be.
    EXPECT_DOUBLE_EQ(photo->zoomScale(), 7.5);
    // The content is the fitted size times 7.5, 2812.5 x 1406.25, larger than the view both ways,
    // so no centring inset remains.
    EXPECT_EQ(photo->containerView()->frame().size, (ui::Size { 375 * 7.5, 187.5 * 7.5 }));
    EXPECT_EQ(photo->imageView()->frame(), photo->containerView()->bounds());
    EXPECT_EQ(photo->contentInset(), (ui::EdgeInsets {}));
    // The offset brings the spot to the middle: 750 - 187.5 = 562.5 across and 375 - 333.5 = 41.5
    // down, both within the scrollable range.
    EXPECT_EQ(photo->contentOffset(), (ui::Point { 100 * 7.5 - 187.5, 50 * 7.5 - 333.5 + 0 }));
    harness.snapshot("zo-photo-view-zoomed");

    // Once zoomed in, a double tap anywhere zooms back out; this one is sent to the screen's
    // centre.
    tapAt(*window, { 187, 333 }, 1);
    tapAt(*window, { 187, 333 }, 2);
    ui::View::finishAllAnimations();
    EXPECT_EQ(photo->zoomScale(), 1);
    expectNear(photoCentreOnScreen(*photo), { 187.5, 333.5 });
    // Passing a full second shows that neither double tap was also taken as a single tap that
    // closes the view.
    harness.advanceClock(1);
    EXPECT_EQ(photo->superview(), host) << "the double taps did not close it";
}

TEST_F(ZOPhotoViewTest, ADoubleTapOnAPhotoThatCannotZoomDoesNothing)
{
    auto photo = showPhoto(phototest::quarteredPhoto(75, 100));
    tapAt(*window, { 187, 333 }, 1);
    tapAt(*window, { 187, 333 }, 2);
    ui::View::finishAllAnimations();
    // The 75 x 100 picture's maximum zoom is 1, so there is nothing to zoom into, and the offset
    // stays at minus its 83.5 top inset.
    EXPECT_EQ(photo->zoomScale(), 1);
    EXPECT_EQ(photo->contentOffset(), (ui::Point { 0, -83.5 }));
}

TEST_F(ZOPhotoViewTest, ASingleTapClosesThePhotoOnceNoSecondTapCame)
{
    struct Case {
        const char* name;
        ui::Point at;
        bool waits;
    };
    const Case cases[] = {
        { "on the photo, where a double tap may follow", { 187, 333 }, true },
        // The double tap belongs to the photo: there is nothing to wait for.
        { "on the black around it", { 187, 40 }, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto photo = showPhoto(phototest::quarteredPhoto(750, 375));
        tapAt(*window, c.at);
        if (c.waits) {
            EXPECT_EQ(photo->alpha(), 1);
            // At 0.45 s after the tap the photo is still fully shown, and by 0.55 s it has started
            // closing, so the wait for a second tap ends between the two.
            harness.advanceClock(0.45);
            EXPECT_EQ(photo->alpha(), 1);
            harness.advanceClock(0.1);
        }
        // Closing sets alpha to 0 at once, while the view stays in its host until the fade's
        // animation finishes.
        EXPECT_EQ(photo->alpha(), 0);
        EXPECT_EQ(photo->superview(), host) << "fading";
        ui::View::finishAllAnimations();
        EXPECT_EQ(photo->superview(), nullptr);
    }
}

TEST_F(ZOPhotoViewTest, APinchZoomsThePhotoWithinItsLimits)
{
    auto photo = showPhoto(phototest::quarteredPhoto(750, 375));
    ui::Point centre { 187.5, 333.5 };
    // Fingers start 100 points apart and spread to 200, doubling the scale; their midpoint stays
    // at the screen's centre, so the photo stays centred.
    window->sendTouchBegan(fingers({ centre.x - 50, centre.y }, ui::Point { centre.x + 50, centre.y }));
    for (double apart : { 120.0, 160.0, 200.0 })
        window->sendTouchMoved(
            fingers({ centre.x - apart / 2, centre.y }, ui::Point { centre.x + apart / 2, centre.y }));
    EXPECT_DOUBLE_EQ(photo->zoomScale(), 2);
    EXPECT_EQ(photo->imageView()->frame().size, (ui::Size { 750, 375 }));
    expectNear(photoCentreOnScreen(*photo), centre);
    // Past the maximum while the fingers stay; back to it when they lift.
    window->sendTouchMoved(fingers({ centre.x - 200, centre.y }, ui::Point { centre.x + 200, centre.y }));
    EXPECT_GT(photo->zoomScale(), 2);
    window->sendTouchEnded(fingers({ centre.x - 200, centre.y }, ui::Point { centre.x + 200, centre.y }));
    ui::View::finishAllAnimations();
    EXPECT_DOUBLE_EQ(photo->zoomScale(), 2);
    expectNear(photoCentreOnScreen(*photo), centre);
    harness.advanceClock(1);
    EXPECT_EQ(photo->superview(), host) << "a pinch is no tap";
}

// The screen turns to landscape: the view becomes 667 x 375 and its photo's least zoom is what fits it now.
TEST_F(ZOPhotoViewTest, TurningTheScreenRefitsThePhoto)
{
    struct Case {
        const char* name;
        ui::Image image;
        double zoomBefore;
        double minimum;
        double zoomAfter;
    };
    const Case cases[] = {
        // 750 x 375 fitted 375 x 187.5; in 667 x 375 it fits 667 x 333.5.
        { "at the least zoom", phototest::quarteredPhoto(750, 375), 1, 667 / 375.0, 667 / 375.0 },
        // 1200 x 2400 fitted 333.5 x 667; in 667 x 375 it fits 187.5 x 375, so the least zoom goes below 1.
        { "a tall photo, zoomed in and larger than the view", phototest::quarteredPhoto(1200, 2400), 1.5, 187.5 / 333.5,
            1.5 },
        { "no picture", ui::Image(), 1, 1, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Application state is reset for each case and after the loop, so the landscape size set
        // below does not carry into the next case or other tests.
        ui::Application::shared().reset();
        auto photo = showPhoto(c.image);
        photo->setZoomScale(c.zoomBefore);
        // windowDidResize marks the view as rotating; the new frame and the layout that follows
        // apply the refit, after which it is no longer rotating.
        ui::Application::shared().windowDidResize({ 667, 375 });
        EXPECT_TRUE(photo->isRotating());
        photo->setFrame(ui::Rect(0, 0, 667, 375));
        photo->layoutIfNeeded();
        EXPECT_FALSE(photo->isRotating());
        // The least zoom becomes the new fit over the old one: a view that sat at the least zoom
        // follows it, and one zoomed in keeps its scale.
        EXPECT_NEAR(photo->minimumZoomScale(), c.minimum, 1e-9);
        EXPECT_NEAR(photo->zoomScale(), c.zoomAfter, 1e-9);
        EXPECT_TRUE(isFinite(photo->containerView()->frame()));
        auto inset = photo->contentInset();
        EXPECT_TRUE(std::isfinite(inset.left) && std::isfinite(inset.top));
        // Only content narrower than the view is centred by insets; wider content scrolls instead.
        if (photo->contentSize().width < 667) {
            EXPECT_NEAR(photoCentreOnScreen(*photo).x, 667 / 2.0, 1e-9);
        }
        photo->removeFromSuperview();
    }
    ui::Application::shared().reset();
}

TEST_F(ZOPhotoViewTest, APhotoViewStopsListeningWhenItGoes)
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    // Counting from the value before makes the check independent of other observers of the same
    // notification.
    auto before = centre.observerCount(ui::Application::DidChangeStatusBarOrientationNotification);
    {
        // The test's reference ends with the block, and the count falling back shows the view
        // stops observing when it is destroyed.
        auto photo = ZOPhotoView::make(ui::Rect(0, 0, 375, 667), phototest::quarteredPhoto(750, 375));
        EXPECT_EQ(centre.observerCount(ui::Application::DidChangeStatusBarOrientationNotification), before + 1);
    }
    EXPECT_EQ(centre.observerCount(ui::Application::DidChangeStatusBarOrientationNotification), before);
}

// An image view at (50, 100) inside a scrolled list at (0, 64): 120 x 90 points on screen at (50, 124).
class TapViewControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The list's offset of 40 puts the thumbnail at y 100 + 64 - 40 = 124 on screen, the place
        // TapViewController stores and returns the picture to.
        window->makeKeyAndVisible();
        window->addSubview(list);
        list->setContentSize({ 375, 2000 });
        list->addSubview(thumbnail);
        list->setContentOffset({ 0, 40 });
    }

    std::shared_ptr<ui::View> backdrop() const
    {
        // The backdrop is taken as the window's frontmost subview; SetUp adds the list first, so
        // the subviews are never empty and the list alone means no backdrop.
        auto& top = window->subviews().back();
        return top == list ? nullptr : top;
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>() };
    std::shared_ptr<ui::ScrollView> list { ui::make<ui::ScrollView>(ui::Rect(0, 64, 375, 603)) };
    std::shared_ptr<ui::ImageView> thumbnail { ui::make<ui::ImageView>(ui::Rect(50, 100, 120, 90)) };
    testsupport::UiHarness harness;
};

TEST_F(TapViewControllerTest, ThePictureZoomsToTheScreensWidthAndBackOnATap)
{
    struct Case {
        const char* name;
        ui::Image image;
        ui::Rect zoomed;
    };
    // The zoomed picture keeps its shape at the screen's 375-point width: 400 x 300 gives 375 *
    // 300 / 400 = 281.25, centred at (667 - 281.25) / 2 = 192.875; 300 x 900 gives 1125, taller
    // than the screen, so its top is above it at -229.
    const Case cases[] = {
        { "wide", phototest::quarteredPhoto(400, 300), { 0, (667 - 281.25) / 2, 375, 281.25 } },
        { "tall", phototest::quarteredPhoto(300, 900), { 0, (667 - 1125) / 2.0, 375, 1125 } },
        // Nothing to keep the shape of: a line across the middle, and no division by zero.
        { "no picture", ui::Image(), { 0, 333.5, 375, 0 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        thumbnail->setImage(c.image);
        TapViewController::showImage(thumbnail);
        // oldframe is the thumbnail's frame in window coordinates, where the picture shrinks back
        // to on hiding.
        EXPECT_EQ(TapViewController::oldframe(), ui::Rect(50, 124, 120, 90));
        auto shade = backdrop();
        ASSERT_TRUE(shade);
        EXPECT_EQ(shade->frame(), ui::Rect(0, 0, 375, 667));
        EXPECT_EQ(shade->backgroundColor(), ui::Color::black());
        // The enlarged picture is found through its tag inside the backdrop.
        auto zoomed = std::dynamic_pointer_cast<ui::ImageView>(shade->viewWithTag(TapViewController::ZoomedImageTag));
        ASSERT_TRUE(zoomed);
        EXPECT_EQ(zoomed->image(), c.image);
        EXPECT_EQ(ui::View::runningAnimationCount(), 1u);
        ui::View::finishAllAnimations();
        EXPECT_EQ(shade->alpha(), 1);
        EXPECT_EQ(zoomed->frame(), c.zoomed);
        if (c.name == std::string("wide"))
            harness.snapshot("tap-view-controller");

        // A tap on the backdrop starts the way back: frames and alpha already hold their end
        // values, and the backdrop leaves the window only when the animation completes.
        ASSERT_TRUE(harness.tap(shade));
        EXPECT_EQ(zoomed->frame(), ui::Rect(50, 124, 120, 90));
        EXPECT_EQ(shade->alpha(), 0);
        EXPECT_EQ(shade->superview(), window) << "until the animation ends";
        ui::View::finishAllAnimations();
        EXPECT_EQ(shade->superview(), nullptr);
        EXPECT_EQ(backdrop(), nullptr);
    }
}

TEST_F(TapViewControllerTest, ASecondPictureTakesTheStoredPlace)
{
    thumbnail->setImage(phototest::quarteredPhoto(400, 300));
    auto other = ui::make<ui::ImageView>(ui::Rect(200, 300, 60, 60));
    other->setImage(phototest::quarteredPhoto(100, 100));
    list->addSubview(other);
    TapViewController::showImage(thumbnail);
    TapViewController::showImage(other);
    ui::View::finishAllAnimations();
    // oldframe holds one frame shared by every show, so the second show overwrites it: 300 + 64 -
    // 40 = 324 is the second thumbnail's screen y.
    EXPECT_EQ(TapViewController::oldframe(), ui::Rect(200, 324, 60, 60));
    // Hiding the first backdrop sends its picture to where the second came from.
    auto first = window->subviews().at(window->subviews().size() - 2);
    // The second backdrop is frontmost, so the first sits just behind it; its first gesture
    // recogniser is the tap that hides it.
    auto tap = first->gestureRecognizers().front();
    TapViewController::hideImage(*tap);
    EXPECT_EQ(first->viewWithTag(TapViewController::ZoomedImageTag)->frame(), ui::Rect(200, 324, 60, 60));
    ui::View::finishAllAnimations();
}

TEST_F(TapViewControllerTest, WithoutAKeyWindowNothingShows)
{
    thumbnail->setImage(phototest::quarteredPhoto(400, 300));
    // Dropping the fixture's window leaves no key window; showImage then starts no animation.
    window.reset();
    ASSERT_EQ(ui::Window::keyWindow(), nullptr);
    TapViewController::showImage(thumbnail);
    EXPECT_EQ(ui::View::runningAnimationCount(), 0u);
}

}
