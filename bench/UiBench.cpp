// Painting a full screen at 2x: a screen of labels, and a table of 10,000 rows scrolled a screen per frame.
// Each frame is timed by itself so that the medians the goal is stated in can be printed.
#include "bench/BenchSupport.h"

#include "app/UVCustomDatePickerView.h"
#include "app/ZOPhotoView.h"
#include "platform/foundation/Settings.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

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
BENCHMARK(BM_PaintLabelScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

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
BENCHMARK(BM_ScrollTable)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The visit-time page's date picker while a finger turns its minute wheel a row per frame, so that every
// frame replaces the wheel's rows and tells the picker of a new time. The finger goes up and down by five
// rows so that it stays on the screen.
void BM_DragDateWheel(benchmark::State& state)
{
    auto window = ui::make<ui::Window>(ui::Rect(0, 0, screenWidth, screenHeight));
    window->setBackgroundColor(ui::Color::whiteColor());
    auto picker = UVCustomDatePickerView::make(ui::Rect(0, 0, 320, 480));
    window->addSubview(picker);
    auto wheel = picker->minuteScrollView();
    auto bounds = wheel->bounds();
    ui::Point finger = wheel->convertPointToView({ bounds.midX(), bounds.midY() }, nullptr);
    auto touch = [&](ui::Point at) { return ui::Touch { at, foundation::Clock::now(), 1 }; };
    window->sendTouchBegan(touch(finger));
    // Past the drag threshold, so that every timed move scrolls.
    finger.y -= 11;
    window->sendTouchMoved(touch(finger));
    Screen screen;
    screen.paint(*window);

    double row = bounds.height() / 5 + 1;
    int frame = 0;
    timeFrames(state, "date wheel", [&] {
        finger.y += (frame++ / 5) % 2 ? row : -row;
        window->sendTouchMoved(touch(finger));
        window->layoutIfNeeded();
        screen.paint(*window);
    });
    window->sendTouchEnded(touch(finger));
    keepLastFrame(*window, "date-wheel");
}
BENCHMARK(BM_DragDateWheel)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

// A photo shown whole and zoomable, pinched by two fingers that part and close again a step per frame,
// so that every frame zooms the photo about the point between them and paints it anew.
void BM_PinchPhoto(benchmark::State& state)
{
    auto window = ui::make<ui::Window>(ui::Rect(0, 0, screenWidth, screenHeight));
    // Red grows to the right and blue downwards, so that every pixel differs from its neighbours' rows.
    std::vector<uint32_t> pixels(1600 * 1200);
    for (size_t i = 0; i < pixels.size(); ++i) {
        auto red = static_cast<uint32_t>(i % 1600 * 255 / 1600);
        auto blue = static_cast<uint32_t>(i / 1600 * 255 / 1200);
        pixels[i] = 0xFF000000 | red << 16 | blue;
    }
    auto photo = ZOPhotoView::showImage(ui::Image::fromPixels(1600, 1200, std::move(pixels)), window);
    ui::View::finishAllAnimations();
    ui::Point centre { screenWidth / 2, screenHeight / 2 };
    auto touch = [&](double apart) {
        return ui::Touch { { centre.x - apart / 2, centre.y }, foundation::Clock::now(), 1,
            ui::Point { centre.x + apart / 2, centre.y } };
    };
    window->sendTouchBegan(touch(100));
    Screen screen;
    screen.paint(*window);

    int frame = 0;
    timeFrames(state, "pinch", [&] {
        // Between 1.1 and 3 times apart, within the photo's zoom limits.
        int step = frame++ % 40;
        double apart = 110 + 10 * (step < 20 ? step : 40 - step);
        window->sendTouchMoved(touch(apart));
        window->layoutIfNeeded();
        screen.paint(*window);
    });
    window->sendTouchEnded(touch(110));
    keepLastFrame(*window, "pinch");
}
BENCHMARK(BM_PinchPhoto)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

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
    if (auto& wheel = frameMilliseconds["date wheel"]; !wheel.empty()) {
        std::printf("date wheel dragged a row per frame at 2x: median %.2f ms per frame over %zu frames "
                    "(goal <= 8 ms)\n",
            median(wheel), wheel.size());
        worst = std::max(worst, median(wheel));
    }
    if (auto& pinch = frameMilliseconds["pinch"]; !pinch.empty()) {
        std::printf("photo pinched a step per frame at 2x: median %.2f ms per frame over %zu frames (goal <= 8 ms)\n",
            median(pinch), pinch.size());
        worst = std::max(worst, median(pinch));
    }
    std::printf("paint: median %.2f ms per frame (goal < 8 ms)\n", worst);
    benchmark::Shutdown();
}
