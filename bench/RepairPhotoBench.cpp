// A repair post's photo as the phone's camera takes it (4032 x 3024) encoded to JPEG at quality 0.3, as the
// upload does on the main thread for each of up to three photos.
#include "bench/BenchSupport.h"

#include "platform/ui/Image.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int width = 4032;
constexpr int height = 3024;

// Gradients, blocks and grain, so that the encoder works as hard as on a photo rather than a flat colour.
const ui::Image& cameraPhoto()
{
    static const ui::Image photo = [] {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        uint32_t grain = 88172645u;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                grain ^= grain << 13;
                grain ^= grain >> 7;
                grain ^= grain << 17;
                auto noise = static_cast<int>(grain & 31) - 16;
                auto channel = [noise](int value) { return static_cast<uint32_t>(std::clamp(value + noise, 0, 255)); };
                uint32_t red = channel((x * 255) / width);
                uint32_t green = channel(((x + y) / 24) % 2 ? 170 : 60);
                uint32_t blue = channel((y * 255) / height);
                pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | red << 16 | green << 8 | blue;
            }
        }
        return ui::Image::fromPixels(width, height, std::move(pixels));
    }();
    return photo;
}

void BM_RepairPhotoJpegAtQuality03(benchmark::State& state)
{
    auto& photo = cameraPhoto();
    size_t bytes = 0;
    for (auto _ : state) {
        auto jpeg = photo.jpegData(0.3);
        bytes = jpeg.size();
        benchmark::DoNotOptimize(jpeg);
    }
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RepairPhotoJpegAtQuality03)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto encode = reporter.nanoseconds["BM_RepairPhotoJpegAtQuality03"]; encode > 0)
        std::printf("4032x3024 repair photo to JPEG at 0.3: %.0f ms (goal <= 150 ms)\n", encode / 1e6);
    benchmark::Shutdown();
}
