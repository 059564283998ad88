/*
 * Checks that the GIF decoder turns the two bundled door animations into full, equally sized
 * frames and rejects bytes that do not form a GIF. resourceBytes reads a file from Image's
 * resource directory into a string that frameCount and fromGifData take directly. named loads the
 * same animation by name alone.
 */
#include "platform/ui/AnimatedImage.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

using namespace ui;

namespace {

std::string resourceBytes(const std::string& file)
{
    std::ifstream in(Image::resourceDirectory() / file, std::ios::binary);
    // A file that cannot be opened yields an empty string, which the tests assert on instead of
    // failing inside the reader.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The door page's waiting strip and its opened card are the app's GIFs: every frame the file declares is
// decoded, in full and all of one size, with the time one cycle takes.
TEST(AnimatedImage, TheDoorAnimationsDecodeEveryFrame)
{
    for (const char* name : { "openDoorLoad", "开门效果" }) {
        SCOPED_TRACE(name);
        auto bytes = resourceBytes(std::string(name) + ".gif");
        ASSERT_FALSE(bytes.empty()) << "the resource is there";
        auto declared = AnimatedImage::frameCount(bytes);
        ASSERT_TRUE(declared.has_value());
        auto animation = AnimatedImage::named(name);
        ASSERT_FALSE(animation.isEmpty());
        // Decoding stops at maxFrames, so a file that declares more frames than that is expected
        // to give exactly maxFrames.
        EXPECT_EQ(animation.images().size(), std::min(*declared, AnimatedImage::maxFrames));
        EXPECT_GT(animation.duration(), 0);
        auto& first = animation.images().front();
        EXPECT_GT(first.pixelWidth(), 0);
        for (auto& frame : animation.images()) {
            EXPECT_EQ(frame.pixelWidth(), first.pixelWidth());
            EXPECT_EQ(frame.pixelHeight(), first.pixelHeight());
        }
    }
}

TEST(AnimatedImage, BytesThatAreNoGifGiveNoFrames)
{
    auto gif = resourceBytes("openDoorLoad.gif");
    // In the GIF format, the first 13 bytes are the 6-byte signature and the 7-byte screen
    // descriptor. Cutting the file there leaves a valid start with no frame after it.
    ASSERT_GT(gif.size(), 13u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "empty", "" },
        { "not a GIF", "\x89PNG\r\n\x1a\n and so on" },
        { "the header alone", gif.substr(0, 13) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(AnimatedImage::fromGifData(c.bytes).isEmpty());
    }
    EXPECT_TRUE(AnimatedImage::named("no such animation").isEmpty());
}

}
