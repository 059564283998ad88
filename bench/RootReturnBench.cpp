// Back to a root in the desktop window: the demo resident on the tab shell of 阳光花园 against the stand-in
// operator with its demo data (a process of its own), on 首页, on 我 and on the mall front (opened over 首页). Each
// time a screen is opened over the root, given time for its replies and pictures and painted; then a page is
// left (as a step back inside the screen would), so that the app lets go of what it lets go when pages are left;
// then the back is tapped. Timed: from the back tap to the first frame of the root painted, with the pictures
// decoded from their files meanwhile. The goal is one frame (at most 16 ms, the median per root).
//
// It needs a display; scripts/test.sh runs it under xvfb-run.

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/Screens.h"
#include "bench/AppInWindow.h"
#include "bench/BenchSupport.h"
#include "bench/ResidentHome.h"
#include "boot/RegisterScreens.h"
#include "home/butler/MessageViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/render/HostWindow.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr double goalMilliseconds = 16;

using Maker = std::function<std::shared_ptr<ui::ViewController>()>;

struct Root {
    const char* name;
    size_t tab;
    // The screen opened over the tab's root to make the root timed; none for the tab's root itself.
    Maker under;
    // The screen opened over the root and left by the back tap.
    Maker over;
};

std::vector<Root> roots()
{
    auto& screens = Screens::shared();
    return {
        { "首页", 0, {}, [] { return std::make_shared<MessageViewController>(); } },
        { "我", 4, {}, [&screens] { return screens.myOrders(0); } },
        { "the mall front", 0, screens.goodsList, [&screens] { return screens.waresDetail("G1001"); } },
    };
}

struct Returns {
    std::vector<double> milliseconds;
    std::vector<double> processor;
    std::vector<double> decoded;
};
std::vector<Returns> returns(3);

// The app on its tab shell in a desktop window, for the whole run.
struct Session {
    fs::path folder;
    std::unique_ptr<OperatorProcess> stand;
    std::shared_ptr<AppDelegate> app;
    std::unique_ptr<render::HostWindow> host;
    std::shared_ptr<ui::TabBarController> tabs;
    std::string error;

    Session()
    {
        std::string pattern = (fs::temp_directory_path() / "brellisk-return-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "no temporary folder";
            return;
        }
        folder = pattern;
        fs::create_directories(folder / "home");
        stand = std::make_unique<OperatorProcess>(folder);
        if (stand->url().empty()) {
            error = "the stand-in operator did not start";
            return;
        }
        AppConfig::useOperatorAt(stand->url());
        writeResidentHome(folder / "home");
        app = std::make_shared<AppDelegate>();
        app->didFinishLaunchingWithOptions();
        app->applicationDidBecomeActive();
        host = std::make_unique<render::HostWindow>(app->window());
        if (!host->open()) {
            error = host->error();
            return;
        }
        settle(*host);
        tabs = std::dynamic_pointer_cast<ui::TabBarController>(app->window()->rootViewController());
        if (!tabs)
            error = "the app did not start on its tabs";
    }
    ~Session()
    {
        if (app)
            app->applicationWillTerminate();
        host.reset();
        app.reset();
        stand.reset();
        std::error_code ignored;
        if (!folder.empty())
            fs::remove_all(folder, ignored);
    }

    std::shared_ptr<ui::NavigationController> stack(size_t tab)
    {
        tabs->setSelectedIndex(tab);
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
    }

    // Runs the window until what is let go when pages are left has gone, as half a second after a page left.
    bool pageLeft()
    {
        auto given = foundation::Memory::givenBackCount();
        foundation::Memory::giveBackFreedSoon();
        auto end = SteadyClock::now() + 3s;
        while (foundation::Memory::givenBackCount() == given && SteadyClock::now() < end && host->runOnce(16ms)) { }
        return foundation::Memory::givenBackCount() != given;
    }
};

Session* session = nullptr;

void BM_BackToRoot(benchmark::State& state)
{
    if (!session || !session->error.empty()) {
        state.SkipWithError(session ? session->error.c_str() : "no display (run it under xvfb-run)");
        return;
    }
    auto index = static_cast<size_t>(state.range(0));
    auto root = roots().at(index);
    state.SetLabel(root.name);
    auto& host = *session->host;
    auto stack = session->stack(root.tab);
    if (!stack) {
        state.SkipWithError("a tab without its navigation stack");
        return;
    }
    stack->popToRootViewController(false);
    settle(host);
    // What stands in front of the root (the first start's gift card, say) is closed first, as a resident would:
    // at the root the back key closes that and nothing else.
    for (int closed = 0; closed < 5 && host.goBack(); ++closed)
        settle(host);
    if (root.under)
        stack->pushViewController(root.under(), false);
    settle(host);
    auto& figures = returns[index];
    for (auto _ : state) {
        auto page = root.over();
        if (!page) {
            state.SkipWithError("no screen to open over the root");
            break;
        }
        stack->pushViewController(page, false);
        settle(host);
        if (!session->pageLeft()) {
            state.SkipWithError("nothing was let go after a page was left");
            break;
        }
        auto decoded = ui::Image::filesDecoded();
        auto painted = host.paintCount();
        auto start = SteadyClock::now();
        double processor = threadCpuMs();
        host.goBack();
        while (host.paintCount() == painted && host.runOnce(0ms)) { }
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        figures.processor.push_back(threadCpuMs() - processor);
        state.SetIterationTime(elapsed.count());
        figures.milliseconds.push_back(elapsed.count() * 1e3);
        figures.decoded.push_back(static_cast<double>(ui::Image::filesDecoded() - decoded));
        if (stack->topViewController() == page) {
            state.SkipWithError("the back tap did not leave the screen");
            break;
        }
        settle(host);
    }
    stack->popToRootViewController(false);
    settle(host);
    state.counters["median_ms"] = median(figures.milliseconds);
    state.counters["main_thread_ms"] = median(figures.processor);
    state.counters["decoded"] = median(figures.decoded);
}
BENCHMARK(BM_BackToRoot)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}

int main(int argc, char** argv)
{
    startAsTheProgramDoes();

    benchmark::Initialize(&argc, argv);
    std::unique_ptr<Session> app;
    if (render::HostWindow::isDisplayAvailable()) {
        app = std::make_unique<Session>();
        session = app.get();
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    app.reset();
    session = nullptr;
    benchmark::Shutdown();
    auto all = roots();
    for (size_t index = 0; index < all.size(); ++index) {
        auto& figures = returns[index];
        if (figures.milliseconds.empty())
            continue;
        double time = median(figures.milliseconds);
        std::printf(
            "back to %s: first frame of the root %.1f ms after the back tap (median of %zu, worst %.1f; %.1f ms "
            "of the main thread's processor time), %.0f pictures decoded from their files (goal: within %.0f "
            "ms)%s\n",
            all[index].name, time, figures.milliseconds.size(),
            *std::max_element(figures.milliseconds.begin(), figures.milliseconds.end()), median(figures.processor),
            median(figures.decoded), goalMilliseconds, time <= goalMilliseconds ? "" : " -- goal missed");
    }
    return 0;
}
