// Start-up: from making the app delegate to the first painted frame, headless, against what starting a bare
// process costs on the same machine. The goal is a first frame within 100 ms of the process start.

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "bench/BenchSupport.h"
#include "bench/LaunchHome.h"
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
BENCHMARK(BM_LaunchToFirstFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_BareProcess(benchmark::State& state)
{
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            execl("/bin/true", "true", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("/bin/true did not run");
    }
}
BENCHMARK(BM_BareProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

}

int main(int argc, char** argv)
{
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
    benchmark::Shutdown();
}
