#include "app/CartBottomBar.h"
#include "app/DBOperation.h"
#include "app/RequestFailure.h"
#include "app/Screens.h"
#include "checkout/cart/CartCountButton.h"
#include "checkout/cart/ShoppingCartHeaderView.h"
#include "checkout/cart/ShoppingCartTableViewCell.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "server/CartService.h"
#include "tests/journeys/CartPage.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace {

using namespace journeytest;
using Line = operatorstub::CartService::Line;

// The resident's cart with two sellers: rice and milk (a special offer) of 邻家生鲜, the cleaning set of 安心家政.
class ShoppingCartJourney : public CartPageJourney {
protected:
    void prepareServices() override
    {
        services.module<operatorstub::CartService>().setCart("1001",
            { Line { "7", "G1003", "标准", 1, {} }, Line { "7", "G1001", "5kg", 2, {} },
                Line { "7", "G1002", "1L", 1, {} }, Line { "7", "G1002", "2L", 1, {} } });
    }

    // From the personal centre's cart row, the app just started.
    std::shared_ptr<ShoppingCartViewController> openCart()
    {
        launch();
        return CartPageJourney::openCart();
    }

    std::vector<std::string> serverCart()
    {
        std::vector<std::string> lines;
        for (auto& each : services.module<operatorstub::CartService>().cartOf("1001"))
            lines.push_back(each.goodsId + "/" + each.style + "/" + std::to_string(each.count));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static std::vector<std::string> localCart()
    {
        std::vector<std::string> lines;
        for (auto& each : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0))
            lines.push_back(each->wsId().value_or("") + "/" + each->waresStyle().value_or("") + "/"
                + std::to_string(each->count()));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static int sectionOf(const ShoppingCartViewController& cart, const std::string& sellerId)
    {
        auto& sections = cart.cartGoodsArray();
        for (size_t s = 0; s < sections.size(); ++s) {
            if (sections[s].front()->sellerId() == sellerId)
                return static_cast<int>(s);
        }
        return -1;
    }
    std::shared_ptr<ShoppingCartTableViewCell> row(
        ShoppingCartViewController& cart, const std::string& goodsId, const std::string& style)
    {
        return cartRow(cart, *app->window(), goodsId, style);
    }

    static std::vector<std::string> pageLines(const ShoppingCartViewController& cart) { return cartPageLines(cart); }

    // The page's lines in the order shown: goods id, style, count, and a tick mark.
    static std::vector<std::string> shownLines(const ShoppingCartViewController& cart)
    {
        std::vector<std::string> lines;
        for (auto& section : cart.cartGoodsArray()) {
            for (auto& line : section)
                lines.push_back(line->wsId().value_or("") + "/" + line->waresStyle().value_or("") + "/"
                    + std::to_string(line->count()) + (line->isSelected() ? "/ticked" : ""));
        }
        return lines;
    }

    // A goods page over the cart, its style chosen and one unit added; then back to the cart.
    void addOnGoodsPage(
        ShoppingCartViewController& cart, std::shared_ptr<ui::ViewController> goods, const std::string& style)
    {
        auto stack = cart.navigationController();
        ASSERT_TRUE(stack);
        if (goods)
            stack->pushViewController(goods, false);
        settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<WaresDetailViewController>(stack->topViewController()));
        ASSERT_TRUE(harness.tapText(style));
        ASSERT_TRUE(harness.tapText("加入购物车"));
        settle();
        EXPECT_EQ(toastText(), "已添加到购物车");
        stack->popViewController(false);
        settle();
        ASSERT_EQ(stack->topViewController().get(), &cart);
    }
};

TEST_F(ShoppingCartJourney, TickChangeDeleteAndSettleAcrossTwoSellers)
{
    auto cart = openCart();
    ASSERT_TRUE(cart);
    ASSERT_EQ(cart->cartGoodsArray().size(), 2u);
    EXPECT_EQ(localCart(), serverCart());

    // Tick 邻家生鲜 by its header: the two lines of the special offer count it once.
    auto fresh = sectionOf(*cart, "S01");
    auto header = cart->tableView()->headerViewForSection(fresh);
    ASSERT_TRUE(header);
    ASSERT_TRUE(harness.tap(std::static_pointer_cast<ui::View>(
        std::dynamic_pointer_cast<ShoppingCartHeaderView>(header)->sectionCheckBox())));
    settle();
    EXPECT_EQ(cart->selectedCount(), 3);
    EXPECT_EQ(cart->totalValCents(), 2 * 3990 + 990 + 1250);

    // Plus on the rice: the server and the local table agree, and the total follows.
    auto rice = row(*cart, "G1001", "5kg");
    ASSERT_TRUE(rice);
    ASSERT_TRUE(harness.tap(rice->countBtn()->plusBtn()));
    settle();
    auto local = localCart();
    EXPECT_EQ(local, serverCart());
    EXPECT_NE(std::find(local.begin(), local.end(), "G1001/5kg/3"), local.end());
    EXPECT_EQ(cart->totalValCents(), 3 * 3990 + 990 + 1250);

    // Typing into the stepper, one key at a time: 0 is 1, a fourth digit after 999 puts 999 back, letters do
    // nothing; no quantity 0 ever reaches the server.
    rice = row(*cart, "G1001", "5kg");
    auto field = rice->countBtn()->countTextField();
    ASSERT_TRUE(harness.tap(field));
    struct Key {
        bool clearFirst;
        std::string key, shown;
    };
    std::vector<Key> keys { { true, "0", "1" }, { true, "9", "9" }, { false, "9", "99" }, { false, "9", "999" },
        { false, "9", "999" }, { false, "x", "999" } };
    for (auto& key : keys) {
        if (key.clearFirst)
            field->setText("");
        harness.type(key.key);
        settle();
        EXPECT_EQ(field->text(), key.shown) << key.key;
    }
    local = localCart();
    EXPECT_EQ(local, serverCart());
    EXPECT_NE(std::find(local.begin(), local.end(), "G1001/5kg/999"), local.end());
    for (auto& request : server.requestsTo("kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder"))
        EXPECT_NE(request.param("goodsNum"), std::optional<std::string>("0"));
    app->window()->endEditing(true);
    settle();

    // A scripted refusal: a toast, and the row shows the line's count again.
    services.module<operatorstub::CartService>().refuseSaves(true);
    auto cleaning = row(*cart, "G1003", "标准");
    ASSERT_TRUE(cleaning);
    ASSERT_TRUE(harness.tap(cleaning->countBtn()->plusBtn()));
    settle();
    EXPECT_EQ(toastText(), "商品信息不正确, 无法加入购物车");
    cleaning = row(*cart, "G1003", "标准");
    EXPECT_EQ(cleaning->countBtn()->countTextField()->text(), "1");
    services.module<operatorstub::CartService>().refuseSaves(false);

    // Delete all of 邻家生鲜 in edit mode.
    ASSERT_TRUE(harness.tap(cart->rightBarTitle()));
    ASSERT_TRUE(harness.tap(cart->carBar()->rightBtn()));
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    settle();
    EXPECT_EQ(localCart(), (std::vector<std::string> { "G1003/标准/1" }));
    EXPECT_EQ(serverCart(), (std::vector<std::string> { "G1003/标准/1" }));
    ASSERT_TRUE(harness.tap(cart->rightBarTitle()));

    // Settle what is left.
    ASSERT_TRUE(harness.tap(cart->allCheckBox()));
    ASSERT_TRUE(harness.tap(cart->carBar()->rightBtn()));
    settle();
    auto confirm
        = std::dynamic_pointer_cast<ConfirmOrderViewController>(cart->navigationController()->topViewController());
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->cartArray().size(), 1u);
    EXPECT_DOUBLE_EQ(confirm->totalVal(), 19.90);
}

// A deletion the operator did not take (its cart answered a 500, or anything but "1") is said, and the line stays
// on the page and in the phone's cart, as it does in the operator's; once the operator takes it, the line goes.
TEST_F(ShoppingCartJourney, ADeletionTheOperatorDidNotTakeIsSaidAndTheLineStays)
{
    auto cart = openCart();
    ASSERT_TRUE(cart);
    auto& store = services.module<operatorstub::CartService>();
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::string said;
    };
    const Case cases[] = {
        { "a 500",
            [&] {
                server.handle(
                    "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder", [](const operatorstub::RecordedRequest&) {
                        return operatorstub::Reply { 500, "text/plain", "Internal Server Error" };
                    });
            },
            kServiceFailureText },
        { "a refusal", [&] { store.refuseSaves(true); }, "删除失败，请稍后重试" },
    };
    auto tickCleaning = [&] {
        int section = -1;
        for (size_t s = 0; s < cart->cartGoodsArray().size(); ++s) {
            if (cart->cartGoodsArray()[s].front()->wsId() == "G1003")
                section = static_cast<int>(s);
        }
        ASSERT_GE(section, 0);
        auto header
            = std::dynamic_pointer_cast<ShoppingCartHeaderView>(cart->tableView()->headerViewForSection(section));
        ASSERT_TRUE(header);
        ASSERT_TRUE(harness.tap(std::static_pointer_cast<ui::View>(header->sectionCheckBox())));
        settle();
    };
    ASSERT_TRUE(harness.tap(cart->rightBarTitle()));
    for (auto& each : cases) {
        SCOPED_TRACE(each.name);
        each.breakIt();
        ASSERT_NO_FATAL_FAILURE(tickCleaning());
        ASSERT_TRUE(harness.tap(cart->carBar()->rightBtn()));
        ASSERT_TRUE(harness.pressAlertButton("确定"));
        settle();
        EXPECT_EQ(toastText(), each.said);
        auto shown = pageLines(*cart);
        EXPECT_NE(std::find(shown.begin(), shown.end(), "G1003/标准/1"), shown.end()) << "the line stays on the page";
        auto local = localCart();
        EXPECT_NE(std::find(local.begin(), local.end(), "G1003/标准/1"), local.end()) << "and in the phone's cart";
        EXPECT_EQ(local, serverCart());
        store.refuseSaves(false);
        services.install(server);
    }

    // The operator takes it: the line leaves the page and both carts.
    ASSERT_NO_FATAL_FAILURE(tickCleaning());
    ASSERT_TRUE(harness.tap(cart->carBar()->rightBtn()));
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    settle();
    auto shown = pageLines(*cart);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "G1003/标准/1"), shown.end());
    EXPECT_EQ(localCart(), serverCart());
    EXPECT_EQ(serverCart().size(), 3u);
}

// The cart page comes back from a goods page showing what was added there: one more unit of a line it shows, and a
// new line, newest first; the lines it showed keep their order and ticks, and the total follows the ticks.
TEST_F(ShoppingCartJourney, TheCartComingBackFromAGoodsPageShowsWhatWasAddedThere)
{
    auto cart = openCart();
    ASSERT_TRUE(cart);
    cart->sectionCheckBoxClicked(sectionOf(*cart, "S02"));
    auto before = shownLines(*cart);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(cart->totalValCents(), 1990);

    // The rice row opens its goods page: one more unit there.
    auto rice = row(*cart, "G1001", "5kg");
    ASSERT_TRUE(rice);
    int section = sectionOf(*cart, "S01");
    auto& lines = cart->cartGoodsArray()[static_cast<size_t>(section)];
    auto at = std::find_if(lines.begin(), lines.end(), [](auto& line) { return line->wsId() == "G1001"; });
    cart->didSelectRowAtIndexPath(*cart->tableView(), { section, static_cast<int>(at - lines.begin()) });
    ASSERT_NO_FATAL_FAILURE(addOnGoodsPage(*cart, nullptr, "5kg"));
    auto expected = before;
    std::replace(expected.begin(), expected.end(), std::string("G1001/5kg/2"), std::string("G1001/5kg/3"));
    EXPECT_EQ(shownLines(*cart), expected);
    rice = row(*cart, "G1001", "5kg");
    ASSERT_TRUE(rice);
    EXPECT_EQ(rice->countBtn()->countTextField()->text(), "3");

    // Apples, from another goods page: a new line, newest, unticked.
    ASSERT_NO_FATAL_FAILURE(addOnGoodsPage(
        *cart, Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", std::string("G1004")), "5斤"));
    expected.insert(expected.begin(), "G1004/5斤/1");
    EXPECT_EQ(shownLines(*cart), expected);
    EXPECT_EQ(cart->selectedCount(), 1);
    EXPECT_FALSE(cart->allCheckBox()->isSelected());
    EXPECT_EQ(cart->totalValCents(), 1990);
    EXPECT_EQ(cart->carBar()->leftLabel()->text(), "合计:￥19.90");
    EXPECT_EQ(localCart(), serverCart());
    harness.snapshot("journey-cart-back-from-goods");

    // Everything ticked settles, the new line with the rest: it is on the shelf and in stock, as its goods page said.
    cart->allCheckBtnClickHandler();
    EXPECT_EQ(cart->selectedCount(), 5);
    EXPECT_EQ(cart->totalValCents(), 2980 + 1990 + 3 * 3990 + 990 + 1250);
    cart->rightBtnClickHandler();
    settle();
    auto confirm
        = std::dynamic_pointer_cast<ConfirmOrderViewController>(cart->navigationController()->topViewController());
    ASSERT_TRUE(confirm) << toastText();
    EXPECT_EQ(confirm->cartArray().size(), 5u);
}

// A cart reply that fails (an empty reply, an error status, no reply at all) is said, and the page shows the lines
// the phone holds, never an empty cart; with no line at all it says that the cart could not be loaded, offers to
// load it again, and never that the cart is empty.
TEST_F(ShoppingCartJourney, AFailedCartReplyShowsTheLinesThePhoneHoldsAndSaysSo)
{
    const std::string detailPath = "kvtapp/rest/goodsModuleInfo/getShoppingsDetail";
    auto cart = openCart();
    ASSERT_TRUE(cart);
    auto held = localCart();
    ASSERT_EQ(held.size(), 4u);
    auto me = cart->navigationController();
    ASSERT_TRUE(me);
    // While the server's cart is asked for, the page shows the lines the phone holds, and no total without them.
    auto reopen = [&] {
        me->popViewController(false);
        settle();
        AppToast::shareInstance()->removeFromSuperview();
        EXPECT_TRUE(harness.tapText("购物车"));
        auto asking = std::dynamic_pointer_cast<ShoppingCartViewController>(me->topViewController());
        EXPECT_TRUE(asking);
        if (asking) {
            EXPECT_EQ(pageLines(*asking), localCart()) << "while asking";
            EXPECT_EQ(asking->cartBottomView()->isHidden(), localCart().empty()) << "while asking";
        }
        settle();
        return std::dynamic_pointer_cast<ShoppingCartViewController>(me->topViewController());
    };
    auto port = server.port();
    struct Case {
        const char* name;
        std::function<void()> fail;
        // The network's text when no reply came, the service's when it answered wrongly.
        const char* told;
    };
    const Case cases[] = {
        { "an empty reply",
            [&] {
                server.handle(detailPath, [](const operatorstub::RecordedRequest&) {
                    operatorstub::Reply reply;
                    reply.body.clear();
                    return reply;
                });
            },
            kServiceFailureText },
        { "a 500",
            [&] {
                server.handle(
                    detailPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500 }; });
            },
            kServiceFailureText },
        { "no reply", [&] { server.stop(); }, kNoNetworkText },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fail();
        cart = reopen();
        ASSERT_TRUE(cart);
        EXPECT_EQ(pageLines(*cart), held);
        EXPECT_EQ(toastText(), c.told);
        EXPECT_FALSE(cart->loadFailure());
        EXPECT_TRUE(cart->failureView()->isHidden());
        EXPECT_FALSE(cart->cartBottomView()->isHidden());
        EXPECT_FALSE(cart->allCheckBoxView()->isHidden());
    }
    harness.snapshot("journey-cart-reply-failed");

    // Nothing on the phone either: the failure, and a way to load again; not the empty cart's prompt.
    ASSERT_TRUE(DBOperation::Instance().deleteCartAllData());
    cart = reopen();
    ASSERT_TRUE(cart);
    EXPECT_TRUE(cart->cartGoodsArray().empty());
    EXPECT_EQ(toastText(), kNoNetworkText);
    EXPECT_EQ(cart->loadFailure(), std::optional<std::string>(kNoNetworkText));
    EXPECT_FALSE(cart->failureView()->isHidden());
    EXPECT_TRUE(harness.findByText(std::string("购物车未能加载：") + kNoNetworkText));
    EXPECT_TRUE(cart->cartBottomView()->isHidden()) << "no total of an unknown cart";
    harness.snapshot("journey-cart-nothing-loaded");

    // The operator answers again: loading again shows its lines.
    ASSERT_TRUE(server.start(port));
    server.handle(detailPath, [this](const operatorstub::RecordedRequest& request) {
        return services.module<operatorstub::CartService>().getShoppingsDetail(request);
    });
    ASSERT_TRUE(harness.tapText("重新加载"));
    settle();
    EXPECT_EQ(pageLines(*cart), held);
    EXPECT_FALSE(cart->loadFailure());
    EXPECT_TRUE(cart->failureView()->isHidden());
    EXPECT_FALSE(cart->cartBottomView()->isHidden());
}

// Keeps the operator from taking the first save of one count of a line until the test lets it go, so that it lands
// after the counts set after it.
class HeldCount {
public:
    explicit HeldCount(std::string count)
        : m_count(std::move(count))
    {
    }
    ~HeldCount() { release(); }

    // On the server's worker, before the save is taken. Bounded, so that a test that stops early never holds the
    // worker for good.
    void holdIfFirst(const operatorstub::RecordedRequest& request)
    {
        if (request.param("goodsNum") != m_count)
            return;
        std::unique_lock lock(m_mutex);
        if (m_arrived)
            return;
        m_arrived = true;
        m_released.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }
    bool arrived()
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }

private:
    std::string m_count;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_arrived { false };
    bool m_open { false };
};

// Counts set one after another, quicker than the operator answers, end at the last one in the operator's cart, on
// the page and in the phone's cart, even where the operator would take the first of them after the others. Typing
// is not held up by the page's overlay while a save is under way; the stepper's buttons are, so they are tapped as
// soon as the page takes a tap again.
TEST_F(ShoppingCartJourney, QuickCountChangesEndAtTheLastCountSet)
{
    const std::string savePath = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
    auto cart = openCart();
    ASSERT_TRUE(cart);
    struct Case {
        const char* name;
        std::string goodsId, style;
        std::function<void(ShoppingCartTableViewCell&)> change;
        // The count the change sends first, which the operator takes only once every later save was answered.
        std::optional<std::string> held;
        std::string last;
    };
    const Case cases[] = {
        { "125 typed into the rice's box over its 2", "G1001", "5kg",
            [&](ShoppingCartTableViewCell& line) {
                ASSERT_TRUE(harness.tap(line.countBtn()->countTextField()));
                ASSERT_TRUE(harness.deleteBackward()); // the box never goes empty: it shows 1
                ASSERT_TRUE(harness.type("25"));
            },
            "1", "125" },
        { "plus of the cleaning set tapped three times over its 1", "G1003", "标准",
            [&](ShoppingCartTableViewCell& line) {
                for (int i = 0; i < 3; ++i) {
                    ASSERT_TRUE(harness.tap(line.countBtn()->plusBtn()));
                    settle();
                }
            },
            std::nullopt, "4" },
    };
    auto& store = services.module<operatorstub::CartService>();
    for (auto& each : cases) {
        SCOPED_TRACE(each.name);
        auto held = std::make_shared<HeldCount>(each.held.value_or("none"));
        // Let go however the case ends: the server's handler keeps its own hold of it.
        struct LetGo {
            HeldCount& held;
            ~LetGo() { held.release(); }
        } letGo { *held };
        server.handle(savePath, [held, &store](const operatorstub::RecordedRequest& request) {
            held->holdIfFirst(request);
            return store.saveShoppingCartOrder(request);
        });
        auto line = row(*cart, each.goodsId, each.style);
        ASSERT_TRUE(line);
        ASSERT_NO_FATAL_FAILURE(each.change(*line));
        if (each.held) {
            // Every save sent but the held one has been answered, and its answer taken in, before the operator
            // takes the held one.
            EXPECT_TRUE(harness.runUntil([&] { return held->arrived() && net::HttpClient::inFlight() == 1; }));
            held->release();
        }
        settle();
        app->window()->endEditing(true);
        settle();

        auto saves = server.requestsTo(savePath);
        ASSERT_FALSE(saves.empty());
        EXPECT_EQ(saves.back().param("goodsNum"), std::optional<std::string>(each.last));
        auto expected = each.goodsId + "/" + each.style + "/" + each.last;
        auto onServer = serverCart();
        EXPECT_NE(std::find(onServer.begin(), onServer.end(), expected), onServer.end()) << "the operator's cart";
        EXPECT_EQ(localCart(), onServer) << "the phone's cart";
        auto shown = pageLines(*cart);
        EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end()) << "the page's line";
        line = row(*cart, each.goodsId, each.style);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->countBtn()->countTextField()->text(), each.last);
        cart->tableView()->reloadData();
        app->window()->layoutIfNeeded();
        line = row(*cart, each.goodsId, each.style);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->countBtn()->countTextField()->text(), each.last) << "the row drawn again";
        services.install(server);
        server.clearRequests();
    }
    harness.snapshot("journey-cart-quick-counts");
}

// An order page that opens the coupon picker, as the order pages do.
class CouponOpener : public BaseViewController {
public:
    std::string className() const override { return "CouponOpener"; }
    Coupon::List chosen;
};

TEST_F(ShoppingCartJourney, CouponPickerPricesEachKindAndHandsTheChoiceBack)
{
    launch();
    auto me = openMeTab();
    ASSERT_TRUE(me);
    auto opener = std::make_shared<CouponOpener>();
    me->pushViewController(opener, false);
    auto picker = std::make_shared<CouponSelectViewController>();
    picker->setGoodsId("G1001|G1002");
    picker->setSelectCouponsBlock([opener](const Coupon::List& coupons) { opener->chosen = coupons; });
    me->pushViewController(picker, false);
    settle();
    ASSERT_EQ(picker->couponDataArray().size(), 6u);

    // Each kind priced against 120.00 and against 10.00.
    std::vector<std::pair<int64_t, int64_t>> priced;
    for (auto& coupon : picker->couponDataArray())
        priced.emplace_back(
            coupon->getDiscountMoneyWithPriceCents(12000), coupon->getDiscountMoneyWithPriceCents(1000));
    EXPECT_EQ(priced,
        (std::vector<std::pair<int64_t, int64_t>> {
            { 2000, 0 }, { 1800, 0 }, { 3000, 0 }, { 0, 0 }, { 500, 500 }, { 800, 800 } }));

    // Tapping rows: a cash coupon, then a welfare coupon is refused together with it; welfare coupons alone go.
    auto tapRow = [&](int index) {
        picker->tableView()->scrollToRowAtIndexPath({ 0, index }, ui::TableViewScrollPosition::Middle, false);
        app->window()->layoutIfNeeded();
        ASSERT_TRUE(harness.tap(picker->tableView()->cellForRowAtIndexPath({ 0, index })));
        settle();
    };
    tapRow(0);
    tapRow(4);
    ASSERT_TRUE(harness.tap(picker->confirmBtn()));
    EXPECT_EQ(toastText(), CouponSelectViewController::MixedKindsMessage);
    tapRow(1); // another kind replaces the cash coupon; the welfare coupon stays
    EXPECT_EQ(picker->selectCoupons().size(), 2u);
    ASSERT_TRUE(harness.tap(picker->confirmBtn()));
    EXPECT_EQ(me->topViewController(), picker);

    auto again = std::make_shared<CouponSelectViewController>();
    again->setGoodsId("G1001");
    again->setSelectCouponsBlock([opener](const Coupon::List& coupons) { opener->chosen = coupons; });
    me->popViewController(false);
    me->pushViewController(again, false);
    settle();
    picker = again;
    tapRow(5);
    tapRow(4);
    ASSERT_TRUE(harness.tap(again->confirmBtn()));
    settle();
    EXPECT_EQ(me->topViewController(), opener);
    ASSERT_EQ(opener->chosen.size(), 2u);
    EXPECT_EQ(opener->chosen[0]->cpId(), "CP106");
    EXPECT_EQ(opener->chosen[1]->cpId(), "CP105");
}

}

namespace {

// A quick double tap on 立即结算: the first tap shows the order page, the second falls on that page while it comes
// in and acts on nothing there: no order is made, and the lines stay in the cart.
TEST_F(ShoppingCartJourney, ADoubleTapOnSettleShowsTheOrderPageAndMakesNoOrder)
{
    auto cart = openCart();
    ASSERT_TRUE(cart);
    ASSERT_TRUE(harness.tap(cart->allCheckBox()));
    settle();
    auto before = serverCart();
    auto stack = cart->navigationController();
    ASSERT_TRUE(stack);
    auto depth = stack->viewControllers().size();
    ASSERT_TRUE(harness.doubleTap(cart->carBar()->rightBtn(), [&] { settle(); }));
    settle();
    auto confirm = std::dynamic_pointer_cast<ConfirmOrderViewController>(stack->topViewController());
    ASSERT_TRUE(confirm) << stack->topViewController()->className();
    EXPECT_EQ(stack->viewControllers().size(), depth + 1) << "one page pushed";
    EXPECT_TRUE(server.requestsTo("kvtapp/rest/goodsModuleInfo/uploadOrderDetailForGoodsModel").empty())
        << "the second tap sent the order";
    EXPECT_EQ(serverCart(), before);
    EXPECT_EQ(localCart(), before);
}

}
