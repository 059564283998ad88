// Reads any bytes as a picture body, as the image loader decodes a download or a disk-cache file.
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
