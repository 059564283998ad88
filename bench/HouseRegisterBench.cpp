// A house-register step of 8000 rooms: the reply converted into records by the request road's reader,
// against a bare libxml2 parse of the same text, and the house picker reloaded with lists of that size.
#include "account/NewAddRoleInfoViewController.h"
#include "app/XmlReader.h"
#include "bench/BenchSupport.h"
#include "server/AddressBookService.h"
#include "server/HouseRegisterService.h"
#include "server/StandInServer.h"

#include <libxml/parser.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kRooms = operatorstub::HouseRegisterService::MaxItems;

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
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ReadRegisterReply)->Unit(benchmark::kMillisecond);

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

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto bare = reporter.nanoseconds["BM_BareParse"];
    auto read = reporter.nanoseconds["BM_ReadRegisterReply"];
    auto reload = reporter.nanoseconds["BM_PickerReload"];
    if (bare > 0 && read > 0) {
        std::printf("register reply of %d rooms, %zu bytes: bare parse %.2f ms, records %.2f ms, ratio %.2f (goal: at "
                    "most 1.50)\n",
            kRooms, registerReply().size(), bare / 1e6, read / 1e6, read / bare);
    }
    if (reload > 0)
        std::printf("picker reload with %d rows a wheel: %.3f ms (goal: at most 8 ms)\n", kRooms, reload / 1e6);
    benchmark::Shutdown();
}
