#pragma once

#include "platform/ui/Image.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace phototest {

// A picture of width x height pixels in four coloured quarters (red, green, blue, yellow from the top left)
// with a white cross through the middle, so that a snapshot shows which way up it is and how it was fitted.
inline ui::Image quarteredPhoto(int width, int height, double scale = 1)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    const uint32_t quarters[] = { 0xFFE04040, 0xFF40B040, 0xFF4060E0, 0xFFE0C020 };
    int barX = std::max(1, width / 40);
    int barY = std::max(1, height / 40);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool cross = std::abs(x - width / 2) < barX || std::abs(y - height / 2) < barY;
            int quarter = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]
                = cross ? 0xFFFFFFFF : quarters[quarter];
        }
    }
    return ui::Image::fromPixels(width, height, std::move(pixels), scale);
}

// One colour all over.
inline ui::Image plainPhoto(int width, int height, uint32_t argb)
{
    return ui::Image::fromPixels(width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), argb));
}

}
