// The flea-market list: a 500-item "tradingList" reply read into row records (goal < 20 ms), and one more
// page of ten appended to a list of 500 rows and laid out in the table, as the list page does with a reply
// (goal < 10 ms).
#include "BenchSupport.h"

#include "app/BaseModel.h"
#include "app/RequestRoad.h"
#include "neighbourhood/flea/FleaCommodityListModel.h"
#include "neighbourhood/flea/FleaMarketListTableViewCell.h"
#include "neighbourhood/flea/FleaMarketPaging.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds an XML reply with count trading elements whose ids run from first to first + count - 1;
// for example tradingList(10, 20) gives ids 20 to 29, so pages built with first = i * 10 never
// share an id. Each element carries two picture URLs joined by a comma and hasNext set to 1.
std::string tradingList(int count, int first = 0)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
    for (int i = first; i < first + count; ++i) {
        auto id = std::to_string(i);
        body += "  <trading>\n    <stId>st-7-" + id + "</stId>\n    <stNo>ST" + id + "</stNo>\n    <title>九成新自行车 "
            + id + "</title>\n    <price>260.00</price>\n    <positionName>杭州市</positionName>\n"
            + "    <createTime>2026-11-20 09:30:00</createTime>\n    <picture>http://127.0.0.1:8090/files/"
            + id + "a.jpg,http://127.0.0.1:8090/files/" + id + "b.jpg</picture>\n    <hasNext>1</hasNext>\n"
            + "  </trading>\n";
    }
    return body + "</root>\n";
}

// Each "trading" record that RequestRoad::getArrayFromXML yields becomes one
// FleaCommodityListModel through BaseModel::fromDictionary, in the order of the reply.
std::vector<std::shared_ptr<FleaCommodityListModel>> rowsOf(const std::string& reply)
{
    std::vector<std::shared_ptr<FleaCommodityListModel>> rows;
    for (auto& record : RequestRoad::getArrayFromXML(reply, "trading"))
        rows.push_back(BaseModel::fromDictionary<FleaCommodityListModel>(record));
    return rows;
}

void BM_TradingListReplyToRecords(benchmark::State& state)
{
    // The reply is built once outside the loop, so only reading it into records is timed;
    // DoNotOptimize on rows.data() keeps the result from being dropped.
    auto reply = tradingList(500);
    for (auto _ : state) {
        auto rows = rowsOf(reply);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_TradingListReplyToRecords)->Unit(benchmark::kMillisecond);

// The list page's table over its paging, as the page serves it.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // The row count follows paging.rows(), so the table sees appended rows only after reloadData.
    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(paging.rows().size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override
    {
        // The dequeued cell is used only when it is a FleaMarketListTableViewCell; otherwise the
        // cast yields null and a new cell is made.
        auto cell = std::dynamic_pointer_cast<FleaMarketListTableViewCell>(
            table.dequeueReusableCellWithIdentifier(FleaMarketListTableViewCell::ReuseIdentifier));
        if (!cell)
            cell = FleaMarketListTableViewCell::make();
        // path.row indexes paging.rows() directly, which holds because the table asks only for
        // rows below numberOfRowsInSection.
        cell->loadCellData(*paging.rows()[static_cast<size_t>(path.row)]);
        return cell;
    }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override
    {
        // One fixed height for every row is what lets the benchmark compute the bottom offset as
        // 500 rows times Height minus the 667-point window.
        return FleaMarketListTableViewCell::Height;
    }

    FleaMarketPaging paging;
};

void BM_AppendPageTo500Rows(benchmark::State& state)
{
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    auto table = ui::make<ui::TableView>(window->bounds());
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->registerCell(FleaMarketListTableViewCell::ReuseIdentifier, [] { return FleaMarketListTableViewCell::make(); });
    window->addSubview(table);
    // 51 pages of ten are parsed before timing: pages 0 to 49 make the 500 rows and page 50 is the
    // one appended.
    std::vector<std::vector<std::shared_ptr<FleaCommodityListModel>>> pages;
    for (int i = 0; i <= 50; ++i)
        pages.push_back(rowsOf(tradingList(10, i * 10)));
    for (auto _ : state) {
        // Untimed: paging is reset with firstPage, 49 more pages are applied, the table is
        // reloaded and scrolled to its bottom, and the next page request is taken.
        state.PauseTiming();
        rows->paging.apply(rows->paging.firstPage({}), pages[0]);
        for (int i = 1; i < 50; ++i)
            rows->paging.apply(*rows->paging.nextPage(), pages[static_cast<size_t>(i)]);
        table->reloadData();
        table->setContentOffset(ui::Point { 0, 500 * FleaMarketListTableViewCell::Height - 667 });
        window->layoutIfNeeded();
        auto next = rows->paging.nextPage();
        state.ResumeTiming();
        // Timed part: one page applied, the table reloaded and laid out at the bottom of the list.
        rows->paging.apply(*next, pages[50]);
        table->reloadData();
        window->layoutIfNeeded();
    }
}
BENCHMARK(BM_AppendPageTo500Rows)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] inserts 0 for a benchmark that did not run, so its line is skipped; nanoseconds
    // are divided by 1e6 for milliseconds.
    if (auto read = reporter.nanoseconds["BM_TradingListReplyToRecords"]; read > 0)
        std::printf("500-item reply into records: %.2f ms (goal < 20 ms)\n", read / 1e6);
    if (auto append = reporter.nanoseconds["BM_AppendPageTo500Rows"]; append > 0)
        std::printf("a page appended to 500 rows: %.2f ms (goal < 10 ms)\n", append / 1e6);
    benchmark::Shutdown();
}
