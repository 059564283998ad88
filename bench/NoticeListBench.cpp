// The notice list grown to 1,000 notices (50 pages of 20): reading one page of the reply (goal <= 1 ms per
// page), a scroll frame of the grown list laid out and painted at 2x (goal <= 8 ms), and the cells the table
// keeps at 20 and at 1,000 notices (goal: the same number, memory flat in the row count).
#include "BenchSupport.h"
#include "LaunchHome.h"
#include "SignedInWindow.h"

#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "home/butler/MessageViewController.h"
#include "home/butler/NoticeFetcher.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/HomeService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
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

// Painting scale: the 375 x 667 window is drawn into a 750 x 1334 pixel surface.
constexpr double kScale = 2;
constexpr int kNotices = 1000;

// The benchmarks fill these, and main reads them after every run. Each benchmark clears its own
// vector on entry, so only the samples of its last call are kept.
std::vector<double> parseMs;
std::vector<double> frameMs;
size_t cellsAtOnePage { 0 };
size_t cellsAtAllPages { 0 };

operatorstub::HomeService::Item notice(int n)
{
    auto number = std::to_string(n);
    bool picture = n % 4 == 0;
    return {
        { "msgId", "M" + number },
        { "msgType", picture ? "图文消息" : "文字" },
        { "newsType", n % 3 ? "物业" : "系统" },
        { "newsRead", n % 2 ? "未读" : "" },
        { "titlel", std::string(picture ? "【图文消息】" : "【通知】") + "小区第" + number + "号通知：设备检修安排" },
        { "content", "因管网检修，本周六8:00至12:00停水，请提前储水。编号" + number },
        { "createTime", "2026-12-10 09:00:00" },
        { "picture", picture ? "notice/fire.jpg" : "" },
        { "pushStatus", "1" },
        { "toModule", "1" },
        { "toType", "1" },
        { "url", "" },
    };
}

// One page of 20 as the app server writes it.
std::string pageReply()
{
    // Builds the whole XML text with one msgPush element for each notice, numbered 1 to
    // NoticeFetcher::kPageSize. This keeps the page the same length as the fetcher's own page.
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<msgPushBeans>\n";
    for (int n = 1; n <= NoticeFetcher::kPageSize; ++n) {
        body += "  <msgPush>\n";
        // Every field of the item becomes a child element, in the item's own order.
        for (auto& [key, value] : notice(n))
            body += "    <" + key + ">" + value + "</" + key + ">\n";
        body += "  </msgPush>\n";
    }
    return body + "</msgPushBeans>\n";
}

void BM_NoticePageParse(benchmark::State& state)
{
    // The reply is built once, before the loop, so only parsing is timed.
    auto reply = pageReply();
    parseMs.clear();
    for (auto _ : state) {
        auto start = SteadyClock::now();
        auto notices = NoticeFetcher::parse(reply);
        benchmark::DoNotOptimize(notices);
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        // With UseManualTime, the reported time is only the timed parse. The same span in
        // milliseconds feeds the median in main.
        state.SetIterationTime(elapsed.count());
        parseMs.push_back(elapsed.count() * 1000);
    }
}
BENCHMARK(BM_NoticePageParse)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The notice list of project 7 on a visible window against the stand-in operator on loopback.
class NoticeScreen : public SignedInWindow {
public:
    // Creates the signed-in window over a project that holds all kNotices notices. It then shows
    // the list and settles, so the first page has arrived before any cells are counted.
    explicit NoticeScreen(const std::filesystem::path& dataDir)
        : SignedInWindow(dataDir, project())
    {
        list = std::make_shared<MessageViewController>();
        show(list);
        settle();
    }

    static operatorstub::HomeService::Project project()
    {
        operatorstub::HomeService::Project project;
        for (int n = 1; n <= kNotices; ++n)
            project.notices.push_back(notice(n));
        return project;
    }

    static void settle() { SignedInWindow::settle(true); }

    // Counts only the table's subviews that are TableViewCell. Other subviews are skipped.
    size_t cells() const
    {
        size_t count { 0 };
        for (auto& view : list->tableView()->subviews())
            count += dynamic_cast<ui::TableViewCell*>(view.get()) ? 1 : 0;
        return count;
    }

    std::shared_ptr<MessageViewController> list;
};

void BM_NoticeListScrollFrame(benchmark::State& state)
{
    LaunchHome launchHome { true };
    NoticeScreen screen { foundation::AppHome::root() / "operator" };
    auto table = screen.list->tableView();
    // Taken before any loadMore, so this figure stands for one page.
    cellsAtOnePage = screen.cells();
    // Loads pages until the list holds kNotices. If a call adds nothing, the loop stops instead of
    // spinning, so the "notices" counter may end up below kNotices.
    while (screen.list->dataSourceArray().size() < static_cast<size_t>(kNotices)) {
        auto before = screen.list->dataSourceArray().size();
        screen.list->loadMore();
        if (screen.list->dataSourceArray().size() == before)
            break;
    }
    // Layout and settling happen before timing, so the first timed frame does not carry the
    // loading work.
    screen.window->layoutIfNeeded();
    NoticeScreen::settle();

    // One surface is reused by every frame.
    auto* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(375 * kScale), static_cast<int>(667 * kScale));
    // Clamped at 0, so a list no taller than the table never scrolls.
    double maxOffset = std::max(0.0, table->contentSize().height - table->bounds().height());
    double offset { 0 };
    frameMs.clear();
    for (auto _ : state) {
        // A fling's step per frame; back to the top at the end.
        offset = offset + 97 > maxOffset ? 0 : offset + 97;
        auto start = SteadyClock::now();
        table->setContentOffset({ 0, offset }, false);
        screen.paint(surface, kScale);
        std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        state.SetIterationTime(elapsed.count());
        frameMs.push_back(elapsed.count() * 1000);
    }
    cairo_surface_destroy(surface);
    // Counted after all the scrolling. main compares it with cellsAtOnePage.
    cellsAtAllPages = screen.cells();
    state.counters["notices"] = static_cast<double>(screen.list->dataSourceArray().size());
}
BENCHMARK(BM_NoticeListScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}

int main(int argc, char** argv)
{
    // Set before any benchmark lays out text.
    foundation::Settings::shared().set("ui_font_family", "WenQuanYi Micro Hei");
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each summary is printed only if its benchmark ran, since a filter can skip either one. A
    // zero cellsAtAllPages means the scroll benchmark did not run.
    if (!parseMs.empty())
        std::printf("notice page of 20, read into records: median %.3f ms per page over %zu pages (goal <= 1 ms)\n",
            median(parseMs), parseMs.size());
    if (!frameMs.empty())
        std::printf("notice list of %d notices, scroll frame laid out and painted at 2x: median %.2f ms over %zu frames "
                    "(goal <= 8 ms)\n",
            kNotices, median(frameMs), frameMs.size());
    if (cellsAtAllPages)
        std::printf("cells the table keeps: %zu at one page, %zu at %d notices (goal: the same)\n", cellsAtOnePage,
            cellsAtAllPages, kNotices);
    benchmark::Shutdown();
}
