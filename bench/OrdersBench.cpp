// The resident's orders: a page of 10 goods orders of 3 lines each converted from its XML reply, turned into
// records and reloaded into the table (goal <= 2 ms); a frame of the list at 2x after 100 pages, 3,000 rows
// (layout and paint, goal <= 8 ms); the cells alive after 1 and after 100 pages (goal: the same); the
// goods-lines text of a typical order parsed (goal <= 5 µs) and texts up to 1 MB (goal: linear, 1 MB within 4.5
// times the time of 256 kB).
#include "BenchSupport.h"
#include "LaunchHome.h"

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "app/XmlReader.h"
#include "orders/OrdersScreens.h"
#include "orders/PersonalCenterMyOrderCell.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "orders/records/CommodityOrderListModel.h"
#include "orders/records/MaterialsText.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/OperatorServices.h"
#include "server/OrderService.h"
#include "server/StandInServer.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr double kScale = 2;
// main reads these after the runs.
std::vector<double> paintMs;
size_t liveCellsAfterOnePage = 0;
size_t liveCellsAfterHundredPages = 0;

// Three goods lines joined by commas, with fields split by colons. The second line has a fourth
// field.
const std::string kThreeLines = "有机富士苹果（5斤装）:12.80:2,进口香蕉:5.60:3:4.90,五常稻花香大米 5kg:59.00:1";
// The same three goods as a JSON array of objects, used for the detail layout.
const std::string kThreeDetailLines
    = R"([{"goodsId":"101","goodsName":"有机富士苹果（5斤装）","unitPrice":"12.80","numbers":"2","goodsUrl":"goods/apple.jpg","reviews":"0","asState":"0"},)"
      R"({"goodsId":"102","goodsName":"进口香蕉","unitPrice":"5.60","numbers":"3","goodsUrl":"goods/banana.jpg","reviews":"0","asState":"0"},)"
      R"({"goodsId":"103","goodsName":"五常稻花香大米 5kg","unitPrice":"59.00","numbers":"1","goodsUrl":"goods/rice.jpg","reviews":"1","asState":"0"}])";

// A pure function of n. The "1001" matches the userId the scene signs in with. Multiples of 3 get
// the second state with ifPay "0", and all other orders get the first state with ifPay "1". The
// orderNum suffix 10000 + n keeps the suffix five digits long for n from 0 to 89999; for example,
// n = 7 gives 10007.
operatorstub::OrderService::Order order(int n)
{
    auto id = std::to_string(n);
    return { false, "1001",
        { { "orderId", "O" + id }, { "orderNum", "2026121309051" + std::to_string(10000 + n) }, { "state", n % 3 ? "待收货" : "待付款" },
            { "stateId", "3" }, { "payment", "0" }, { "ifPay", n % 3 ? "1" : "0" }, { "asState", "0" }, { "money", "95.10" },
            { "createDate", "2026-12-13 09:05:12" }, { "sellerName", "阳光生鲜" }, { "materials", kThreeLines },
            { "moduleType", "1" }, { "reviews", "0" } },
        {}, "" };
}

std::string pageReply()
{
    // Ten orders, 0 to 9, written on a single line as crmOrder elements under root.
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>";
    for (int n = 0; n < 10; ++n) {
        body += "<crmOrder>";
        for (auto& [key, value] : order(n).fields)
            body += "<" + key + ">" + value + "</" + key + ">";
        body += "</crmOrder>";
    }
    return body + "</root>";
}

// The app's list page against the stand-in operator with the given orders, signed in, shown in a window.
struct ListScene {
    // Steps run in order: the orders are set before the services are installed on the server and
    // it starts. The app is pointed at server.baseURL() only after start succeeds, and the run
    // aborts otherwise. The user is saved and pushed into the app's userArray before the page is
    // created, so the page sees a signed-in user. settle then waits for the first page.
    explicit ListScene(int orders)
        : home(true)
        , services(foundation::AppHome::root() / "operator")
    {
        std::vector<operatorstub::OrderService::Order> all;
        for (int n = 0; n < orders; ++n)
            all.push_back(order(n));
        services.module<operatorstub::OrderService>().setOrders(std::move(all));
        server.setRecording(false);
        services.install(server);
        if (!server.start())
            std::abort();
        AppConfig::useOperatorAt(server.baseURL());
        app = std::make_shared<AppDelegate>();
        Record user { { "userId", "1001" }, { "userAccount", "13800131001" } };
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
        window = std::make_shared<ui::Window>(ui::Rect { 0, 0, 375, 667 });
        window->makeKeyAndVisible();
        page = std::make_shared<PersonalCenterMyOrderViewController>();
        window->setRootViewController(std::make_shared<ui::NavigationController>(page));
        window->layoutIfNeeded();
        settle();
    }
    // Detaches the view controller and drops the page, then stops the server explicitly, before
    // the members are destroyed.
    ~ListScene()
    {
        window->setRootViewController(nullptr);
        page.reset();
        server.stop();
    }

    // Runs the main loop until no HTTP request is in flight, giving up after 5 s so a stuck
    // request cannot hang the run. It then drains posted work and lays out again.
    void settle()
    {
        auto& loop = foundation::RunLoop::main();
        loop.runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        loop.drain();
        window->layoutIfNeeded();
    }

    // Counts only the subviews that are PersonalCenterMyOrderCell.
    size_t liveCells() const
    {
        size_t cells = 0;
        for (auto& view : page->tableView()->subviews())
            cells += std::dynamic_pointer_cast<PersonalCenterMyOrderCell>(view) ? 1 : 0;
        return cells;
    }

    // Declaration order matters: home is built before services, whose folder comes from
    // AppHome::root().
    LaunchHome home;
    operatorstub::OperatorServices services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PersonalCenterMyOrderViewController> page;
};

void BM_PageOfTenOrdersConvertedAndReloaded(benchmark::State& state)
{
    // Times the library's whole loop body: XML to records, records to models, reload and layout.
    ListScene scene(10);
    auto reply = pageReply();
    for (auto _ : state) {
        std::vector<std::shared_ptr<CommodityOrderListModel>> orders;
        for (auto& record : XmlReader::getArrayFromXML(reply, "crmOrder"))
            orders.push_back(BaseModel::fromDictionary<CommodityOrderListModel>(record));
        benchmark::DoNotOptimize(orders);
        scene.page->tableView()->reloadData();
        scene.window->layoutIfNeeded();
    }
    // Counted after the timed reloads of the single-page scene.
    liveCellsAfterOnePage = scene.liveCells();
}
BENCHMARK(BM_PageOfTenOrdersConvertedAndReloaded)->Unit(benchmark::kMicrosecond);

// Layout and paint of the whole window at 2x, scrolled a little each frame, with 100 pages loaded.
void BM_FrameAfterHundredPages(benchmark::State& state)
{
    // The constructor loads page 1, and 99 more calls to loadMore make 100 pages of 10. That is
    // 1,000 orders of three goods lines each, and the count is checked before anything is timed.
    ListScene scene(1000);
    for (int page = 1; page < 100; ++page) {
        scene.page->loadMore();
        scene.settle();
    }
    if (scene.page->orderArray().size() != 1000)
        std::abort();
    auto table = scene.page->tableView();
    // Starting from the middle keeps the frames away from both ends of the list.
    table->setContentOffset(ui::Point { 0, table->contentSize().height / 2 });
    scene.window->layoutIfNeeded();
    // Counted after scrolling to the middle of the fully loaded list.
    liveCellsAfterHundredPages = scene.liveCells();

    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(375 * kScale), static_cast<int>(667 * kScale));
    paintMs.clear();
    // The sign flips each frame, so the offset swings between two positions, Y + 37 and back to Y,
    // and never drifts toward an end.
    double step = 37;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        auto offset = table->contentOffset();
        table->setContentOffset(ui::Point { 0, offset.y + step });
        step = -step;
        scene.window->layoutIfNeeded();
        // A fresh cairo context is made each frame. The inner braces end the CairoContext before
        // cairo_destroy, and the flush finishes drawing before the clock stops.
        cairo_t* cairo = cairo_create(surface);
        {
            render::CairoContext context(cairo, kScale);
            render::Painter(context).paint(*scene.window);
        }
        cairo_destroy(cairo);
        cairo_surface_flush(surface);
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        state.SetIterationTime(elapsed.count());
        paintMs.push_back(elapsed.count() * 1000);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FrameAfterHundredPages)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_GoodsLinesOfATypicalOrder(benchmark::State& state)
{
    for (auto _ : state) {
        // Both layouts are measured in each iteration, so the reported time covers the two
        // together.
        benchmark::DoNotOptimize(MaterialsText::listLayout(kThreeLines));
        benchmark::DoNotOptimize(MaterialsText::detailLayout(kThreeDetailLines));
    }
}
BENCHMARK(BM_GoodsLinesOfATypicalOrder)->Unit(benchmark::kNanosecond);

// Texts of state.range(0) bytes in each layout: the JSON one, and the cut one (a JSON text broken at its end).
void BM_GoodsLinesBySize(benchmark::State& state)
{
    // Appends whole copies of kThreeLines until the text reaches bytes, so it can overshoot by up
    // to one copy.
    auto bytes = static_cast<size_t>(state.range(0));
    std::string list = kThreeLines;
    while (list.size() < bytes)
        list += "," + kThreeLines;
    // Starts from the array's objects without its outer brackets and grows by whole copies of
    // them.
    std::string detail = "[" + kThreeDetailLines.substr(1, kThreeDetailLines.size() - 2);
    auto objects = kThreeDetailLines.substr(1, kThreeDetailLines.size() - 2);
    while (detail.size() < bytes)
        detail += "," + objects;
    auto json = detail + "]";
    // Ends with a "}" where "]" belongs, so the array is never closed.
    auto cut = detail + "}";
    for (auto _ : state) {
        benchmark::DoNotOptimize(MaterialsText::listLayout(list));
        benchmark::DoNotOptimize(MaterialsText::detailLayout(json));
        benchmark::DoNotOptimize(MaterialsText::detailLayout(cut));
    }
    // Counts all three texts for every iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.size() + json.size() + cut.size()));
    // Uses the requested size rather than the built lengths. For example, 1 << 10 is 1024, and the
    // runs go 1024, 4096 and so on up to 1048576.
    state.SetComplexityN(static_cast<int64_t>(bytes));
}
// Half a second each: the 1 MB text runs a few milliseconds, and a tenth of a second of it gave ratios from 2.5 to 5.9
// between runs of the same build.
BENCHMARK(BM_GoodsLinesBySize)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN)->MinTime(0.5);

}

int main(int argc, char** argv)
{
    foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looks up the exact run name and divides nanoseconds by scale (1e6 gives ms, 1e3 gives µs).
    // Prints nothing if the run is absent.
    auto report = [&](const char* name, const char* what, double scale, const char* unit, const char* goal) {
        auto found = reporter.nanoseconds.find(name);
        if (found != reporter.nanoseconds.end())
            std::printf("%s: %.2f %s (goal %s)\n", what, found->second / scale, unit, goal);
    };
    report("BM_PageOfTenOrdersConvertedAndReloaded", "a page of 10 orders (3 lines each) converted, recorded and reloaded",
        1e6, "ms", "<= 2 ms");
    report("BM_GoodsLinesOfATypicalOrder", "goods lines of a typical order, both layouts", 1e3, "µs", "<= 5 µs");
    // The runs are named with their size, then their options ("BM_GoodsLinesBySize/1024/min_time:0.500").
    auto bySize = [&](const std::string& size) {
        auto name = "BM_GoodsLinesBySize/" + size;
        // The run's first name at or after name. It must equal name or go on with "/", so a size
        // such as 10240 cannot match "1024".
        auto found = reporter.nanoseconds.lower_bound(name);
        if (found != reporter.nanoseconds.end() && (found->first == name || found->first.starts_with(name + "/")))
            return found;
        return reporter.nanoseconds.end();
    };
    auto small = bySize("1024");
    auto large = bySize("1048576");
    if (small != reporter.nanoseconds.end() && large != reporter.nanoseconds.end())
        std::printf("goods lines, 1 MB against 1 kB: %.0f times the time for 1024 times the text (goal: linear, ~1024)\n",
            large->second / small->second);
    // 262144 bytes is 256 kB, a quarter of 1048576, so a linear cost gives about 4.
    auto quarter = bySize("262144");
    if (quarter != reporter.nanoseconds.end() && large != reporter.nanoseconds.end())
        std::printf("goods lines, 256 kB in %.2f ms, 1 MB in %.2f ms: %.2f times the time for 4 times the text "
                    "(goal <= 4.5)\n",
            quarter->second / 1e6, large->second / 1e6, large->second / quarter->second);
    if (!paintMs.empty())
        std::printf("my orders after 100 pages (3,000 rows), layout and paint at 2x: median %.2f ms per frame over %zu frames "
                    "(goal <= 8 ms)\n",
            median(paintMs), paintMs.size());
    // Printed even if the benchmarks were skipped, in which case both counts read 0.
    std::printf("live order cells: %zu after 1 page, %zu after 100 pages (goal: independent of the list's length)\n",
        liveCellsAfterOnePage, liveCellsAfterHundredPages);
    benchmark::Shutdown();
}
