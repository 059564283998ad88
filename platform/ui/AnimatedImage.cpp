/*
 * Turns GIF bytes into a list of fully composed frame images and the time one cycle takes.
 * frameCount walks the GIF block structure itself, both to reject data that does not parse and to
 * learn how many frames to take. fromGifData then hands the bytes to gdk-pixbuf through
 * PixbufLibrary and steps an animation iterator one frame at a time. Each frame's pixbuf is turned
 * into premultiplied ARGB words by imageFromPixbuf. named reads a resource file and goes through
 * the same path.
 */
#include "platform/ui/AnimatedImage.h"

#include "platform/foundation/Log.h"
#include "platform/ui/PixbufLibrary.h"

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace ui {

namespace {

    // Deleter that lets std::unique_ptr drop GObject references, so the loader and the iterator
    // are released on every return path.
    struct GObjectUnref {
        void operator()(gpointer object) const { g_object_unref(object); }
    };
    template<class T>
    using GPtr = std::unique_ptr<T, GObjectUnref>;

    // Premultiplied native ARGB words from gdk-pixbuf's RGB or RGBA bytes.
    Image imageFromPixbuf(const PixbufLibrary& gdk, GdkPixbuf* pixbuf)
    {
        // Dimensions outside 1..Image::maxDecodedDimension give an empty image, which fromGifData
        // treats as the end of the frames.
        int width = gdk.get_width(pixbuf);
        int height = gdk.get_height(pixbuf);
        if (width <= 0 || height <= 0 || width > Image::maxDecodedDimension || height > Image::maxDecodedDimension)
            return {};
        int channels = gdk.get_n_channels(pixbuf);
        bool alpha = gdk.get_has_alpha(pixbuf);
        int stride = gdk.get_rowstride(pixbuf);
        // Only 8-bit samples are read, and a pixel needs at least three channels, four with alpha;
        // any extra channels are skipped by stepping channels bytes per pixel.
        if (gdk.get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3))
            return {};
        const guint8* bytes = gdk.read_pixels(pixbuf);
        std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y { 0 }; y < height; ++y) {
            // Rows are stride bytes apart, which can be more than width * channels.
            const guint8* row = bytes + static_cast<ptrdiff_t>(y) * stride;
            for (int x { 0 }; x < width; ++x) {
                const guint8* p = row + static_cast<ptrdiff_t>(x) * channels;
                // Without alpha every pixel is opaque, so premultiplying leaves the colours
                // unchanged.
                uint32_t a = alpha ? p[3] : 255;
                // Rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
                auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
                argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]
                    = a << 24 | premultiply(p[0]) << 16 | premultiply(p[1]) << 8 | premultiply(p[2]);
            }
        }
        return Image::fromPixels(width, height, std::move(argb));
    }

    // Skips a chain of data sub-blocks; false when the data ends first.
    bool skipSubBlocks(const std::string& bytes, size_t& at)
    {
        // Each sub-block starts with a length byte; a zero length ends the chain and leaves at
        // just past it.
        while (at < bytes.size()) {
            auto length = static_cast<unsigned char>(bytes[at++]);
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    }

}

std::optional<size_t> AnimatedImage::frameCount(const std::string& bytes)
{
    // The 13 bytes are the 6-byte signature and the 7-byte logical screen descriptor; byte 10 is
    // that descriptor's packed flags field.
    if (bytes.size() < 13 || (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0))
        return std::nullopt;
    auto flags = static_cast<unsigned char>(bytes[10]);
    size_t at = 13;
    // With the global colour table flag set, the table holds 2^(n+1) three-byte entries, n being
    // the low three bits: n = 7 skips 768 bytes.
    if (flags & 0x80)
        at += 3u * (1u << ((flags & 0x07) + 1));
    size_t frames { 0 };
    while (at < bytes.size()) {
        auto block = static_cast<unsigned char>(bytes[at++]);
        // 0x3B is the trailer, and the count so far is the answer.
        if (block == 0x3B)
            return frames;
        if (block == 0x21) {
            // An extension (0x21) has one label byte followed by its sub-blocks.
            if (++at > bytes.size() || !skipSubBlocks(bytes, at))
                return std::nullopt;
        } else if (block == 0x2C) {
            // An image descriptor (0x2C) is nine bytes after its separator; the ninth holds the
            // local colour table flags, read the same way as the global ones.
            if (at + 9 > bytes.size())
                return std::nullopt;
            auto local = static_cast<unsigned char>(bytes[at + 8]);
            at += 9;
            if (local & 0x80)
                at += 3u * (1u << ((local & 0x07) + 1));
            ++at; // the LZW minimum code size
            if (at > bytes.size() || !skipSubBlocks(bytes, at))
                return std::nullopt;
            // Only image descriptors count as frames; extensions such as graphic control blocks do
            // not.
            ++frames;
        } else {
            // Any other byte where a block should start means the data does not read as a GIF.
            return std::nullopt;
        }
    }
    // A file cut short after whole frames still shows those frames.
    return frames;
}

AnimatedImage AnimatedImage::fromGifData(const std::string& bytes)
{
    AnimatedImage result;
    // Data that fails the block walk, or holds no frames, never reaches gdk-pixbuf.
    auto count = frameCount(bytes);
    if (!count || *count == 0)
        return result;

    std::string loadError;
    const PixbufLibrary* library = PixbufLibrary::load(loadError);
    if (!library) {
        foundation::Log::warning("AnimatedImage: " + loadError);
        return result;
    }
    const PixbufLibrary& gdk = *library;
    GError* error { nullptr };
    GPtr<GdkPixbufLoader> loader { gdk.loader_new_with_type("gif", &error) };
    if (!loader) {
        foundation::Log::warning("AnimatedImage: no GIF loader");
        g_clear_error(&error);
        return result;
    }
    // The whole buffer is written at once and the loader closed, so the animation is complete
    // before it is read; a failure in either step leaves the result empty.
    bool loaded = gdk.loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error)
        && gdk.loader_close(loader.get(), &error);
    g_clear_error(&error);
    GdkPixbufAnimation* animation = gdk.loader_get_animation(loader.get());
    if (!loaded || !animation)
        return result;

    // The iterator calls take a GTimeVal, which GLib marks deprecated; the warnings are silenced
    // only around their use.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal time { 0, 0 };
    // Starting the clock at zero and advancing it by each frame's delay moves the iterator exactly
    // one frame per step.
    GPtr<GdkPixbufAnimationIter> iter { gdk.animation_get_iter(animation, &time) };
    // For example, a 300-frame GIF yields at most 256 images.
    size_t frames = std::min(*count, maxFrames);
    double total { 0 };
    for (size_t i { 0 }; i < frames; ++i) {
        auto image = imageFromPixbuf(gdk, gdk.animation_iter_get_pixbuf(iter.get()));
        if (image.isEmpty())
            break;
        result.m_images.push_back(image);
        int delay = gdk.animation_iter_get_delay_time(iter.get());
        // A negative delay ends the loop after that frame is kept; its time is not added to the
        // duration.
        if (delay < 0)
            break;
        // Delays are in milliseconds, so 100 adds 0.1 seconds to the cycle; the clock advances in
        // microseconds, hence the * 1000.
        total += delay / 1000.0;
        g_time_val_add(&time, static_cast<glong>(delay) * 1000);
        gdk.animation_iter_advance(iter.get(), &time);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    result.m_duration = total;
    return result;
}

AnimatedImage AnimatedImage::named(const std::string& name)
{
    // A missing or unreadable resource gives an empty AnimatedImage, not an error.
    std::ifstream in(Image::resourceDirectory() / (name + ".gif"), std::ios::binary);
    if (!in)
        return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return fromGifData(bytes.str());
}

}
