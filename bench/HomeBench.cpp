// The home page with every section: its first paint at 2x (layout and paint, goal <= 8 ms per frame), and
// from loading the page to every reply of its loads handled against the loopback stand-in (goal <= 100 ms).
#include "BenchSupport.h"
#include "LaunchHome.h"
#include "SignedInWindow.h"

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/HomeService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr double kScale = 2;

std::vector<double> paintMs;
std::vector<double> loadMs;

operatorstub::HomeService::Project fullProject()
{
    operatorstub::HomeService::Project project;
    for (const char* picture : { "slides/spring-market.jpg", "slides/groupon.jpg", "slides/notice.jpg" })
        project.slides.push_back({ { "picPath", picture }, { "relatetype", "7" }, { "gmId", "G1" } });
    project.workSlides.push_back({ { "picPath", "slides/limit-buy.jpg" }, { "relatetype", "3" } });
    const char* covers[] { "goods/rice.jpg", "goods/milk.jpg", "goods/cleaning.jpg" };
    for (int n = 0; n < 10; ++n) {
        auto number = std::to_string(n);
        operatorstub::HomeService::Item seller;
        seller["businessId"] = "S" + number;
        seller["businessName"] = "邻家生鲜 " + number;
        seller["businessPicUrl"] = covers[n % 3];
        seller["address"] = "阳光花园南门商铺" + number + "号";
        seller["distance"] = std::to_string(100 + n * 50) + "m";
        seller["perConsumption"] = std::to_string(20 + n);
        seller["score"] = std::to_string(n % 6) + ".4";
        seller["label"] = "生鲜|送货上门|满减|会员价";
        seller["isVerified"] = n % 2 ? "1" : "0";
        seller["phone"] = "0571-88886666";
        project.sellers.push_back(std::move(seller));
    }
    for (int n = 0; n < 3; ++n) {
        operatorstub::HomeService::Item notice;
        notice["msgId"] = "M" + std::to_string(n);
        notice["newsType"] = "物业";
        notice["msgType"] = "文字";
        notice["titlel"] = "【通知】小区周六上午停水检修第" + std::to_string(n) + "次";
        project.notices.push_back(std::move(notice));
    }
    return project;
}

// The home page of project 7 on a visible window, signed in as the demo resident, against every module of
// the stand-in operator on loopback.
class HomeScreen : public SignedInWindow {
public:
    explicit HomeScreen(const std::filesystem::path& dataDir)
        : SignedInWindow(dataDir, fullProject())
    {
    }

    void show()
    {
        page = std::make_shared<HomeViewController>();
        SignedInWindow::show(page);
    }

    // Until the replies are handled; the pictures may still be on their way.
    static void settle() { SignedInWindow::settle(false); }

    std::shared_ptr<HomeViewController> page;
};

// Layout and paint of the whole window at 2x, the collection view laid out afresh each frame.
void BM_HomeFirstPaint(benchmark::State& state)
{
    LaunchHome launchHome { true };
    HomeScreen screen { foundation::AppHome::root() / "operator" };
    screen.show();
    HomeScreen::settle();
    foundation::RunLoop::main().runUntil([] { return net::ImageLoader::shared().pendingDownloads() == 0; }, 5s);
    HomeScreen::settle();
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(375 * kScale), static_cast<int>(667 * kScale));
    paintMs.clear();
    for (auto _ : state) {
        auto start = SteadyClock::now();
        screen.page->collectionView()->reloadData();
        screen.paint(surface, kScale);
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        state.SetIterationTime(elapsed.count());
        paintMs.push_back(elapsed.count() * 1000);
    }
    cairo_surface_destroy(surface);
    state.counters["sellers"] = static_cast<double>(screen.page->easyLiveDataArray().size());
}
BENCHMARK(BM_HomeFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

// From loading a fresh page (its view, its loads, the synchronous notice fetch and its first appearance) to
// the last reply of its loads handled on the main loop.
void BM_HomeLoadToReplies(benchmark::State& state)
{
    LaunchHome launchHome { true };
    HomeScreen screen { foundation::AppHome::root() / "operator" };
    loadMs.clear();
    for (auto _ : state) {
        auto start = SteadyClock::now();
        screen.show();
        HomeScreen::settle();
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        state.SetIterationTime(elapsed.count());
        loadMs.push_back(elapsed.count() * 1000);
        state.PauseTiming();
        screen.window->setRootViewController(nullptr);
        screen.page.reset();
        screen.navigation.reset();
        HomeScreen::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HomeLoadToReplies)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}

int main(int argc, char** argv)
{
    foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!paintMs.empty())
        std::printf("home page, every section, layout and paint at 2x: median %.2f ms per frame over %zu frames "
                    "(goal <= 8 ms)\n",
            median(paintMs), paintMs.size());
    if (!loadMs.empty())
        std::printf("home page, from loading to every reply handled on loopback: median %.2f ms over %zu loads "
                    "(goal <= 100 ms)\n",
            median(loadMs), loadMs.size());
    benchmark::Shutdown();
}
