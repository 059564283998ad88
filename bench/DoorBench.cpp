#include "access/ble/GattManager.h"
#include "access/ble/eMBW_MoProtocol.h"
#include "bench/BenchSupport.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/ble/SimulatedDoorController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A key string as the door-key service writes one: each text byte plus its pad character, the pad, and
// the pad length as a hexadecimal digit.
std::string keyString(const std::string& text, const std::string& pad)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto code = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) + static_cast<uint8_t>(pad[i % pad.size()]));
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out + pad + "0123456789abcdef"[pad.size()];
}

// A resident of a large estate: 100 door keys, a few of them about to expire.
void BM_DecodeHundredKeys(benchmark::State& state)
{
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(foundation::Clock::now().time_since_epoch());
    std::vector<nlohmann::json> entries;
    for (int i = 0; i < 100; ++i) {
        nlohmann::json record { { "FID", "F" + std::to_string(1000000 + i) },
            { "bluetoochName", "BRK-Gate-" + std::to_string(i) },
            { "effecDate", now.count() + (i % 10 == 0 ? 5LL : 300LL) * 86400000LL },
            { "SN", "3" + std::to_string(i) } };
        entries.push_back({ { "encryptStr", keyString(record.dump(), "p4dXy7Q") } });
    }
    for (auto _ : state) {
        eMBW_MoProtocol keys;
        keys.decodeKey(entries);
        if (keys.keyArray().size() != entries.size())
            state.SkipWithError("keys were dropped");
        benchmark::DoNotOptimize(keys.FIDArray().data());
    }
}
BENCHMARK(BM_DecodeHundredKeys)->Unit(benchmark::kMillisecond)->Repetitions(5);

// From the tap (the page's calls for a try) to the complete frame at a controller on a radio without
// latency. The clock is fixed and moved by hand, so the 0.7 s wait before the frame costs no real time:
// what is measured is the app's and the simulated controller's own processing.
void BM_TapToFrame(benchmark::State& state)
{
    foundation::Clock::setNow(foundation::Clock::TimePoint { std::chrono::seconds { 1'700'000'000 } });
    auto& air = ble::SimulatedAir::shared();
    for (auto _ : state) {
        state.PauseTiming();
        air.reset();
        foundation::RunLoop::main().reset();
        for (int i = 0; i < 3; ++i)
            air.add(std::make_shared<ble::SimulatedPeripheral>(std::nullopt, -70));
        auto gate = std::make_shared<ble::SimulatedDoorController>("BRK-Gate-A", -60);
        gate->acceptFid("F0010001");
        air.add(gate);
        auto manager = std::make_shared<GattManager>();
        state.ResumeTiming();

        manager->setGattUserInfoArray({ "BRK-Gate-A" });
        manager->setGattUserFIDArray({ "F0010001" });
        manager->setGattUserKeyArray({ "key" });
        manager->setUp();
        manager->setFlagDefault();
        manager->scan(2);
        auto& loop = foundation::RunLoop::main();
        for (int step = 0; gate->record().frames.empty() && step < 2000; ++step) {
            loop.drain();
            foundation::Clock::advance(1ms);
        }
        if (gate->record().frames.empty())
            state.SkipWithError("no frame reached the controller");
    }
    air.reset();
    foundation::RunLoop::main().reset();
    foundation::Clock::useSystemClock();
}
BENCHMARK(BM_TapToFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Keeps the median of every repeated run.
class MedianReporter : public RecordingReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        RecordingReporter::ReportRuns(runs);
        for (auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianMs[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> medianMs;
};

}

int main(int argc, char** argv)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto ms = reporter.medianMs["BM_DecodeHundredKeys"]; ms > 0)
        std::printf("decoding 100 door keys: median %.2f ms (goal under 5 ms)\n", ms);
    if (auto ms = reporter.medianMs["BM_TapToFrame"]; ms > 0)
        std::printf("tap to a complete frame, without the 0.7 s wait: median %.2f ms (goal under 30 ms)\n", ms);
    benchmark::Shutdown();
}
