/*
 * Draws an image in up to nine parts so that only one column and one row past the caps stretch.
 * spans works out, one direction at a time, which source range goes to which target range. draw
 * crosses the horizontal and vertical spans and turns each source range into whole pixels. It then
 * draws a copy of those pixels, cut out by part, scaled into its target rectangle.
 */
#include "platform/ui/StretchableImageView.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace ui {

void StretchableImageView::setCaps(Size caps)
{
    m_caps = caps;
    setNeedsDisplay();
}

std::vector<StretchableImageView::Span> StretchableImageView::spans(double imageLength, double cap, double viewLength)
{
    if (imageLength <= 0 || viewLength <= 0)
        return {};
    // A cap of 0, or one that leaves no pixel to stretch (a cap of 10 in a 10-point image), maps
    // the whole image onto the whole view.
    if (cap <= 0 || cap + 1 > imageLength)
        return { { 0, imageLength, 0, viewLength } };
    double far = imageLength - cap - 1;
    // A view shorter than both ends shrinks them alike and has no room for the stretched line.
    double shrink = std::min(1.0, viewLength / (cap + far));
    double head = std::round(cap * shrink);
    // For image 30, cap 10 and view 100: far is 19, shrink 1, head 10 and tail 19, and the column
    // at 10 stretches over 71 points from 10. For a view of 20: shrink is 20/29, head 7, tail 13,
    // and there is no stretched span.
    double tail = std::min(viewLength - head, std::round(far * shrink));
    std::vector<Span> result { { 0, cap, 0, head } };
    if (viewLength - head - tail > 0)
        result.push_back({ cap, 1, head, viewLength - head - tail });
    if (tail > 0)
        result.push_back({ cap + 1, far, viewLength - tail, tail });
    return result;
}

void StretchableImageView::draw(GraphicsContext& context)
{
    const Image& picture = displayedImage();
    if (picture.isEmpty())
        return;
    // With neither cap set the plain image view drawing is used; with only one set, the other
    // direction gets a single whole span.
    if (m_caps.width <= 0 && m_caps.height <= 0) {
        ImageView::draw(context);
        return;
    }
    auto size = picture.size();
    auto box = bounds();
    double scale = picture.scale();
    auto pixelRange = [scale](const Span& span, int pixels) {
        // Clamping keeps each range inside the bitmap and at least one pixel wide; at scale 2 the
        // one-point line at 10 becomes pixels 20 and 21.
        int first = std::clamp(static_cast<int>(std::lround(span.from * scale)), 0, pixels - 1);
        int last = std::clamp(static_cast<int>(std::lround((span.from + span.length) * scale)), first + 1, pixels);
        return std::pair { first, last - first };
    };
    for (auto& across : spans(size.width, m_caps.width, box.width())) {
        auto [x, width] = pixelRange(across, picture.pixelWidth());
        for (auto& down : spans(size.height, m_caps.height, box.height())) {
            auto [y, height] = pixelRange(down, picture.pixelHeight());
            // Each part is drawn from a copy of its own pixels, so a stretched line never blends with its
            // neighbours.
            context.drawImage(part(picture, x, y, width, height),
                Rect(box.x() + across.to, box.y() + down.to, across.toLength, down.toLength), ContentMode::ScaleToFill);
        }
    }
}

Image StretchableImageView::part(const Image& picture, int x, int y, int width, int height)
{
    std::vector<uint32_t> data;
    // Copies row by row from a row-major buffer whose stride is the pixel width, and keeps the
    // picture's scale.
    data.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    auto& pixels = picture.pixels();
    auto stride = static_cast<size_t>(picture.pixelWidth());
    for (int row = y; row < y + height; ++row) {
        auto begin
            = pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * stride + static_cast<size_t>(x));
        data.insert(data.end(), begin, begin + width);
    }
    return Image::fromPixels(width, height, std::move(data), picture.scale());
}

}
