/*
 * Tests drive the store pages against the server answers that MallPageFixture installs from its
 * catalogue: a store's goods list, the neighbourhood shop's tabs, and the store directory with its
 * goods grid. SetUp adds 25 goods of one store, sets project 7 and replaces the business detail
 * page with a probe screen. Tests then count and inspect the requests each page sends. For some
 * paths a test installs its own answer: fixed-size pages of goods, or status 500 failures.
 * restoreStoreLists puts the catalogue's answers back. Two plain tests check pure rules of the
 * models: which phone numbers produce a dial URL, and which grid tiles draw their lines.
 */
#include "app/SurroundBusinessModel.h"
#include "mall/GoodsCollectionViewCell.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/stores/EverydayDiscountTableViewCell.h"
#include "mall/stores/FilterViewController.h"
#include "mall/stores/GoodsForSaleViewController.h"
#include "mall/stores/LifeSupermarketTableViewCell.h"
#include "mall/stores/NearShopViewController.h"
#include "mall/stores/StoreCollectionViewCell.h"
#include "mall/stores/StoreListViewController.h"
#include "mall/stores/SurroundChoiceTableViewCell.h"
#include "mall/stores/WaresListViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TextField.h"
#include "server/HomeService.h"
#include "tests/mall/MallPageFixture.h"

namespace {

using namespace malltest;

// Paths of the shop and grid goods list, the store's own goods list, and the seller directory that
// serves both the supermarkets and the nearby sellers.
constexpr const char* kStoreGoodsPath = "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryRec";
constexpr const char* kSellerGoodsPath = "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryAndSort";
constexpr const char* kSellerListPath = "kvtapp/rest/crmManageSellerInfo/manageSellerList";

// The store pages against the stand-in operator as the demo puts it together, its catalogue with a store of 25
// goods ("二十五号店") for the one-request list.
class StorePages : public MallPageFixture {
protected:
    void SetUp() override
    {
        MallPageFixture::SetUp();
        // The goods get ids T101 to T125 in order, so the tile at index 3 is T104.
        for (int i = 1; i <= 25; ++i) {
            auto id = "T" + std::to_string(100 + i);
            goods().addGoods({ { { "goodsId", id }, { "goodsName", "货品" + std::to_string(i) },
                { "goodsPrice", "1.00" }, { "goodsUrl", "goods/rice.jpg" }, { "sellerName", "二十五号店" },
                { "moduleType", "1" }, { "isPutGoods", "1" }, { "standardModel", "" } } });
        }
        // Requests on these pages carry this project id; UnsetStoreTextsAreLeftOut removes it to
        // check that the field is then left out.
        foundation::UserDefaults::standard().setString("projectId", "7");
        Screens::shared().businessDetail = [](const SurroundBusinessModel&) {
            return std::make_shared<ProbeScreen>("BusinessDetailViewController");
        };
    }

    std::vector<operatorstub::RecordedRequest> requests(const char* path) { return server.requestsTo(path); }

    // Every request to the path fails with status 500 until restored.
    void failRequests(const char* path)
    {
        // Stays in place for later requests to the path until answerGoods or restoreStoreLists
        // installs another handler.
        server.handle(path, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.status = 500;
            return reply;
        });
    }
    // The catalogue's own answers again, in place of those a test put on the server.
    void restoreStoreLists() { goods().install(server); }

    // A server page of n goods named "<prefix><index>" whatever is asked.
    void answerGoods(const char* path, int n)
    {
        // Builds goods ids from the requested page number, for example P2-0, so the list after a
        // load-more holds ids from two different pages.
        server.handle(path, [n](const operatorstub::RecordedRequest& request) {
            std::string body = "<?xml version=\"1.0\"?><list>";
            // A request without pageNum is answered as page 1.
            auto page = request.param("pageNum").value_or("1");
            for (int i = 0; i < n; ++i)
                body += "<goods><goodsId>P" + page + "-" + std::to_string(i) + "</goodsId><goodsName>货"
                    + std::to_string(i) + "</goodsName><goodsPrice>2.00</goodsPrice></goods>";
            operatorstub::Reply reply;
            reply.body = body + "</list>";
            return reply;
        });
    }
};

// The store goods list.

TEST_F(StorePages, StoreGoodsComeInOneRequestEachAppearance)
{
    auto page = std::make_shared<GoodsForSaleViewController>();
    page->setSellerName("二十五号店");
    page->setSellerId("S25");
    page->setModuleType("1");
    show(page);
    ASSERT_EQ(page->goodsForSaleArray().size(), 25u);
    EXPECT_EQ(page->collectionView()->numberOfItemsInSection(0), 25);
    EXPECT_EQ(page->title(), "店铺商品列表");
    EXPECT_FALSE(page->collectionView()->loadMoreFooter()) << "no paging";
    auto sent = requests(kSellerGoodsPath);
    ASSERT_EQ(sent.size(), 1u);
    // perSize is the largest int, so the whole store comes in one request and the page has no
    // load-more footer.
    EXPECT_EQ(sent[0].params,
        (operatorstub::Fields { { "projectId", "7" }, { "type", "0" }, { "categoryId", "" }, { "categoryFlag", "" },
            { "pageNum", "1" }, { "searchField", "二十五号店" }, { "searchType", "1" }, { "moduleType", "1" },
            { "perSize", "2147483647" } }));
    harness.snapshot("store-goods-list");

    // A tile outside its buttons opens the detail page with the goods id only; coming back asks again and
    // replaces the list.
    page->didSelectItemAtIndexPath(*page->collectionView(), { 0, 3 });
    settle();
    auto detail = std::dynamic_pointer_cast<WaresDetailViewController>(topScreen());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->waresId(), "T104");
    navigation->popViewController(false);
    settle();
    // The list is asked for again when the page reappears, and the new answer replaces the list
    // rather than adding to it, so it stays at 25.
    EXPECT_EQ(requests(kSellerGoodsPath).size(), 2u);
    EXPECT_EQ(page->goodsForSaleArray().size(), 25u);

    // A failed request keeps the list.
    failRequests(kSellerGoodsPath);
    page->getGoodsForSaleDataFromServer();
    settle();
    EXPECT_EQ(lastToast(), kServiceToast);
    EXPECT_EQ(page->goodsForSaleArray().size(), 25u);
}

TEST_F(StorePages, UnsetStoreTextsAreLeftOut)
{
    // Without a project id or store name set, the request leaves those fields out rather than
    // sending them empty.
    foundation::UserDefaults::standard().remove("projectId");
    auto page = std::make_shared<GoodsForSaleViewController>();
    page->setSellerId("S01");
    page->setModuleType("1");
    show(page);
    auto sent = requests(kSellerGoodsPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].param("searchField"));
    EXPECT_FALSE(sent[0].param("projectId"));
    EXPECT_EQ(sent[0].param("moduleType"), "1");
}

TEST_F(StorePages, StoreTileCartNeedsASignedInResident)
{
    auto page = std::make_shared<GoodsForSaleViewController>();
    page->setSellerName("二十五号店");
    show(page);
    // After signing out, adding a goods item shows the sign-in alert and saves nothing to the
    // cart.
    LoginConfig::Instance().userLogout();
    page->addGoodsToCart(page->goodsForSaleArray()[0]);
    settle();
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "亲，您还没有登录");
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(requests(kSavePath).empty());

    signIn();
    auto cell
        = std::dynamic_pointer_cast<GoodsCollectionViewCell>(page->collectionView()->cellForItemAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(cell);
    harness.tap(cell->cartBtn());
    settle();
    // Signed in, the first tile's cart button puts T101 in the local cart and sends one save
    // request.
    EXPECT_EQ(localCart(), (std::vector<std::string> { "T101//1" }));
    EXPECT_EQ(requests(kSavePath).size(), 1u);
}

// The neighbourhood shop.

TEST_F(StorePages, ShopStartsFromTheFirstPageOnEveryAppearance)
{
    // Ten goods match the shop's page size, so a load-more has a next page to ask for.
    answerGoods(kStoreGoodsPath, 10);
    auto page = std::make_shared<NearShopViewController>();
    show(page);
    ASSERT_EQ(page->everydayDiscountArray().size(), 10u);
    page->loadMore();
    settle();
    ASSERT_EQ(page->pageNum(), 2);
    ASSERT_EQ(page->everydayDiscountArray().size(), 20u);
    server.clearRequests();

    // Opening a detail and coming back is what resets the paging below.
    page->didSelectRowAtIndexPath(*page->tableView(), { 0, 0 });
    settle();
    EXPECT_EQ(topClass(), "WaresDetailViewController");
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(page->pageNum(), 1);
    EXPECT_EQ(page->everydayDiscountArray().size(), 10u) << "the first page replaces the list";
    auto discounts = requests(kStoreGoodsPath);
    ASSERT_EQ(discounts.size(), 1u);
    EXPECT_EQ(discounts[0].param("pageNum"), "1");
    EXPECT_EQ(discounts[0].param("moduleType"), "1");
    // Coming back also reloads the seller directory twice; the supermarket check below expects
    // isSupermarket "1" on its request.
    auto sellers = requests(kSellerListPath);
    ASSERT_EQ(sellers.size(), 2u);

    // With the discounts on page 2, the supermarkets still ask for their first page.
    page->loadMore();
    settle();
    ASSERT_EQ(page->pageNum(), 2);
    server.clearRequests();
    // The supermarkets keep their own paging, so they ask for page 1 while the discounts are on
    // page 2.
    page->getLifeSupermarketData();
    settle();
    auto supermarkets = requests(kSellerListPath);
    ASSERT_EQ(supermarkets.size(), 1u);
    EXPECT_EQ(supermarkets[0].param("isSupermarket"), "1");
    EXPECT_EQ(supermarkets[0].param("pageNum"), "1");
}

TEST_F(StorePages, ShopLoadMoreFollowsThePageSize)
{
    struct Case {
        int firstPage;
        bool noMoreData;
        size_t requestsAfterLoadMore;
    } cases[] { { 7, true, 1 }, { 10, false, 2 } };
    for (auto& c : cases) {
        answerGoods(kStoreGoodsPath, c.firstPage);
        server.clearRequests();
        auto page = std::make_shared<NearShopViewController>();
        show(page);
        EXPECT_EQ(page->tableView()->loadMoreFooter()->hasNoMoreData(), c.noMoreData) << c.firstPage;
        page->loadMore();
        settle();
        EXPECT_EQ(requests(kStoreGoodsPath).size(), c.requestsAfterLoadMore) << c.firstPage;
    }
}

TEST_F(StorePages, ShopFailedLoadMoreAsksTheSamePageAgain)
{
    answerGoods(kStoreGoodsPath, 10);
    auto page = std::make_shared<NearShopViewController>();
    show(page);
    // The page number only advances after a successful load, so after the failure the retry asks
    // for page 2 and the list grows to 20.
    failRequests(kStoreGoodsPath);
    page->loadMore();
    settle();
    EXPECT_EQ(lastToast(), kServiceToast);
    EXPECT_EQ(page->pageNum(), 1);
    EXPECT_EQ(page->everydayDiscountArray().size(), 10u);
    answerGoods(kStoreGoodsPath, 10);
    server.clearRequests();
    page->loadMore();
    settle();
    auto sent = requests(kStoreGoodsPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("pageNum"), "2");
    EXPECT_EQ(page->everydayDiscountArray().size(), 20u);
}

TEST_F(StorePages, ShopTabsRowsAndCalls)
{
    // A seller of the estate that has no spending on record, beside the demo's.
    auto& home = services->module<operatorstub::HomeService>();
    // Adds a seller with no recorded spending next to the project's own sellers, to show how an
    // empty amount is displayed.
    auto estate = home.project("7");
    estate.sellers.push_back({ { "businessId", "N02" }, { "businessName", "安心洗衣" }, { "perConsumption", "" },
        { "phone", "0571-8803 2200" }, { "isSupermarket", "0" } });
    home.setProject("7", estate);
    auto page = std::make_shared<NearShopViewController>();
    show(page);
    auto table = page->tableView();
    EXPECT_EQ(page->selectedTab(), NearShopViewController::Tab::EverydayDiscount);
    harness.snapshot("near-shop-discounts");

    harness.tap(page->lifeSupermarket());
    EXPECT_EQ(page->selectedTab(), NearShopViewController::Tab::LifeSupermarket);
    EXPECT_FALSE(page->everydayDisCount()->isSelected());
    ASSERT_EQ(page->numberOfRowsInSection(*table, 0), 2);
    EXPECT_EQ(page->heightForRowAtIndexPath(*table, { 0, 0 }), 85);
    window->layoutIfNeeded();
    harness.snapshot("near-shop-supermarkets");

    // Pulling down with the supermarkets shown reloads only the discounts.
    server.clearRequests();
    page->refresh();
    settle();
    EXPECT_EQ(requests(kStoreGoodsPath).size(), 1u);
    EXPECT_TRUE(requests(kSellerListPath).empty());

    auto market = std::dynamic_pointer_cast<LifeSupermarketTableViewCell>(table->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(market);
    harness.tap(market->callMe());
    // Tapping call opens a tel URL built from the seller's phone; the system's confirmation still
    // has to be answered before a call is placed.
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel://0571-8802 1101" }));
    // The phone asks before it dials; the resident cancels and stays on the page.
    ASSERT_TRUE(harness.pressAlertButton("取消"));
    EXPECT_TRUE(ui::Application::shared().placedCalls().empty());

    harness.tap(page->nearbyChoice());
    window->layoutIfNeeded();
    // Four nearby sellers: the project's non-supermarket sellers and the one added above, which
    // takes row 3 and shows the no-record text. Row 2 shows its spending in yuan.
    ASSERT_EQ(page->surroundChoiceArray().size(), 4u) << "the estate's sellers that are not supermarkets";
    auto washing = std::dynamic_pointer_cast<SurroundChoiceTableViewCell>(table->cellForRowAtIndexPath({ 0, 3 }));
    ASSERT_TRUE(washing);
    EXPECT_EQ(washing->amountLabel()->text(), "无记录");
    auto coffee = std::dynamic_pointer_cast<SurroundChoiceTableViewCell>(table->cellForRowAtIndexPath({ 0, 2 }));
    ASSERT_TRUE(coffee);
    EXPECT_EQ(coffee->amountLabel()->text(), "￥28");
    harness.snapshot("near-shop-sellers");

    // Selecting a nearby seller opens the business detail probe registered in SetUp.
    page->didSelectRowAtIndexPath(*table, { 0, 0 });
    settle();
    EXPECT_EQ(topClass(), "BusinessDetailViewController");
}

TEST(ShopDial, OnlyDialableNumbersLeaveTheApp)
{
    struct Case {
        std::string phone;
        bool opens;
    } cases[] { { "0571-8802 1100", true }, { "13800138000", true }, { "10086;rm -rf", false },
        { "tel://10086", false }, { "http://x.cn", false }, { "", false } };
    for (auto& c : cases) {
        SurroundBusinessModel business(Record { { "phone", c.phone } });
        EXPECT_EQ(business.telURL().has_value(), c.opens) << c.phone;
    }
}

TEST_F(StorePages, ShopBuyNowAddsAndOpensTheCartOnlyWhenSignedIn)
{
    auto page = std::make_shared<NearShopViewController>();
    show(page);
    ASSERT_FALSE(page->everydayDiscountArray().empty());
    auto first = page->everydayDiscountArray()[0].goodsId.value_or("");
    // Buy-now when signed out does nothing: no alert, no cart save and no navigation.
    LoginConfig::Instance().userLogout();
    page->buyNow(0);
    settle();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "no sign-in question";
    EXPECT_TRUE(requests(kSavePath).empty());
    EXPECT_EQ(topScreen(), page);

    signIn();
    auto cell
        = std::dynamic_pointer_cast<EverydayDiscountTableViewCell>(page->tableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->buyNow()->title(ui::Normal), "立即抢购");
    harness.tap(cell->buyNow());
    settle();
    EXPECT_EQ(localCart().size(), 1u);
    // The cart entry begins with the goods id of the first discount item.
    EXPECT_EQ(localCart()[0].substr(0, first.size()), first);
    EXPECT_EQ(topClass(), "ShoppingCartViewController");
}

// The store directory and its goods grid.

TEST_F(StorePages, StoreGridPagesByEighteen)
{
    auto list = std::make_shared<StoreListViewController>();
    show(list);
    // The store list has 8 stores; selecting the one at index 2 opens its goods grid.
    EXPECT_EQ(list->storeArray().size(), 8u);
    harness.snapshot("store-list");
    list->didSelectItemAtIndexPath(*list->collectionView(), { 0, 2 });
    settle();
    auto grid = std::dynamic_pointer_cast<WaresListViewController>(topScreen());
    ASSERT_TRUE(grid);

    struct Case {
        int page;
        bool noMoreData;
    } cases[] { { 18, false }, { 11, true } };
    for (auto& c : cases) {
        answerGoods(kStoreGoodsPath, c.page);
        grid->refresh();
        settle();
        EXPECT_EQ(grid->waresArray().size(), static_cast<size_t>(c.page));
        EXPECT_EQ(grid->collectionView()->loadMoreFooter()->hasNoMoreData(), c.noMoreData) << c.page;
    }
    auto sent = server.lastRequestTo(kStoreGoodsPath);
    ASSERT_TRUE(sent);
    // The grid asks with module type 2 and 18 per page, and always sends goodsName, empty when
    // nothing was searched.
    EXPECT_EQ(sent->params,
        (operatorstub::Fields { { "projectId", "7" }, { "moduleType", "2" }, { "pageNum", "1" }, { "perSize", "18" },
            { "goodsName", "" } }));

    // Two pages, then a search: only the search's first page is shown.
    answerGoods(kStoreGoodsPath, 18);
    grid->refresh();
    settle();
    grid->loadMore();
    settle();
    ASSERT_EQ(grid->waresArray().size(), 36u);
    // Puts the catalogue's answers back so that the search is filtered by name and module type,
    // then adds a module 2 laundry item for the search to find.
    restoreStoreLists();
    goods().addGoods({ { { "goodsId", "T201" }, { "goodsName", "洗衣护理" }, { "goodsPrice", "30.00" },
        { "moduleType", "2" }, { "isPutGoods", "1" } } });
    grid->searchTextField()->setText("洗衣");
    // A search starts over from page 1, so the 36 loaded goods give way to the single match.
    grid->searchBtnClickHandler();
    settle();
    ASSERT_EQ(grid->waresArray().size(), 1u);
    EXPECT_EQ(grid->waresArray()[0].goodsName, "洗衣护理") << "the laundry liquid of module 1 is not in this grid";
    EXPECT_EQ(server.lastRequestTo(kStoreGoodsPath)->param("goodsName"), "洗衣");
    harness.snapshot("store-goods-grid");
}

TEST_F(StorePages, StoreGridFailedLoadMoreAsksTheSamePageAgain)
{
    answerGoods(kStoreGoodsPath, 18);
    auto grid = std::make_shared<WaresListViewController>();
    show(grid);
    failRequests(kStoreGoodsPath);
    grid->loadMore();
    settle();
    EXPECT_EQ(lastToast(), kServiceToast);
    // The page number stays at 1 after the failed load, so the next load asks for page 2 and
    // appends to 36.
    EXPECT_EQ(grid->pageNum(), 1);
    answerGoods(kStoreGoodsPath, 18);
    grid->loadMore();
    settle();
    EXPECT_EQ(server.lastRequestTo(kStoreGoodsPath)->param("pageNum"), "2");
    EXPECT_EQ(grid->waresArray().size(), 36u);
}

TEST_F(StorePages, StoreGridFilterKeepsTheQuery)
{
    auto grid = std::make_shared<WaresListViewController>();
    show(grid);
    auto before = server.lastRequestTo(kStoreGoodsPath);
    ASSERT_TRUE(before);
    grid->catagoryBtnClickHandler();
    settle();
    auto filter = std::dynamic_pointer_cast<FilterViewController>(topScreen());
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->filterDataArray(), (std::vector<std::string> { "男装", "女装", "美容护肤", "箱包装饰" }));
    server.clearRequests();
    // Choosing the second category records it in filters and returns to the grid. The grid's
    // first-page request on reappearing sends the same fields as before.
    filter->didSelectRowAtIndexPath(*filter->tableView(), { 0, 1 });
    settle();
    EXPECT_EQ(topScreen(), grid);
    EXPECT_EQ(grid->filters(), "女装");
    auto after = requests(kStoreGoodsPath);
    ASSERT_EQ(after.size(), 1u) << "back on the grid, its first page again";
    EXPECT_EQ(after[0].params, before->params);
}

TEST(StoreGridLines, TilesDrawTheGrid)
{
    struct Case {
        int total;
        std::vector<int> withoutVertical;
        std::vector<int> withoutBottom;
    } cases[] {
        { 7, { 2, 5 }, { 6 } },
        { 6, { 2, 5 }, {} },
        { 2, {}, { 0, 1 } },
        { 3, { 2 }, { 0, 1, 2 } },
    };
    for (auto& c : cases) {
        std::vector<int> noVertical, noBottom;
        for (int i = 0; i < c.total; ++i) {
            if (!StoreCollectionViewCell::showsVerticalLine(i))
                noVertical.push_back(i);
            if (!StoreCollectionViewCell::showsBottomLine(i, c.total))
                noBottom.push_back(i);
        }
        EXPECT_EQ(noVertical, c.withoutVertical) << c.total;
        EXPECT_EQ(noBottom, c.withoutBottom) << c.total;
    }
}

}
