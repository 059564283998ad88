#pragma once

#include "platform/ui/Image.h"

#include <cstddef>
#include <cstdint>
#include <list>

namespace render {

// Copies of pictures already scaled to the pixels they fill, so that a logo drawn at the same size in
// every row and every frame is filtered once rather than at each paint. A copy is made the second time a
// picture is asked at one size, which leaves a picture whose size changes in each frame (a pinch) filtered
// directly. A few copies are kept per thread, the latest used first; one whose picture is no longer drawn
// falls out as others come in, and the copies kept never hold more than a few megabytes.
class ScaledImages {
public:
    static ScaledImages& forThisThread();

    // The picture scaled to width x height pixels, or the picture itself when no copy is (yet) kept.
    ui::Image forSize(const ui::Image& image, int width, int height);
    // Drops the copies (and the pictures they hold) that the last frame did not draw.
    void letGoOfUnused();

    static constexpr size_t kept { 64 };
    // Copies larger than this many pixels (a picture filling a sixth of a 2x screen) are filtered at each paint.
    static constexpr long largestCopy { 256L * 256L };
    // The pixels of all copies kept together.
    static constexpr long keptPixels { static_cast<long>(ui::Image::keptScaledCopiesBytes / 4) };
    // The pixels of the pictures the entries hold, together: an entry keeps its picture alive after the
    // screens that showed it are gone, so a few large pictures must not stay in memory through it.
    static constexpr long keptPicturePixels { 2L * 1024L * 1024L };

private:
    struct Entry {
        ui::Image image;
        int width { 0 };
        int height { 0 };
        ui::Image scaled;
        uint64_t frame { 0 };
    };
    void dropLeastRecent();

    std::list<Entry> m_entries;
    long m_copiedPixels { 0 };
    long m_picturePixels { 0 };
};

}
