// A screen of twenty pictures whose bodies are small PNGs of 4096 x 4096 pixels, as an operator may serve
// for every goods picture: the whole process that shows them, from its start to the first frame with every
// picture painted at 2x. Goals: a peak memory of the whole process within 150 MB, and the first frame within
// the figure of decoding the pictures whole (1470 MB and 7.4 s, measured on a busy 8-core machine; decoded at
// the size they are drawn at, the same machine gave 36 MB and 2.7 s).
// The screen runs in a process of its own (this program started again with --screen), so that its peak
// memory is its own; the stand-in operator serving the pictures runs here.
#include "bench/BenchSupport.h"
#include "bench/PictureServer.h"
#include "bench/ProgramRunner.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int pictureCount = 20;
constexpr int pictureSide = 4096;
constexpr double peakGoalMB = 150;
constexpr double firstFrameGoalMs = 7400;

// Broad bands of colour: rows repeat, so the PNG stays small however many pixels it claims.
const std::string& largePng()
{
    static const std::string bytes = [] {
        std::vector<uint32_t> pixels(static_cast<size_t>(pictureSide) * pictureSide);
        for (int y = 0; y < pictureSide; ++y) {
            uint32_t band = static_cast<uint32_t>(y / 256);
            uint32_t colour = 0xFF000000u | (band * 15) << 16 | (255 - band * 15) << 8 | 0x80;
            std::fill_n(&pixels[static_cast<size_t>(y) * pictureSide], pictureSide, colour);
        }
        return ui::Image::fromPixels(pictureSide, pictureSide, std::move(pixels)).pngData();
    }();
    return bytes;
}

std::string pictureURL(const std::string& base, int i) { return base + "files/large/" + std::to_string(i) + ".png"; }

// The screen: four columns of five pictures filling a phone's screen, each drawn aspect-filled in its frame,
// as the goods grids show them. Writes the milliseconds to its first frame to resultFile.
int showScreen(const std::string& baseURL, const std::filesystem::path& folder, const std::filesystem::path& resultFile)
{
    auto started = std::chrono::steady_clock::now();
    net::ImageLoader::shared().setCacheDirectory(folder);
    net::ImageLoader::install();
    auto screen = ui::make<ui::View>(ui::Rect(0, 0, 375, 667));
    int answered = 0;
    int arrived = 0;
    for (int i = 0; i < pictureCount; ++i) {
        double width = 375.0 / 4;
        double height = 667.0 / 5;
        auto view = ui::make<ui::ImageView>(ui::Rect((i % 4) * width + 2, (i / 4) * height + 2, width - 4, height - 4));
        view->setContentMode(ui::ContentMode::ScaleAspectFill);
        view->setClipsToBounds(true);
        screen->addSubview(view);
        view->setImageURL(pictureURL(baseURL, i), {}, [&](bool shown) {
            ++answered;
            arrived += shown ? 1 : 0;
        });
    }
    foundation::RunLoop::main().runUntil([&] { return answered == pictureCount; }, std::chrono::seconds(30));
    ui::Image frame = render::snapshot(*screen, 2);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::ofstream(resultFile) << ms << "\n";
    return arrived == pictureCount && !frame.isEmpty() ? 0 : 1;
}

PictureServer& pictureServer()
{
    static PictureServer server("large", "png", "image/png", largePng(), pictureCount);
    return server;
}

std::string thisProgram()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

double peakMB = 0;
double firstFrameMs = 0;

void BM_ScreenOfTwentyLargePictures(benchmark::State& state)
{
    auto& server = pictureServer();
    std::vector<double> frames;
    long peakKilobytes = 0;
    for (auto _ : state) {
        auto folder = temporaryBenchFolder();
        auto result = folder / "first-frame-ms";
        auto run = ProgramRunner::run(
            { thisProgram(), "--screen", server.baseURL(), (folder / "images").string(), result.string() });
        double ms = 0;
        std::ifstream(result) >> ms;
        std::filesystem::remove_all(folder);
        if (!run.ran || ms <= 0) {
            state.SkipWithError("the screen did not show its pictures");
            break;
        }
        state.SetIterationTime(ms / 1000);
        frames.push_back(ms);
        peakKilobytes = std::max(peakKilobytes, run.peakKilobytes);
    }
    if (frames.empty())
        return;
    std::sort(frames.begin(), frames.end());
    firstFrameMs = frames[frames.size() / 2];
    peakMB = static_cast<double>(peakKilobytes) / 1024;
    state.counters["first_frame_ms"] = firstFrameMs;
    state.counters["peak_MB"] = peakMB;
    state.counters["body_KB"] = static_cast<double>(largePng().size()) / 1024;
}
BENCHMARK(BM_ScreenOfTwentyLargePictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--screen")
        return showScreen(argv[2], argv[3], argv[4]);
    // Before any thread or memory: the screens are started from a small process.
    ProgramRunner::start();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (firstFrameMs > 0) {
        std::printf("a screen of %d pictures of %d x %d pixels (%.0f KB each): first frame %.0f ms (goal: within %.0f ms), "
                    "peak %.1f MB (goal: within %.0f MB)\n",
            pictureCount, pictureSide, pictureSide, largePng().size() / 1024.0, firstFrameMs, firstFrameGoalMs, peakMB,
            peakGoalMB);
    }
    benchmark::Shutdown();
}
