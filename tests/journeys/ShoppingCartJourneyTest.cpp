#include "app/CartBottomBar.h"
#include "app/DBOperation.h"
#include "checkout/cart/CartCountButton.h"
#include "checkout/cart/ShoppingCartHeaderView.h"
#include "checkout/cart/ShoppingCartTableViewCell.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "server/CartService.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>

namespace {

using namespace journeytest;
using Line = operatorstub::CartService::Line;

// The resident's cart with two sellers: rice and milk (a special offer) of 邻家生鲜, the cleaning set of 安心家政.
class ShoppingCartJourney : public SignedInJourney {
protected:
    void prepareServices() override
    {
        services.module<operatorstub::CartService>().setCart("1001",
            { Line { "7", "G1003", "标准", 1, {} }, Line { "7", "G1001", "5kg", 2, {} }, Line { "7", "G1002", "1L", 1, {} },
                Line { "7", "G1002", "2L", 1, {} } });
    }

    // From the personal centre's cart row.
    std::shared_ptr<ShoppingCartViewController> openCart()
    {
        launch();
        auto me = openMeTab();
        EXPECT_TRUE(me);
        if (!me)
            return nullptr;
        EXPECT_TRUE(harness.tapText("购物车"));
        settle();
        auto cart = std::dynamic_pointer_cast<ShoppingCartViewController>(me->topViewController());
        EXPECT_TRUE(cart);
        return cart;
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
    std::shared_ptr<ShoppingCartTableViewCell> row(ShoppingCartViewController& cart, const std::string& goodsId,
        const std::string& style)
    {
        auto& sections = cart.cartGoodsArray();
        for (size_t s = 0; s < sections.size(); ++s) {
            for (size_t r = 0; r < sections[s].size(); ++r) {
                if (sections[s][r]->wsId() == goodsId && sections[s][r]->waresStyle() == style) {
                    cart.tableView()->scrollToRowAtIndexPath(
                        { static_cast<int>(s), static_cast<int>(r) }, ui::TableViewScrollPosition::Middle, false);
                    app->window()->layoutIfNeeded();
                    return std::dynamic_pointer_cast<ShoppingCartTableViewCell>(
                        cart.tableView()->cellForRowAtIndexPath({ static_cast<int>(s), static_cast<int>(r) }));
                }
            }
        }
        return nullptr;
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
    auto confirm = std::dynamic_pointer_cast<ConfirmOrderViewController>(cart->navigationController()->topViewController());
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->cartArray().size(), 1u);
    EXPECT_DOUBLE_EQ(confirm->totalVal(), 19.90);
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
        priced.emplace_back(coupon->getDiscountMoneyWithPriceCents(12000), coupon->getDiscountMoneyWithPriceCents(1000));
    EXPECT_EQ(priced, (std::vector<std::pair<int64_t, int64_t>> {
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
