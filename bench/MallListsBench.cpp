// The mall's goods grids: a reload of the goods list's grid after 100 appended pages of 10 goods (layout of
// the visible tiles, goal < 16 ms), and one tick of 100 running flash-sale count-downs (goal < 2 ms per tick).
#include "BenchSupport.h"
#include "LaunchHome.h"

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/WaresList.h"
#include "mall/flashsale/LimitBuyCollectionViewCell.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/GoodsService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs the main loop until no HTTP request is in flight and no picture download is pending, or
// until 10 s pass, then drains the loop.
void settle()
{
    auto& loop = foundation::RunLoop::main();
    loop.runUntil([] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 10s);
    loop.drain();
}

void BM_GridReloadAfterHundredPages(benchmark::State& state)
{
    LaunchHome launchHome { true };
    auto dataDir = foundation::AppHome::root() / "operator";
    operatorstub::OperatorServices services(dataDir);
    auto& goods = services.module<operatorstub::GoodsService>();
    // Every name contains the searched words, so all 1000 goods match; every third one (n % 3 ==
    // 0, e.g. B0, B3) is on special offer.
    for (int n = 0; n < 1000; ++n) {
        auto id = "B" + std::to_string(n);
        goods.addGoods({ { { "goodsId", id }, { "goodsName", "东北大米 " + id }, { "goodsPrice", "39.90" },
            { "goodsUrl", "goods/rice.jpg" }, { "moduleType", "1" }, { "isPutGoods", "1" }, { "sellerId", "S01" },
            { "sellerName", "邻家生鲜" }, { "specialOfferStatus", n % 3 ? "0" : "1" }, { "specialOfferPrice", "29.90" } } });
    }
    operatorstub::StandInServer server;
    server.setDataDirectory(dataDir);
    server.setRecording(false);
    services.install(server);
    // With no server there is nothing to measure.
    if (!server.start())
        std::abort();
    AppConfig::useOperatorAt(server.baseURL());
    net::ImageLoader::install();
    auto app = std::make_shared<AppDelegate>();
    auto window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 375, 667 });
    window->makeKeyAndVisible();
    auto page = std::make_shared<NormalGoodsListViewController>();
    page->setSearchContent("东北大米");
    // Showing the page brings in its first page of goods.
    window->setRootViewController(std::make_shared<ui::NavigationController>(page));
    window->layoutIfNeeded();
    settle();
    // Starting at 1 gives 99 more pages, 100 in all of 10 goods each; settling after each one lets
    // the next loadMore follow its reply.
    for (int n = 1; n < 100; ++n) {
        page->loadMore();
        settle();
    }
    // A wrong count is only reported; the timing still runs.
    if (page->goodsArray().size() != 1000)
        std::fprintf(stderr, "expected 1000 goods, got %zu\n", page->goodsArray().size());
    // Somewhere in the middle of the list, as after scrolling through the pages.
    auto grid = page->goodsCollectionView();
    // Half the content height, so the reload lays out tiles in the middle of the list.
    grid->setContentOffset(ui::Point { 0, grid->contentSize().height / 2 }, false);
    window->layoutIfNeeded();
    for (auto _ : state) {
        grid->reloadData();
        window->layoutIfNeeded();
    }
    // The page is released and its requests settled before the server stops.
    window->setRootViewController(nullptr);
    page.reset();
    settle();
    server.stop();
}
BENCHMARK(BM_GridReloadAfterHundredPages)->Unit(benchmark::kMillisecond);

// 100 cells show the same running sale; each pass moves the clock one second and drains the loop,
// so the timed work is whatever runs on the loop after that tick.
void BM_HundredFlashSaleCellsTick(benchmark::State& state)
{
    LaunchHome launchHome { true };
    // The fixed now lies between the sale's start and end times, so every cell counts down.
    foundation::Clock::setNow(*foundation::DateFormat::parse("2026-06-13 10:00:00", "yyyy-MM-dd HH:mm:ss"));
    WaresList running;
    running.initWithDictionary({ { "goodsId", "F1" }, { "goodsName", "限时" }, { "goodsPrice", "9.90" },
        { "limitStartTime", "2026-06-01 00:00:00" }, { "limitEndTime", "2026-06-29 23:59:59" } });
    std::vector<std::shared_ptr<LimitBuyCollectionViewCell>> cells;
    for (int n = 0; n < 100; ++n) {
        auto cell = LimitBuyCollectionViewCell::make();
        cell->setFrame(ui::Rect { 0, 0, 187.5, 237.5 });
        cell->loadCellData(running);
        cells.push_back(cell);
    }
    auto& loop = foundation::RunLoop::main();
    for (auto _ : state) {
        foundation::Clock::advance(1s);
        loop.drain();
    }
    cells.clear();
    // Back to the system clock so that benchmarks run after this one see real time.
    foundation::Clock::useSystemClock();
}
BENCHMARK(BM_HundredFlashSaleCellsTick)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints only benchmarks that ran, dividing nanoseconds by scale: 1.5e6 ns with scale 1e6
    // prints 1.50 ms.
    auto report = [&](const char* name, const char* what, double scale, const char* unit, const char* goal) {
        auto found = reporter.nanoseconds.find(name);
        if (found != reporter.nanoseconds.end())
            std::printf("%s: %.2f %s (goal %s)\n", what, found->second / scale, unit, goal);
    };
    report("BM_GridReloadAfterHundredPages", "goods grid reload after 100 appended pages", 1e6, "ms", "< 16 ms");
    report("BM_HundredFlashSaleCellsTick", "one tick of 100 flash-sale count-downs", 1e6, "ms", "< 2 ms");
    benchmark::Shutdown();
}
