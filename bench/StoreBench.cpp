// A store's goods list: a reply of 2,000 goods (the page asks for 2^31 - 1 a page) read into its records
// (parse only), and the whole road from the request to the grid laid out again, over loopback HTTP against
// the stand-in operator's catalogue (goal < 50 ms).
#include "BenchSupport.h"
#include "LaunchHome.h"

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/XmlReader.h"
#include "mall/WaresList.h"
#include "mall/stores/GoodsForSaleViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Memory.h"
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
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The store's size, which both benchmarks check: a parse or a grid that ends with any other count
// aborts the run instead of timing the wrong amount of work.
constexpr int kGoods = 2000;

// Adds kGoods goods from one seller, with ids B0 to B1999 so that each record is distinct. Every
// other field is the same text for every good, so the reply grows only with the count.
void addStore(operatorstub::GoodsService& catalogue)
{
    for (int n = 0; n < kGoods; ++n) {
        auto id = "B" + std::to_string(n);
        catalogue.addGoods({ { { "goodsId", id }, { "goodsName", "有机大米 五常稻花香 " + id },
            { "goodsPrice", "39.90" }, { "goodsActualPrice", "45.00" }, { "goodsUrl", "goods/rice.jpg,goods/milk.jpg" },
            { "goodsDescription", "page/goods/" + id + ".html" }, { "sellerId", "S99" }, { "sellerName", "大店" },
            { "standardModel", "2.5kg,5kg,10kg" }, { "supportCoupons", "1,2,3" },
            { "deliveryType", "1@tazu@送货上门@tazu@5.00,2@tazu@到店自提@tazu@0.00" }, { "moduleType", "1" },
            { "isPutGoods", "1" }, { "specialOfferStatus", "0" }, { "specialOfferBuy", "0" },
            { "specialOfferPrice", "" } } });
    }
}

// Page 1 with a page size of 2^31 - 1, so that the whole store of 2,000 goods comes back in one
// reply rather than in pages.
operatorstub::RecordedRequest storeRequest()
{
    operatorstub::RecordedRequest request;
    request.params
        = { { "searchType", "1" }, { "searchField", "大店" }, { "pageNum", "1" }, { "perSize", "2147483647" } };
    return request;
}

void BM_StoreReplyParsed(benchmark::State& state)
{
    operatorstub::OperatorServices services(std::filesystem::temp_directory_path() / "no-such-seed");
    auto& catalogue = services.module<operatorstub::GoodsService>();
    addStore(catalogue);
    // The reply is built once, outside the timed loop, straight from the catalogue with no HTTP.
    // Each iteration then times only reading its "goods" array into WaresList records.
    auto reply = catalogue.getGoodsByCategoryAndSort(storeRequest()).body;
    for (auto _ : state) {
        std::vector<WaresList> goods;
        for (auto& record : XmlReader::getArrayFromXML(reply, "goods")) {
            WaresList entry;
            entry.initWithDictionary(record);
            goods.push_back(std::move(entry));
        }
        // Any other count means that the reply or the reader dropped or added records.
        if (goods.size() != kGoods)
            std::abort();
        benchmark::DoNotOptimize(goods);
    }
}
BENCHMARK(BM_StoreReplyParsed)->Unit(benchmark::kMillisecond);

void BM_StoreReplyToGrid(benchmark::State& state)
{
    // The operator's data lives in the app home's "operator" folder, and the page's requests go to
    // this server over loopback.
    LaunchHome launchHome { true };
    auto dataDir = foundation::AppHome::root() / "operator";
    operatorstub::OperatorServices services(dataDir);
    addStore(services.module<operatorstub::GoodsService>());
    operatorstub::StandInServer server;
    server.setDataDirectory(dataDir);
    server.setRecording(false);
    services.install(server);
    if (!server.start())
        std::abort();
    AppConfig::useOperatorAt(server.baseURL());
    net::ImageLoader::install();
    auto app = std::make_shared<AppDelegate>();
    auto window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 375, 667 });
    window->makeKeyAndVisible();
    auto page = std::make_shared<GoodsForSaleViewController>();
    page->setSellerName("大店");
    page->setModuleType("1");
    window->setRootViewController(std::make_shared<ui::NavigationController>(page));
    window->layoutIfNeeded();
    auto& loop = foundation::RunLoop::main();
    // Idle means that no HTTP request is in flight. runUntil waits for that for up to 10 s, and
    // drain then runs the work the replies queued, so the page's array holds the result.
    auto idle = [] { return net::HttpClient::inFlight() == 0; };
    // This first load runs outside the timed loop, and the check below confirms that all 2,000
    // goods arrived. Each timed iteration is therefore a reload of a page that already shows a
    // full grid.
    loop.runUntil(idle, 10s);
    loop.drain();
    if (page->goodsForSaleArray().size() != kGoods)
        std::abort();

    for (auto _ : state) {
        auto start = SteadyClock::now();
        // The timed span covers the request, the loopback reply, the parse and the new layout of
        // the grid.
        page->getGoodsForSaleDataFromServer();
        loop.runUntil(idle, 10s);
        loop.drain();
        window->layoutIfNeeded();
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        state.SetIterationTime(elapsed.count());
    }
    window->setRootViewController(nullptr);
    page.reset();
    server.stop();
}
BENCHMARK(BM_StoreReplyToGrid)->UseManualTime()->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    foundation::Memory::configureForTheApp(); // as the app does at start
    foundation::Memory::startIsOver(); // and as it runs once its first frame is shown
    foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints only benchmarks that the reporter recorded under that exact name, so a benchmark
    // filtered out on the command line prints nothing. Nanoseconds divided by 1e6 give
    // milliseconds: 12,500,000 ns prints as 12.50 ms.
    auto report = [&](const char* name, const char* what, const char* goal) {
        auto found = reporter.nanoseconds.find(name);
        if (found != reporter.nanoseconds.end())
            std::printf("%s: %.2f ms (goal %s)\n", what, found->second / 1e6, goal);
    };
    report("BM_StoreReplyParsed", "a 2,000-goods store reply read into records", "part of the 50 ms");
    report("BM_StoreReplyToGrid", "a 2,000-goods store reply, request to laid-out grid", "< 50 ms");
    benchmark::Shutdown();
}
