/*
 * Tests the goods detail page against the stub operator. Each test adds goods T1, T2, … built from
 * a base record with two styles in stock, changes fields per case, then opens the page on one of
 * them. The cases cover how the record is shown, the countdown of a limited sale on a set clock,
 * and the checks and toasts before adding or buying. They also cover adding to both the local
 * SQLite cart and the server's cart, including failures of the local file, of SQLite itself and of
 * the operator. Favourites, the cart badge, comments and building a phone URL are covered as well;
 * every helper works on page, which each open replaces.
 */
#include "mall/detail/WaresDetailViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadFailureView.h"
#include "server/OperatorStore.h"
#include "tests/app/SqliteLoaderScope.h"
#include "tests/mall/MallPageFixture.h"

#include <sqlite3.h>

#include <future>

namespace {

using namespace malltest;
using Fields = operatorstub::GoodsService::Fields;

// Detail pages of goods made for each test ("T1", "T2", ...) on top of the demo catalogue.
class WaresDetailPage : public MallPageFixture {
protected:
    // A goods on the shelf with two styles in stock, changed by the given fields.
    std::string addGoods(Fields changes = {})
    {
        // m_made only grows, so ids stay unique within a test even when a loop adds many goods.
        auto id = "T" + std::to_string(++m_made);
        // standardModel and remainCount are parallel comma lists: style 小 has 5 in stock and 大 has
        // 3. Entries of deliveryType are split on @tazu@.
        operatorstub::GoodsService::Goods made { { { "goodsId", id }, { "goodsName", "测试商品" },
            { "goodsPrice", "20.00" }, { "goodsActualPrice", "25.00" }, { "goodsUrl", "goods/g1004.jpg" },
            { "standardModel", "小,大" }, { "remainCount", "5,3" }, { "totalNumber", "8" }, { "isPutGoods", "1" },
            { "sellerId", "S01" }, { "sellerName", "邻家生鲜" }, { "sellerPhone", "0571-8801 2345" },
            { "paymentType", "2,1" }, { "supportCoupons", "3,1,9" },
            { "deliveryType", "1@tazu@送货上门@tazu@5.00,2@tazu@自提" }, { "label", "正品|包邮" },
            { "specialOfferStatus", "0" }, { "specialOfferBuy", "0" }, { "specialOfferPrice", "" },
            { "limitStartTime", "" }, { "limitEndTime", "" } } };
        // set replaces a base field, or adds one the base lacks, such as newGoods.
        for (auto& [key, value] : changes)
            made.set(key, value);
        goods().addGoods(made);
        return id;
    }

    std::shared_ptr<WaresDetailViewController> open(const std::string& goodsId)
    {
        page = std::make_shared<WaresDetailViewController>();
        page->setWaresId(goodsId);
        show(page);
        return page;
    }

    // Scrolls the page's table so that the view shows near its top.
    void reveal(const std::shared_ptr<ui::View>& view)
    {
        double y { 0 };
        // Adds the frame y of the view and of each ancestor below the table, giving the view's y
        // in the table's content. For example, a view at 40 inside a section at 600 gives 640, so
        // the table scrolls to 560; anything under 80 scrolls to 0.
        for (auto each = view; each && each != page->tableView(); each = each->superview())
            y += each->frame().y();
        page->tableView()->setContentOffset(ui::Point { 0, std::max(0.0, y - 80) }, false);
        // Lays out the window at the new offset before the next tap or text lookup.
        window->layoutIfNeeded();
    }

    // A store for the operator, when a test gives it one; the server holds it until it stops.
    std::unique_ptr<operatorstub::OperatorStore> store;

    // Gives each style button's normal title with "!" appended when the button is disabled, so an
    // out-of-stock first style reads {"甲!","乙","丙"}.
    std::vector<std::string> styleStates() const
    {
        std::vector<std::string> states;
        for (auto& button : page->styleBtnArray())
            states.push_back(button->title(ui::Normal) + (button->isEnabled() ? "" : "!"));
        return states;
    }

    std::shared_ptr<WaresDetailViewController> page;

private:
    int m_made { 0 };
};

TEST_F(WaresDetailPage, ShowsTheRecord)
{
    // The trailing comma gives an empty fourth style, which gets no button; 甲 has stock 0, so it
    // is disabled.
    open(addGoods({ { "remainCount", "0,3,8" }, { "standardModel", "甲,乙,丙," }, { "newGoods", "1" } }));
    EXPECT_FALSE(page->tableView()->isHidden());
    // With no special offer the text shows goodsPrice, then goodsActualPrice.
    EXPECT_EQ(page->currentPrice()->text(), "￥20.00  ￥25.00");
    EXPECT_EQ(styleStates(), (std::vector<std::string> { "甲!", "乙", "丙" }));
    EXPECT_EQ(page->waresDetail()->selectedStyle, "乙") << "the first style in stock is chosen";
    EXPECT_EQ(page->remainCountLabel()->text(), "3");
    EXPECT_EQ(page->supportPaymentType(), (std::vector<std::string> { "在线支付", "货到付款" }));
    EXPECT_TRUE(harness.findByText("满减券"));
    EXPECT_TRUE(harness.findByText("代金券"));
    EXPECT_TRUE(harness.findByText("送货上门"));
    EXPECT_FALSE(harness.findByText("自提")) << "a delivery entry of two parts is not shown";
    EXPECT_TRUE(harness.findByText("包邮"));
    EXPECT_EQ(page->markView()->subviews().size(), 1u);
    EXPECT_FALSE(page->couponStrip()->isHidden());
    EXPECT_TRUE(page->specialStrip()->isHidden());
    // The expected count is taken from the stub catalogue for seller S01 rather than fixed, so it
    // holds whatever else that seller has.
    auto catalogue = goods().catalogue();
    auto ofStore
        = std::count_if(catalogue.begin(), catalogue.end(), [](auto& each) { return each.field("sellerId") == "S01"; });
    EXPECT_EQ(page->storeGoodsCount()->text(), "(" + std::to_string(ofStore) + "件商品)");
    // The ad image is goodsUrl prefixed with the file server base.
    EXPECT_EQ(page->adImageArray(), (std::vector<std::string> { AppConfig::fileServerBase() + "goods/g1004.jpg" }));

    page->clickToDialUp();
    harness.pressAlertButton("取消");
    reveal(page->styleView());
    // The dial URL drops the space from "0571-8801 2345".
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel://0571-88012345" }));
    harness.tap(page->styleBtnArray()[2]);
    EXPECT_EQ(page->waresDetail()->selectedStyle, "丙");
    EXPECT_EQ(page->remainCountLabel()->text(), "8");
    harness.tap(page->styleBtnArray()[0]);
    EXPECT_EQ(page->waresDetail()->selectedStyle, "丙") << "a style out of stock cannot be chosen";
    harness.snapshot("goods-detail-styles");
}

TEST_F(WaresDetailPage, PriceTexts)
{
    // An empty goodsPrice shows 暂无报价 even with an offer on. An offer with a price shows both
    // prices. An empty actual price leaves only goodsPrice.
    struct Case {
        Fields fields;
        std::string shown;
    } cases[] {
        { { { "goodsPrice", "" }, { "specialOfferStatus", "1" } }, "￥暂无报价" },
        { { { "specialOfferStatus", "1" }, { "specialOfferPrice", "9.90" } }, "特价:￥9.90  原价:￥20.00" },
        { { { "goodsActualPrice", "" } }, "￥20.00" },
    };
    for (auto& c : cases) {
        open(addGoods(c.fields));
        EXPECT_EQ(page->currentPrice()->text(), c.shown);
    }
    // The last case has no offer, so the coupon strip shows. An offer hides it and shows the
    // special strip instead.
    EXPECT_TRUE(page->couponStrip()->isHidden() == false);
    open(addGoods({ { "specialOfferStatus", "1" }, { "specialOfferPrice", "9.90" } }));
    EXPECT_FALSE(page->specialStrip()->isHidden());
    EXPECT_TRUE(page->couponStrip()->isHidden());
}

// The operator answers an unknown goods without its record: that is no answer, said in the record's place, never
// a goods of no facts ("￥暂无报价", no stock) to put in the cart.
TEST_F(WaresDetailPage, UnknownGoodsSaysItDidNotLoad)
{
    open("NOPE");
    EXPECT_FALSE(page->recordLoad().hasLoaded());
    ASSERT_TRUE(page->recordLoad().showsFailure());
    EXPECT_EQ(page->recordLoad().failureView()->text(), kServiceFailureText);
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_NE(page->currentPrice()->text(), "￥暂无报价");
    EXPECT_TRUE(page->styleBtnArray().empty());
    EXPECT_FALSE(page->addIntoCartBtn()->isEnabled());
}

TEST_F(WaresDetailPage, CountDownOnTheClock)
{
    // Before the start, a start in another year shows year and month, and a later date in the same
    // year shows month and day. Close to the start the page ticks: from 2017-03-08 21:56:56 to
    // 03-10 00:00:00 is 1 day 2 h 3 min 4 s. The end cases follow the same pattern, and a past end
    // shows 已结束.
    struct Case {
        const char* now;
        const char* start;
        const char* end;
        std::string shown;
        bool ticks;
    } cases[] {
        { "2016-12-20 10:00:00", "2017-03-10 00:00:00", "2017-04-01 00:00:00", "2017年03月开始", false },
        { "2017-02-27 10:00:00", "2017-03-10 00:00:00", "2017-04-01 00:00:00", "03月10日开始", false },
        { "2017-03-08 21:56:56", "2017-03-10 00:00:00", "2017-04-01 00:00:00", "1天2时3分4秒后开始", true },
        { "2017-03-12 00:00:00", "2017-03-10 00:00:00", "2018-01-01 00:00:00", "截止时间:2018年01月", false },
        { "2017-03-12 00:00:00", "2017-03-10 00:00:00", "2017-05-02 00:00:00", "截止时间:05月02日", false },
        { "2017-03-31 23:59:58", "2017-03-10 00:00:00", "2017-03-31 23:59:59", "剩余0天0时0分1秒", true },
        { "2017-04-02 00:00:00", "2017-03-10 00:00:00", "2017-04-01 00:00:00", "已结束", false },
    };
    for (auto& c : cases) {
        // The clock is set before open, so the page's first label uses the case's now.
        setClock(c.now);
        open(addGoods({ { "limitStartTime", c.start }, { "limitEndTime", c.end } }));
        EXPECT_EQ(page->limitBuyTimeLabel()->text(), c.shown) << c.now;
        // Only the cases that count down in seconds keep a timer.
        EXPECT_EQ(page->timer() != nullptr, c.ticks) << c.now;
    }
    // The last ticking case ends while the page is shown.
    setClock("2017-03-31 23:59:58");
    open(addGoods({ { "limitStartTime", "2017-03-10 00:00:00" }, { "limitEndTime", "2017-03-31 23:59:59" } }));
    // One second moves 23:59:58 to the end time, showing nothing left. The next second passes the
    // end, shows 已结束 and drops the timer.
    harness.advanceClock(1);
    EXPECT_EQ(page->limitBuyTimeLabel()->text(), "剩余0天0时0分0秒");
    harness.advanceClock(1);
    EXPECT_EQ(page->limitBuyTimeLabel()->text(), "已结束");
    EXPECT_EQ(page->timer(), nullptr);
}

TEST_F(WaresDetailPage, ChecksBeforeAddingAndBuying)
{
    // Every refusal must give the same toast from both buttons and leave the page on top. An
    // unreadable sale time counts as expired, "0,null" leaves neither style any stock, and an
    // empty remainCount is shorter than the two styles.
    struct Case {
        const char* why;
        Fields fields;
        std::string toast;
    } cases[] {
        { "off the shelf", { { "isPutGoods", "0" } }, "商品已下架, 不能加入购物车" },
        { "sale over", { { "limitStartTime", "2026-01-01 00:00:00" }, { "limitEndTime", "2026-02-01 00:00:00" } },
            "商品已过期, 不能加入购物车" },
        { "unreadable sale time", { { "limitStartTime", "2026-01-01" }, { "limitEndTime", "soon" } },
            "商品已过期, 不能加入购物车" },
        { "not started", { { "limitStartTime", "2027-01-01 00:00:00" }, { "limitEndTime", "2027-02-01 00:00:00" } },
            "商品未开始售卖, 不能加入购物车" },
        { "no stock", { { "remainCount", "0,null" } }, "库存不足" },
        { "stock list shorter than the styles", { { "remainCount", "" } }, "库存不足" },
        { "no styles", { { "standardModel", "" } }, "库存不足" },
    };
    for (auto& c : cases) {
        open(addGoods(c.fields));
        for (auto* button : { "加入购物车", "立即购买" }) {
            // Cleared before each tap, so a toast left by the other button cannot pass the check.
            clearToast();
            harness.tapText(button);
            settle();
            EXPECT_EQ(lastToast(), c.toast) << c.why << " " << button;
            EXPECT_EQ(topScreen(), page) << c.why;
        }
    }
    // No refused case reached the local cart or sent a save.
    EXPECT_TRUE(localCart().empty());
    EXPECT_TRUE(server.requestsTo(kSavePath).empty());

    open(addGoods());
    // These goods pass every check, so with the network down buying gives the network toast
    // instead.
    LoginConfig::Instance().changeNetStatus(0);
    harness.tapText("立即购买");
    EXPECT_EQ(lastToast(), kNetworkToast) << "the network is checked first";
}

TEST_F(WaresDetailPage, AddsToBothCartsAndCountsTheBadge)
{
    // Style 小 has 2 in stock: two adds take it to 0, and a third gives 库存不足.
    auto id = addGoods({ { "remainCount", "2,3" } });
    open(id);
    EXPECT_TRUE(page->goodsCountInCartBtn()->isHidden())
        << "the demo cart of project 7 is mirrored only on the home page";
    harness.tapText("加入购物车");
    settle();
    EXPECT_EQ(lastToast(), "已添加到购物车");
    EXPECT_EQ(page->remainCountLabel()->text(), "1");
    // Local cart lines read id/style/count; the second add raises the count on the same line.
    EXPECT_EQ(localCart(), (std::vector<std::string> { id + "/小/1" }));
    EXPECT_EQ(page->goodsCountInCartBtn()->title(ui::Normal), "1");
    harness.tapText("加入购物车");
    settle();
    EXPECT_EQ(localCart(), (std::vector<std::string> { id + "/小/2" }));
    auto lines = serverCart();
    // Server cart lines carry a "7/" prefix before the same id/style/count.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "7/" + id + "/小/2"), lines.end());
    EXPECT_EQ(page->remainCountLabel()->text(), "0");
    clearToast();
    harness.tapText("加入购物车");
    EXPECT_EQ(lastToast(), "库存不足");
}

TEST_F(WaresDetailPage, AnAddTheLocalCartRefusesShowsAFailureAndSendsNothing)
{
    auto first = addGoods();
    auto second = addGoods();
    open(first);
    harness.tapText("加入购物车");
    settle();
    // The first add shows the cart works before inserts are blocked.
    ASSERT_EQ(localCart(), (std::vector<std::string> { first + "/小/1" }));
    // From now on the file takes no new line, as a full or failing disk would.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DBOperation::databasePath().c_str(), &raw), SQLITE_OK);
    auto table = DBOperation::tableName(LoginConfig::Instance().userAccount());
    // The trigger aborts every insert into the user's cart table, so the next add fails inside
    // SQLite while the earlier line stays.
    auto sql = "CREATE TRIGGER refuse BEFORE INSERT ON \"" + table + "\" BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    open(second);
    server.clearRequests();
    clearToast();
    harness.tapText("加入购物车");
    settle();
    EXPECT_EQ(lastToast(), "加入购物车失败，请稍后重试");
    // A save sent now could only carry the first goods' line, so no save may go out at all.
    EXPECT_TRUE(server.requestsTo(kSavePath).empty()) << "the line added before is not sent in its place";
    EXPECT_EQ(page->remainCountLabel()->text(), "5");
    EXPECT_EQ(localCart(), (std::vector<std::string> { first + "/小/1" }));
}

TEST_F(WaresDetailPage, WithoutSQLiteAnAddShowsAFailureAndSendsNothing)
{
    auto id = addGoods();
    // While missing is held, the page's add runs without SQLite.
    auto missing = SqliteLoaderScope::missing();
    open(id);
    server.clearRequests();
    clearToast();
    harness.tapText("加入购物车");
    settle();
    EXPECT_EQ(lastToast(), "加入购物车失败，请稍后重试");
    EXPECT_TRUE(server.requestsTo(kSavePath).empty());
    EXPECT_EQ(page->remainCountLabel()->text(), "5");
    // With nothing stored, the badge stays hidden.
    EXPECT_TRUE(page->goodsCountInCartBtn()->isHidden());
}

TEST_F(WaresDetailPage, RefusedMirrorRebuildsTheLocalCart)
{
    auto id = addGoods();
    open(id);
    // The cart stub refuses saves. The page answers with the goods-info toast, and the local cart
    // is rebuilt from the server's cart for user 1001.
    cart().refuseSaves(true);
    harness.tapText("加入购物车");
    settle();
    EXPECT_EQ(lastToast(), "商品信息不正确, 无法加入购物车");
    // Waits until the local cart has as many lines as the server's cart for 1001, which shows the
    // rebuild has finished.
    harness.runUntil([&] { return localCart().size() == cart().cartOf("1001").size(); });
    auto lines = localCart();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](auto& line) { return line.starts_with(id); }), 0)
        << "the refused addition is gone";
    EXPECT_EQ(page->remainCountLabel()->text(), "5") << "the stock shown stays";
}

// An add that the operator's store has no room to keep is the server's failure, not a fault of the goods: the page
// says the service failed, and the unit goes out of the local cart again.
TEST_F(WaresDetailPage, AnAddTheOperatorCannotKeepIsSaidAsItsFailure)
{
    auto id = addGoods();
    // The store file lives under the fixture's home, and restoreFrom makes the server keep its
    // data there.
    store = operatorstub::OperatorStore::open(home.path() / "operator.db");
    ASSERT_TRUE(store);
    server.restoreFrom(*store);
    // This margin leaves the store no room, so the add below cannot be kept.
    store->setMargin(uint64_t(1) << 60);
    open(id);
    auto before = serverCart();
    clearToast();
    harness.tapText("加入购物车");
    settle();
    EXPECT_EQ(lastToast(), kServiceToast);
    // The server's cart is unchanged, and the local line is taken out again once the cart is
    // rebuilt.
    EXPECT_EQ(serverCart(), before);
    harness.runUntil([&] { return localCart().size() == cart().cartOf("1001").size(); });
    auto lines = localCart();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](auto& line) { return line.starts_with(id); }), 0)
        << "the addition the operator did not keep is gone";
}

TEST_F(WaresDetailPage, BadgeNumbers)
{
    auto id = addGoods();
    open(id);
    struct Case {
        int64_t count;
        std::string title;
        bool hidden;
    } cases[] { { 0, "", true }, { 99, "99", false }, { 100, "...", false } };
    for (auto& c : cases) {
        // The cart is emptied for each case, so only the one line written here counts.
        DBOperation::Instance().deleteCartAllData();
        if (c.count) {
            auto line = BaseModel::fromDictionary<ShopCartModel>(
                { { "projectId", "7" }, { "goodsId", id }, { "shopGoodsCount", std::to_string(c.count) } });
            DBOperation::Instance().replaceCartDataFromServer({ line });
        }
        // Called directly, since the database was changed behind the page's back.
        page->updateGoodsCountInCart();
        EXPECT_EQ(page->goodsCountInCartBtn()->isHidden(), c.hidden) << c.count;
        if (!c.hidden) {
            EXPECT_EQ(page->goodsCountInCartBtn()->title(ui::Normal), c.title);
        }
    }
}

TEST_F(WaresDetailPage, BuyNowHandsTheRecordOver)
{
    // With specialOfferBuy 1 and an offer on, buy now first asks the user, quoting the original
    // price 20.00 that a further purchase costs.
    open(addGoods({ { "specialOfferStatus", "1" }, { "specialOfferBuy", "1" }, { "specialOfferPrice", "9.90" } }));
    // Chooses 大, the second style, whose stock of 3 the order screen must get.
    harness.tap(page->styleBtnArray()[1]);
    harness.tapText("立即购买");
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "您已成功购买1件特价商品，如再次购买按原价20.00进行计算，请仔细核对");
    harness.pressAlertButton("取消");
    EXPECT_EQ(topScreen(), page);
    harness.tapText("立即购买");
    harness.pressAlertButton("确定");
    settle();
    auto order = std::dynamic_pointer_cast<ProbeScreen>(topScreen());
    ASSERT_TRUE(order);
    EXPECT_EQ(order->className(), "WaresOrderSubmitViewController");
    // Compares pointers, so the order screen holds the page's own record, not a copy.
    EXPECT_EQ(order->waresDetail, page->waresDetail()) << "the page's own record";
    EXPECT_EQ(order->waresDetail->selectedStyle, "大");
    EXPECT_EQ(order->paymentTypes, (std::vector<std::string> { "在线支付", "货到付款" }));
    EXPECT_EQ(order->remainCount, "3");
}

TEST_F(WaresDetailPage, BuyNowNeedsNoSignInWhileAddingDoes)
{
    // Signed out with no stored users: adding asks for sign-in, while buying goes straight on.
    LoginConfig::Instance().userLogout();
    app->userArray().clear();
    open(addGoods({ { "specialOfferStatus", "1" }, { "specialOfferBuy", "0" } }));
    harness.tapText("加入购物车");
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "亲，您还没有登录");
    // 继续 on the sign-in prompt adds nothing to the cart.
    harness.pressAlertButton("继续");
    EXPECT_TRUE(localCart().empty());
    harness.tapText("立即购买");
    settle();
    EXPECT_EQ(topClass(), "WaresOrderSubmitViewController");
}

TEST_F(WaresDetailPage, FavouriteToggles)
{
    open(addGoods());
    EXPECT_EQ(page->goodsFav(), "0");
    harness.tap(page->favoriteBtn());
    settle();
    EXPECT_EQ(lastToast(), "收藏成功");
    EXPECT_EQ(page->goodsFav(), "1");
    // The first tap sends type 1 and sets goodsFav to "1"; the second tap sets it back to "0".
    EXPECT_EQ(server.lastRequestTo("kvtapp/rest/goodsModuleInfo/saveOrDelFavorites")->param("type"), "1");
    harness.tap(page->favoriteBtn());
    settle();
    EXPECT_EQ(lastToast(), "取消收藏成功");
    EXPECT_EQ(page->goodsFav(), "0");
}

// The star is on the bar, which no progress overlay covers: the second tap of a double tap, while the first
// one's change is on its way, sends nothing more; once it is answered, a tap sends the next change.
TEST_F(WaresDetailPage, ADoubleTapOnTheStarSendsOneChange)
{
    open(addGoods());
    ASSERT_EQ(page->goodsFav(), "0");
    constexpr const char* kSave = "kvtapp/rest/goodsModuleInfo/saveOrDelFavorites";
    // The first change is answered only once the second tap is in.
    std::promise<void> secondTapIn;
    std::shared_future<void> answer = secondTapIn.get_future().share();
    server.handle(kSave, [answer](const operatorstub::RecordedRequest&) {
        answer.wait();
        operatorstub::Reply done;
        done.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<string>1</string>\n";
        return done;
    });
    EXPECT_TRUE(harness.doubleTap(
        page->favoriteBtn(), [&] { harness.runUntil([&] { return !server.requestsTo(kSave).empty(); }); }));
    secondTapIn.set_value();
    settle();
    // The second tap sent nothing; once the answer is in, the next tap sends the second change.
    EXPECT_EQ(server.requestsTo(kSave).size(), 1u);
    EXPECT_EQ(page->goodsFav(), "1");
    harness.tap(page->favoriteBtn());
    settle();
    EXPECT_EQ(server.requestsTo(kSave).size(), 2u);
    EXPECT_EQ(page->goodsFav(), "0");
}

// A reload whose star lookup fails shows the way to ask again, never the star an earlier answer gave.
TEST_F(WaresDetailPage, AReloadWhoseStarLookupFailsShowsNoStarItCannotVouchFor)
{
    open(addGoods());
    ASSERT_EQ(page->goodsFav(), "0");
    // Only the favourite lookup fails on reload, and the star button must show the refresh image
    // rather than the star from the first load.
    server.handle("kvtapp/rest/goodsModuleInfo/getFavoritesByGoodsId", [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply down;
        down.status = 500;
        return down;
    });
    page->loadAll();
    settle();
    EXPECT_FALSE(page->favoriteBtn()->isHidden());
    EXPECT_EQ(page->favoriteBtn()->image(ui::Normal).name(), "refreshImg") << "neither an empty nor a full star";
}

// Added goods have no comments, so 查看全部 only toasts and stays on the page. G1001 has 25 comments,
// and section 0 of the table then holds two rows.
TEST_F(WaresDetailPage, CommentsAndTheirLink)
{
    open(addGoods());
    EXPECT_EQ(page->commentLabel()->text(), "商品评价(0条)");
    // Scrolls the comment label into view before the link is tapped by its text.
    reveal(page->commentLabel());
    harness.tapText("查看全部");
    EXPECT_EQ(lastToast(), "暂无评价");
    EXPECT_EQ(topScreen(), page);

    open("G1001");
    EXPECT_EQ(page->commentLabel()->text(), "商品评价(25条)");
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 2);
    reveal(page->commentLabel());
    harness.snapshot("goods-detail-comments");
    harness.tapText("查看全部");
    settle();
    EXPECT_EQ(topClass(), "GoodsCommentListViewController");
}

// Digits, "+", "-" and spaces are kept, and spaces are dropped. Any other character, an empty
// phone or a missing one gives no URL, and so does "- +", which holds no digit.
TEST(WaresDetailDial, OnlyPhoneCharacters)
{
    struct Case {
        std::optional<std::string> phone;
        std::optional<std::string> url;
    } cases[] {
        { "0571-8801 2345", "tel://0571-88012345" },
        { "+86 571 8802 1122", "tel://+8657188021122" },
        { "10086;rm", std::nullopt },
        { "tel://1", std::nullopt },
        { "call 110", std::nullopt },
        { "- +", std::nullopt },
        { "", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(WaresDetailViewController::telURL(c.phone), c.url) << c.phone.value_or("(none)");
}

}
