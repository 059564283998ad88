#pragma once

#include "platform/ui/Geometry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// A picture in memory: 32-bit premultiplied ARGB pixels (native-endian, as cairo's ARGB32), with a
// scale so that its size in points is pixels / scale. An empty image has no pixels and size 0 x 0.
class Image {
public:
    Image() = default;

    // Looks the name up among the resources: "<name>@2x.png", "<name>.png", then the name as a file
    // ("123.jpg"). A name that names nothing gives an empty image, as on the phone. The picture's size comes
    // from its file's header at once; its pixels are decoded on a helper thread, and whatever asks for them
    // first (painting, as a rule) waits for them or decodes them itself. A file whose header reads but whose
    // pixels don't decode gives a transparent picture of that size. The small pictures (not isLarge) asked for
    // last stay held, up to keptUndrawnBytes of them together, so that a page built again finds its artwork
    // decoded though no view held it in between.
    static Image named(const std::string& name);
    // Starts the helper threads that decode named pictures. They start by the first named picture anyway;
    // a program calls this before it loads libraries on threads of its own (starting a thread waits while a
    // library loads).
    static void startDecodingThreads();
    static Image fromFile(const std::filesystem::path& file);
    // Pictures wider or taller than this many pixels don't decode at their full size. The size is read from the
    // header before anything is allocated, so a forged header cannot make the decoder ask for gigabytes.
    static constexpr int maxDecodedDimension { 4096 };

    // Pictures whose header claims more pixels than this many millions don't decode at all, at any size: the
    // setting "image_max_megapixels" (a positive whole number), else defaultMaxMegapixels.
    static constexpr long long defaultMaxMegapixels { 40 };
    static long long maxSourcePixels();
    // Nor do pictures wider or taller than this, even when they are decoded smaller.
    static constexpr int maxSourceDimension { 32768 };
    // What decoded pictures kept for later may hold in memory together: what three full screens show at 2x.
    // The image loader's memory cache and the painter's scaled copies share it.
    static constexpr size_t keptPicturesBytes { size_t { 3 } * (375 * 2) * (667 * 2) * 4 };
    // The painter's share of it, for copies of pictures scaled to the pixels they fill.
    static constexpr size_t keptScaledCopiesBytes { size_t { 1024 } * 1024 * 4 };

    // PNG or JPEG bytes; empty image when they don't decode or are too large. Safe to call from any thread.
    static Image fromData(const std::string& bytes, double scale = 1);
    // PNG or JPEG bytes decoded no larger than needed to cover coverWidth x coverHeight pixels: a larger
    // picture comes scaled down, keeping its proportions, to the smallest size that still covers them (JPEGs
    // are decoded at a reduced scale, PNGs row by row into the smaller picture, so the full-size pixels are never
    // held); a smaller one comes as it is. A picture scaled down keeps its size in points: its scale grows
    // by as much as its pixels shrink. Refused, before anything is decoded, when the header claims more than
    // maxSourcePixels() or maxSourceDimension. Safe to call from any thread.
    static Image fromData(const std::string& bytes, int coverWidth, int coverHeight, double scale = 1);
    // The width and height in pixels a PNG or JPEG header claims; nothing when the bytes are neither.
    static std::optional<std::pair<int, int>> pixelSizeInHeader(const std::string& bytes);
    static Image fromPixels(int width, int height, std::vector<uint32_t> argb, double scale = 1);

    // The window counts the frames it paints, and a picture remembers the last frame that read its pixels.
    static void frameBegins();
    static uint64_t currentFrame();
    bool drawnInTheLastFrame() const;
    // What is kept of the pictures the last frame did not draw when pages are left (a hidden tab's, the root's
    // under the screen on top, a page left's that something still holds). A small one (artwork, an icon, a
    // cell's placeholder) costs little to keep and would be decoded again on the main thread while the frame
    // that shows it again is painted: it stays, the ones drawn last first, as long as those kept hold at most
    // keptUndrawnBytes together. A large one, and the small ones past that bound, are let go.
    static constexpr long largePixels { 256L * 256L };
    static constexpr size_t keptUndrawnBytes { size_t { 2 } * 1024 * 1024 };
    static constexpr bool isLarge(int pixelWidth, int pixelHeight)
    {
        return static_cast<long>(pixelWidth) * pixelHeight > largePixels;
    }
    // Lets go of the pixels of the named pictures that the last frame did not draw, as above: they are decoded
    // again from their files when next drawn. Gives the bytes let go. Main thread, between frames: named
    // pictures' pixels are read on the main thread only.
    static size_t letGoOfPicturesNotShown();
    // Named pictures' pixels decoded from their files so far (again after a let-go too), on any thread; for
    // tests and benchmarks.
    static size_t filesDecoded();
    // How often the pixels of this file (a named picture's) were decoded so far; for tests.
    static size_t timesDecoded(const std::filesystem::path& file);
    // Of those, how often by the thread that asked for the pixels (painting, on the main thread) because no
    // decoder thread had them yet; for tests.
    static size_t timesDecodedWhereAsked(const std::filesystem::path& file);
    // While held, the decoder threads take no picture: named pictures wait to be decoded by whoever asks for
    // their pixels first. For tests that must see what is drawn before a decoder has a picture.
    static void holdDecoding(bool held);
    // Waits until the decoder threads have the named pictures asked for so far: for a picture of a screen
    // taken once (a snapshot), which shows them all, where a frame shows what is decoded by then.
    static void waitForDecoding();

    // Whether the pixels are in memory, so that drawing the picture now decodes nothing. False for a named
    // picture until a decoder has it, and again once its pixels were let go.
    bool isDecoded() const;
    // Runs done on the main run loop once the pixels are in memory: decoded by a decoder thread, never by the
    // main thread (on a later turn of the loop when they are in memory already).
    void whenDecoded(std::function<void()> done) const;

    // Where named() looks; the app sets it at start from the "resources_dir" setting or the executable's place.
    static void setResourceDirectory(const std::filesystem::path& dir);
    static std::filesystem::path resourceDirectory();

    bool isEmpty() const { return !m_data || m_data->width == 0 || m_data->height == 0; }
    Size size() const; // in points
    double scale() const { return m_data ? m_data->scale : 1; }
    int pixelWidth() const { return m_data ? m_data->width : 0; }
    int pixelHeight() const { return m_data ? m_data->height : 0; }
    const std::vector<uint32_t>& pixels() const;
    // True when every pixel is known to be opaque (a decoded JPEG, a PNG without alpha), so painting need not
    // blend it with what lies below; false when some may not be.
    bool isOpaque() const;
    const std::string& name() const { return m_name; }

    std::string pngData() const; // empty for an empty image
    std::string jpegData(double quality) const; // quality 0..1; empty for an empty image

    bool operator==(const Image& other) const { return m_data == other.m_data; }

private:
    struct Pending;
    struct Data {
        Data();
        ~Data();
        int width { 0 };
        int height { 0 };
        double scale { 1 };
        bool opaque { false };
        std::vector<uint32_t> pixels;
        mutable std::atomic<uint64_t> drawnInFrame { 0 };
        // Set while the pixels (and opaque) are still to be decoded; see decoded().
        std::unique_ptr<Pending> pending;
    };
    // The data with its pixels decoded: waits for a helper decoding them, or decodes them on this thread.
    const Data* decoded() const;
    static void decode(const Data& data);
    // A picture file whose size is read now and whose pixels are decoded by a helper.
    static Image decodedLater(const std::filesystem::path& file);

    std::shared_ptr<const Data> m_data;
    std::string m_name;
};

}
