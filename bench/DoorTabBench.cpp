#include "BenchSupport.h"
#include "LaunchHome.h"

#include "access/OpenDoorViewController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/ble/SimulatedDoorController.h"
#include "platform/ble/SimulatedPeripheral.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/DoorKeyService.h"
#include "server/StandInServer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// A radio as a phone meets it at a door: every device advertises 100 ms after a scan starts and answers
// each request 30 ms after it was made.
constexpr auto kAdvertising { 100ms };
constexpr auto kRoundTrip { 30ms };

void write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The door tab on a visible window, signed in as the demo resident 1001 with one authenticated house,
// against the stand-in operator's door-key service on loopback, on a fixed clock.
class DoorTab {
public:
    explicit DoorTab(const std::filesystem::path& dataDir)
    {
        write(dataDir / "kvtapp/rest/crmServiceInfo/getBuildLocation.xml",
            "<list><buildingLocation><buildingId>B1</buildingId><authen>1</authen></buildingLocation></list>");
        write(dataDir / "kvtapp/rest/crmServiceInfo/login.xml", "<root><list><userId>1001</userId></list></root>");
        keys = std::make_unique<operatorstub::DoorKeyService>(dataDir);
        keys->setNow([] { return foundation::Clock::now(); });
        server.setDataDirectory(dataDir);
        server.setRecording(false);
        keys->install(server);
        if (!server.start())
            std::abort();
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
        window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 375, 667 });
        window->makeKeyAndVisible();
        page = std::make_shared<OpenDoorViewController>();
        navigation = std::make_shared<ui::NavigationController>(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        foundation::RunLoop::main().drain();
    }

    ~DoorTab()
    {
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        window->setRootViewController(nullptr);
        server.stop();
    }

    std::unique_ptr<operatorstub::DoorKeyService> keys;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<OpenDoorViewController> page;
    std::shared_ptr<ui::NavigationController> navigation;
};

// From the tap on the door to the complete key frame at the controller. The test clock moves in 1 ms steps
// whenever nothing is left to run and no HTTP exchange is on its way; the simulated time this takes is the
// counter "simulated_ms" (goal under 1.5 s). The measured time is the app's own work on the main thread (and
// the simulated controller's, which runs there too): everything but the real-time waits for the loopback
// HTTP exchanges, which the counter "http_wait_ms" shows (goal: app work under 30 ms).
void BM_DoorTabTapToFrame(benchmark::State& state)
{
    LaunchHome launchHome { true };
    auto dataDir = foundation::AppHome::root() / "operator";
    foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
    auto& air = ble::SimulatedAir::shared();
    air.reset();
    {
        DoorTab tab { dataDir };
        auto& loop = foundation::RunLoop::main();
        double simulatedMs { 0 };
        double waitedMs { 0 };
        for (auto _ : state) {
            air.reset();
            for (const char* name : { "Mi Band 4", "Living Room TV" }) {
                auto noise = std::make_shared<ble::SimulatedPeripheral>(std::string(name), -75);
                noise->setAdvertisingDelay(kAdvertising);
                air.add(noise);
            }
            auto gate = std::make_shared<ble::SimulatedDoorController>("BRK-Gate-North", -55);
            gate->acceptFid("F0010001");
            gate->setAdvertisingDelay(kAdvertising);
            gate->setLatency(kRoundTrip);
            air.add(gate);
            // Ready for a new attempt, as after the previous result's 3 s.
            tab.page->viewWillDisappear(false);
            tab.page->viewWillAppear(false);
            loop.runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
            loop.drain();

            auto startClock = foundation::Clock::now();
            auto start = SteadyClock::now();
            SteadyClock::duration waited {};
            tab.page->singleTap();
            for (int clockMs = 0; gate->record().frames.empty() && clockMs < 3000;) {
                loop.drain();
                if (!gate->record().frames.empty())
                    break;
                if (net::HttpClient::inFlight() > 0) {
                    auto before = SteadyClock::now();
                    while (net::HttpClient::inFlight() > 0 && loop.timeUntilReady(0ms) > 0ms
                        && SteadyClock::now() - before < 5s)
                        std::this_thread::sleep_for(20us);
                    waited += SteadyClock::now() - before;
                    continue;
                }
                foundation::Clock::advance(1ms);
                ++clockMs;
            }
            auto total = SteadyClock::now() - start;
            if (gate->record().frames.empty()) {
                state.SkipWithError("no frame reached the controller");
                break;
            }
            state.SetIterationTime(std::chrono::duration<double>(total - waited).count());
            simulatedMs += std::chrono::duration<double, std::milli>(foundation::Clock::now() - startClock).count();
            waitedMs += std::chrono::duration<double, std::milli>(waited).count();
            // Let the exchange end and the log go before the next round.
            for (int step = 0; step < 4000 && tab.page->openDoorImg2() == nullptr; ++step) {
                loop.drain();
                foundation::Clock::advance(1ms);
            }
            loop.runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        }
        state.counters["simulated_ms"] = benchmark::Counter(simulatedMs, benchmark::Counter::kAvgIterations);
        state.counters["http_wait_ms"] = benchmark::Counter(waitedMs, benchmark::Counter::kAvgIterations);
    }
    air.reset();
    foundation::Clock::useSystemClock();
}
BENCHMARK(BM_DoorTabTapToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

class DoorTabReporter : public RecordingReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        RecordingReporter::ReportRuns(runs);
        for (auto& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            appMs = run.GetAdjustedRealTime();
            if (auto found = run.counters.find("simulated_ms"); found != run.counters.end())
                simulatedMs = found->second.value;
        }
    }
    double appMs { 0 };
    double simulatedMs { 0 };
};

}

int main(int argc, char** argv)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    benchmark::Initialize(&argc, argv);
    DoorTabReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.simulatedMs > 0) {
        std::printf("door tab, tap to complete frame: %.0f ms on the test clock (goal under 1500 ms), "
                    "app work median %.2f ms (goal under 30 ms)\n",
            reporter.simulatedMs, reporter.appMs);
    }
    benchmark::Shutdown();
    return reporter.simulatedMs > 0 && reporter.simulatedMs < 1500 && reporter.appMs < 30 ? 0 : 1;
}
