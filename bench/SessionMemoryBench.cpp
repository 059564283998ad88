// Memory over an ordinary session in the desktop window: the demo resident on the tab shell of 阳光花园 against
// the stand-in operator with its demo data (a process of its own, so that only the app is counted), through a
// loop of 19 screens three times, each screen opened over its tab, given time for its replies and pictures,
// painted, and left back to the tab's root. Reports the resident memory at the root after each loop. The goal
// is at most 60 MB after three loops and no growth after the second (a loop may settle a few pages of the
// allocator, so growth under 1 MB counts as none).
//
// The same session in a window resized to 576×1024 (the screen drawn at 1.536 pixels a point) follows, in a
// process of its own, and reports its figure beside the default's: a resident with a larger window is seen. The
// goal is on the default window only.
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
#include "home/butler/UserfulTelNoListViewController.h"
#include "home/questionnaires/QuestionnaireSurveyViewController.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "neighbourhood/flea/MyFleaMarketViewController.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/HostWindow.h"
#include "platform/render/SdlLibrary.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr double goalMegabytes = 60;
constexpr double noGrowthMegabytes = 1;
constexpr int loops = 3;
constexpr int resizedWidth = 576;
constexpr int resizedHeight = 1024;

// The desktop window's size in pixels for this run when it is resized; none for the window as it opens.
bool resized = false;

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Step {
    const char* name;
    size_t tab;
    // The screen opened over the tab's root; none for the tab's root itself.
    std::function<std::shared_ptr<ui::ViewController>()> screen;
};

std::vector<Step> loopOfScreens()
{
    auto& screens = Screens::shared();
    return {
        { "home", 0, {} },
        { "notices", 0, [] { return std::make_shared<MessageViewController>(); } },
        { "butler", 1, {} },
        { "repairs", 1, [] { return std::make_shared<MyPostRepairViewController>(); } },
        { "bills", 1, screens.propertyBill },
        { "phone book", 1, [] { return std::make_shared<UserfulTelNoListViewController>(); } },
        { "questionnaires", 1, [] { return std::make_shared<QuestionnaireSurveyViewController>(); } },
        { "door", 2, {} },
        { "services", 3, {} },
        { "mall front", 0, screens.goodsList },
        { "goods page", 0, [&screens] { return screens.waresDetail("G1001"); } },
        { "goods list", 0, screens.limitBuy },
        { "centre", 4, {} },
        { "cart", 4, screens.shoppingCart },
        { "my orders", 4, [&screens] { return screens.myOrders(0); } },
        { "order detail", 4,
            [] {
                auto page = std::make_shared<PersonalCenterMyOrderDetailViewController>();
                page->setOrderId("O3011", 0);
                return page;
            } },
        { "my flea items", 4, [] { return std::make_shared<MyFleaMarketViewController>(); } },
        { "flea list", 0, screens.fleaMarketList },
        { "shops", 0, screens.surroundBusiness },
    };
}

std::shared_ptr<ui::NavigationController> tabStack(ui::TabBarController& tabs, size_t index)
{
    tabs.setSelectedIndex(index);
    return std::dynamic_pointer_cast<ui::NavigationController>(tabs.selectedViewController());
}

void BM_SessionMemory(benchmark::State& state)
{
    if (!render::HostWindow::isDisplayAvailable()) {
        state.SkipWithError("no display (run it under xvfb-run)");
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "brellisk-session-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fs::path folder = pattern;
    fs::create_directories(folder / "home");
    for (auto _ : state) {
        OperatorProcess stand(folder);
        if (stand.url().empty()) {
            state.SkipWithError("the stand-in operator did not start");
            break;
        }
        AppConfig::useOperatorAt(stand.url());
        writeResidentHome(folder / "home");
        auto app = std::make_shared<AppDelegate>();
        app->didFinishLaunchingWithOptions();
        app->applicationDidBecomeActive();
        render::HostWindow host(app->window());
        if (!host.open()) {
            state.SkipWithError(host.error().c_str());
            break;
        }
        if (resized) {
            std::string error;
            auto* sdl = render::SdlLibrary::load(error);
            if (sdl)
                sdl->SetWindowSize(host.sdlWindow(), resizedWidth, resizedHeight);
            auto picture = host.picture();
            for (int tries = 0; tries < 200 && picture.pixelWidth() != resizedWidth; ++tries) {
                host.runOnce(10ms);
                picture = host.picture();
            }
            if (picture.pixelWidth() != resizedWidth || picture.pixelHeight() != resizedHeight) {
                state.SkipWithError("the window was not resized");
                break;
            }
        }
        settle(host);
        auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(app->window()->rootViewController());
        if (!tabs) {
            state.SkipWithError("the app did not start on its tabs");
            break;
        }
        // As after a sign-in, the resident chooses the estate first: the picker reads its list by pinyin.
        if (auto home = tabStack(*tabs, 0); home && Screens::shared().projectPicker) {
            home->pushViewController(Screens::shared().projectPicker(false, false), false);
            settle(host);
            home->popToRootViewController(false);
            settle(host);
        }
        std::vector<double> atRoot;
        for (int loop = 0; loop < loops; ++loop) {
            for (auto& step : loopOfScreens()) {
                auto stack = tabStack(*tabs, step.tab);
                if (!stack) {
                    state.SkipWithError("a tab without its navigation stack");
                    return;
                }
                if (step.screen) {
                    auto page = step.screen();
                    if (!page) {
                        state.SkipWithError((std::string("no screen for ") + step.name).c_str());
                        return;
                    }
                    stack->pushViewController(page, false);
                }
                settle(host);
                if (step.screen)
                    stack->popToRootViewController(false);
                settle(host);
            }
            tabs->setSelectedIndex(0);
            settle(host);
            // A resident back at the root pauses: what the app gives back after a page is left has gone by then.
            auto pause = std::chrono::steady_clock::now() + 1s;
            while (std::chrono::steady_clock::now() < pause && host.runOnce(100ms)) { }
            atRoot.push_back(residentMegabytes());
        }
        state.counters["root_MB"] = atRoot.back();
        state.counters["growth_MB"] = atRoot.back() - atRoot[1];
        for (int loop = 0; loop < loops; ++loop)
            state.counters["loop" + std::to_string(loop + 1) + "_MB"] = atRoot[loop];
        app->applicationWillTerminate();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_SessionMemory)->Iterations(1)->Unit(benchmark::kSecond);

class MemoryReporter : public RecordingReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        RecordingReporter::ReportRuns(runs);
        for (auto& run : runs) {
            if (run.error_occurred)
                continue;
            auto root = run.counters.find("root_MB");
            auto growth = run.counters.find("growth_MB");
            if (root != run.counters.end() && growth != run.counters.end()) {
                rootMegabytes = root->second.value;
                growthMegabytes = growth->second.value;
            }
        }
    }
    double rootMegabytes { -1 };
    double growthMegabytes { 0 };
};

}

int main(int argc, char** argv)
{
    startAsTheProgramDoes();

    // --resized: this process takes the figure of the resized window (the default run starts it).
    std::vector<std::string> arguments(argv, argv + argc);
    resized = std::erase(arguments, "--resized") > 0;
    std::vector<char*> benchmarkArguments;
    for (auto& argument : arguments)
        benchmarkArguments.push_back(argument.data());
    int benchmarkCount = static_cast<int>(benchmarkArguments.size());
    benchmark::Initialize(&benchmarkCount, benchmarkArguments.data());
    MemoryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::string window = resized
        ? " in a window resized to " + std::to_string(resizedWidth) + "x" + std::to_string(resizedHeight)
        : "";
    if (reporter.rootMegabytes < 0) {
        std::printf("session memory%s: no figure taken\n", window.c_str());
        return 1;
    }
    if (resized) {
        std::printf("session memory in a window resized to %dx%d: %.1f MB resident at the root after %d loops of 19 "
                    "screens, %+.2f MB after the second (reported only: the goal is on the window as it opens)\n",
            resizedWidth, resizedHeight, reporter.rootMegabytes, loops, reporter.growthMegabytes);
        return 0;
    }
    bool met = reporter.rootMegabytes <= goalMegabytes && reporter.growthMegabytes < noGrowthMegabytes;
    std::printf("session memory: %.1f MB resident at the root after %d loops of 19 screens, %+.2f MB after the "
                "second (goal: at most %.0f MB, no growth after the second loop)%s\n",
        reporter.rootMegabytes, loops, reporter.growthMegabytes, goalMegabytes, met ? "" : " -- goal missed");
    std::fflush(stdout);
    // The resized window's figure, from a fresh process of its own, so that neither run counts the other's heap.
    std::error_code error;
    auto self = fs::read_symlink("/proc/self/exe", error);
    std::vector<std::string> child { self.string(), "--resized" };
    child.insert(child.end(), arguments.begin() + 1, arguments.end());
    pid_t pid = error ? -1 : spawnProgram(child, STDOUT_FILENO, STDERR_FILENO);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("session memory in a window resized to %dx%d: no figure taken\n", resizedWidth, resizedHeight);
        return 1;
    }
    return 0;
}
