#pragma once

#include "platform/ui/Image.h"

#include <cstddef>
#include <list>

namespace render {

// Copies of pictures already scaled to the pixels they fill, so that a logo drawn at the same size in
// every row and every frame is filtered once rather than at each paint. A copy is made the second time a
// picture is asked at one size, which leaves a picture whose size changes in each frame (a pinch) filtered
// directly. A few copies are kept per thread, the latest used first; one whose picture is no longer drawn
// falls out as others come in.
class ScaledImages {
public:
    static ScaledImages& forThisThread();

    // The picture scaled to width x height pixels, or the picture itself when no copy is (yet) kept.
    ui::Image forSize(const ui::Image& image, int width, int height);

    static constexpr size_t kept { 48 };
    // Copies larger than this many pixels cost more to keep than to filter again.
    static constexpr long largestCopy { 512L * 512L };

private:
    struct Entry {
        ui::Image image;
        int width { 0 };
        int height { 0 };
        ui::Image scaled;
    };
    std::list<Entry> m_entries;
};

}
