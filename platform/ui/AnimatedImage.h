#pragma once

#include "platform/ui/Image.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

// The frames of an animated GIF, ready for an image view's animation: every frame composed in full, and
// the time one cycle takes. Empty when the data is no GIF this can read.
class AnimatedImage {
public:
    // Frames beyond this many are left out, so that a forged file cannot take the memory.
    static constexpr size_t maxFrames { 256 };

    // GIF bytes; safe to call from any thread.
    static AnimatedImage fromGifData(const std::string& bytes);
    // "<name>.gif" among the resources.
    static AnimatedImage named(const std::string& name);

    bool isEmpty() const { return m_images.empty(); }
    const std::vector<Image>& images() const { return m_images; }
    // Seconds for one cycle through all frames.
    double duration() const { return m_duration; }

    // The number of frames the GIF's blocks declare, or none when the blocks do not read as a GIF.
    static std::optional<size_t> frameCount(const std::string& bytes);

private:
    std::vector<Image> m_images;
    double m_duration { 0 };
};

}
