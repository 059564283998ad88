// The picture loader: a memory-cache hit, and twenty 2 MB pictures fetched from the stand-in operator on
// loopback and decoded at once, with the longest turn of the main loop meanwhile (decoding runs elsewhere,
// so the turns stay short).
#include "bench/BenchSupport.h"
#include "bench/PictureServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/ImageLoader.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

namespace {

constexpr int pictureCount = 20;
constexpr size_t pictureBytes = 2 * 1024 * 1024;
double longestTurnMs = 0;

// A photo-like JPEG of about 2 MB: noise keeps it from compressing much.
const std::string& largeJpeg()
{
    static const std::string bytes = [] {
        uint32_t seed = 99;
        for (int side = 800;; side += 50) {
            std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
            for (auto& pixel : pixels) {
                seed = seed * 1103515245 + 12345;
                pixel = 0xFF000000 | (seed >> 8 & 0xFFFFFF);
            }
            std::string jpeg = ui::Image::fromPixels(side, side, std::move(pixels)).jpegData(0.8);
            if (jpeg.size() >= pictureBytes || side >= 4000)
                return jpeg;
        }
    }();
    return bytes;
}

PictureServer& pictureServer()
{
    static PictureServer server("big", "jpg", "image/jpeg", largeJpeg(), pictureCount);
    return server;
}

// Processor time of the calling thread, so that a busy machine does not count against a turn.
std::chrono::nanoseconds threadTime()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Runs the main loop until done() holds; returns the processor time of its longest turn that did work.
std::chrono::nanoseconds runUntil(const std::function<bool()>& done)
{
    std::chrono::nanoseconds longest {};
    while (!done()) {
        // Waiting takes no processor time, so a turn that waited for its work is not longer for it.
        auto start = threadTime();
        if (foundation::RunLoop::main().runOnce(std::chrono::milliseconds(50)))
            longest = std::max(longest, threadTime() - start);
    }
    return longest;
}

void BM_MemoryCacheHit(benchmark::State& state)
{
    auto cache = temporaryBenchFolder();
    net::ImageLoader loader;
    loader.setCacheDirectory(cache);
    const std::string url = pictureServer().url(0);
    bool answered = false;
    loader.load(url, [&](const ui::Image&) { answered = true; });
    runUntil([&] { return answered; });
    for (auto _ : state) {
        std::optional<ui::Image> image;
        loader.load(url, [&](const ui::Image& got) { image = got; });
        while (!image)
            foundation::RunLoop::main().runOnce();
        benchmark::DoNotOptimize(image);
    }
    std::filesystem::remove_all(cache);
}
BENCHMARK(BM_MemoryCacheHit)->Unit(benchmark::kMicrosecond);

void BM_TwentyLargePictures(benchmark::State& state)
{
    auto& operatorServer = pictureServer();
    double longestTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = temporaryBenchFolder();
        auto loader = std::make_unique<net::ImageLoader>();
        loader->setCacheDirectory(cache);
        int answered = 0;
        int pictures = 0;
        state.ResumeTiming();

        for (int i = 0; i < pictureCount; ++i) {
            loader->load(operatorServer.url(i), [&](const ui::Image& image) {
                ++answered;
                pictures += image.isEmpty() ? 0 : 1;
            });
        }
        auto turn = runUntil([&] { return answered == pictureCount; });
        longestTurn = std::max(longestTurn, std::chrono::duration<double, std::milli>(turn).count());

        state.PauseTiming();
        if (pictures != pictureCount)
            state.SkipWithError("a picture did not arrive");
        loader.reset();
        std::filesystem::remove_all(cache);
        state.ResumeTiming();
    }
    state.counters["longest_main_turn_ms"] = longestTurn;
    longestTurnMs = longestTurn;
    state.counters["body_bytes"] = static_cast<double>(largeJpeg().size());
}
BENCHMARK(BM_TwentyLargePictures)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto hit = reporter.nanoseconds["BM_MemoryCacheHit"]; hit > 0)
        std::printf("memory-cache hit: %.3f ms (goal < 1 ms)\n", hit / 1e6);
    if (auto twenty = reporter.nanoseconds["BM_TwentyLargePictures/real_time"]; twenty > 0) {
        std::printf("%d pictures of %.1f MB fetched and decoded: %.0f ms (goal < 1000 ms)\n", pictureCount,
            largeJpeg().size() / 1048576.0, twenty / 1e6);
        std::printf("longest main-loop turn meanwhile: %.1f ms of processor time\n", longestTurnMs);
    }
    benchmark::Shutdown();
}
