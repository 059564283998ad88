/*
 * Keeps, for each thread, a short most-recent-first list of images with their successive halvings,
 * so that an image drawn well below its size is handed a halved copy nearer that size. forScale
 * moves or adds the image's entry at the front, stamps it with the current frame and makes any
 * missing halvings; letGoOfUnused then drops entries at the back not used in this frame.
 */
#include "platform/render/ImageReductions.h"

#include <algorithm>
#include <cstdint>

namespace render {

namespace {

    // Averages each two by two block of premultiplied pixels; an odd last row or column is averaged with
    // itself.
    ui::Image halved(const ui::Image& image)
    {
        int width = image.pixelWidth();
        int height = image.pixelHeight();
        int halfWidth = (width + 1) / 2;
        int halfHeight = (height + 1) / 2;
        const auto& from = image.pixels();
        std::vector<uint32_t> to(static_cast<size_t>(halfWidth) * static_cast<size_t>(halfHeight));
        for (int y = 0; y < halfHeight; ++y) {
            const uint32_t* top = &from[static_cast<size_t>(2 * y) * static_cast<size_t>(width)];
            const uint32_t* bottom
                = &from[static_cast<size_t>(std::min(2 * y + 1, height - 1)) * static_cast<size_t>(width)];
            uint32_t* out = &to[static_cast<size_t>(y) * static_cast<size_t>(halfWidth)];
            for (int x = 0; x < halfWidth; ++x) {
                int left = 2 * x;
                int right = std::min(2 * x + 1, width - 1);
                uint32_t pixel = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t sum = (top[left] >> shift & 0xFF) + (top[right] >> shift & 0xFF)
                        + (bottom[left] >> shift & 0xFF) + (bottom[right] >> shift & 0xFF);
                    // Adding 2 before dividing rounds to nearest: channel values 10, 11, 11, 11
                    // sum to 43, giving 45 / 4 = 11.
                    pixel |= ((sum + 2) / 4) << shift;
                }
                out[x] = pixel;
            }
        }
        return ui::Image::fromPixels(halfWidth, halfHeight, std::move(to), image.scale());
    }

}

ImageReductions& ImageReductions::forThisThread()
{
    // One cache per thread, so its list needs no lock.
    thread_local ImageReductions reductions;
    return reductions;
}

void ImageReductions::letGoOfUnused()
{
    auto frame = ui::Image::currentFrame();
    while (!m_entries.empty() && m_entries.back().frame != frame)
        m_entries.pop_back();
}

ui::Image ImageReductions::forScale(const ui::Image& image, double scale)
{
    // The negated test also returns the image unchanged for a NaN scale.
    if (!(scale < 0.75) || scale <= 0 || std::max(image.pixelWidth(), image.pixelHeight()) < smallestReduced)
        return image;
    auto entry = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.image == image; });
    if (entry == m_entries.end()) {
        // At the limit the least recently used entry, at the back, makes room.
        if (m_entries.size() >= kept)
            m_entries.pop_back();
        m_entries.push_front({ image, {} });
    } else if (entry != m_entries.begin()) {
        m_entries.splice(m_entries.begin(), m_entries, entry);
    }
    m_entries.front().frame = ui::Image::currentFrame();
    auto& halves = m_entries.front().halves;
    ui::Image chosen = image;
    // Each halving doubles the scale left: 0.3 becomes 0.6, then 1.2, so two halvings, a quarter
    // of each side. Stops at a one-pixel side.
    for (size_t level = 0; scale < 0.75 && std::min(chosen.pixelWidth(), chosen.pixelHeight()) > 1; ++level) {
        // Level n is made from level n - 1, once, and kept for later calls.
        if (level == halves.size())
            halves.push_back(halved(chosen));
        chosen = halves[level];
        scale *= 2;
    }
    return chosen;
}

}
