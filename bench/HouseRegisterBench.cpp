// A house-register step of 8000 rooms: the reply converted into records by the request road's reader,
// against a bare libxml2 parse of the same text, and the house picker reloaded with lists of that size.
// The two reads are repeated and compared by their medians. Both free a few megabytes per reply; with the
// allocator's defaults, whether the next reply finds that memory still mapped or faults it in page by page
// depends on what ran before, which swung a single run of either by a factor of three. The allocator keeps
// what it has, as the app's does from its start, so that the figures compare the work of the two reads.
#include "account/addresses/NewAddRoleInfoViewController.h"
#include "app/XmlReader.h"
#include "bench/BenchSupport.h"
#include "platform/foundation/Memory.h"
#include "server/AddressBookService.h"
#include "server/HouseRegisterService.h"
#include "server/StandInServer.h"

#include <libxml/parser.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRooms = operatorstub::HouseRegisterService::MaxItems;
constexpr int kRepetitions = 5;

// The rooms of one floor of 8000, as the stand-in operator answers them.
const std::string& registerReply()
{
    static const std::string text = [] {
        auto dir = std::filesystem::temp_directory_path() / ("brellisk-bench-register-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "seed");
        std::ofstream(dir / "seed" / "house-register.json")
            << R"({ "projects": [ { "projectId": "1", "projectName": "大楼", "buildings": [ { "number": "1", "units": 1,
                  "floors": 1, "roomsPerFloor": )"
            << kRooms << " } ] } ] }";
        operatorstub::AddressBookService book(dir);
        operatorstub::HouseRegisterService houses(dir, book);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        auto& floor = houses.projects().at("1").buildings.at(0).cells.at(0).floors.at(0);
        operatorstub::RecordedRequest request;
        request.params = { { "projectId", "1" }, { "buildingId", houses.projects().at("1").buildings.at(0).id },
            { "cellId", houses.projects().at("1").buildings.at(0).cells.at(0).id }, { "floorId", floor.id },
            { "perSize", std::to_string(kRooms) } };
        return houses.answer("getHouserRoomByParam", request).body;
    }();
    return text;
}

void BM_BareParse(benchmark::State& state)
{
    auto& text = registerReply();
    for (auto _ : state) {
        auto* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
            XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly();

void BM_ReadRegisterReply(benchmark::State& state)
{
    // As the request road hands it over.
    const std::optional<std::string> text { registerReply() };
    size_t count = 0;
    for (auto _ : state) {
        auto records = XmlReader::getArrayFromXML(text, "houseInfoBeans/houseInfo");
        count = records.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}
BENCHMARK(BM_ReadRegisterReply)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly();

// Both wheels of the building picker filled from 8000-item lists: the row counts asked again and the
// visible rows' views made, as after every register reply.
void BM_PickerReload(benchmark::State& state)
{
    auto records = XmlReader::getArrayFromXML(registerReply(), "houseInfoBeans/houseInfo");
    auto page = std::make_shared<NewAddRoleInfoViewController>();
    page->setPickerLists(records, records);
    auto picker = ui::make<ui::PickerView>(ui::Rect(0, 0, 375, NewAddRoleInfoViewController::PickerHeight));
    picker->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(page));
    picker->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(page));
    picker->setTag(0);
    int row = 0;
    for (auto _ : state) {
        picker->reloadAllComponents();
        picker->selectRow(row, 0);
        picker->layoutIfNeeded();
        row = (row + 997) % kRooms;
    }
    state.counters["rows"] = picker->numberOfRowsInComponent(0);
}
BENCHMARK(BM_PickerReload)->Unit(benchmark::kMillisecond);

// Keeps the medians of the repeated runs, in wall-clock and CPU time.
class MedianReporter : public RecordingReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        RecordingReporter::ReportRuns(runs);
        for (auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medianMs[run.run_name.function_name] = run.GetAdjustedRealTime();
                medianCpuMs[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }
    std::map<std::string, double> medianMs;
    std::map<std::string, double> medianCpuMs;
};

}

int main(int argc, char** argv)
{
    foundation::Memory::configureForTheApp(); // as the app does at start
    foundation::Memory::startIsOver(); // and as it runs once its first frame is shown
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto bare = reporter.medianMs["BM_BareParse"];
    auto read = reporter.medianMs["BM_ReadRegisterReply"];
    auto reload = reporter.nanoseconds["BM_PickerReload"];
    if (bare > 0 && read > 0) {
        auto bareCpu = reporter.medianCpuMs["BM_BareParse"];
        auto readCpu = reporter.medianCpuMs["BM_ReadRegisterReply"];
        std::printf("register reply of %d rooms, %zu bytes, medians of %d runs: bare parse %.2f ms, records %.2f ms, "
                    "ratio %.2f (goal: at most 1.50); on CPU time %.2f ms, %.2f ms, ratio %.2f\n",
            kRooms, registerReply().size(), kRepetitions, bare, read, read / bare, bareCpu, readCpu,
            bareCpu > 0 ? readCpu / bareCpu : 0.0);
    }
    if (reload > 0)
        std::printf("picker reload with %d rows a wheel: %.3f ms (goal: at most 8 ms)\n", kRooms, reload / 1e6);
    benchmark::Shutdown();
}
