#include "platform/ui/Image.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <png.h>
#include <string_view>
#include <sys/resource.h>
#include <thread>

using namespace ui;

namespace {

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_resources = m_home.path() / "resources";
        std::filesystem::create_directories(m_resources);
        Image::setResourceDirectory(m_resources);
    }
    void TearDown() override
    {
        Image::setResourceDirectory({});
        foundation::Log::setSink(nullptr);
    }

    void write(const std::filesystem::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static Image solid(int width, int height, uint32_t argb, double scale = 1)
    {
        return Image::fromPixels(
            width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb), scale);
    }

    testsupport::TestHome m_home;
    std::filesystem::path m_resources;
};

}

TEST_F(ImageFiles, NamedLooksUpScaledPlainAndFileNames)
{
    write(m_resources / "back@2x.png", solid(40, 20, 0xFF112233).pngData());
    write(m_resources / "logo.png", solid(30, 10, 0xFF445566).pngData());
    write(m_resources / "logo@2x.png", "not a picture"); // an undecodable @2x file falls through
    write(m_resources / "123.jpg", solid(16, 8, 0xFF808080).jpegData(0.9));

    struct Case {
        const char* name;
        Size points;
        double scale;
    };
    const Case cases[] = {
        { "back", { 20, 10 }, 2 },
        { "back.png", { 20, 10 }, 2 },
        { "logo", { 30, 10 }, 1 },
        { "123.jpg", { 16, 8 }, 1 },
    };
    for (auto& c : cases) {
        Image image = Image::named(c.name);
        EXPECT_EQ(image.size(), c.points) << c.name;
        EXPECT_EQ(image.scale(), c.scale) << c.name;
        EXPECT_EQ(image.name(), c.name);
    }
}

// A named picture's pixels are decoded by a helper thread: whoever asks first, from any thread, gets the
// same pixels as a decode on the spot.
TEST_F(ImageFiles, NamedPicturesDecodeToTheSamePixelsWhoeverAsksFirst)
{
    std::vector<uint32_t> pixels(64 * 48);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000 | static_cast<uint32_t>(i * 2654435761u >> 8);
    Image original = Image::fromPixels(64, 48, pixels);
    write(m_resources / "photo@2x.png", original.pngData());
    write(m_resources / "photo.jpg", original.jpegData(0.9));
    const Image jpegOnce = Image::fromData(original.jpegData(0.9));

    for (int round = 0; round < 20; ++round) {
        Image::startDecodingThreads();
        // Dropped from the cache of named pictures between rounds, so each round decodes anew.
        Image png = Image::named("photo");
        Image jpeg = Image::named("photo.jpg");
        EXPECT_EQ(png.pixelWidth(), 64);
        EXPECT_EQ(jpeg.pixelHeight(), 48);
        std::atomic<int> wrong { 0 };
        std::vector<std::thread> askers;
        for (int t = 0; t < 3; ++t) {
            askers.emplace_back([&] {
                if (png.pixels() != pixels || !png.isOpaque() || jpeg.pixels() != jpegOnce.pixels())
                    ++wrong;
            });
        }
        for (auto& asker : askers)
            asker.join();
        EXPECT_EQ(wrong, 0) << "round " << round;
    }
}

// A large named picture the last frame did not draw (a hidden tab's, a page left's that something still holds)
// lets go of its pixels when memory is given back, and decodes to the same pixels from its file when drawn again.
TEST_F(ImageFiles, LargeNamedPicturesTheLastFrameDidNotDrawLetGoOfTheirPixelsUntilDrawnAgain)
{
    // What other large pictures alive in this program hold is let go first, so that only these count below.
    Image::frameBegins();
    Image::letGoOfPicturesNotShown();
    write(m_resources / "shown@2x.png", solid(300, 240, 0xFF112233).pngData());
    write(m_resources / "hidden@2x.png", solid(300, 240, 0xFF445566).pngData());
    write(m_resources / "gone@2x.png", solid(260, 260, 0xFF778899).pngData());
    Image shown = Image::named("shown");
    Image hidden = Image::named("hidden");
    Image gone = Image::named("gone");
    Image made = solid(300, 300, 0xFF000000);
    ASSERT_TRUE(Image::isLarge(hidden.pixelWidth(), hidden.pixelHeight()));
    ASSERT_TRUE(Image::isLarge(gone.pixelWidth(), gone.pixelHeight()));
    const auto hiddenPixels = hidden.pixels();
    gone.pixels();

    Image::frameBegins();
    const auto* shownPixels = shown.pixels().data();
    made.pixels();
    EXPECT_TRUE(shown.drawnInTheLastFrame());
    EXPECT_FALSE(hidden.drawnInTheLastFrame());
    std::filesystem::remove(m_resources / "gone@2x.png");
    EXPECT_EQ(Image::letGoOfPicturesNotShown(), (300u * 240u + 260u * 260u) * 4u);
    EXPECT_EQ(shown.pixels().data(), shownPixels) << "what the last frame drew keeps its pixels";
    EXPECT_EQ(made.pixels().size(), 300u * 300u) << "a picture made in memory has no file to decode again";

    Image::frameBegins();
    EXPECT_EQ(hidden.pixels(), hiddenPixels);
    EXPECT_EQ(hidden.size(), Size(150, 120));
    EXPECT_EQ(gone.pixels(), std::vector<uint32_t>(260 * 260, 0)) << "a file gone since: transparent, of its size";
    shown.pixels();
    EXPECT_EQ(Image::letGoOfPicturesNotShown(), 0u) << "everything was drawn in the last frame";
}

// A root's artwork shown before a screen was opened over it stays decoded while the screen is up and pages are
// left: the frame that shows the root again decodes none of it. A large picture of the root is let go and decoded
// again. Small pictures stay only within a bound, the ones drawn last first.
TEST_F(ImageFiles, SmallNamedPicturesStayDecodedAcrossAPageChangeWithinABound)
{
    Image::frameBegins();
    Image::letGoOfPicturesNotShown();
    write(m_resources / "icon@2x.png", solid(48, 48, 0xFF112233).pngData());
    write(m_resources / "banner@2x.png", solid(750, 300, 0xFF445566).pngData());
    Image icon = Image::named("icon");
    Image banner = Image::named("banner");
    Image::frameBegins();
    const auto iconPixels = icon.pixels();
    const auto bannerPixels = banner.pixels();

    Image::frameBegins(); // a screen over the root: neither is drawn
    EXPECT_EQ(Image::letGoOfPicturesNotShown(), 750u * 300u * 4u);
    auto decoded = Image::filesDecoded();
    Image::frameBegins(); // back at the root
    EXPECT_EQ(icon.pixels(), iconPixels);
    EXPECT_EQ(Image::filesDecoded(), decoded) << "the icon was decoded again";
    EXPECT_EQ(banner.pixels(), bannerPixels);
    EXPECT_EQ(Image::filesDecoded(), decoded + 1) << "the banner was not let go";

    // One picture of the largest small size more than the bound holds, each drawn in a frame of its own.
    constexpr int side = 256;
    ASSERT_FALSE(Image::isLarge(side, side));
    const size_t count = Image::keptUndrawnBytes / (side * side * 4) + 1;
    std::vector<Image> tiles;
    for (size_t n = 0; n < count; ++n) {
        auto name = "tile" + std::to_string(n);
        write(m_resources / (name + "@2x.png"), solid(side, side, 0xFF000000 + static_cast<uint32_t>(n)).pngData());
        tiles.push_back(Image::named(name));
        Image::frameBegins();
        tiles.back().pixels();
    }
    Image::frameBegins();
    Image::letGoOfPicturesNotShown();
    Image::frameBegins();
    for (size_t n = count; n-- > 0;) {
        decoded = Image::filesDecoded();
        EXPECT_EQ(tiles[n].pixels().front(), 0xFF000000 + static_cast<uint32_t>(n));
        EXPECT_EQ(Image::filesDecoded(), decoded + (n == 0 ? 1 : 0))
            << "tile " << n << ": only the one drawn longest ago is past the bound";
    }
}

// A page built again (a menu whose cells are made anew on a return to it) asks again for icons that no view
// held in between: the small ones asked for last are still decoded, within the bound; a large picture and the
// small ones asked for longest ago past the bound are read and decoded again.
TEST_F(ImageFiles, SmallNamedPicturesNoViewHoldsStayDecodedWithinABound)
{
    constexpr int icons = 5;
    for (int n = 0; n < icons; ++n)
        write(m_resources / ("menu" + std::to_string(n) + "@2x.png"), solid(88, 88, 0xFF102030 + n).pngData());
    write(m_resources / "placeholder@2x.png", solid(750, 300, 0xFF445566).pngData());
    ASSERT_TRUE(Image::isLarge(750, 300));
    auto page = [&] {
        std::vector<Image> shown;
        for (int n = 0; n < icons; ++n)
            shown.push_back(Image::named("menu" + std::to_string(n)));
        shown.push_back(Image::named("placeholder"));
        for (auto& image : shown)
            image.pixels();
        return shown;
    };
    auto decoded = Image::filesDecoded();
    page();
    EXPECT_EQ(Image::filesDecoded(), decoded + icons + 1);

    // The page is gone and pages are left before it is built again.
    Image::frameBegins();
    Image::letGoOfPicturesNotShown();
    Image::frameBegins();
    decoded = Image::filesDecoded();
    auto again = page();
    EXPECT_EQ(Image::filesDecoded(), decoded + 1) << "only the large placeholder is decoded again";
    for (int n = 0; n < icons; ++n)
        EXPECT_EQ(again[n].pixels().front(), 0xFF102030u + n);
    again.clear();

    // Small pictures asked for since, as many as the bound holds, push the icons out.
    constexpr int side = 256;
    const size_t count = Image::keptUndrawnBytes / (side * side * 4);
    for (size_t n = 0; n < count; ++n) {
        auto name = "tile" + std::to_string(n);
        write(m_resources / (name + "@2x.png"), solid(side, side, 0xFF000000).pngData());
        Image::named(name).pixels();
    }
    decoded = Image::filesDecoded();
    Image::named("tile" + std::to_string(count - 1)).pixels();
    EXPECT_EQ(Image::filesDecoded(), decoded) << "the small picture asked for last stays";
    Image::named("menu0").pixels();
    EXPECT_EQ(Image::filesDecoded(), decoded + 1) << "past the bound, the icon is decoded again";
}

// A large picture asked for while the frame that shows it is laid out, with the decoder threads held until
// released (as late as they may be): a view that draws only decoded pictures leaves it to a decoder and draws
// it once one has it; a plain view decodes it on the spot, on the thread that paints.
TEST_F(ImageFiles, AViewDrawingOnlyDecodedPicturesLeavesTheDecodingToADecoderThread)
{
    constexpr uint32_t blue { 0xFF3366CC };
    constexpr uint32_t white { 0xFFFFFFFF };
    ASSERT_TRUE(Image::isLarge(600, 300));
    struct HeldDecoders {
        HeldDecoders() { Image::holdDecoding(true); }
        ~HeldDecoders() { Image::holdDecoding(false); }
    };
    auto centre = [](const std::shared_ptr<Window>& window) {
        auto picture = render::snapshot(*window);
        return picture.pixels().at(static_cast<size_t>(picture.pixelWidth()) * (picture.pixelHeight() / 2)
            + static_cast<size_t>(picture.pixelWidth() / 2));
    };

    struct Case {
        const char* name;
        bool onlyDecoded;
        uint32_t firstFrame;
        size_t decodedWhereAsked;
    };
    const Case cases[] = {
        { "onlyDecoded", true, white, 0 },
        { "plain", false, blue, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A picture of its own for each case, asked for once no decoder is at work.
        const auto file = m_resources / (std::string(c.name) + "@2x.png");
        write(file, solid(600, 300, blue).pngData());
        Image::waitForDecoding();
        std::optional<HeldDecoders> held;
        held.emplace();
        auto before = Image::timesDecodedWhereAsked(file);
        auto window = std::make_shared<Window>(Rect(0, 0, 300, 150));
        window->setBackgroundColor(Color::whiteColor());
        auto view = make<ImageView>(Rect(0, 0, 300, 150));
        view->setDrawsOnlyDecodedImages(c.onlyDecoded);
        view->setImage(Image::named(c.name));
        window->addSubview(view);
        ASSERT_FALSE(view->image().isDecoded());

        for (int frame = 0; frame < 2; ++frame)
            EXPECT_EQ(centre(window), c.firstFrame) << "frame " << frame;
        EXPECT_EQ(Image::timesDecodedWhereAsked(file), before + c.decodedWhereAsked);
        EXPECT_EQ(view->image().isDecoded(), !c.onlyDecoded);

        held.reset();
        if (c.onlyDecoded) {
            window->setNeedsDisplayFlag(false);
            EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return window->needsDisplay(); }))
                << "the view is not drawn again once its picture is decoded";
        }
        EXPECT_TRUE(view->image().isDecoded());
        EXPECT_EQ(centre(window), blue);
        EXPECT_EQ(Image::timesDecodedWhereAsked(file), before + c.decodedWhereAsked);
    }
}

TEST_F(ImageFiles, NamedFileWhosePixelsDoNotDecodeIsTransparentOfItsSize)
{
    std::vector<std::pair<foundation::Log::Level, std::string>> lines;
    std::mutex linesMutex;
    foundation::Log::setSink([&](foundation::Log::Level level, const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(level, line);
    });
    // Its header whole, its pixel data cut short.
    std::string png = solid(30, 20, 0xFF112233).pngData();
    write(m_resources / "cut@2x.png", png.substr(0, png.size() - 40));
    Image image = Image::named("cut");
    ASSERT_FALSE(image.isEmpty());
    EXPECT_EQ(image.size(), (Size { 15, 10 }));
    ASSERT_EQ(image.pixels().size(), 30u * 20u);
    EXPECT_EQ(image.pixels()[0], 0u);
    EXPECT_FALSE(image.isOpaque());
    std::lock_guard lock(linesMutex);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].first, foundation::Log::Level::Warning);
    EXPECT_NE(lines[0].second.find("cut@2x.png"), std::string::npos);
}

TEST_F(ImageFiles, MissingNameGivesAnEmptyImageAndOneDebugLine)
{
    std::vector<std::pair<foundation::Log::Level, std::string>> lines;
    foundation::Log::setSink(
        [&](foundation::Log::Level level, const std::string& line) { lines.emplace_back(level, line); });
    Image image = Image::named("no_such_icon");
    EXPECT_TRUE(image.isEmpty());
    EXPECT_EQ(image.size(), (Size {}));
    EXPECT_TRUE(image.pixels().empty());
    EXPECT_TRUE(image.pngData().empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, foundation::Log::Level::Debug);
    EXPECT_TRUE(Image::named("").isEmpty());
}

TEST_F(ImageFiles, ResourcesDirSettingWinsOverTheDirectoryGiven)
{
    auto other = m_home.path() / "other";
    std::filesystem::create_directories(other);
    write(other / "only_here.png", solid(2, 2, 0xFFFFFFFF).pngData());
    EXPECT_TRUE(Image::named("only_here").isEmpty());
    foundation::Settings::shared().set("resources_dir", other.string());
    EXPECT_EQ(Image::resourceDirectory(), other);
    EXPECT_FALSE(Image::named("only_here").isEmpty());
}

TEST_F(ImageFiles, PngRoundTripKeepsPremultipliedPixels)
{
    // Opaque, fully transparent and half-transparent colours whose premultiplied values survive exactly.
    std::vector<uint32_t> pixels { 0xFFFF0000, 0xFF00FF00, 0x00000000, 0x80808080, 0x80800000, 0xFF123456 };
    Image original = Image::fromPixels(3, 2, pixels);
    std::string png = original.pngData();
    ASSERT_FALSE(png.empty());
    Image decoded = Image::fromData(png, 2);
    EXPECT_EQ(decoded.pixelWidth(), 3);
    EXPECT_EQ(decoded.pixelHeight(), 2);
    EXPECT_EQ(decoded.size(), (Size { 1.5, 1 }));
    EXPECT_EQ(decoded.pixels(), pixels);

    write(m_resources / "round@2x.png", png);
    EXPECT_EQ(Image::fromFile(m_resources / "round@2x.png").scale(), 2);
}

// Painting may skip blending a picture it knows to be opaque: a JPEG always is; a PNG or pixels handed in
// may have see-through parts and are not taken as opaque.
TEST_F(ImageFiles, OnlyDecodedJpegsAndPngsWithoutAlphaAreKnownOpaque)
{
    auto opaquePixels = solid(4, 4, 0xFF336699);
    EXPECT_FALSE(opaquePixels.isOpaque());
    EXPECT_TRUE(Image::fromData(opaquePixels.jpegData(0.9)).isOpaque());
    EXPECT_FALSE(Image::fromData(solid(4, 4, 0x80402010).pngData()).isOpaque());
    EXPECT_FALSE(Image().isOpaque());
}

TEST_F(ImageFiles, JpegKeepsSizeAndColourAndQualityTradesBytes)
{
    // A noisy picture, so that quality makes a difference to the size.
    std::vector<uint32_t> pixels(64 * 48);
    uint32_t seed = 12345;
    for (auto& pixel : pixels) {
        seed = seed * 1103515245 + 12345;
        pixel = 0xFF000000 | (seed >> 8 & 0xFFFFFF);
    }
    Image noisy = Image::fromPixels(64, 48, pixels);
    std::string high = noisy.jpegData(0.95);
    std::string low = noisy.jpegData(0.2);
    ASSERT_FALSE(high.empty());
    EXPECT_LT(low.size(), high.size());
    Image decoded = Image::fromData(high);
    EXPECT_EQ(decoded.pixelWidth(), 64);
    EXPECT_EQ(decoded.pixelHeight(), 48);

    Image grey = Image::fromData(solid(8, 8, 0xFF6090C0).jpegData(0.9));
    ASSERT_EQ(grey.pixels().size(), 64u);
    uint32_t pixel = grey.pixels()[27];
    EXPECT_EQ(pixel >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), 0x60, 4);
    EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), 0x90, 4);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0xC0, 4);
}

TEST_F(ImageFiles, BadInputGivesEmptyImages)
{
    std::string png = solid(4, 4, 0xFF000000).pngData();
    std::string jpeg = solid(4, 4, 0xFF000000).jpegData(1);
    const std::pair<const char*, std::string> inputs[] = {
        { "nothing", "" },
        { "text", "hello" },
        { "truncated png", png.substr(0, png.size() / 2) },
        { "truncated jpeg", jpeg.substr(0, 20) },
    };
    for (auto& [name, bytes] : inputs)
        EXPECT_TRUE(Image::fromData(bytes).isEmpty()) << name;
    EXPECT_TRUE(Image::fromPixels(2, 2, { 1, 2, 3 }).isEmpty()) << "wrong pixel count";
    EXPECT_TRUE(Image::fromFile(m_resources / "missing.png").isEmpty());
    EXPECT_TRUE(Image().jpegData(0.5).empty());
}

namespace {

uint32_t crc32(std::string_view bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian(uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
        static_cast<char>(value) };
}

// The picture with its header claiming another size; the PNG header keeps a valid checksum, so only the
// size gives it away.
std::string withClaimedSize(std::string bytes, uint32_t width, uint32_t height)
{
    if (bytes.starts_with("\x89PNG")) {
        bytes.replace(16, 8, bigEndian(width) + bigEndian(height));
        bytes.replace(29, 4, bigEndian(crc32(std::string_view(bytes).substr(12, 17))));
    } else {
        size_t frame = bytes.find("\xFF\xC0");
        bytes[frame + 5] = static_cast<char>(height >> 8);
        bytes[frame + 6] = static_cast<char>(height);
        bytes[frame + 7] = static_cast<char>(width >> 8);
        bytes[frame + 8] = static_cast<char>(width);
    }
    return bytes;
}

long peakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}

TEST_F(ImageFiles, DecodingStopsAt4096PixelsEachWay)
{
    struct Case {
        int width;
        int height;
        bool decodes;
    };
    const Case cases[] = {
        { 4096, 2, true },
        { 2, 4096, true },
        { 4097, 2, false },
        { 2, 4097, false },
    };
    for (auto& c : cases) {
        Image original = solid(c.width, c.height, 0xFF336699);
        for (auto& [kind, bytes] : { std::pair { "png", original.pngData() }, { "jpeg", original.jpegData(0.8) } }) {
            ASSERT_FALSE(bytes.empty());
            Image decoded = Image::fromData(bytes);
            EXPECT_EQ(!decoded.isEmpty(), c.decodes) << kind << " " << c.width << " x " << c.height;
            if (c.decodes) {
                EXPECT_EQ(decoded.pixelWidth(), c.width) << kind;
            }
        }
    }
}

TEST_F(ImageFiles, ForgedHugeHeadersAreRefusedBeforeAnythingIsAllocated)
{
    Image small = solid(16, 16, 0xFF808080);
    std::string png = small.pngData();
    std::string jpeg = small.jpegData(0.9);
    ASSERT_FALSE(Image::fromData(withClaimedSize(png, 16, 16)).isEmpty()) << "the rewriting itself is sound";
    ASSERT_FALSE(Image::fromData(withClaimedSize(jpeg, 16, 16)).isEmpty()) << "the rewriting itself is sound";

    long before = peakResidentKilobytes();
    const std::pair<uint32_t, uint32_t> sizes[] = { { 16000, 16000 }, { 4097, 4097 }, { 0, 16 } };
    for (auto [width, height] : sizes) {
        EXPECT_TRUE(Image::fromData(withClaimedSize(png, width, height)).isEmpty()) << "png " << width;
        EXPECT_TRUE(Image::fromData(withClaimedSize(jpeg, width, height)).isEmpty()) << "jpeg " << width;
    }
    // 16000 x 16000 pixels would take a gigabyte.
    EXPECT_LT(peakResidentKilobytes() - before, 100 * 1024);
}

TEST_F(ImageFiles, DecodesOnSeveralThreadsAtOnce)
{
    std::vector<uint32_t> pixels(96 * 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000 | static_cast<uint32_t>(i * 2654435761u >> 8);
    Image original = Image::fromPixels(96, 64, pixels);
    const std::string png = original.pngData();
    const std::string jpeg = original.jpegData(0.9);
    const Image jpegOnce = Image::fromData(jpeg);

    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                if (Image::fromData(png).pixels() != pixels || Image::fromData(jpeg).pixels() != jpegOnce.pixels())
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

namespace {

// Four quadrants of one colour each, the last one half transparent when alpha is asked for.
Image quadrants(int width, int height, bool alpha)
{
    const uint32_t colours[] = { 0xFFCC2200, 0xFF00AA44, 0xFF2040E0, alpha ? 0x80402010u : 0xFF804020u };
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = colours[(y >= height / 2) * 2 + (x >= width / 2)];
    }
    return Image::fromPixels(width, height, std::move(pixels));
}

// The picture as an interlaced (Adam7) PNG, whose rows come in seven passes.
std::string interlacedPng(const Image& image)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::string bytes;
    png_set_write_fn(
        png, &bytes,
        [](png_structp writer, png_bytep data, size_t length) {
            static_cast<std::string*>(png_get_io_ptr(writer))->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    int width = image.pixelWidth();
    int height = image.pixelHeight();
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
        PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::vector<png_byte>> rows(
        static_cast<size_t>(height), std::vector<png_byte>(static_cast<size_t>(width) * 4));
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = image.pixels()[static_cast<size_t>(y) * width + x];
            uint32_t a = pixel >> 24;
            auto straight = [a](uint32_t c) { return static_cast<png_byte>(a ? (c * 255 + a / 2) / a : 0); };
            png_byte* out = &rows[static_cast<size_t>(y)][static_cast<size_t>(x) * 4];
            out[0] = straight(pixel >> 16 & 0xFF);
            out[1] = straight(pixel >> 8 & 0xFF);
            out[2] = straight(pixel & 0xFF);
            out[3] = static_cast<png_byte>(a);
        }
        rowPointers.push_back(rows[static_cast<size_t>(y)].data());
    }
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

bool channelsWithin(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

}

// A picture larger than the pixels it is drawn at comes decoded at just enough pixels to cover them, with its
// colours and its size in points; one no larger comes as it is.
TEST_F(ImageFiles, LargePicturesDecodeNoLargerThanTheyAreDrawn)
{
    Image opaque = quadrants(1000, 600, false);
    Image clear = quadrants(1000, 600, true);
    struct Case {
        const char* kind;
        std::string bytes;
        bool opaque;
        int tolerance;
    };
    const Case cases[] = {
        { "png", opaque.pngData(), true, 1 },
        { "png with alpha", clear.pngData(), false, 1 },
        { "interlaced png", interlacedPng(clear), false, 1 },
        { "jpeg", opaque.jpegData(0.95), true, 8 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Image whole = Image::fromData(c.bytes);
        ASSERT_EQ(whole.pixelWidth(), 1000);
        // To cover 100 x 100 the 1000 x 600 picture needs 167 x 100 pixels.
        Image drawn = Image::fromData(c.bytes, 100, 100);
        ASSERT_EQ(drawn.pixelWidth(), 167);
        ASSERT_EQ(drawn.pixelHeight(), 100);
        EXPECT_NEAR(drawn.size().width, 1000, 0.5);
        EXPECT_NEAR(drawn.size().height, 600, 3);
        EXPECT_EQ(drawn.isOpaque(), c.opaque);
        // Inside each quadrant, the colour of the picture at its full size.
        for (auto [x, y] : { std::pair { 20, 20 }, { 140, 20 }, { 20, 80 }, { 140, 80 } }) {
            uint32_t got = drawn.pixels()[static_cast<size_t>(y) * 167 + x];
            uint32_t expected = whole.pixels()[static_cast<size_t>(y * 6) * 1000 + x * 6];
            EXPECT_TRUE(channelsWithin(got, expected, c.tolerance)) << std::hex << got << " vs " << expected;
        }
        // A tall box is covered the other way; a box as large as the picture or larger takes it whole.
        EXPECT_EQ(Image::fromData(c.bytes, 30, 300).pixelWidth(), 500);
        EXPECT_EQ(Image::fromData(c.bytes, 1000, 600).pixels(), whole.pixels());
        EXPECT_EQ(Image::fromData(c.bytes, 4000, 10).pixels(), whole.pixels());
        EXPECT_EQ(Image::fromData(c.bytes, 0, 0).pixels(), whole.pixels());
        // Cut short, it decodes to nothing.
        EXPECT_TRUE(Image::fromData(c.bytes.substr(0, c.bytes.size() / 2), 100, 100).isEmpty());
    }
}

// Decoded smaller, a picture may be wider than the full-size limit; what its header claims is still capped,
// by a setting in megapixels, before anything is decoded.
TEST_F(ImageFiles, HeaderCapIsASettingInMegapixels)
{
    Image wide = solid(6000, 100, 0xFF336699);
    std::string png = wide.pngData();
    std::string jpeg = wide.jpegData(0.8);
    for (auto* bytes : { &png, &jpeg }) {
        EXPECT_TRUE(Image::fromData(*bytes).isEmpty()) << "over 4096 pixels wide at its full size";
        EXPECT_EQ(Image::fromData(*bytes, 300, 5).pixelWidth(), 300);
    }
    EXPECT_EQ(Image::maxSourcePixels(), 40'000'000);

    Image small = solid(16, 16, 0xFF808080);
    std::string smallPng = small.pngData();
    std::string smallJpeg = small.jpegData(0.9);
    long before = peakResidentKilobytes();
    struct Case {
        const char* setting;
        uint32_t width;
        uint32_t height;
    };
    // Each claim is just over the cap: refused at any size, before the decoder allocates.
    const Case cases[] = {
        { nullptr, 8000, 5001 },
        { "1", 1001, 1000 },
        { "lots", 10000, 4001 },
        { nullptr, 40000, 10 },
    };
    for (auto& c : cases) {
        if (c.setting)
            foundation::Settings::shared().set("image_max_megapixels", c.setting);
        for (auto* bytes : { &smallPng, &smallJpeg }) {
            EXPECT_TRUE(Image::fromData(withClaimedSize(*bytes, c.width, c.height), 100, 100).isEmpty()) << c.width;
            EXPECT_TRUE(Image::fromData(withClaimedSize(*bytes, c.width, c.height)).isEmpty()) << c.width;
        }
    }
    EXPECT_LT(peakResidentKilobytes() - before, 100 * 1024);

    foundation::Settings::shared().set("image_max_megapixels", "1");
    EXPECT_EQ(Image::maxSourcePixels(), 1'000'000);
    Image million = solid(1000, 1000, 0xFF102030);
    EXPECT_EQ(Image::fromData(million.pngData(), 50, 50).pixelWidth(), 50);
    EXPECT_TRUE(Image::fromData(solid(1001, 1000, 0xFF102030).pngData(), 50, 50).isEmpty());
    EXPECT_TRUE(Image::fromData(solid(1001, 1000, 0xFF102030).pngData()).isEmpty());
}
