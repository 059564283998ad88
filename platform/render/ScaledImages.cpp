/*
 * Keeps per-thread copies of pictures filtered to the exact pixel size they are drawn at. Entries
 * sit in a list, most recently used first, keyed by picture and target size. forSize only records
 * an entry the first time a size is asked. The second time, it fills the copy through scaled(),
 * which starts from a halved copy that ImageReductions chooses and lets cairo filter the rest. Two
 * running totals, one for the held pictures' pixels and one for the copies' pixels, bound the
 * memory. dropLeastRecent takes both from the tail, and letGoOfUnused trims entries not stamped
 * with the current frame.
 */
#include "platform/render/ScaledImages.h"

#include "platform/render/ImageReductions.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace render {

namespace {

    // Filters the picture into width x height pixels as a paint at that size would.
    ui::Image scaled(const ui::Image& image, int width, int height)
    {
        // The larger axis ratio is taken, so the reduction is never too small on either axis:
        // 1000x500 drawn at 200x50 gives max(0.2, 0.1) = 0.2.
        double share = std::max(
            static_cast<double>(width) / image.pixelWidth(), static_cast<double>(height) / image.pixelHeight());
        ui::Image from = ImageReductions::forThisThread().forScale(image, share);
        int fromWidth = from.pixelWidth();
        int fromHeight = from.pixelHeight();
        auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(from.pixels().data()));
        cairo_surface_t* source = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, fromWidth, fromHeight,
            cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, fromWidth));

        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        cairo_surface_t* target = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
        cairo_t* cairo = cairo_create(target);
        cairo_scale(cairo, static_cast<double>(width) / fromWidth, static_cast<double>(height) / fromHeight);
        cairo_set_source_surface(cairo, source, 0, 0);
        // PAD repeats edge pixels for samples that fall past the border, so the filter does not
        // fade the copy's edges to transparent.
        cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cairo);
        cairo_destroy(cairo);
        // Finishing before the vector is moved into the image makes sure cairo has written every
        // pixel.
        cairo_surface_finish(target);
        cairo_surface_destroy(target);
        cairo_surface_destroy(source);
        return ui::Image::fromPixels(width, height, std::move(pixels), image.scale());
    }

}

ScaledImages& ScaledImages::forThisThread()
{
    thread_local ScaledImages images;
    return images;
}

ui::Image ScaledImages::forSize(const ui::Image& image, int width, int height)
{
    long picturePixels = static_cast<long>(image.pixelWidth()) * image.pixelHeight();
    // The picture is returned as it is when it is empty, the size is not positive, the copy would
    // exceed largestCopy, the picture is too large to hold, or no scaling is needed.
    if (image.isEmpty() || width <= 0 || height <= 0 || static_cast<long>(width) * height > largestCopy
        || picturePixels > keptPicturePixels || (width == image.pixelWidth() && height == image.pixelHeight()))
        return image;
    auto entry = std::find_if(m_entries.begin(), m_entries.end(),
        [&](const Entry& e) { return e.image == image && e.width == width && e.height == height; });
    if (entry == m_entries.end()) {
        // Entries are dropped from the least recent end until the count and the held picture
        // pixels both leave room for this one.
        while (!m_entries.empty()
            && (m_entries.size() >= kept || m_picturePixels + picturePixels > keptPicturePixels))
            dropLeastRecent();
        m_entries.push_front({ image, width, height, {}, ui::Image::currentFrame() });
        m_picturePixels += picturePixels;
        return image;
    }
    // Moving the entry to the front keeps the order that letGoOfUnused and dropLeastRecent depend
    // on.
    if (entry != m_entries.begin())
        m_entries.splice(m_entries.begin(), m_entries, entry);
    m_entries.front().frame = ui::Image::currentFrame();
    if (m_entries.front().scaled.isEmpty()) {
        long pixels = static_cast<long>(width) * height;
        // The loop stops at one entry so that the front, which is about to be filled, is never
        // dropped.
        while (m_copiedPixels + pixels > keptPixels && m_entries.size() > 1)
            dropLeastRecent();
        m_entries.front().scaled = scaled(image, width, height);
        m_copiedPixels += pixels;
    }
    return m_entries.front().scaled;
}

void ScaledImages::letGoOfUnused()
{
    auto frame = ui::Image::currentFrame();
    // Entries are in the order last used: the ones the last frame used come first.
    while (!m_entries.empty() && m_entries.back().frame != frame)
        dropLeastRecent();
}

void ScaledImages::dropLeastRecent()
{
    const auto& last = m_entries.back();
    m_picturePixels -= static_cast<long>(last.image.pixelWidth()) * last.image.pixelHeight();
    if (!last.scaled.isEmpty())
        m_copiedPixels -= static_cast<long>(last.scaled.pixelWidth()) * last.scaled.pixelHeight();
    m_entries.pop_back();
}

}
