// Reads any bytes as a picture body, as the image loader decodes a download or a disk-cache file: at its full
// size and for a small view.
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string body(reinterpret_cast<const char*>(data), size);
    // Decoded for a small view, as the loader does for a tile: never more pixels than needed to cover it, and
    // the size in points of the picture's header.
    auto small = ui::Image::fromData(body, 64, 48);
    if (!small.isEmpty()) {
        auto claimed = ui::Image::pixelSizeInHeader(body);
        if (!claimed || static_cast<long long>(claimed->first) * claimed->second > ui::Image::maxSourcePixels())
            std::abort();
        if (small.pixels().size() != static_cast<size_t>(small.pixelWidth()) * static_cast<size_t>(small.pixelHeight()))
            std::abort();
        if (small.pixelWidth() > 64 && small.pixelHeight() > 48 && small.pixelWidth() < claimed->first)
            std::abort();
    }
    auto image = ui::Image::fromData(body);
    if (image.isEmpty())
        return 0;
    // A decoded picture is within the limits and has one pixel for each of its points.
    int width = image.pixelWidth();
    int height = image.pixelHeight();
    if (width <= 0 || height <= 0 || width > ui::Image::maxDecodedDimension || height > ui::Image::maxDecodedDimension)
        std::abort();
    if (image.pixels().size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        std::abort();
    return 0;
}
