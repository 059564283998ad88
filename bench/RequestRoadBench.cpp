// Converting a large list reply into records, against a bare libxml2 parse of the same text.
#include "app/XmlReader.h"
#include "bench/BenchSupport.h"

#include <libxml/parser.h>

#include <cstdio>

namespace {

// Appends goods records until the text reaches 1,200,000 bytes. The last record may carry it a
// little past that, since the size is checked only before each append. Fields vary with i: the
// price is i % 500, goodsNum runs from 1 to 9, sellerId runs from s0 to s39, and picUrl holds two
// comma-joined paths.
const std::string& largeReply()
{
    static const std::string text = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n";
        for (int i = 0; xml.size() < 1'200'000; ++i) {
            auto n = std::to_string(i);
            xml += "  <goods>\n    <goodsId>" + n + "</goodsId>\n    <goodsName>有机蔬菜礼盒 Organic box " + n
                + "</goodsName>\n    <price>" + std::to_string(i % 500) + ".00</price>\n    <oldPrice>599.00</oldPrice>\n"
                + "    <goodsNum>" + std::to_string(i % 9 + 1) + "</goodsNum>\n    <sellerId>s" + std::to_string(i % 40)
                + "</sellerId>\n    <sellerName>翠湖便利店</sellerName>\n    <picUrl>upload/goods/" + n + ".jpg,upload/goods/"
                + n + "b.jpg</picUrl>\n    <isShelves>1</isShelves>\n    <remark/>\n  </goods>\n";
        }
        return xml + "</list>\n";
    }();
    return text;
}

void BM_BareParse(benchmark::State& state)
{
    auto& text = largeReply();
    for (auto _ : state) {
        // NONET forbids network loads, NOBLANKS drops whitespace-only text nodes, and NOERROR and
        // NOWARNING silence reports. Only parsing into a tree is timed, with no conversion.
        auto* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
            XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        benchmark::DoNotOptimize(doc);
        // The document is freed inside the loop, so freeing is part of each timed iteration.
        xmlFreeDoc(doc);
    }
    // Bytes processed let the library report throughput alongside time, comparable with the
    // conversion benchmark.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_ConvertToRecords(benchmark::State& state)
{
    auto& text = largeReply();
    size_t count = 0;
    for (auto _ : state) {
        // One record per goods element, built from the same text the bare parse reads.
        auto records = XmlReader::getArrayFromXML(text, "goods");
        count = records.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertToRecords)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto bare = reporter.nanoseconds["BM_BareParse"];
    auto convert = reporter.nanoseconds["BM_ConvertToRecords"];
    // Both times must be above zero before the ratio is taken. For example, a 15 ms conversion
    // against a 12 ms bare parse gives 1.25, within the 1.50 goal.
    if (bare > 0 && convert > 0) {
        std::printf("reply of %zu bytes: bare parse %.2f ms, conversion %.2f ms, ratio %.2f (goal: at most 1.50)\n",
            largeReply().size(), bare / 1e6, convert / 1e6, convert / bare);
    }
    benchmark::Shutdown();
}
