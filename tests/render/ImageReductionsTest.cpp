// Large pictures drawn much smaller than their pixels are sampled from halved copies.
#include "tests/render/Pixels.h"

#include "platform/render/ImageReductions.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Red on the left half, blue on the right.
ui::Image halves(int width, int height)
{
    // The count is multiplied in size_t, so width times height is never formed in int.
    std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
    // A pixel's column is its index modulo the width, and columns below width / 2 are red. At
    // width 1001 that makes columns 0 to 499 red and 500 to 1000 blue.
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = static_cast<int>(i % static_cast<size_t>(width)) < width / 2 ? 0xFFFF0000 : 0xFF0000FF;
    return ui::Image::fromPixels(width, height, std::move(argb));
}

TEST(ImageReductions, ACopyIsHalvedUntilTheShareLeftIsThreeQuartersOrMore)
{
    struct Case {
        int width, height;
        double scale;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        { 1600, 1200, 1.0, 1600, 1200 },
        { 1600, 1200, 0.75, 1600, 1200 },
        { 1600, 1200, 0.47, 800, 600 },
        { 1600, 1200, 0.2, 400, 300 },
        { 1001, 3, 0.5, 501, 2 }, // odd sizes round up
        { 200, 200, 0.1, 200, 200 }, // small pictures are filtered whole
        { 1600, 1200, 0, 1600, 1200 },
    };
    for (auto& c : cases) {
        // A fresh cache for each case, so no copy made for an earlier case can be returned.
        render::ImageReductions reductions;
        auto drawn = reductions.forScale(halves(c.width, c.height), c.scale);
        EXPECT_EQ(drawn.pixelWidth(), c.expectedWidth) << c.width << " at " << c.scale;
        EXPECT_EQ(drawn.pixelHeight(), c.expectedHeight) << c.width << " at " << c.scale;
    }
}

TEST(ImageReductions, EachCopyAveragesTwoByTwoPixelsAndIsMadeOnce)
{
    // Rows of 300 pixels, alternating opaque white and transparent, so that each block averages to half.
    const int width = 300;
    // Each 2 x 2 block holds two pixels of 0xFFFFFFFF and two of 0. Every channel, alpha included,
    // then averages 255, 255, 0 and 0 to 127.5, which the expected 0x80808080 takes as 0x80 in all
    // four bytes.
    std::vector<uint32_t> argb(static_cast<size_t>(width) * 2);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = i % 2 ? 0xFFFFFFFF : 0x00000000;
    auto image = ui::Image::fromPixels(width, 2, std::move(argb));
    render::ImageReductions reductions;
    auto first = reductions.forScale(image, 0.5);
    ASSERT_EQ(first.pixelWidth(), 150);
    ASSERT_EQ(first.pixelHeight(), 1);
    EXPECT_EQ(first.pixels()[0], 0x80808080u);
    EXPECT_EQ(first.pixels()[149], 0x80808080u);
    // Asking again with the same image and scale must give back a copy equal by == to the first.
    EXPECT_TRUE(reductions.forScale(image, 0.5) == first);
}

TEST(ImageReductions, AShrunkPictureFillsItsFrameWithItsOwnColours)
{
    auto root = ui::make<ui::View>(ui::Rect(0, 0, 200, 100));
    auto imageView = ui::make<ui::ImageView>(ui::Rect(20, 10, 100, 50));
    imageView->setImage(halves(2000, 1000));
    root->addSubview(imageView);
    // At scale 2 the 100 x 50 frame is 200 x 100 pixels, a tenth of the 2000 x 1000 picture, so it
    // is drawn from a reduced copy, and the tolerance of 3 leaves room for filtering. The probes
    // sit just inside the corners of the red half (x 20 to 70) and the blue half (x 70 to 120),
    // and just outside the frame.
    auto image = render::snapshot(*root, 2);
    const pixels::Rgba red { 255, 0, 0, 255 };
    const pixels::Rgba blue { 0, 0, 255, 255 };
    EXPECT_PRED3(pixels::near, pixels::atPoint(image, 21, 11), red, 3);
    EXPECT_PRED3(pixels::near, pixels::atPoint(image, 68, 58), red, 3);
    EXPECT_PRED3(pixels::near, pixels::atPoint(image, 72, 11), blue, 3);
    EXPECT_PRED3(pixels::near, pixels::atPoint(image, 119, 58), blue, 3);
    EXPECT_EQ(pixels::atPoint(image, 19, 30), pixels::transparent());
    EXPECT_EQ(pixels::atPoint(image, 121, 30), pixels::transparent());
    EXPECT_EQ(pixels::atPoint(image, 70, 61), pixels::transparent());
}

}

TEST(ImageReductions, TheCopiesTheLastFrameDidNotDrawAreLetGo)
{
    render::ImageReductions reductions;
    auto shown = halves(1600, 1200);
    auto left = halves(1200, 1600);
    ui::Image::frameBegins();
    auto shownCopy = reductions.forScale(shown, 0.4);
    auto leftCopy = reductions.forScale(left, 0.4);
    // At 0.4, the width of 1200 is halved once to 600, which leaves a share of 0.8, enough to
    // stop.
    ASSERT_EQ(leftCopy.pixelWidth(), 600);

    // Only the shown picture is asked for in this second frame.
    ui::Image::frameBegins();
    EXPECT_TRUE(reductions.forScale(shown, 0.4) == shownCopy);
    reductions.letGoOfUnused();
    EXPECT_TRUE(reductions.forScale(shown, 0.4) == shownCopy) << "the copy the last frame drew stays";
    auto again = reductions.forScale(left, 0.4);
    // again is not == leftCopy yet holds the same pixels. So == tells copies apart by more than
    // their pixels, and halving the same picture gives the same result.
    EXPECT_FALSE(again == leftCopy) << "the other is halved anew";
    EXPECT_EQ(again.pixels(), leftCopy.pixels());
}
