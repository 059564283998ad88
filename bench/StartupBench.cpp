// Start-up: from making the app delegate to the first painted frame, headless, against what starting a bare
// process costs on the same machine. The goal is a first frame within 100 ms of the process start.
// The whole program too, as a person starts it: "brellisk --version", and a fresh home's run to its snapshot
// against the stand-in operator, with the peak memory of each.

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
#include "server/OperatorServices.h"
#include "server/StandInServer.h"

#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The stand-in operator with the demo data, for the program's runs.
std::string operatorURL;

// One run of the brellisk program to its end, its output dropped; false when it failed. maxKilobytes is
// its peak resident memory.
bool runProgram(std::vector<std::string> arguments, long& maxKilobytes)
{
    arguments.insert(arguments.begin(), BRELLISK_PROGRAM);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The operator's threads run on: the child calls nothing but what is safe after fork() before it execs.
    int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t child = fork();
    if (child == 0) {
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(nowhere);
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    maxKilobytes = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ProgramVersion(benchmark::State& state)
{
    long kilobytes = 0;
    for (auto _ : state) {
        if (!runProgram({ "--version" }, kilobytes))
            state.SkipWithError("brellisk --version failed");
    }
    state.counters["peak_MB"] = static_cast<double>(kilobytes) / 1024;
}
BENCHMARK(BM_ProgramVersion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// A fresh home each time: the guide's first frame, written as the snapshot.
void BM_ProgramToSnapshot(benchmark::State& state)
{
    long kilobytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string pattern = (std::filesystem::temp_directory_path() / "brellisk-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::filesystem::path home = pattern;
        auto snapshot = home / "snapshot.png";
        state.ResumeTiming();
        bool ran = runProgram(
            { "--home", home.string(), "--operator", operatorURL, "--headless", "--snapshot", snapshot.string() },
            kilobytes);
        state.PauseTiming();
        if (!ran || !std::filesystem::exists(snapshot))
            state.SkipWithError("brellisk wrote no snapshot");
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = static_cast<double>(kilobytes) / 1024;
}
BENCHMARK(BM_ProgramToSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

}

int main(int argc, char** argv)
{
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
    std::printf("brellisk --version: %.1f ms (goal: within 15 ms)\n", find("BM_ProgramVersion"));
    std::printf("brellisk to its snapshot, fresh home: %.1f ms (goal: within 60 ms)\n", find("BM_ProgramToSnapshot"));
    server.stop();
    benchmark::Shutdown();
}
