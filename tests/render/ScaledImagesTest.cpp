// Pictures drawn again at the same size come from a copy filtered once to the pixels they fill.
#include "tests/render/Pixels.h"

#include "platform/render/ScaledImages.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A diagonal ramp of one colour, so that any change in how it is filtered shows in the pixels.
ui::Image ramp(int side, uint32_t channelShift)
{
    std::vector<uint32_t> argb(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            argb[static_cast<size_t>(y * side + x)]
                = 0xFF000000u | (static_cast<uint32_t>((x * 7 + y * 3) % 256) << channelShift);
    return ui::Image::fromPixels(side, side, std::move(argb));
}

TEST(ScaledImages, ACopyIsMadeTheSecondTimeAPictureIsAskedAtOneSize)
{
    render::ScaledImages images;
    auto picture = ramp(200, 16);
    EXPECT_TRUE(images.forSize(picture, 80, 80) == picture);
    auto copy = images.forSize(picture, 80, 80);
    ASSERT_FALSE(copy == picture);
    EXPECT_EQ(copy.pixelWidth(), 80);
    EXPECT_EQ(copy.pixelHeight(), 80);
    EXPECT_TRUE(images.forSize(picture, 80, 80) == copy);

    struct Case {
        int width, height;
        const char* why;
    };
    const Case uncopied[] = {
        { 200, 200, "its own size" },
        { 0, 80, "nothing to fill" },
        { 1024, 1024, "a copy larger than is kept" },
    };
    for (auto& c : uncopied) {
        images.forSize(picture, c.width, c.height);
        EXPECT_TRUE(images.forSize(picture, c.width, c.height) == picture) << c.why;
    }
    // Another picture never gets this one's copy.
    auto other = ramp(200, 0);
    images.forSize(other, 80, 80);
    auto otherCopy = images.forSize(other, 80, 80);
    EXPECT_FALSE(otherCopy == copy);
    EXPECT_NE(otherCopy.pixels(), copy.pixels());
}

TEST(ScaledImages, CopiesBeyondThePixelsKeptDropTheLeastRecentlyUsed)
{
    render::ScaledImages images;
    const int side = 200;
    const long fitting = render::ScaledImages::keptPixels / (side * side);
    std::vector<ui::Image> pictures;
    for (long i = 0; i <= fitting; ++i) {
        pictures.push_back(ramp(side + 1, 8));
        images.forSize(pictures.back(), side, side);
        ASSERT_FALSE(images.forSize(pictures.back(), side, side) == pictures.back()) << i;
    }
    // The first copy made way for the last; the second is still kept.
    EXPECT_TRUE(images.forSize(pictures[0], side, side) == pictures[0]);
    EXPECT_FALSE(images.forSize(pictures[2], side, side) == pictures[2]);
    EXPECT_FALSE(images.forSize(pictures.back(), side, side) == pictures.back());
}

TEST(ScaledImages, ThePicturesHeldStayWithinTheirPixels)
{
    render::ScaledImages images;
    // Each of these is half of the pixels the entries may hold: the third drops the first, copy and all.
    const int side = 1024;
    ASSERT_EQ(2L * side * side, render::ScaledImages::keptPicturePixels);
    std::vector<ui::Image> pictures { ramp(side, 0), ramp(side, 8), ramp(side, 16) };
    for (auto& picture : pictures) {
        images.forSize(picture, 64, 64);
        ASSERT_FALSE(images.forSize(picture, 64, 64) == picture);
    }
    EXPECT_TRUE(images.forSize(pictures[0], 64, 64) == pictures[0]);
    EXPECT_FALSE(images.forSize(pictures[2], 64, 64) == pictures[2]);

    // A picture larger than all the pixels held is drawn directly and never held.
    auto large = ramp(1500, 8);
    images.forSize(large, 64, 64);
    EXPECT_TRUE(images.forSize(large, 64, 64) == large);
    EXPECT_FALSE(images.forSize(pictures[2], 64, 64) == pictures[2]) << "the others stay";
}

TEST(ScaledImages, APictureDrawnFromItsCopyLooksAsWhenFilteredDirectly)
{
    auto root = ui::make<ui::View>(ui::Rect(0, 0, 120, 120));
    auto imageView = ui::make<ui::ImageView>(ui::Rect(10, 10, 40, 40));
    imageView->setImage(ramp(200, 8));
    root->addSubview(imageView);
    auto direct = render::snapshot(*root, 2);
    render::snapshot(*root, 2);
    auto fromCopy = render::snapshot(*root, 2);
    EXPECT_EQ(direct.pixels(), fromCopy.pixels());

    // A new picture in the same view shows at once, not the copy of the one before.
    imageView->setImage(ramp(200, 16));
    auto changed = render::snapshot(*root, 2);
    auto inside = pixels::atPoint(changed, 30, 30);
    EXPECT_EQ(inside.green, 0);
    EXPECT_GT(inside.red, 0);
}

}

// What a page left drew stays in memory only while a frame still draws it: the copies the last frame did not
// use go when memory is given back, and the ones it used stay as they are.
TEST(ScaledImages, TheCopiesTheLastFrameDidNotDrawAreLetGo)
{
    render::ScaledImages images;
    auto shown = ramp(200, 16);
    auto left = ramp(200, 8);
    ui::Image::frameBegins();
    for (auto* picture : { &shown, &left })
        images.forSize(*picture, 80, 80);
    auto shownCopy = images.forSize(shown, 80, 80);
    auto leftCopy = images.forSize(left, 80, 80);
    ASSERT_FALSE(leftCopy == left);

    ui::Image::frameBegins();
    EXPECT_TRUE(images.forSize(shown, 80, 80) == shownCopy);
    images.letGoOfUnused();
    EXPECT_TRUE(images.forSize(shown, 80, 80) == shownCopy) << "the copy the last frame drew stays";
    EXPECT_TRUE(images.forSize(left, 80, 80) == left) << "the other is asked anew, as the first time";
    auto again = images.forSize(left, 80, 80);
    EXPECT_FALSE(again == leftCopy);
    EXPECT_EQ(again.pixels(), leftCopy.pixels());
}
