// The group-buy list with 100 deals counting down, all ten pages loaded from the stand-in operator on loopback
// and scrolled through to the middle: the live count-down timers against the visible rows (goal: no more
// timers than visible rows), one tick of the count-downs (goal <= 0.5 ms), a ticking frame painted at 2x
// (goal <= 8 ms) and the timers left once the page is covered by another one and once it is gone (goal: 0).
#include "BenchSupport.h"
#include "LaunchHome.h"
#include "SignedInWindow.h"

#include "groupbuy/GrouponListTableViewCell.h"
#include "groupbuy/GrouponListViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "server/GroupBuyService.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr double kScale = 2;
constexpr int kDeals = 100;
constexpr const char* kProject = "B9";

struct Figures {
    bool measured { false };
    size_t visibleRows { 0 };
    // The most timers over visible rows seen at any step of the scroll.
    long worstExcess { 0 };
    double tickCpuMs { 0 };
    size_t pageTimers { 0 };
    size_t loopTimers { 0 };
    size_t timersCovered { 0 };
    size_t timersGone { 0 };
    size_t deals { 0 };
};
Figures figures;
std::vector<double> frameMs;
std::vector<double> frameCpuMs;

// Every deal counts down by the second: most are on sale until the end of the month, every fourth starts
// later in the month.
void addDeals(operatorstub::GroupBuyService& service)
{
    for (int n = 1; n <= kDeals; ++n) {
        auto number = std::to_string(n);
        bool later = n % 4 == 0;
        service.addDeal({ kProject,
            { { "goodsId", "GB" + number }, { "goodsUrl", "goods/g1021.jpg" }, { "goodsName", "空调清洗团购 " + number },
                { "goodsPrice", "240.00" }, { "goodsActualPrice", "168" },
                { "groupBuyDetail", "挂机或柜机任选两台，高温蒸汽除菌。" },
                { "groupBuyStartTime", later ? "2026-06-20 08:00:00" : "2026-06-01 00:00:00" },
                { "groupBuyEndTime", "2026-06-29 23:59:59" } },
            {} });
    }
}

// The list on a window, every page loaded, scrolled to the bottom and back up to the middle as a resident
// reading it would, a second passing at every step.
class ListOnWindow {
public:
    ListOnWindow()
        : launchHome(true)
        , window(foundation::AppHome::root() / "operator", {})
    {
        foundation::Clock::setNow(*foundation::DateFormat::parse("2026-06-13 10:00:00", "yyyy-MM-dd HH:mm:ss"));
        foundation::UserDefaults::standard().setString("projectId", kProject);
        auto& service = window.services.module<operatorstub::GroupBuyService>();
        service.setNow([] { return foundation::Clock::now(); });
        addDeals(service);
        window.show(std::make_shared<ui::ViewController>());
        SignedInWindow::settle(true);
        baseline = foundation::RunLoop::main().pendingTimerCount();
        page = std::make_shared<GrouponListViewController>();
        window.navigation->pushViewController(page, false);
        window.window->layoutIfNeeded();
        SignedInWindow::settle(true);
        for (int n = 1; n < kDeals / GrouponListViewController::PageSize; ++n) {
            page->loadMore();
            SignedInWindow::settle(true);
        }
        auto table = page->tableView();
        table->reloadData();
        window.window->layoutIfNeeded();
        double bottom = std::max(0.0, table->contentSize().height - table->bounds().height());
        for (double y = 0; y <= bottom; y += 37)
            scrollTo(y);
        for (double y = bottom; y >= bottom / 2; y -= 37)
            scrollTo(y);
        SignedInWindow::settle(true);
    }

    ~ListOnWindow() { foundation::Clock::useSystemClock(); }

    void scrollTo(double y)
    {
        page->tableView()->setContentOffset(ui::Point { 0, y }, false);
        window.window->layoutIfNeeded();
        foundation::Clock::advance(std::chrono::seconds(1));
        foundation::RunLoop::main().drain();
        auto visible = static_cast<long>(page->tableView()->visibleCells().size());
        worstExcess = std::max(worstExcess, static_cast<long>(timersOverBaseline()) - visible);
    }

    // Count-down timers of the page's rows that can still fire.
    size_t pageTimers() const
    {
        auto& timers = page->timerArray();
        return static_cast<size_t>(std::count_if(timers.begin(), timers.end(), [](auto& t) { return t->isValid(); }));
    }

    // Timers over those that waited on the loop (the window's own) before the page came.
    size_t timersOverBaseline() const
    {
        size_t pending = foundation::RunLoop::main().pendingTimerCount();
        return pending > baseline ? pending - baseline : 0;
    }

    LaunchHome launchHome;
    SignedInWindow window;
    size_t baseline { 0 };
    long worstExcess { 0 };
    std::shared_ptr<GrouponListViewController> page;
};

void BM_GrouponListTick(benchmark::State& state)
{
    ListOnWindow list;
    auto& loop = foundation::RunLoop::main();
    auto table = list.page->tableView();
    double cpuStart = threadCpuMs();
    int64_t ticks { 0 };
    for (auto _ : state) {
        foundation::Clock::advance(1s);
        loop.drain();
        ++ticks;
    }
    figures.tickCpuMs = ticks ? (threadCpuMs() - cpuStart) / static_cast<double>(ticks) : 0;
    figures.worstExcess = list.worstExcess;

    figures.deals = list.page->grouponListArray().size();
    figures.visibleRows = table->visibleCells().size();
    figures.pageTimers = list.pageTimers();
    figures.loopTimers = list.timersOverBaseline();
    // Covered by another page, then gone back from.
    list.window.navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    list.window.window->layoutIfNeeded();
    foundation::Clock::advance(1s);
    loop.drain();
    figures.timersCovered = list.timersOverBaseline();
    list.window.navigation->popToRootViewController(false);
    list.window.window->layoutIfNeeded();
    foundation::Clock::advance(1s);
    loop.drain();
    figures.timersGone = list.timersOverBaseline();
    figures.measured = true;
}
BENCHMARK(BM_GrouponListTick)->Unit(benchmark::kMicrosecond);

void BM_GrouponListTickingFrame(benchmark::State& state)
{
    ListOnWindow list;
    auto& loop = foundation::RunLoop::main();
    auto* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(375 * kScale), static_cast<int>(667 * kScale));
    list.window.paint(surface, kScale);
    frameMs.clear();
    frameCpuMs.clear();
    for (auto _ : state) {
        auto start = SteadyClock::now();
        double cpuStart = threadCpuMs();
        foundation::Clock::advance(1s);
        loop.drain();
        list.window.paint(surface, kScale);
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        state.SetIterationTime(elapsed.count());
        frameMs.push_back(elapsed.count() * 1000);
        frameCpuMs.push_back(threadCpuMs() - cpuStart);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_GrouponListTickingFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}

int main(int argc, char** argv)
{
    foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (figures.measured) {
        std::printf("group-buy list with %zu deals counting down, scrolled to the middle: %zu live count-down timers "
                    "(%zu kept by the page) for %zu visible rows; at worst %ld timers over the visible rows while "
                    "scrolling (goal: timers <= visible rows)\n",
            figures.deals, figures.loopTimers, figures.pageTimers, figures.visibleRows, figures.worstExcess);
        std::printf("timers left with the list covered by another page: %zu, after leaving it: %zu (goal 0)\n",
            figures.timersCovered, figures.timersGone);
    }
    auto tick = reporter.nanoseconds.find("BM_GrouponListTick");
    if (tick != reporter.nanoseconds.end())
        std::printf("one tick of the list's count-downs: %.3f ms CPU, %.3f ms wall (goal <= 0.5 ms)\n",
            figures.tickCpuMs, tick->second / 1e6);
    if (!frameMs.empty())
        std::printf("a ticking frame (tick, layout, paint at 2x): median %.2f ms CPU, %.2f ms wall over %zu frames "
                    "(goal <= 8 ms)\n",
            median(frameCpuMs), median(frameMs), frameMs.size());
    benchmark::Shutdown();
}
