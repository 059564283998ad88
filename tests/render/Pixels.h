#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>

// Reading painted images back in tests: colours unpremultiplied to 0..255, places in points.
namespace pixels {

struct Rgba {
    int red { 0 };
    int green { 0 };
    int blue { 0 };
    int alpha { 0 };
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

inline Rgba at(const ui::Image& image, int px, int py)
{
    uint32_t argb = image.pixels()[static_cast<size_t>(py) * image.pixelWidth() + px];
    int a = static_cast<int>(argb >> 24);
    auto channel = [&](int shift) {
        int premultiplied = static_cast<int>((argb >> shift) & 0xFF);
        return a == 0 ? 0 : std::min(255, (premultiplied * 255 + a / 2) / a);
    };
    return { channel(16), channel(8), channel(0), a };
}

// The pixel under a point.
inline Rgba atPoint(const ui::Image& image, double x, double y)
{
    return at(image, static_cast<int>(std::floor(x * image.scale())), static_cast<int>(std::floor(y * image.scale())));
}

inline bool near(const Rgba& a, const Rgba& b, int tolerance = 3)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance
        && std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

inline Rgba transparent() { return { 0, 0, 0, 0 }; }

// Calls f(px, py) for each pixel of the area given in points (the whole image by default).
template<class F>
void forEach(const ui::Image& image, std::optional<ui::Rect> area, F f)
{
    double s = image.scale();
    int x0 = 0, y0 = 0, x1 = image.pixelWidth(), y1 = image.pixelHeight();
    if (area) {
        x0 = std::max(0, static_cast<int>(std::floor(area->minX() * s)));
        y0 = std::max(0, static_cast<int>(std::floor(area->minY() * s)));
        x1 = std::min(x1, static_cast<int>(std::ceil(area->maxX() * s)));
        y1 = std::min(y1, static_cast<int>(std::ceil(area->maxY() * s)));
    }
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px)
            f(px, py);
}

// The smallest rect (in points) holding every pixel with more than a trace of alpha; empty when none has.
inline ui::Rect inkBounds(const ui::Image& image, std::optional<ui::Rect> area = std::nullopt, int threshold = 32)
{
    int minX = image.pixelWidth(), minY = image.pixelHeight(), maxX = -1, maxY = -1;
    forEach(image, area, [&](int px, int py) {
        if (at(image, px, py).alpha > threshold) {
            minX = std::min(minX, px);
            minY = std::min(minY, py);
            maxX = std::max(maxX, px);
            maxY = std::max(maxY, py);
        }
    });
    if (maxX < 0)
        return {};
    double s = image.scale();
    return { minX / s, minY / s, (maxX - minX + 1) / s, (maxY - minY + 1) / s };
}

inline int inkCount(const ui::Image& image, std::optional<ui::Rect> area = std::nullopt, int threshold = 32)
{
    int count = 0;
    forEach(image, area, [&](int px, int py) { count += at(image, px, py).alpha > threshold; });
    return count;
}

// Bands of rows with ink, separated by rows without: the lines of a paragraph of text.
inline int inkBands(const ui::Image& image, int threshold = 32)
{
    int bands = 0;
    bool inBand = false;
    for (int py = 0; py < image.pixelHeight(); ++py) {
        bool ink = false;
        for (int px = 0; px < image.pixelWidth() && !ink; ++px)
            ink = at(image, px, py).alpha > threshold;
        bands += ink && !inBand;
        inBand = ink;
    }
    return bands;
}

}
