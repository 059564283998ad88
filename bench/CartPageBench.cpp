/*
 * Times edits of a 500-line cart at three depths: grouping the lines into seller sections,
 * re-running the special-offer and price rules after one tick, and a whole tick on the page in a
 * window, relayout included. bigCart makes the same lines for the in-memory benchmarks and,
 * through TemporaryHome, for the local table the page reads. main prints each mean in milliseconds
 * against the 2 ms goal.
 */
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "bench/BenchSupport.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A big cart: 500 lines of 50 sellers, every fifth goods a special offer with two lines.
constexpr int kLines = 500;
constexpr int kSellers = 50;

ShopCartModel::List bigCart()
{
    ShopCartModel::List lines;
    for (int i = 0; i < kLines; ++i) {
        auto line = std::make_shared<ShopCartModel>();
        line->setWsId("G" + std::to_string(i / 2));
        line->setWaresStyle(i % 2 ? "large" : "small");
        line->setWsName("Goods " + std::to_string(i));
        // Counts run 1, 2, 3 over and over.
        line->setCount(1 + i % 3);
        line->setCurrentPrice("12.50");
        line->setSellerId("S" + std::to_string(i % kSellers));
        line->setProjectId("7");
        bool offer = (i / 2) % 5 == 0;
        line->setSpecialOfferStatus(offer ? "1" : "0");
        line->setSpecialOfferBuy("0");
        line->setSpecialOfferPrice(offer ? "9.90" : "");
        lines.push_back(line);
    }
    return lines;
}

// Each run starts in a fresh home on the temporary disk, with the big cart in the local table.
class TemporaryHome {
public:
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brellisk-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        foundation::AppHome::setRoot(m_path);
        LoginConfig::Instance().saveUserInfo({ { "userId", "1" }, { "userAccount", "13800138000" } }, 2);
        foundation::UserDefaults::standard().setString("projectId", "7");
        // Loaded only after the user and project are set, so the cart is stored under them for the
        // page to find.
        DBOperation::Instance().replaceCartDataFromServer(bigCart());
    }
    ~TemporaryHome()
    {
        DBOperation::Instance().close();
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    std::filesystem::path m_path;
};

void BM_Sections(benchmark::State& state)
{
    auto lines = bigCart();
    for (auto _ : state)
        benchmark::DoNotOptimize(ShoppingCartViewController::sectionsBySeller(lines));
}
BENCHMARK(BM_Sections)->Unit(benchmark::kMicrosecond);

void BM_TickRules(benchmark::State& state)
{
    auto lines = bigCart();
    size_t next = 0;
    for (auto _ : state) {
        // The step of 7 shares no factor with 500, so every line is ticked once before any is
        // ticked again.
        lines[next]->setIsSelected(!lines[next]->isSelected());
        ShopCartModel::resetSpecialOfferUseRight(lines);
        benchmark::DoNotOptimize(ShopCartModel::calculationPriceCents(lines));
        next = (next + 7) % lines.size();
    }
}
BENCHMARK(BM_TickRules)->Unit(benchmark::kMicrosecond);

// One tick on the page as a resident makes it: the rules, the bar and the redrawn list.
void BM_PageTick(benchmark::State& state)
{
    TemporaryHome home;
    ui::Window window(ui::Rect(0, 0, 375, 667));
    auto page = std::make_shared<ShoppingCartViewController>();
    page->setEFromType(1);
    window.setRootViewController(page);
    window.layoutIfNeeded();
    // Without all 500 lines the page measures something else, so the run is marked skipped.
    page->updateCartWaresAndServiceArray();
    if (page->cartWaresArray().size() != kLines)
        state.SkipWithError("the cart did not load");
    size_t section = 0;
    for (auto _ : state) {
        // Row 0 of each section is flipped in turn; a missing line is set unticked.
        auto line = page->lineAt({ static_cast<int>(section), 0 });
        page->checkBoxStatusChanged({ static_cast<int>(section), 0 }, line && !line->isSelected());
        window.layoutIfNeeded();
        // Wraps at the page's own section count, whatever grouping produced it.
        section = (section + 1) % page->cartGoodsArray().size();
    }
}
BENCHMARK(BM_PageTick)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (auto* name : { "BM_Sections", "BM_TickRules", "BM_PageTick" }) {
        // Means are kept in nanoseconds; dividing by 1e6 gives milliseconds.
        if (auto ns = reporter.nanoseconds[name]; ns > 0)
            std::printf("%s: %.3f ms per edit of a 500-line cart (goal below 2 ms)\n", name, ns / 1e6);
    }
    benchmark::Shutdown();
}
