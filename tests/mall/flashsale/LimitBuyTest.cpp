/*
 * Tests the flash-sale count-down, its grid page and its cells against the server that
 * MallPageFixture provides. The table test calls LimitBuyCountDown::at directly with a fixed now.
 * The page tests pin the clock in SetUp, open LimitBuyViewController through open(), and read
 * texts and timers back through the cell, timerTexts and goodsWithId helpers. Timers are checked
 * both in the page's timerArray and in the main run loop's pending count, so a leaked or doubled
 * timer shows up. The last test swaps in a URL loader that holds each picture's answer until the
 * test releases it, to check that late answers reach only the row that asked.
 */
#include "app/Common.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/flashsale/LimitBuyCollectionViewCell.h"
#include "mall/flashsale/LimitBuyCountDown.h"
#include "mall/flashsale/LimitBuySelectorTableViewCell.h"
#include "mall/flashsale/LimitBuyViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/TextField.h"
#include "tests/mall/MallPageFixture.h"

#include <map>
#include <optional>

namespace {

using namespace malltest;

// The list request the page sends when it opens, when it is shown again and on each sort change;
// tests find it in the server's request log by this path.
constexpr const char* kListPath = "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryAndSort";

// Parses with the same pattern the case texts use; the dereference assumes the text parses, so
// only well-formed literals are passed here.
foundation::Clock::TimePoint at(const std::string& text)
{
    return *foundation::DateFormat::parse(text, "yyyy-MM-dd HH:mm:ss");
}

// A nullopt start or end leaves that key out of the record entirely, which is a different input
// from a present empty string.
WaresList flashGoods(std::optional<std::string> start, std::optional<std::string> end)
{
    Record record { { "goodsId", "X1" }, { "goodsName", "限时" }, { "goodsPrice", "9.90" } };
    if (start)
        record["limitStartTime"] = *start;
    if (end)
        record["limitEndTime"] = *end;
    WaresList goods;
    goods.initWithDictionary(record);
    return goods;
}

// The text picks the nearest meaningful unit: a start in a later year gives a year-month text, a
// later month gives month-day, and a closer start gives a day count. Worked case: now 10:00:00 and
// start next day 12:03:04 give 1 day 2 h 3 min 4 s before the start, and only that form ticks. A
// start at now already runs, an end at now still runs, and one second past the end reads as ended.
TEST(LimitBuyCountDownText, ShowsTheNearestMeaningfulTextAndTicksOnlyForDayCounts)
{
    // why labels a failing row; start and end use nullopt for an absent key and an empty string
    // for a present but empty one.
    struct Case {
        const char* why;
        std::optional<std::string> start, end;
        const char* now;
        std::optional<std::string> text;
        bool ticks;
    } cases[] {
        { "no times", "", "", "2026-06-13 10:00:00", "已结束", false },
        { "missing times", std::nullopt, std::nullopt, "2026-06-13 10:00:00", "已结束", false },
        { "unreadable end", "2026-06-01 00:00:00", "soon", "2026-06-13 10:00:00", "已结束", false },
        { "start in a later year", "2031-03-05 10:00:00", "2031-04-01 00:00:00", "2026-06-13 10:00:00", "2031年03月开始", false },
        { "start in a later month", "2026-03-05 10:00:00", "2026-04-01 00:00:00", "2026-01-13 10:00:00", "03月05日开始", false },
        { "start later this month", "2026-01-14 12:03:04", "2026-01-20 00:00:00", "2026-01-13 10:00:00", "1天2时3分4秒后开始", true },
        { "start in an earlier month of a later year is still the year text", "2027-01-05 10:00:00", "2027-02-01 00:00:00",
            "2026-12-13 10:00:00", "2027年01月开始", false },
        { "one second before the start", "2026-01-13 10:00:01", "2026-01-20 00:00:00", "2026-01-13 10:00:00",
            "0天0时0分1秒后开始", true },
        { "exactly at the start it runs", "2026-01-13 10:00:00", "2026-01-13 11:00:00", "2026-01-13 10:00:00",
            "剩余0天1时0分0秒", true },
        { "end in a later year", "2026-01-01 00:00:00", "2027-11-30 00:00:00", "2026-06-13 10:00:00", "截止时间:2027年11月", false },
        { "end in a later month", "2026-01-01 00:00:00", "2026-11-30 00:00:00", "2026-06-13 10:00:00", "截止时间:11月30日", false },
        { "end later this month", "2026-06-01 00:00:00", "2026-06-15 13:04:05", "2026-06-13 10:00:00", "剩余2天3时4分5秒", true },
        { "exactly at the end it still runs", "2026-06-01 00:00:00", "2026-06-13 10:00:00", "2026-06-13 10:00:00",
            "剩余0天0时0分0秒", true },
        { "one second after the end", "2026-06-01 00:00:00", "2026-06-13 09:59:59", "2026-06-13 10:00:00", "已结束", false },
        { "a start that does not read as a time counts as ended", "2026-06-20 10:00:00.0", "2026-06-30 00:00:00",
            "2026-06-13 10:00:00", "已结束", false },
    };
    // Each case builds its count-down from scratch, so no state carries over between rows.
    for (auto& c : cases) {
        auto countDown = LimitBuyCountDown::at(c.start, c.end, at(c.now));
        EXPECT_EQ(countDown.text, c.text) << c.why;
        EXPECT_EQ(countDown.ticks, c.ticks) << c.why;
    }
    // Fractions of a second are dropped, not rounded.
    auto countDown = LimitBuyCountDown::at(
        std::string("2026-01-13 10:00:02"), std::string("2026-01-20 00:00:00"), at("2026-01-13 10:00:00") + std::chrono::milliseconds(900));
    // Start minus now is 2 s − 0.9 s = 1.1 s, and the text shows 1 second.
    EXPECT_EQ(countDown.text, "0天0时0分1秒后开始");
}

// Opens the flash-sale page with the clock pinned, so each count-down text of the demo sale is
// known in advance.
class LimitBuyPage : public MallPageFixture {
protected:
    void SetUp() override
    {
        MallPageFixture::SetUp();
        // Must run before open(): cells compute their first text from the clock when they load.
        setClock("2026-06-13 10:00:00");
        // The goods read the time through this function; pointing it at foundation::Clock makes
        // them follow the clock the tests advance.
        goods().setNow([] { return foundation::Clock::now(); });
    }

    void open()
    {
        // Taken before the page exists, so the cart test can check that exactly one line was
        // mirrored to the server.
        serverLinesBefore = serverCart().size();
        page = std::make_shared<LimitBuyViewController>();
        show(page);
    }

    // Null when the item at that index is not a LimitBuyCollectionViewCell.
    std::shared_ptr<LimitBuyCollectionViewCell> cell(int index) const
    {
        return std::dynamic_pointer_cast<LimitBuyCollectionViewCell>(
            page->goodsCollectionView()->cellForItemAtIndexPath({ 0, index }));
    }
    // Yields one text per goods, with "?" where no cell is available, so a missing cell fails the
    // comparison instead of dereferencing null.
    std::vector<std::string> timerTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < static_cast<int>(page->goodsArray().size()); ++i)
            texts.push_back(cell(i) ? cell(i)->goodsTimer()->text() : "?");
        return texts;
    }
    const WaresList& goodsWithId(const std::string& id) const
    {
        for (auto& each : page->goodsArray()) {
            if (each.goodsId == id)
                return each;
        }
        // A missing id records a failure and returns a static empty record, which outlives the
        // call, so the test can go on.
        static WaresList none;
        ADD_FAILURE() << "no goods " << id;
        return none;
    }

    std::shared_ptr<LimitBuyViewController> page;
    size_t serverLinesBefore { 0 };
};

// The demo sale holds five goods, one per text form: a start in a later year, a start in a later
// month, a near start, a near end and an ended sale. Only the two day counts get timers.
TEST_F(LimitBuyPage, CountDownsOfTheDemoSaleTickAndStopWhenThePageLeaves)
{
    open();
    EXPECT_EQ(page->title(), "限时抢");
    auto request = server.lastRequestTo(kListPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("moduleType"), "3");
    EXPECT_EQ(request->param("categoryId"), "");
    EXPECT_EQ(request->param("categoryFlag"), "0");
    EXPECT_EQ(request->param("perSize"), "10");
    ASSERT_EQ(page->goodsArray().size(), 5u);
    EXPECT_EQ(timerTexts(),
        (std::vector<std::string> { "2027年03月开始", "07月05日开始", "1天2时3分4秒后开始", "剩余2天3时4分5秒", "已结束" }));
    EXPECT_EQ(page->timerArray().size(), 2u) << "only the day counts tick";
    EXPECT_TRUE(page->loadMoreFooter()->hasNoMoreData());
    harness.snapshot("flash-sale");

    // One second later only the two day counts have moved down by a second; the month and year
    // texts stay as they were.
    harness.advanceClock(1);
    EXPECT_EQ(timerTexts(),
        (std::vector<std::string> { "2027年03月开始", "07月05日开始", "1天2时3分3秒后开始", "剩余2天3时4分4秒", "已结束" }));

    // Leaving the page stops every count-down of the grid.
    auto ticking = { cell(2)->timer(), cell(3)->timer() };
    // Pushing another page over this one must invalidate both timers captured above and empty
    // timerArray.
    push(std::make_shared<BaseViewController>());
    EXPECT_TRUE(page->timerArray().empty());
    for (auto& timer : ticking)
        EXPECT_FALSE(timer->isValid());
    harness.advanceClock(2);
    EXPECT_EQ(cell(3)->goodsTimer()->text(), "剩余2天3时4分4秒") << "no tick while away";

    // Coming back reloads the first page and counts again.
    auto asked = server.requestsTo(kListPath).size();
    // Popping back sends exactly one new list request, and the grid gets its two timers back from
    // the fresh reply.
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(server.requestsTo(kListPath).size(), asked + 1);
    EXPECT_EQ(page->timerArray().size(), 2u);
    EXPECT_EQ(cell(3)->goodsTimer()->text(), "剩余2天3时4分5秒") << "the server's window moves with its clock";
}

// Reloading the grid 100 times must neither grow timerArray nor leave extra timers on the run
// loop.
TEST_F(LimitBuyPage, ReloadedCellsKeepOneTimerEach)
{
    open();
    auto before = foundation::RunLoop::main().pendingTimerCount();
    for (int i = 0; i < 100; ++i) {
        page->goodsCollectionView()->reloadData();
        window->layoutIfNeeded();
    }
    EXPECT_EQ(page->timerArray().size(), 2u);
    EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), before);

    auto alone = LimitBuyCollectionViewCell::make();
    int dropped { 0 };
    // The clear-timer callback counts each timer a reuse throws away.
    alone->setClearTimer([&dropped](const std::shared_ptr<foundation::Timer>&) { ++dropped; });
    auto running = flashGoods(std::string("2026-06-01 00:00:00"), std::string("2026-06-20 00:00:00"));
    auto baseline = foundation::RunLoop::main().pendingTimerCount();
    for (int i = 0; i < 1000; ++i) {
        alone->prepareForReuse();
        alone->loadCellData(running);
    }
    // After 1000 rounds of reuse and load only one timer is live; the first prepareForReuse had
    // nothing to drop, hence 999 drops.
    EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), baseline + 1);
    EXPECT_EQ(dropped, 999) << "every reuse drops the timer it had";
    // A final reuse with no load after it leaves the cell with no timer at all.
    alone->prepareForReuse();
    EXPECT_EQ(foundation::RunLoop::main().pendingTimerCount(), baseline);
    EXPECT_FALSE(alone->timer());
}

// Start is 2 s ahead and end is 4 s ahead. The cell counts down to the start, switches to the
// remaining-time form when now reaches the start (2, 1, 0 s left), and reads as ended one second
// after the end, with no reload in between.
TEST_F(LimitBuyPage, ACountDownPassesTheStartAndStopsAtTheEnd)
{
    auto alone = LimitBuyCollectionViewCell::make();
    alone->loadCellData(flashGoods(std::string("2026-06-13 10:00:02"), std::string("2026-06-13 10:00:04")));
    std::vector<std::string> seen { alone->goodsTimer()->text() };
    for (int i = 0; i < 5; ++i) {
        harness.advanceClock(1);
        seen.push_back(alone->goodsTimer()->text());
    }
    EXPECT_EQ(seen,
        (std::vector<std::string> { "0天0时0分2秒后开始", "0天0时0分1秒后开始", "剩余0天0时0分2秒", "剩余0天0时0分1秒",
            "剩余0天0时0分0秒", "已结束" }));
    EXPECT_FALSE(alone->timer()) << "the ticking stops at the end";
}

// The demo goods are refused in three ways: G3005 has ended, and G3001 and G3003 have not started.
// Only G3004, inside its window, is added with no toast.
TEST_F(LimitBuyPage, TheCartTakesFlashGoodsOnlyWithinTheirWindow)
{
    open();
    struct Case {
        const char* id;
        std::string toast;
        size_t lines;
    } cases[] {
        { "G3005", "商品已过期, 不能加入购物车", 0 },
        { "G3001", "商品未开始售卖, 不能加入购物车", 0 },
        { "G3003", "商品未开始售卖, 不能加入购物车", 0 },
        { "G3004", "", 1 },
    };
    for (auto& c : cases) {
        // Cleared before each attempt so a toast left by an earlier case cannot satisfy the
        // expected empty one.
        clearToast();
        page->addLimitBuyGoodsToCart(goodsWithId(c.id));
        settle();
        EXPECT_EQ(lastToast(), c.toast) << c.id;
        EXPECT_EQ(localCart().size(), c.lines) << c.id;
    }
    EXPECT_EQ(page->goodsCountInCart()->title(ui::Normal), "1");
    EXPECT_EQ(serverCart().size(), serverLinesBefore + 1) << "mirrored to the server";

    // One second before the start it is refused; exactly at the start it is taken.
    auto later = goodsWithId("G3003");
    // G3003 starts 1 day 2 h 3 min 4 s after the pinned time; advancing 26 h 3 min 3 s leaves
    // exactly one second before its start.
    foundation::Clock::advance(std::chrono::hours(24 + 2) + std::chrono::minutes(3) + std::chrono::seconds(3));
    clearToast();
    page->addLimitBuyGoodsToCart(later);
    EXPECT_EQ(lastToast(), "商品未开始售卖, 不能加入购物车");
    foundation::Clock::advance(std::chrono::seconds(1));
    page->addLimitBuyGoodsToCart(later);
    settle();
    EXPECT_EQ(localCart().size(), 2u);

    // Without a signed-in resident nothing is checked or added.
    LoginConfig::Instance().clearUserInfo();
    app->userArray().clear();
    clearToast();
    page->addLimitBuyGoodsToCart(goodsWithId("G3005"));
    EXPECT_EQ(lastToast(), "") << "the sign-in gate comes first";
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->message(), "亲，您还没有登录");
}

// Button 1 opens the general sort list, whose first row starts marked. Choosing row 1 sends type
// 1, closes the list and moves the mark. Button 4's list marks its own row and sends type 5, which
// returns goods in ascending price. Button 3 sends type 3 with no list at all.
TEST_F(LimitBuyPage, SortListsMarkTheirChoiceAndSendItsCode)
{
    open();
    page->FilterBtnClickHandler(1);
    ASSERT_TRUE(page->isFilterViewShown());
    window->layoutIfNeeded();
    auto first = std::dynamic_pointer_cast<LimitBuySelectorTableViewCell>(page->filterTableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->categoryNameLabel()->text(), "综合");
    EXPECT_FALSE(first->typeSelected()->isHidden());

    page->didSelectRowAtIndexPath(*page->filterTableView(), { 0, 1 });
    settle();
    EXPECT_EQ(server.lastRequestTo(kListPath)->param("type"), "1");
    EXPECT_FALSE(page->isFilterViewShown());
    std::vector<std::string> marks;
    for (auto& each : page->filterSelectorArray())
        marks.push_back(each.isSelected);
    EXPECT_EQ(marks, (std::vector<std::string> { "0", "1", "0" }));

    page->FilterBtnClickHandler(4);
    // A second press opens the price list if the first press left it closed.
    if (!page->isFilterViewShown())
        page->FilterBtnClickHandler(4);
    page->didSelectRowAtIndexPath(*page->filterTableView(), { 0, 1 });
    settle();
    EXPECT_EQ(server.lastRequestTo(kListPath)->param("type"), "5");
    EXPECT_EQ(page->priceSelectorArray()[1].isSelected, "1");
    EXPECT_EQ(page->filterSelectorArray()[1].isSelected, "1") << "each list keeps its own mark";
    std::vector<double> prices;
    for (auto& each : page->goodsArray())
        prices.push_back(std::stod(each.goodsPrice.value_or("0")));
    EXPECT_TRUE(std::is_sorted(prices.begin(), prices.end()));

    page->FilterBtnClickHandler(3);
    settle();
    EXPECT_EQ(server.lastRequestTo(kListPath)->param("type"), "3");
    page->didSelectItemAtIndexPath(*page->goodsCollectionView(), { 0, 0 });
    settle();
    // Tapping the first goods must open its detail page, carrying both the goods id and the
    // seller.
    auto detail = std::dynamic_pointer_cast<WaresDetailViewController>(topScreen());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->waresId(), page->goodsArray()[0].goodsId);
    EXPECT_EQ(detail->sellerId(), "S01");
}

}

namespace {

// A cell shows only its own row's picture: taken for another row, it shows the placeholder until that row's
// picture comes, and keeps it when the picture fails; the earlier row's answer, however late, is dropped.
TEST(LimitBuyCell, AReusedCellNeverKeepsTheRowBeforesPicture)
{
    testsupport::TestHome home;
    // Holds each requested URL's answer callback until the test calls it; the returned id is the
    // map's size, and cancelling does nothing.
    std::map<std::string, std::function<void(const ui::Image&)>> waiting;
    ui::ImageView::setURLLoader(
        [&waiting](const std::string& url, ui::ImageView::DrawnPixels, std::function<void(const ui::Image&)> answer) {
            waiting[url] = std::move(answer);
            return uint64_t { waiting.size() };
        },
        [](uint64_t) {});
    auto row = [](const std::string& id, const std::string& picture) {
        WaresList goods;
        goods.initWithDictionary(Record { { "goodsId", id }, { "goodsName", id }, { "goodsUrl", picture } });
        return goods;
    };
    auto answer = [&waiting](const std::string& path, const ui::Image& image) {
        // The cell requests the full URL that Common::setCorrectURL builds from the path, so
        // answers are looked up under that form.
        auto url = Common::setCorrectURL(path);
        ASSERT_TRUE(waiting.count(url)) << path;
        waiting[url](image);
    };
    // Two distinct 2×2 images, so a comparison can tell which row's picture is on screen.
    ui::Image apple = ui::Image::fromPixels(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    ui::Image cherry = ui::Image::fromPixels(2, 2, std::vector<uint32_t>(4, 0xFF00FF00u));
    auto placeholder = ui::Image::named("DefaultImg");

    auto cell = LimitBuyCollectionViewCell::make();
    cell->loadCellData(row("A", "goods/apple.jpg"));
    answer("goods/apple.jpg", apple);
    EXPECT_TRUE(cell->picture()->image() == apple);

    struct Case {
        const char* what;
        const char* path;
        std::optional<ui::Image> arrives;
        ui::Image shown;
    };
    // An empty ui::Image stands for a failed load, after which the placeholder must remain.
    const Case cases[] {
        { "its own picture still on the way", "goods/cherry.jpg", std::nullopt, placeholder },
        { "its own picture arrives", "goods/cherry.jpg", cherry, cherry },
        { "its own picture fails", "goods/missing.jpg", ui::Image(), placeholder },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from row A's picture being shown, then reuses the cell for row B.
        cell->loadCellData(row("A", "goods/apple.jpg"));
        answer("goods/apple.jpg", apple);
        ASSERT_TRUE(cell->picture()->image() == apple);
        cell->prepareForReuse();
        cell->loadCellData(row("B", c.path));
        if (c.arrives)
            answer(c.path, *c.arrives);
        // Pixels are compared because the placeholder and the failure case can only be told apart
        // by content.
        EXPECT_EQ(cell->picture()->image().pixels(), c.shown.pixels());
    }
    // The first row asked again, then the cell taken for the second before the first answer came.
    cell->loadCellData(row("A", "goods/apple.jpg"));
    cell->loadCellData(row("B", "goods/cherry.jpg"));
    answer("goods/apple.jpg", apple);
    EXPECT_EQ(cell->picture()->image().pixels(), placeholder.pixels());
    // Restores the default loader so later tests fetch pictures normally.
    ui::ImageView::setURLLoader({}, {});
}

}
