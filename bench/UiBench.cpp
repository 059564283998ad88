// Painting a full screen at 2x: a screen of labels, and a table of 10,000 rows scrolled a screen per frame.
// Each frame is timed by itself so that the medians the goal is stated in can be printed.
#include "bench/BenchSupport.h"

#include "platform/foundation/Settings.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double screenWidth = 375;
constexpr double screenHeight = 667;
constexpr double scale = 2;
constexpr int tableRows = 10'000;

std::map<std::string, std::vector<double>> frameMilliseconds;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One 2x screen's worth of pixels, painted over and over.
class Screen {
public:
    Screen()
        : m_surface(cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(screenWidth * scale), static_cast<int>(screenHeight * scale)))
    {
    }
    ~Screen() { cairo_surface_destroy(m_surface); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void paint(ui::View& root)
    {
        cairo_t* cairo = cairo_create(m_surface);
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
        {
            render::CairoContext context(cairo, scale);
            render::Painter(context).paint(root);
        }
        cairo_destroy(cairo);
        cairo_surface_flush(m_surface);
    }

private:
    cairo_surface_t* m_surface;
};

// With BRELLISK_SNAPSHOT_DIR set, the last frame of each benchmark is kept there for a look.
void keepLastFrame(const ui::View& root, const std::string& name)
{
    if (const char* folder = std::getenv("BRELLISK_SNAPSHOT_DIR"))
        render::writePNG(root, std::filesystem::path(folder) / ("bench-" + name + ".png"));
}

template<class F>
void timeFrames(benchmark::State& state, const std::string& name, F frame)
{
    auto& samples = frameMilliseconds[name];
    samples.clear();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        frame();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000);
    }
}

void BM_PaintLabelScreen(benchmark::State& state)
{
    const char* titles[] = { "有机蔬菜礼盒 Organic box", "翠湖花园 3栋 2单元 1502", "物业缴费 Property fee 2024",
        "快递到了 Parcel #A1024", "Group-buy 团购 · 限时特价", "业主认证 Owner check ✓" };
    auto root = ui::make<ui::View>(ui::Rect(0, 0, screenWidth, screenHeight));
    root->setBackgroundColor(ui::Color::whiteColor());
    for (int i = 0; i < 40; ++i) {
        double rowHeight = screenHeight / 20;
        bool left = i % 2 == 0;
        auto label = ui::make<ui::Label>(ui::Rect(left ? 12 : 230, (i / 2) * rowHeight, left ? 210 : 133, rowHeight));
        label->setText(left ? std::string(titles[i / 2 % 6]) + " " + std::to_string(i)
                            : "¥" + std::to_string(100 + i * 7) + ".00 ×" + std::to_string(i % 5 + 1));
        label->setFont(ui::Font::systemFont(left ? 15 : 13));
        label->setTextAlignment(left ? ui::TextAlignment::Left : ui::TextAlignment::Right);
        label->setTextColor(left ? ui::Color::black() : ui::Color::rgb255(230, 60, 40));
        root->addSubview(label);
    }
    Screen screen;
    timeFrames(state, "labels", [&] {
        root->layoutIfNeeded();
        screen.paint(*root);
    });
    keepLastFrame(*root, "labels");
}
BENCHMARK(BM_PaintLabelScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// Counts every cell alive, in view or in the reuse pool.
class CountedCell : public ui::TableViewCell {
public:
    CountedCell()
        : TableViewCell(ui::TableViewCellStyle::Subtitle, "row")
    {
        ++alive;
    }
    ~CountedCell() override { --alive; }
    inline static int alive { 0 };
};

class Rows : public ui::TableViewDataSource {
public:
    int numberOfRowsInSection(ui::TableView&, int) override { return tableRows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        cell->textLabel()->setText(
            "订单 " + std::to_string(100000 + path.row) + " · 翠湖花园 Building " + std::to_string(path.row % 12));
        cell->detailTextLabel()->setText("¥" + std::to_string(path.row % 900 + 10) + ".00 · 已发货 shipped");
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

int cellsBefore = 0;
int cellsAfter = 0;

void BM_ScrollTable(benchmark::State& state)
{
    auto rows = std::make_shared<Rows>();
    auto table = ui::make<ui::TableView>(ui::Rect(0, 0, screenWidth, screenHeight));
    table->setBackgroundColor(ui::Color::whiteColor());
    table->setRowHeight(60);
    table->registerCell("row", [] { return std::make_shared<CountedCell>(); });
    table->setDataSource(rows);
    table->reloadData();
    table->layoutIfNeeded();
    Screen screen;
    screen.paint(*table);
    cellsBefore = CountedCell::alive;

    double end = table->maximumContentOffset().y;
    timeFrames(state, "table", [&] {
        double next = table->contentOffset().y + screenHeight;
        table->setContentOffset({ 0, next > end ? 0 : next });
        table->layoutIfNeeded();
        screen.paint(*table);
    });
    keepLastFrame(*table, "table");
    // Make sure the whole table was passed through at least once before counting.
    for (double y = 0; y <= end; y += screenHeight) {
        table->setContentOffset({ 0, y });
        table->layoutIfNeeded();
    }
    cellsAfter = CountedCell::alive;
}
BENCHMARK(BM_ScrollTable)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}

int main(int argc, char** argv)
{
    foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double worst = 0;
    if (auto& labels = frameMilliseconds["labels"]; !labels.empty()) {
        std::printf(
            "screen of 40 labels at 2x: median %.2f ms per frame over %zu frames\n", median(labels), labels.size());
        worst = std::max(worst, median(labels));
    }
    if (auto& table = frameMilliseconds["table"]; !table.empty()) {
        std::printf("table of %d rows, a screen per frame at 2x: median %.2f ms per frame over %zu frames; "
                    "live cells %d before, %d after\n",
            tableRows, median(table), table.size(), cellsBefore, cellsAfter);
        worst = std::max(worst, median(table));
    }
    std::printf("paint: median %.2f ms per frame (goal < 8 ms)\n", worst);
    benchmark::Shutdown();
}
