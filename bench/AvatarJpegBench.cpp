// The profile page's avatar: a 12-megapixel camera picture encoded to JPEG at quality 0.3 from its pixels,
// as the page does once to learn the length and the upload does again for the body.
#include "bench/BenchSupport.h"

#include "platform/ui/Image.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int width = 4000;
constexpr int height = 3000;

// Smooth gradients with a little grain, so that the encoder works as hard as on a photo rather than on
// a flat colour.
const ui::Image& cameraPicture()
{
    static const ui::Image picture = [] {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        uint32_t grain = 2463534242u;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                grain ^= grain << 13;
                grain ^= grain >> 17;
                grain ^= grain << 5;
                auto noise = static_cast<int>(grain & 15) - 8;
                auto channel = [noise](int value) { return static_cast<uint32_t>(std::clamp(value + noise, 0, 255)); };
                uint32_t red = channel(x * 255 / width);
                uint32_t green = channel(y * 255 / height);
                uint32_t blue = channel(((x / 40 + y / 40) % 2) ? 200 : 90);
                pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | red << 16 | green << 8 | blue;
            }
        }
        return ui::Image::fromPixels(width, height, std::move(pixels));
    }();
    return picture;
}

void BM_AvatarJpegAtQuality03(benchmark::State& state)
{
    auto& picture = cameraPicture();
    size_t bytes = 0;
    for (auto _ : state) {
        auto jpeg = picture.jpegData(0.3);
        bytes = jpeg.size();
        benchmark::DoNotOptimize(jpeg);
    }
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AvatarJpegAtQuality03)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto encode = reporter.nanoseconds["BM_AvatarJpegAtQuality03"]; encode > 0)
        std::printf("12-megapixel avatar to JPEG at 0.3: %.0f ms (goal < 300 ms)\n", encode / 1e6);
    benchmark::Shutdown();
}
