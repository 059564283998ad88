// The goods records and the goods detail page: a page of 10 goods parsed from its XML reply (goal < 0.5 ms),
// the packed formats of one goods split (goal < 10 µs), a "GoodsList" of 20 floors × 8 goods read
// (goal < 2 ms), and the detail page's first paint at 2x (layout and paint, goal <= 8 ms per frame).
#include "BenchSupport.h"
#include "LaunchHome.h"

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "app/XmlReader.h"
#include "mall/GoodWaresList.h"
#include "mall/GoodsPacking.h"
#include "mall/WaresDetail.h"
#include "mall/WaresList.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/GoodsService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// At scale 2 the 375 × 667 window paints onto a 750 × 1334 pixel surface.
constexpr double kScale = 2;
// Filled with each painted frame's milliseconds by BM_DetailFirstPaint and cleared when that
// benchmark starts, so main prints the median of its last run.
std::vector<double> paintMs;

// One goods record with goodsId "B" + n; for example goodsFields(7) gives goodsId B7 and
// goodsDescription page/goods/B7.html. Several fields are packed lists: comma-separated picture
// paths, styles with a trailing comma beside stock counts holding "null", delivery entries of
// three parts joined by "@tazu@", and service tags joined by "|".
operatorstub::GoodsService::Fields goodsFields(int n)
{
    auto id = "B" + std::to_string(n);
    return { { "goodsId", id }, { "goodsName", "有机大米 五常稻花香 " + id }, { "goodsPrice", "39.90" },
        { "goodsActualPrice", "45.00" }, { "goodsUrl", "goods/rice.jpg,goods/milk.jpg,goods/cleaning.jpg,goods/g1004.jpg" },
        { "goodsDescription", "page/goods/" + id + ".html" }, { "newGoods", "1" }, { "salesGoods", "1" },
        { "sgBrand", "田园" }, { "standardModel", "2.5kg,5kg,10kg,20kg,礼盒装," }, { "remainCount", "0,12,null,5,3" },
        { "totalNumber", "20" }, { "moduleType", "1" }, { "sellerId", "S01" }, { "sellerName", "邻家生鲜" },
        { "sellerPhone", "0571-8801 2345" }, { "supportCoupons", "1,2,3,4,5" },
        { "deliveryType", "1@tazu@送货上门@tazu@5.00,2@tazu@到店自提@tazu@0.00,3@tazu@快递@tazu@8.00" },
        { "label", "正品保障|七天退换|送货上门|破损包赔" }, { "limitStartTime", "2026-01-01 00:00:00" },
        { "limitEndTime", "2027-01-01 00:00:00" }, { "paymentType", "1,2" }, { "isPutGoods", "1" },
        { "storeRemainCount", "20" }, { "specialOfferStatus", "0" }, { "specialOfferBuy", "0" },
        { "specialOfferPrice", "" }, { "categoryId", "C01" } };
}

// Builds a <list> reply holding the given number of <goods> elements, each field written as a
// child element named by its key, with values inserted as they are.
std::string pageReply(int goods)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>";
    for (int n = 0; n < goods; ++n) {
        body += "<goods>";
        for (auto& [key, value] : goodsFields(n))
            body += "<" + key + ">" + value + "</" + key + ">";
        body += "</goods>";
    }
    return body + "</list>";
}

void BM_PageOfTenGoodsParsed(benchmark::State& state)
{
    // The reply is built once, so each iteration times only XmlReader::getArrayFromXML and
    // WaresList::initWithDictionary on ten records.
    auto reply = pageReply(10);
    for (auto _ : state) {
        std::vector<WaresList> page;
        for (auto& record : XmlReader::getArrayFromXML(reply, "goods")) {
            WaresList entry;
            entry.initWithDictionary(record);
            page.push_back(std::move(entry));
        }
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_PageOfTenGoodsParsed)->Unit(benchmark::kMicrosecond);

void BM_PackedFormatsOfOneGoods(benchmark::State& state)
{
    // The detail is read once from goodsFields(1) before the loop, so only the six GoodsPacking
    // splits of its packed fields are timed.
    WaresDetail detail;
    Record record;
    for (auto& [key, value] : goodsFields(1))
        record[key] = value;
    detail.initWithDictionary(record);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GoodsPacking::pictures(detail.goodsUrl));
        benchmark::DoNotOptimize(GoodsPacking::styleStocks(detail.standardModel, detail.remainCount));
        benchmark::DoNotOptimize(GoodsPacking::serviceTags(detail.label));
        benchmark::DoNotOptimize(GoodsPacking::couponKindNames(detail.supportCoupons));
        benchmark::DoNotOptimize(GoodsPacking::paymentKindNames(detail.paymentType));
        benchmark::DoNotOptimize(GoodsPacking::deliveryNames(detail.deliveryType));
    }
}
BENCHMARK(BM_PackedFormatsOfOneGoods)->Unit(benchmark::kNanosecond);

void BM_TwentyFloorsOfEightGoods(benchmark::State& state)
{
    // Twenty floor records, each with a GoodsList field holding a JSON array string of eight goods
    // objects; ids are f * 8 + n, so the 160 goods run from B0 to B159 without repeats.
    std::vector<Record> floors;
    for (int f = 0; f < 20; ++f) {
        auto list = nlohmann::json::array();
        for (int n = 0; n < 8; ++n) {
            auto entry = nlohmann::json::object();
            for (auto& [key, value] : goodsFields(f * 8 + n))
                entry[key] = value;
            list.push_back(std::move(entry));
        }
        floors.push_back({ { "gcId", "C" + std::to_string(f) }, { "gcName", "生鲜" }, { "clientShow", "0" },
            { "GoodsList", list.dump() } });
    }
    for (auto _ : state) {
        std::vector<GoodWaresList> read;
        for (auto& record : floors) {
            GoodWaresList floor;
            // Timed: GoodWaresList::initWithDictionary reads each floor, including its GoodsList
            // string.
            floor.initWithDictionary(record);
            read.push_back(std::move(floor));
        }
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_TwentyFloorsOfEightGoods)->Unit(benchmark::kMicrosecond);

// Layout and paint of the whole window at 2x with the detail page of a goods with every block filled.
void BM_DetailFirstPaint(benchmark::State& state)
{
    LaunchHome launchHome { true };
    auto dataDir = foundation::AppHome::root() / "operator";
    operatorstub::OperatorServices services(dataDir);
    operatorstub::GoodsService::Goods goods { goodsFields(7) };
    services.module<operatorstub::GoodsService>().addGoods(goods);
    operatorstub::GoodsService::Fields comment { { "userName", "王女士" }, { "desc", "米饭很香，家里老人孩子都爱吃。" },
        { "date", "2026-11-01 10:00:30" }, { "goodsPic", "" } };
    services.module<operatorstub::GoodsService>().setComments("B7", { { "", comment }, { "", comment } });
    operatorstub::StandInServer server;
    server.setDataDirectory(dataDir);
    server.setRecording(false);
    services.install(server);
    // Without a running server the page would have no goods to show, so the run stops here.
    if (!server.start())
        std::abort();
    AppConfig::useOperatorAt(server.baseURL());
    net::ImageLoader::install();
    auto app = std::make_shared<AppDelegate>();
    LoginConfig::Instance().changeNetStatus(2);
    Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
    LoginConfig::Instance().saveUserInfo(user, 2);
    app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
    auto window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 375, 667 });
    window->makeKeyAndVisible();
    auto page = std::make_shared<WaresDetailViewController>();
    page->setWaresId("B7");
    window->setRootViewController(std::make_shared<ui::NavigationController>(page));
    window->layoutIfNeeded();
    auto& loop = foundation::RunLoop::main();
    // Waits up to 5 s for both HTTP replies and image downloads to finish, then runs what is left,
    // so the painted page holds the goods data and its pictures.
    loop.runUntil([] { return net::HttpClient::inFlight() == 0 && net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
    loop.drain();

    // One surface is reused by every iteration; each iteration creates and destroys its own
    // cairo_t on it.
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(375 * kScale), static_cast<int>(667 * kScale));
    paintMs.clear();
    for (auto _ : state) {
        auto start = SteadyClock::now();
        // Each frame reloads the table and forces a full window layout before painting, so the
        // timed work is layout plus paint, not only paint.
        page->tableView()->reloadData();
        window->setNeedsLayout();
        window->layoutIfNeeded();
        cairo_t* cairo = cairo_create(surface);
        {
            render::CairoContext context(cairo, kScale);
            render::Painter(context).paint(*window);
        }
        cairo_destroy(cairo);
        cairo_surface_flush(surface);
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        // With UseManualTime this elapsed time, not the library's own timer, is what the benchmark
        // reports.
        state.SetIterationTime(elapsed.count());
        paintMs.push_back(elapsed.count() * 1000);
    }
    cairo_surface_destroy(surface);
    // The page is detached from the window and released before the server stops.
    window->setRootViewController(nullptr);
    page.reset();
    server.stop();
}
// Frames are timed for at least 0.5 s of measured time.
BENCHMARK(BM_DetailFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}

int main(int argc, char** argv)
{
    // The font family is set before any benchmark runs, so every painted frame lays out text in
    // it.
    foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints one result only if the reporter recorded that benchmark, dividing its nanoseconds by
    // scale: 1e6 gives milliseconds and 1e3 gives microseconds.
    auto report = [&](const char* name, const char* what, double scale, const char* unit, const char* goal) {
        auto found = reporter.nanoseconds.find(name);
        if (found != reporter.nanoseconds.end())
            std::printf("%s: %.2f %s (goal %s)\n", what, found->second / scale, unit, goal);
    };
    report("BM_PageOfTenGoodsParsed", "a page of 10 goods parsed from XML", 1e6, "ms", "< 0.5 ms");
    report("BM_PackedFormatsOfOneGoods", "packed formats of one goods split", 1e3, "µs", "< 10 µs");
    report("BM_TwentyFloorsOfEightGoods", "GoodsList of 20 floors × 8 goods", 1e6, "ms", "< 2 ms");
    if (!paintMs.empty())
        std::printf("goods detail page, layout and paint at 2x: median %.2f ms per frame over %zu frames (goal <= 8 ms)\n",
            median(paintMs), paintMs.size());
    benchmark::Shutdown();
}
