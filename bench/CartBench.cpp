/*
 * Measures how fast the local cart table takes a line and how fast it counts the cart, both
 * through the DBOperation singleton, each benchmark in a home of its own. TemporaryHome points
 * AppHome at a fresh temporary folder and signs a user in with a project before any cart call,
 * then closes the database before the folder is removed. BM_AddToCart cycles through 60 prepared
 * lines, so after the first 60 writes every write repeats a goods id and style already written;
 * main turns its mean time per write into writes per second.
 */
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "bench/BenchSupport.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A cart of a few dozen lines, as a resident's is: the goods pages mostly count up existing lines.
constexpr int kGoods = 30;
constexpr int kStyles = 2;

// Two neighbouring indexes share a goods id and differ by style: index 4 gives "G2" small, index 5
// gives "G2" large, so 60 indexes make 30 goods in two styles.
CartWares goods(int index)
{
    std::string id = "G";
    id += std::to_string(index / kStyles);
    return CartWares {
        .goodsId = id,
        .goodsName = "Goods " + id,
        .goodsPrice = "12.50",
        .goodsActualPrice = "15.00",
        .goodsUrl = "upload/goods.png",
        .label = "fresh",
        .sellerId = "S1",
        .sellerName = "Corner Shop",
        .deliveryType = "1,2",
        .moduleType = "3",
        .specialOfferStatus = "0",
        .specialOfferBuy = "0",
        .specialOfferPrice = "",
        .selectedStyle = index % kStyles ? "large" : "small",
    };
}

// Each run starts from an empty cart in a fresh home on the temporary disk.
class TemporaryHome {
public:
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brellisk-bench-XXXXXX").string();
        // mkdtemp fills in the X's in place, which is why the string's own buffer is passed; a run
        // cannot go on without its folder.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        foundation::AppHome::setRoot(m_path);
        LoginConfig::Instance().saveUserInfo({ { "userId", "1" }, { "userAccount", "13800138000" } }, 2);
        foundation::UserDefaults::standard().setString("projectId", "7");
    }
    ~TemporaryHome()
    {
        // The database is closed before its folder is removed; a removal error is swallowed so the
        // destructor never throws.
        DBOperation::Instance().close();
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    std::filesystem::path m_path;
};

void BM_AddToCart(benchmark::State& state)
{
    TemporaryHome home;
    std::vector<CartWares> items;
    for (int i = 0; i < kGoods * kStyles; ++i)
        items.push_back(goods(i));
    auto& cart = DBOperation::Instance();
    size_t next = 0;
    for (auto _ : state) {
        if (!cart.insertWaresData(items[next]))
            state.SkipWithError("cart write failed");
        // Wraps at 60, so the cart never grows past those 60 lines.
        next = (next + 1) % items.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddToCart)->Unit(benchmark::kMicrosecond);

void BM_CartTotal(benchmark::State& state)
{
    TemporaryHome home;
    auto& cart = DBOperation::Instance();
    for (int i = 0; i < kGoods * kStyles; ++i)
        cart.insertWaresData(goods(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(cart.getTotalWaresAndServicesCountInCart());
}
BENCHMARK(BM_CartTotal)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The mean nanoseconds per write become writes per second: 50,000 ns gives 20,000. operator[]
    // answers 0 for a benchmark that was filtered out, and nothing is printed then.
    if (auto add = reporter.nanoseconds["BM_AddToCart"]; add > 0)
        std::printf("cart writes: %.0f per second (goal at least 10000)\n", 1e9 / add);
    benchmark::Shutdown();
}
