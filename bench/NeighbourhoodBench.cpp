// The neighbourhood's lists: a houseList reply of 500 houses read into records (goal < 20 ms), and the row
// heights of 1,000 business evaluations measured (goal < 100 ms), then asked again from the page's cache.
#include "BenchSupport.h"

#include "app/RequestRoad.h"
#include "neighbourhood/business/BusinessUserEvaluateViewController.h"
#include "neighbourhood/business/SurroundBusinessReviewModel.h"
#include "neighbourhood/houses/HouseListModel.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a list of count house elements with the same fields, varied by n: for n = 3 the id is H3,
// the picture houses/h3.jpg and the price 1003.
std::string houseListReply(int count)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n";
    for (int n = 0; n < count; ++n) {
        auto id = std::to_string(n);
        body += "<house><recordId>H" + id + "</recordId><projectName>阳光花园</projectName><areaName>西湖区</areaName>"
            "<title>阳光花园南北通透两居室" + id + "</title><picPath>houses/h" + id + ".jpg,</picPath><price>"
            + std::to_string(1000 + n) + "</price><roomTypeName>两室一厅</roomTypeName>"
            "<propertyInhandeName>满五年</propertyInhandeName><houseSize>89</houseSize><recordType>0</recordType>"
            "<priceType>2</priceType><state>1</state><raleaseTime>2026-12-01 10:00:00</raleaseTime></house>\n";
    }
    return body + "</list>\n";
}

// Each description repeats the phrase n % 6 + 1 times and ends with n, so row heights cycle
// through six lengths: n = 7 gives two copies followed by 7.
std::vector<SurroundBusinessReviewModel> reviews(int count)
{
    std::vector<SurroundBusinessReviewModel> made;
    std::string phrase = "菜很新鲜，送货也快，店员态度好。";
    for (int n = 0; n < count; ++n) {
        std::string desc;
        for (int i = 0; i <= n % 6; ++i)
            desc += phrase;
        made.push_back(SurroundBusinessReviewModel({ { "desc", desc + std::to_string(n) } }));
    }
    return made;
}

void BM_HouseListReply500(benchmark::State& state)
{
    // The reply is built once outside the loop; only reading it and making the models is timed.
    auto reply = houseListReply(500);
    for (auto _ : state) {
        std::vector<HouseListModel> houses;
        // Records are picked by the house element name.
        for (auto& record : RequestRoad::getArrayFromXML(reply, "house"))
            houses.emplace_back(record);
        // Keeps the vector's contents in use so that the reads are not optimized away.
        benchmark::DoNotOptimize(houses.data());
    }
}
BENCHMARK(BM_HouseListReply500)->Unit(benchmark::kMillisecond);

void BM_ReviewRowHeights1000(benchmark::State& state)
{
    auto rows = reviews(1000);
    for (auto _ : state) {
        // A new page each pass, so every row is measured by a page that has seen none of them.
        auto page = std::make_shared<BusinessUserEvaluateViewController>();
        double total { 0 };
        for (auto& row : rows)
            total += page->autoSizeCellHeight(row);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReviewRowHeights1000)->Unit(benchmark::kMillisecond);

void BM_ReviewRowHeights1000Cached(benchmark::State& state)
{
    auto rows = reviews(1000);
    // One page asked for every row before timing, then asked again for the same rows inside the
    // loop.
    auto page = std::make_shared<BusinessUserEvaluateViewController>();
    for (auto& row : rows)
        page->autoSizeCellHeight(row);
    for (auto _ : state) {
        double total { 0 };
        for (auto& row : rows)
            total += page->autoSizeCellHeight(row);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReviewRowHeights1000Cached)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] answers 0 for a name that did not run, so a filtered-out benchmark prints
    // nothing.
    if (auto reply = reporter.nanoseconds["BM_HouseListReply500"]; reply > 0)
        std::printf("500 houses read: %.2f ms (goal < 20 ms)\n", reply / 1e6);
    if (auto heights = reporter.nanoseconds["BM_ReviewRowHeights1000"]; heights > 0)
        std::printf("1000 review row heights: %.2f ms measured (goal < 100 ms), %.3f ms cached\n", heights / 1e6,
            reporter.nanoseconds["BM_ReviewRowHeights1000Cached"] / 1e6);
    benchmark::Shutdown();
}
