#pragma once

#include "platform/ui/Image.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace render {

// Halved copies of the large pictures drawn much smaller than their pixels, so that a shrunken photo is
// sampled from a copy near its drawn size rather than filtered from every pixel of the original in each
// frame. Each copy averages two by two pixels of the one before. A few pictures are kept per thread, the
// latest used first.
class ImageReductions {
public:
    static ImageReductions& forThisThread();

    // The picture to draw at the given share of its pixels (0.2 draws a pixel for every five): the image
    // itself at 0.75 or more, or else the copy that brings the share to between 0.75 and 1.5.
    ui::Image forScale(const ui::Image& image, double scale);
    // Drops the copies (and the pictures they hold) that the last frame did not draw.
    void letGoOfUnused();

    static constexpr size_t kept { 4 };
    // Smaller pictures cost little to filter, and aren't copied.
    static constexpr int smallestReduced { 256 };

private:
    struct Entry {
        ui::Image image;
        std::vector<ui::Image> halves;
        uint64_t frame { 0 };
    };
    std::list<Entry> m_entries;
};

}
