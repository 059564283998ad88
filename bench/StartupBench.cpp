// Start-up: from making the app delegate to the first painted frame, headless, against what starting a bare
// process costs on the same machine. The goal is a first frame within 100 ms of the process start.
// The whole program too, as a person starts it: "brellisk --version", and runs to the snapshot against the
// stand-in operator of a fresh home and of a signed-in resident, with the median and peak memory of each.

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "bench/BenchSupport.h"
#include "bench/LaunchHome.h"
#include "bench/ProgramRunner.h"
#include "bench/ResidentHome.h"
#include "boot/RegisterScreens.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/SocialKit.h"
#include "platform/kits/Statistics.h"
#include "platform/kits/WeChatClient.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Window.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void resetKits()
{
    kits::PushClient::shared().reset();
    kits::Statistics::shared().reset();
    kits::WeChatClient::shared().reset();
    kits::SocialKit::shared().reset();
}

// Launch, lay out and paint the window once into memory; answers the time taken.
double launchToFirstFrame(bool returning)
{
    LaunchHome home(returning);
    resetKits();
    auto begin = Clock::now();
    auto app = std::make_shared<AppDelegate>();
    app->didFinishLaunchingWithOptions();
    app->window()->layoutIfNeeded();
    auto frame = render::snapshot(*app->window());
    auto end = Clock::now();
    benchmark::DoNotOptimize(frame.pixels().data());
    return std::chrono::duration<double>(end - begin).count();
}

double firstLaunchInProcess { 0 };

void BM_LaunchToFirstFrame(benchmark::State& state)
{
    bool returning = state.range(0) != 0;
    for (auto _ : state)
        state.SetIterationTime(launchToFirstFrame(returning));
    state.SetLabel(returning ? "tab shell" : "guide");
}
BENCHMARK(BM_LaunchToFirstFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_BareProcess(benchmark::State& state)
{
    for (auto _ : state) {
        auto run = ProgramRunner::run({ "/bin/true" });
        if (!run.ran)
            state.SkipWithError("/bin/true did not run");
        state.SetIterationTime(run.seconds);
    }
}
BENCHMARK(BM_BareProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);

// The stand-in operator with the demo data, for the program's runs.
std::string operatorURL;

// The whole program's runs of one benchmark: each run's time, processor time and page faults, and the largest
// peak memory of any run.
struct ProgramRuns {
    std::vector<double> seconds;
    std::vector<double> processorSeconds;
    std::vector<double> pageFaults;
    long peakKilobytes { 0 };

    static double median(std::vector<double> values)
    {
        if (values.empty())
            return -1;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    double medianMilliseconds() const { return seconds.empty() ? -1 : median(seconds) * 1e3; }
    double medianProcessorMilliseconds() const
    {
        return processorSeconds.empty() ? -1 : median(processorSeconds) * 1e3;
    }
    // Each 4 kB page a start touches first is a fault of its own: a start that loses its large pages, or
    // decodes what it does not show, shows here before its time moves out of the noise.
    double medianPageFaults() const { return median(pageFaults); }
    double peakMegabytes() const { return static_cast<double>(peakKilobytes) / 1024; }
};
std::map<std::string, ProgramRuns> programRuns;

// One run of the brellisk program to its end, its output dropped, recorded in runs (its time as the
// iteration's too); false when it failed.
bool runProgram(benchmark::State& state, ProgramRuns& runs, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), BRELLISK_PROGRAM);
    auto run = ProgramRunner::run(arguments);
    if (run.seconds <= 0)
        return false;
    state.SetIterationTime(run.seconds);
    runs.seconds.push_back(run.seconds);
    runs.processorSeconds.push_back(run.processorSeconds);
    runs.pageFaults.push_back(static_cast<double>(run.pageFaults));
    runs.peakKilobytes = std::max(runs.peakKilobytes, run.peakKilobytes);
    return run.ran;
}

void BM_ProgramVersion(benchmark::State& state)
{
    auto& runs = programRuns["version"];
    for (auto _ : state) {
        if (!runProgram(state, runs, { "--version" }))
            state.SkipWithError("brellisk --version failed");
    }
    state.counters["median_ms"] = runs.medianMilliseconds();
    state.counters["peak_MB"] = runs.peakMegabytes();
}
BENCHMARK(BM_ProgramVersion)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// A fresh home each time, written as the snapshot: the guide's first frame, or (range 1) a signed-in
// resident's home tab with the operator answering.
void BM_ProgramToSnapshot(benchmark::State& state)
{
    bool signedIn = state.range(0) != 0;
    state.SetLabel(signedIn ? "signed in" : "fresh home");
    auto& runs = programRuns[signedIn ? "signed in" : "fresh home"];
    for (auto _ : state) {
        std::string pattern = (std::filesystem::temp_directory_path() / "brellisk-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::filesystem::path home = pattern;
        auto snapshot = home / "snapshot.png";
        if (signedIn)
            writeResidentHome(home);
        bool ran = runProgram(state, runs,
            { "--home", home.string(), "--operator", operatorURL, "--headless", "--snapshot", snapshot.string() });
        if (!ran || !std::filesystem::exists(snapshot))
            state.SkipWithError("brellisk wrote no snapshot");
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    state.counters["median_ms"] = runs.medianMilliseconds();
    state.counters["cpu_ms"] = runs.medianProcessorMilliseconds();
    state.counters["faults"] = runs.medianPageFaults();
    state.counters["peak_MB"] = runs.peakMegabytes();
}
BENCHMARK(BM_ProgramToSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}

int main(int argc, char** argv)
{
    ProgramRunner::start();
    operatorstub::OperatorServices services(BRELLISK_DEMO_DATA);
    operatorstub::StandInServer server;
    server.setDataDirectory(BRELLISK_DEMO_DATA);
    services.install(server);
    server.setRecording(false);
    if (!server.start()) {
        std::fputs("cannot start the stand-in operator\n", stderr);
        return 1;
    }
    operatorURL = server.baseURL();

    // The probe of the tab shell goes to a closed port: the first frame never waits for the network.
    AppConfig::useOperatorAt("http://127.0.0.1:9/");
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    registerAllScreens();
    // The first launch in a process also pays for loading fonts and pictures, as a real cold start does.
    firstLaunchInProcess = launchToFirstFrame(true);

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto find = [&](const std::string& prefix) {
        for (auto& [name, ns] : reporter.nanoseconds) {
            if (name.starts_with(prefix))
                return ns / 1e6;
        }
        return -1.0;
    };
    double shell = find("BM_LaunchToFirstFrame/1");
    double guide = find("BM_LaunchToFirstFrame/0");
    double bare = find("BM_BareProcess");
    std::printf("first launch in the process (fonts and pictures loaded cold): %.1f ms\n", firstLaunchInProcess * 1e3);
    std::printf("guide: %.1f ms to first frame\n", guide);
    std::printf(
        "start-up: %.1f ms to first frame, bare process %.2f ms (goal: within 100 ms of process start)\n", shell, bare);
    // Medians of the whole program's runs: a run that meets a busy moment of the machine moves a mean.
    auto& version = programRuns["version"];
    auto& fresh = programRuns["fresh home"];
    auto& signedIn = programRuns["signed in"];
    std::printf("brellisk --version: median %.1f ms (goal: within 15 ms), peak %.1f MB\n", version.medianMilliseconds(),
        version.peakMegabytes());
    std::printf("brellisk to its snapshot, fresh home: median %.1f ms (goal: within 60 ms), processor %.1f ms, %.0f "
                "page faults, peak %.1f MB (goal: at most 35 MB)\n",
        fresh.medianMilliseconds(), fresh.medianProcessorMilliseconds(), fresh.medianPageFaults(),
        fresh.peakMegabytes());
    std::printf("brellisk to its snapshot, signed in, operator answering: median %.1f ms (goal: within 80 ms), "
                "processor %.1f ms, %.0f page faults, peak %.1f MB\n",
        signedIn.medianMilliseconds(), signedIn.medianProcessorMilliseconds(), signedIn.medianPageFaults(),
        signedIn.peakMegabytes());
    server.stop();
    benchmark::Shutdown();
}
