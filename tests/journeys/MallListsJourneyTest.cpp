#include "app/DBOperation.h"
#include "home/tab/HomeViewController.h"
#include "mall/GoodsCatagoryViewController.h"
#include "mall/GoodsListViewController.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/flashsale/LimitBuyCollectionViewCell.h"
#include "mall/flashsale/LimitBuyViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TextField.h"
#include "server/GoodsService.h"
#include "tests/journeys/SignedInJourney.h"

#include <set>

namespace {

using namespace std::chrono_literals;

// The list endpoint whose last request lastListParam reads.
constexpr const char* kListPath = "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryAndSort";

// The signed-in resident browses the mall's lists: search, categories, sorting and the flash sale, on the
// app's clock, which the stand-in's sale windows follow.
class MallListsJourney : public journeytest::SignedInJourney {
protected:
    void prepareServices() override
    {
        foundation::Clock::setNow(*foundation::DateFormat::parse("2026-06-13 10:00:00", "yyyy-MM-dd HH:mm:ss"));
        auto& goods = services.module<operatorstub::GoodsService>();
        goods.setNow([] { return foundation::Clock::now(); });
        // Enough rice on the shelves for three pages of a search for "米": 10, 10 and 9.
        size_t already { 0 };
        // Counts rice already on the shelves: goods of module type 1 that are put up and whose
        // name holds 米. Each bool adds 0 or 1.
        for (auto& each : goods.catalogue()) {
            already += each.field("moduleType") == "1" && each.field("isPutGoods") == "1"
                && each.field("goodsName").find("米") != std::string::npos;
        }
        // Tops the count up to 29 and adds nothing when there are already 29 or more. With 3
        // already there, R3 to R28 are added, 26 goods in all, each in top-level category C02.
        for (size_t i = already; i < 29; ++i) {
            goods.addGoods({ { { "goodsId", "R" + std::to_string(i) }, { "goodsName", "东北米" + std::to_string(i) },
                { "goodsPrice", std::to_string(20 + i) + ".50" }, { "goodsUrl", "goods/rice.jpg" }, { "moduleType", "1" },
                { "isPutGoods", "1" }, { "categoryId", "C02" }, { "sellerId", "S01" }, { "sellerName", "邻家生鲜" },
                { "standardModel", "5kg" }, { "remainCount", "9" } } });
        }
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot return a value; callers
    // assert on home themselves.
    std::shared_ptr<ui::NavigationController> openHome()
    {
        launch();
        auto stack = openTab(0);
        EXPECT_TRUE(stack);
        home = stack ? std::dynamic_pointer_cast<HomeViewController>(stack->topViewController()) : nullptr;
        EXPECT_TRUE(home);
        return stack;
    }

    template<class T>
    std::shared_ptr<T> top(const std::shared_ptr<ui::NavigationController>& stack)
    {
        // Settles first, so a screen that was just pushed has finished loading before it is cast.
        settle();
        return std::dynamic_pointer_cast<T>(stack->topViewController());
    }

    // Scrolls the grid to its end as a finger would, so that the load-more footer comes into view.
    void scrollToEnd(const std::shared_ptr<ui::CollectionView>& grid)
    {
        // Scrolls 200 points past the content's height so that the load-more footer triggers a
        // request for the next page.
        auto height = grid->contentSize().height;
        harness.scroll(grid, height + 200);
        settle();
    }

    // nullopt when no request has reached the list path yet.
    std::optional<std::string> lastListParam(const std::string& key)
    {
        auto request = server.lastRequestTo(kListPath);
        return request ? request->param(key) : std::nullopt;
    }

    std::shared_ptr<HomeViewController> home;
};

TEST_F(MallListsJourney, SearchCategoriesAndSortsFromTheMallFrontPage)
{
    auto stack = openHome();
    ASSERT_TRUE(home);
    home->selectFunctionArea(1);
    auto front = top<GoodsListViewController>(stack);
    ASSERT_TRUE(front);

    front->searchTextField()->setText("米");
    front->searchBtnClickHandler();
    auto list = top<NormalGoodsListViewController>(stack);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->goodsArray().size(), 10u);
    scrollToEnd(list->goodsCollectionView());
    EXPECT_EQ(list->goodsArray().size(), 20u);
    scrollToEnd(list->goodsCollectionView());
    // Pages of 10, 10 and 9 make 29, and the third request asked for page 3.
    EXPECT_EQ(list->goodsArray().size(), 29u);
    EXPECT_EQ(lastListParam("pageNum"), "3");
    EXPECT_TRUE(list->loadMoreFooter()->hasNoMoreData());
    // The footer draws its state text itself.
    EXPECT_EQ(list->loadMoreFooter()->stateText(), "没有更多数据了");

    // Pull-down replaces the list with its first page.
    harness.scroll(list->goodsCollectionView(), -(list->goodsCollectionView()->contentOffset().y + 200));
    settle();
    // After the first scroll returns to the top, pulling 120 points further past it triggers a
    // refresh, which asks for page 1 again.
    harness.scroll(list->goodsCollectionView(), -120);
    settle();
    EXPECT_EQ(lastListParam("pageNum"), "1");
    EXPECT_EQ(list->goodsArray().size(), 10u);

    // Price sorts, both ways, through the price button's list.
    for (auto [row, type] : { std::pair { "价格从高到低", "4" }, std::pair { "价格从低到高", "5" } }) {
        // The price button toggles its list, so a second tap opens the list when the first tap
        // closed it.
        ASSERT_TRUE(harness.tap(list->filterButton(4)));
        if (!list->isFilterViewShown()) {
            ASSERT_TRUE(harness.tap(list->filterButton(4)));
        }
        ASSERT_TRUE(harness.tapText(row));
        settle();
        // Type 4 sorts by price from high to low, and type 5 from low to high.
        EXPECT_EQ(lastListParam("type"), type);
        EXPECT_FALSE(list->isFilterViewShown());
        std::vector<double> prices;
        for (auto& each : list->goodsArray())
            prices.push_back(std::stod(each.goodsPrice.value_or("0")));
        bool descending = std::string(type) == "4";
        // A descending list is checked as ascending over reverse iterators.
        EXPECT_TRUE(descending ? std::is_sorted(prices.rbegin(), prices.rend()) : std::is_sorted(prices.begin(), prices.end()))
            << row;
    }
    harness.snapshot("journey-goods-list-sorted");
    stack->popViewController(false);
    settle();

    // A floor header lists its top-level category; the picker lists a sub-category.
    front->floorHeaderClick(1);
    list = top<NormalGoodsListViewController>(stack);
    ASSERT_TRUE(list);
    EXPECT_EQ(lastListParam("categoryFlag"), "1");
    EXPECT_EQ(lastListParam("categoryId"), front->goodsArray()[1].gcId);
    stack->popViewController(false);
    settle();

    front->catagoryBtnClickHandler();
    auto picker = top<GoodsCatagoryViewController>(stack);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(harness.tapText("粮油副食"));
    settle();
    ASSERT_TRUE(harness.tapText("米面杂粮"));
    list = top<NormalGoodsListViewController>(stack);
    ASSERT_TRUE(list);
    // A sub-category picked in the picker is asked for with categoryFlag 2.
    EXPECT_EQ(lastListParam("categoryFlag"), "2");
    EXPECT_EQ(lastListParam("categoryId"), "C0201");
    std::set<std::string> ids;
    for (auto& each : list->goodsArray())
        ids.insert(each.goodsId.value_or(""));
    EXPECT_TRUE(ids.count("G1001")) << "有机大米 is in 米面杂粮";
    // The added rice carries C02 only, so it is absent from sub-category C0201.
    EXPECT_FALSE(ids.count("R5")) << "the added rice is only in its top-level category";
}

TEST_F(MallListsJourney, FlashSaleCountsDownAtFixedInstants)
{
    auto stack = openHome();
    ASSERT_TRUE(home);
    home->selectFunctionArea(4);
    auto sale = top<LimitBuyViewController>(stack);
    ASSERT_TRUE(sale);
    for (auto* text : { "2027年03月开始", "07月05日开始", "1天2时3分4秒后开始", "剩余2天3时4分5秒", "已结束" })
        EXPECT_TRUE(harness.findByText(text)) << text;
    harness.snapshot("journey-flash-sale");

    // Two seconds later both running countdowns are 2 seconds lower, while the month and date
    // labels stay as they were.
    harness.advanceClock(2);
    EXPECT_TRUE(harness.findByText("1天2时3分2秒后开始"));
    EXPECT_TRUE(harness.findByText("剩余2天3时4分3秒"));

    // The ended goods cannot be added; the running one can.
    auto inCart = DBOperation::Instance().getTotalWaresAndServicesCountInCart();
    auto cells = harness.findAll<LimitBuyCollectionViewCell>();
    ASSERT_EQ(cells.size(), 5u);
    for (auto& cell : cells) {
        if (cell->goodsTimer()->text() == "已结束") {
            // The ended goods sit in the grid's last row, below the fold: scroll its tile into view first.
            auto grid = sale->goodsCollectionView();
            // How far the tile's bottom lies below the visible area. With maxY 900, offset 0 and
            // height 800, below is 100 and the grid scrolls 120.
            auto below = cell->frame().maxY() - (grid->contentOffset().y + grid->bounds().height());
            if (below > 0) {
                ASSERT_TRUE(harness.scroll(grid, below + 20));
                settle();
            }
            ASSERT_TRUE(harness.tap(cell->cartBtn()));
            EXPECT_EQ(toastText(), "商品已过期, 不能加入购物车");
        }
    }
    for (auto& cell : cells) {
        // rfind at position 0 tests for the 剩余 prefix, which marks the running sale; only that one
        // add counts, so the total grows by 1.
        if (cell->goodsTimer()->text().rfind("剩余", 0) == 0) {
            ASSERT_TRUE(harness.tap(cell->cartBtn()));
            settle();
        }
    }
    EXPECT_EQ(DBOperation::Instance().getTotalWaresAndServicesCountInCart(), inCart + 1);

    // Leaving the page stops every timer of the grid.
    std::vector<std::shared_ptr<foundation::Timer>> timers;
    // Holding the timers keeps them alive after the cells go, so their validity can be checked
    // after leaving the page.
    for (auto& cell : cells) {
        if (cell->timer())
            timers.push_back(cell->timer());
    }
    EXPECT_EQ(timers.size(), 2u);
    // Going back must empty the page's timer list and invalidate every timer that was collected.
    sale->navBarLeftItemBackBtnClick();
    settle();
    EXPECT_TRUE(sale->timerArray().empty());
    for (auto& timer : timers)
        EXPECT_FALSE(timer->isValid());
}

}
