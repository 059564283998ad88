// The app idle in its desktop window: the processor time the whole process uses over 5 seconds in which
// nobody touches it, on the guide (a fresh home) and on the tab shell (a returning resident). The goal is
// under 1 % of a core: an idle window paints nothing and sleeps until its next timer.
//
// It needs a display; scripts/test.sh runs it under xvfb-run.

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
#include "platform/render/HostWindow.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr auto idleTime = 5s;
constexpr auto settleTime = 1s;

double processSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the window as run() does for a while; answers the passes made.
size_t runFor(render::HostWindow& host, std::chrono::steady_clock::duration time)
{
    size_t passes = 0;
    auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end && host.runOnce(std::chrono::milliseconds(250)))
        ++passes;
    return passes;
}

void BM_IdleWindow(benchmark::State& state)
{
    bool returning = state.range(0) != 0;
    state.SetLabel(returning ? "tab shell" : "guide");
    if (!render::HostWindow::isDisplayAvailable()) {
        state.SkipWithError("no display (run it under xvfb-run)");
        return;
    }
    for (auto _ : state) {
        LaunchHome home(returning);
        auto app = std::make_shared<AppDelegate>();
        app->didFinishLaunchingWithOptions();
        app->applicationDidBecomeActive();
        render::HostWindow host(app->window());
        if (!host.open()) {
            state.SkipWithError(host.error().c_str());
            return;
        }
        // Start-up's own requests and first paints are no part of idling.
        runFor(host, settleTime);

        auto paints = host.paintCount();
        double before = processSeconds();
        auto passes = runFor(host, idleTime);
        double used = processSeconds() - before;
        state.SetIterationTime(used);
        state.counters["cpu_percent"] = used / std::chrono::duration<double>(idleTime).count() * 100;
        state.counters["paints"] = static_cast<double>(host.paintCount() - paints);
        state.counters["wakeups"] = static_cast<double>(passes);
        app->applicationWillTerminate();
    }
}
BENCHMARK(BM_IdleWindow)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // The tab shell's probe goes to a closed port: its failure is part of settling, not of idling.
    AppConfig::useOperatorAt("http://127.0.0.1:9/");
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    registerAllScreens();

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (auto& [name, ns] : reporter.nanoseconds)
        std::printf("%s: %.1f ms of processor time in %lld s idle (%.2f %% of a core; goal: under 1 %%)\n",
            name.c_str(), ns / 1e6, static_cast<long long>(idleTime.count()),
            ns / 1e9 / std::chrono::duration<double>(idleTime).count() * 100);
    benchmark::Shutdown();
}
