/*
 * Checks the goods list page in its two modes: search (mode 0) and category (mode 1). Every fetch
 * goes to one list endpoint, whose recorded requests the tests inspect and whose handler they can
 * swap for a failing one and back. The tests cover pages of ten with load-more and pull-down,
 * failures that keep the list, the category level sent, and filter buttons with their sort lists.
 * Search kinds, text sent as a single form field, tiles that add to the cart or open the detail,
 * and the cart badge are checked too.
 */
#include "mall/FilterCell.h"
#include "mall/GoodsCollectionViewCell.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/WaresDetail.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TextField.h"
#include "tests/mall/MallPageFixture.h"

#include <set>

namespace {

using namespace malltest;

// Every list fetch of the page goes to this path; the helpers below record, count and stub it.
constexpr const char* kListPath = "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryAndSort";

class NormalGoodsList : public MallPageFixture {
protected:
    // The first fetch is already recorded when show returns, so the mode and the search text must
    // be set before it.
    void openSearch(const std::string& text)
    {
        page = std::make_shared<NormalGoodsListViewController>();
        page->setESearchGoodsType(0);
        page->setSearchContent(text);
        show(page);
    }
    // Without a category the page is shown in category mode with none set.
    void openCategory(std::optional<GoodsCategoryModel> category)
    {
        page = std::make_shared<NormalGoodsListViewController>();
        page->setESearchGoodsType(1);
        if (category)
            page->setGoodsCategory(*category);
        show(page);
    }

    // Makes the catalogue hold exactly `total` shelved mall goods whose name holds "米".
    void stockRice(size_t total)
    {
        // Counts the matching goods already in the catalogue, so only the shortfall is added. If
        // the demo holds 3 such goods and total is 29, the goods R3 to R28 are added.
        size_t already { 0 };
        for (auto& each : goods().catalogue()) {
            // Each true condition adds 1 to the count.
            already += each.field("moduleType") == "1" && each.field("isPutGoods") == "1"
                && each.field("goodsName").find("米") != std::string::npos;
        }
        for (size_t i = already; i < total; ++i) {
            auto id = "R" + std::to_string(i);
            goods().addGoods({ { { "goodsId", id }, { "goodsName", "米" + std::to_string(i) + "号" },
                { "goodsPrice", std::to_string(10 + i) + ".00" }, { "goodsUrl", "goods/rice.jpg" },
                { "moduleType", "1" }, { "isPutGoods", "1" }, { "categoryId", "C02" }, { "sellerId", "S01" },
                { "sellerName", "邻家生鲜" }, { "standardModel", "5kg" }, { "remainCount", "9" } } });
        }
    }

    // A missing request fails the test and returns an empty request so the caller's checks can
    // still run.
    operatorstub::RecordedRequest lastList() const
    {
        auto request = server.lastRequestTo(kListPath);
        EXPECT_TRUE(request);
        return request ? *request : operatorstub::RecordedRequest {};
    }
    size_t listRequests() const { return server.requestsTo(kListPath).size(); }

    // Starts the footer's load as a user's scroll to the end would, then waits for the reply.
    void loadMore()
    {
        page->loadMoreFooter()->beginLoading();
        settle();
    }

    std::vector<double> prices() const
    {
        std::vector<double> shown;
        // A goods without a price counts as 0.
        for (auto& each : page->goodsArray())
            shown.push_back(std::stod(each.goodsPrice.value_or("0")));
        return shown;
    }

    // Every list request gets status 500 until restoreLists puts the catalogue stub back.
    void failLists()
    {
        server.handle(kListPath, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.status = 500;
            return reply;
        });
    }
    void restoreLists()
    {
        server.handle(kListPath, [this](const operatorstub::RecordedRequest& r) { return goods().getGoodsByCategoryAndSort(r); });
    }

    std::shared_ptr<NormalGoodsListViewController> page;
};

// The first request carries the exact search-mode fields: page 1 of 10 and sort type 0. In search
// mode categoryId is "" and categoryFlag is "0".
TEST_F(NormalGoodsList, SearchPagesByTenAndPullDownStartsAgain)
{
    stockRice(29);
    openSearch("米");
    EXPECT_EQ(page->title(), "商品列表");
    EXPECT_EQ(page->searchTextField()->text(), "米");
    auto first = lastList();
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.params,
        (operatorstub::Fields { { "projectId", "7" }, { "perSize", "10" }, { "pageNum", "1" }, { "type", "0" },
            { "searchField", "米" }, { "searchType", "0" }, { "moduleType", "7" }, { "categoryId", "" },
            { "categoryFlag", "0" } }));

    struct Step {
        size_t shown;
        int64_t pageNum;
        bool noMore;
    } steps[] { { 10, 1, false }, { 20, 2, false }, { 29, 3, true } };
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (i > 0)
            loadMore();
        EXPECT_EQ(page->goodsArray().size(), steps[i].shown) << i;
        EXPECT_EQ(page->pageNum(), steps[i].pageNum) << i;
        EXPECT_EQ(page->loadMoreFooter()->hasNoMoreData(), steps[i].noMore) << i;
        EXPECT_EQ(lastList().param("pageNum"), std::to_string(steps[i].pageNum));
    }
    std::set<std::string> ids;
    for (auto& each : page->goodsArray()) {
        EXPECT_NE(each.goodsName.value_or("").find("米"), std::string::npos);
        ids.insert(each.goodsId.value_or(""));
    }
    // Twenty-nine distinct ids show that no page repeated goods of another.
    EXPECT_EQ(ids.size(), 29u) << "no goods twice";

    auto before = listRequests();
    page->loadMore();
    settle();
    // Once no more data is marked, a direct loadMore sends no request.
    EXPECT_EQ(listRequests(), before) << "a short list asks for nothing more";

    page->refreshControl()->beginRefreshing();
    settle();
    EXPECT_EQ(page->goodsArray().size(), 10u) << "pull-down replaces the list with page 1";
    EXPECT_EQ(page->pageNum(), 1);
    EXPECT_FALSE(page->loadMoreFooter()->hasNoMoreData()) << "a full first page lets load-more ask again";
    EXPECT_FALSE(page->refreshControl()->isRefreshing());
    harness.snapshot("goods-list-search");
}

// The failed page 2 shows the service toast and keeps the 10 goods and pageNum 1. The footer stops
// loading and shows a failure without marking no more data. A retry then asks for page 2 again.
TEST_F(NormalGoodsList, FailedLoadMoreKeepsTheListAndAsksForTheSamePageAgain)
{
    stockRice(29);
    openSearch("米");
    failLists();
    loadMore();
    EXPECT_EQ(lastToast(), kServiceToast);
    EXPECT_EQ(page->goodsArray().size(), 10u);
    EXPECT_EQ(page->pageNum(), 1) << "the page that failed is not counted as loaded";
    EXPECT_FALSE(page->loadMoreFooter()->isLoading());
    EXPECT_FALSE(page->loadMoreFooter()->hasNoMoreData());
    EXPECT_TRUE(page->loadMoreFooter()->hasFailed()) << "the footer says the failure";

    // Asked again from the footer (a tap), with the operator back.
    restoreLists();
    page->loadMoreFooter()->retry();
    settle();
    EXPECT_EQ(lastList().param("pageNum"), "2");
    EXPECT_EQ(page->goodsArray().size(), 20u);

    failLists();
    page->refreshControl()->beginRefreshing();
    settle();
    // A pull-down that fails leaves the 20 loaded goods in place and ends the refresh.
    EXPECT_EQ(page->goodsArray().size(), 20u) << "a failed pull-down keeps the list";
    EXPECT_FALSE(page->refreshControl()->isRefreshing());
}

// A category with flag "0" is sent with categoryFlag "1". Flag "1" and a missing flag are both
// sent as "2". Without a category, neither field is sent at all. searchField is "" in every case.
TEST_F(NormalGoodsList, CategoryModeSendsTheCategoryAndItsLevel)
{
    struct Case {
        const char* why;
        std::optional<GoodsCategoryModel> category;
        std::optional<std::string> id, flag;
    } cases[] {
        { "top level", GoodsCategoryModel { "C02", "粮油副食", "0" }, "C02", "1" },
        { "sub-category", GoodsCategoryModel { "C0201", "米面杂粮", "1", "C02" }, "C0201", "2" },
        { "no level flag", GoodsCategoryModel { "C0201", "米面杂粮", std::nullopt }, "C0201", "2" },
        { "no category", std::nullopt, std::nullopt, std::nullopt },
    };
    for (auto& c : cases) {
        openCategory(c.category);
        auto request = lastList();
        EXPECT_EQ(request.param("categoryId"), c.id) << c.why;
        EXPECT_EQ(request.param("categoryFlag"), c.flag) << c.why;
        EXPECT_EQ(request.param("searchField"), "") << c.why;
    }
    // The demo's goods of the sub-category, and of the top-level category.
    openCategory(GoodsCategoryModel { "C0201", "米面杂粮", "1" });
    std::set<std::string> ids;
    for (auto& each : page->goodsArray())
        ids.insert(each.goodsId.value_or(""));
    // These four are the demo goods of the sub-category.
    EXPECT_EQ(ids, (std::set<std::string> { "G1001", "G1011", "G1013", "G1016" }));
    openCategory(GoodsCategoryModel { "C05", "母婴用品", "0" });
    for (auto& each : page->goodsArray())
        EXPECT_EQ(goods().goods(each.goodsId.value_or(""))->field("categoryId"), "C05");
    EXPECT_FALSE(page->goodsArray().empty());
}

// Button 1 toggles a three-row sort list. Button 4 pressed while that list shows selects button 4
// and only closes the list; a second press opens the two-row price list. None of this fetches.
TEST_F(NormalGoodsList, FilterButtonsAndSortListsChooseTheSort)
{
    openSearch("");
    auto opened = listRequests();
    // Button 1 twice opens, then closes its list; nothing is fetched.
    page->FilterBtnClickHandler(1);
    EXPECT_TRUE(page->isFilterViewShown());
    EXPECT_EQ(page->numberOfRowsInSection(*page->filterTableView(), 0), 3);
    page->FilterBtnClickHandler(1);
    EXPECT_FALSE(page->isFilterViewShown());
    page->FilterBtnClickHandler(1);
    // Button 4 while the first list shows: button 4 is selected and the drop-down closes; again, it opens prices.
    page->FilterBtnClickHandler(4);
    EXPECT_EQ(page->selectedFilterTag(), 4);
    EXPECT_FALSE(page->isFilterViewShown());
    page->FilterBtnClickHandler(4);
    EXPECT_TRUE(page->isFilterViewShown());
    EXPECT_EQ(page->numberOfRowsInSection(*page->filterTableView(), 0), 2);
    EXPECT_EQ(listRequests(), opened);

    struct Case {
        int button;
        int row; // -1: the button fetches by itself
        std::string type;
    } cases[] { { 4, 0, "4" }, { 4, 1, "5" }, { 1, 1, "1" }, { 1, 2, "2" }, { 1, 0, "0" }, { 2, -1, "0" }, { 3, -1, "3" } };
    for (auto& c : cases) {
        if (c.row >= 0) {
            // A tap toggles the drop-down; a second tap opens it when the first closed it.
            page->FilterBtnClickHandler(c.button);
            if (!page->isFilterViewShown())
                page->FilterBtnClickHandler(c.button);
            page->didSelectRowAtIndexPath(*page->filterTableView(), { 0, c.row });
        } else {
            page->FilterBtnClickHandler(c.button);
        }
        settle();
        EXPECT_FALSE(page->isFilterViewShown());
        EXPECT_EQ(lastList().param("type"), c.type) << c.button << "/" << c.row;
        EXPECT_EQ(lastList().param("pageNum"), "1");
        EXPECT_EQ(page->sortType(), c.type);
        if (c.type == "4" || c.type == "5") {
            auto shown = prices();
            ASSERT_GT(shown.size(), 1u);
            // Type 4 is descending, so it is checked as ascending over the reversed range.
            bool descending = c.type == "4";
            EXPECT_TRUE(descending ? std::is_sorted(shown.rbegin(), shown.rend()) : std::is_sorted(shown.begin(), shown.end()))
                << c.type;
        }
    }
    // Each list keeps its own tick, shown when it opens again.
    EXPECT_EQ(page->filterTvMultiCounter(), "0");
    EXPECT_EQ(page->filterTvPriceCounter(), "1");
    page->FilterBtnClickHandler(4);
    window->layoutIfNeeded();
    auto ticked = std::dynamic_pointer_cast<FilterCell>(page->filterTableView()->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ticked->filterNameLabel()->text(), "价格从低到高");
    EXPECT_FALSE(ticked->filterSelectedImageView()->isHidden());
    harness.snapshot("goods-list-price-sort");
}

// Choosing the kind behind tag 1002 sets searchType 1 and changes the label and placeholder
// without a fetch. A search then returns only goods of the seller named by the text.
TEST_F(NormalGoodsList, SearchKindAndTextGoOnlyAsFormFields)
{
    openSearch("");
    auto opened = listRequests();
    page->searchTypeBtnClickHandler();
    EXPECT_FALSE(page->searchTypeView()->isHidden());
    harness.tap(harness.findByTag(1002));
    EXPECT_EQ(page->searchType(), 1);
    EXPECT_EQ(page->searchTypeLabel()->text(), "商家");
    EXPECT_EQ(page->searchTextField()->placeholder(), "搜索商家");
    EXPECT_TRUE(page->searchTypeView()->isHidden());
    EXPECT_EQ(listRequests(), opened) << "choosing a kind fetches nothing";

    page->searchTextField()->setText("宝贝屋");
    page->searchBtnClickHandler();
    settle();
    EXPECT_EQ(lastList().param("searchType"), "1");
    ASSERT_FALSE(page->goodsArray().empty());
    for (auto& each : page->goodsArray())
        EXPECT_EQ(each.sellerName, "宝贝屋");

    // Text that would change an address or other fields reaches the server as one field, unchanged.
    const std::string hostile = "米&type=4&pageNum=9#/../x?y=%20 z";
    page->searchTextField()->setText(hostile);
    page->textFieldShouldReturn(*page->searchTextField());
    settle();
    auto request = lastList();
    EXPECT_EQ(request.path, kListPath);
    EXPECT_EQ(request.param("searchField"), hostile);
    EXPECT_EQ(request.param("type"), "0");
    EXPECT_EQ(request.param("pageNum"), "1");
    // Exactly one "type" field shows that the "&type=4" inside the text did not become a field of
    // its own.
    EXPECT_EQ(std::count_if(request.params.begin(), request.params.end(), [](auto& p) { return p.first == "type"; }), 1);
}

// A tile's cart button adds one line with the first style and count 1, sets the badge to "1" and
// adds one line to the server cart. The tile's image and a selection of the item both open the
// detail with efromType 0. The cart button opens the cart page.
TEST_F(NormalGoodsList, TilesOpenTheDetailAndAddToTheCart)
{
    openSearch("苹果");
    ASSERT_FALSE(page->goodsArray().empty());
    auto id = page->goodsArray()[0].goodsId.value_or("");
    auto cell = std::dynamic_pointer_cast<GoodsCollectionViewCell>(page->goodsCollectionView()->cellForItemAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(page->goodsCountInCart()->isHidden()) << "an empty cart hides the badge";

    auto serverLines = serverCart().size();
    harness.tap(cell->cartBtn());
    settle();
    // The expected style is standardModel up to its first comma, or the whole text when it has
    // none.
    EXPECT_EQ(localCart(), (std::vector<std::string> { id + "/" + goods().goods(id)->field("standardModel").substr(0, goods().goods(id)->field("standardModel").find(',')) + "/1" }));
    EXPECT_EQ(page->goodsCountInCart()->title(ui::Normal), "1");
    EXPECT_EQ(serverCart().size(), serverLines + 1) << "mirrored to the server";

    harness.tap(cell->goodsImgBtn());
    settle();
    auto detail = std::dynamic_pointer_cast<WaresDetailViewController>(topScreen());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->waresId(), id);
    EXPECT_EQ(detail->efromType(), 0);
    navigation->popViewController(false);
    settle();

    page->didSelectItemAtIndexPath(*page->goodsCollectionView(), { 0, 0 });
    settle();
    detail = std::dynamic_pointer_cast<WaresDetailViewController>(topScreen());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->waresId(), id);
    navigation->popViewController(false);
    settle();

    page->cartBtnClickHandler();
    settle();
    EXPECT_EQ(topClass(), "ShoppingCartViewController");
}

// The cart line is written straight to the local store, and the badge is read again only on
// updateGoodsCountInCart. Counts 1 and 9 are shown as numbers. Counts 10 and 12 keep the badge
// visible with an empty title, and an emptied cart hides it.
TEST_F(NormalGoodsList, BadgeShowsUpToNineAndThenNoNumber)
{
    openSearch("苹果");
    ASSERT_FALSE(page->goodsArray().empty());
    WaresDetail detail;
    detail.initWithWaresList(page->goodsArray()[0]);
    auto line = detail.cartWares();
    DBOperation::Instance().insertWaresData(line);
    struct Case {
        int64_t count;
        bool hidden;
        std::string title;
    } cases[] { { 1, false, "1" }, { 9, false, "9" }, { 10, false, "" }, { 12, false, "" } };
    for (auto& c : cases) {
        DBOperation::Instance().updateWaresData(line.goodsId, line.selectedStyle, c.count);
        page->updateGoodsCountInCart();
        EXPECT_EQ(page->goodsCountInCart()->isHidden(), c.hidden) << c.count;
        EXPECT_EQ(page->goodsCountInCart()->title(ui::Normal), c.title) << c.count;
    }
    DBOperation::Instance().deleteCartAllData();
    page->updateGoodsCountInCart();
    EXPECT_TRUE(page->goodsCountInCart()->isHidden());
}

}
