/*
 * Runs on the SignedInJourney fixture: launches the app, opens the first tab and pushes the shop
 * page that the demo builds by the name "nearShop". It checks the first page of discounts against
 * the goods catalogue module, switches the supermarket and nearby tabs by tapping them, then buys
 * one discount and checks the cart module for it. The helpers turn page and cart state into string
 * lists so expectations compare whole lists.
 */
#include "boot/DemoScreens.h"
#include "mall/stores/EverydayDiscountTableViewCell.h"
#include "mall/stores/NearShopViewController.h"
#include "platform/ui/Button.h"
#include "server/CartService.h"
#include "server/GoodsService.h"
#include "tests/journeys/SignedInJourney.h"

#include <optional>
#include <string>
#include <vector>

namespace journeytest {
namespace {

    // The neighbourhood shop as the demo opens it by name, against the stand-in as the demo puts it together.
    class NeighbourhoodShopJourney : public SignedInJourney {
    protected:
        std::shared_ptr<NearShopViewController> openShop(const std::shared_ptr<ui::NavigationController>& stack)
        {
            // Null if that name yields no page or one of another type; the page is pushed only
            // when the cast succeeds.
            auto page = std::dynamic_pointer_cast<NearShopViewController>(openedByName("nearShop"));
            if (page) {
                stack->pushViewController(page, false);
                settle();
            }
            return page;
        }

        // A seller with no name gives "", so lists still compare position by position.
        static std::vector<std::string> names(const std::vector<SurroundBusinessModel>& sellers)
        {
            std::vector<std::string> found;
            for (auto& seller : sellers)
                found.push_back(seller.businessName.value_or(""));
            return found;
        }

        // Reads the cart of user "1001" from the cart module as "projectId/goodsId/count" strings,
        // e.g. "7/G1/1".
        std::vector<std::string> operatorCart()
        {
            std::vector<std::string> lines;
            for (auto& line : services.module<operatorstub::CartService>().cartOf("1001"))
                lines.push_back(line.projectId + "/" + line.goodsId + "/" + std::to_string(line.count));
            return lines;
        }
    };

    TEST_F(NeighbourhoodShopJourney, DiscountsGoIntoTheCartAndTheSupermarketTabListsOnlySupermarkets)
    {
        launch();
        auto stack = openTab(0);
        ASSERT_TRUE(stack);
        auto page = openShop(stack);
        ASSERT_TRUE(page);

        // 每日特惠: a first page of the shop's goods, each a goods of the mall's catalogue on its shelf.
        auto& catalogue = services.module<operatorstub::GoodsService>();
        // The first page holds exactly one page size of discounts.
        EXPECT_EQ(page->everydayDiscountArray().size(), static_cast<size_t>(NearShopViewController::kPerSize));
        for (auto& goods : page->everydayDiscountArray()) {
            // A goods without an id is looked up as "" and fails the assertion below.
            auto found = catalogue.goods(goods.goodsId.value_or(""));
            ASSERT_TRUE(found) << goods.goodsId.value_or("(no id)");
            EXPECT_EQ(found->field("moduleType"), "1") << found->field("goodsId");
            EXPECT_EQ(found->field("isPutGoods"), "1") << found->field("goodsId");
        }
        harness.snapshot("journey-near-shop-discounts");

        // 生活超市: the estate's supermarkets only, none of its other sellers; 附近精选: the other sellers.
        EXPECT_TRUE(harness.tap(page->lifeSupermarket()));
        settle();
        EXPECT_EQ(names(page->lifeSupermarketArray()), (std::vector<std::string> { "邻家生活超市", "百货小铺便利店" }));
        // The table's first section follows the tab: two rows for the two supermarkets.
        EXPECT_EQ(page->numberOfRowsInSection(*page->tableView(), 0), 2);
        harness.snapshot("journey-near-shop-supermarkets");
        EXPECT_TRUE(harness.tap(page->nearbyChoice()));
        settle();
        EXPECT_EQ(
            names(page->surroundChoiceArray()), (std::vector<std::string> { "邻家生鲜", "洁净家政服务", "街角咖啡" }));

        // 立即抢购 on the first discount not in the resident's cart yet puts it in the cart at the operator (one
        // unit) and opens the cart.
        EXPECT_TRUE(harness.tap(page->everydayDisCount()));
        settle();
        auto before = operatorCart();
        auto inCart
            = [](const std::vector<std::string>& lines, const std::string& goodsId) -> std::optional<std::string> {
            // The trailing slash keeps goods "G1" from matching a line for "G10"; the returned
            // text is the count.
            auto line = "7/" + goodsId + "/";
            for (auto& each : lines) {
                if (each.starts_with(line))
                    return each.substr(line.size());
            }
            return std::nullopt;
        };
        std::optional<int> row;
        // Takes the first discount not yet in the cart, so a purchase must show a count of exactly
        // "1" rather than a raised count.
        for (size_t i = 0; i < page->everydayDiscountArray().size() && !row; ++i) {
            if (!inCart(before, page->everydayDiscountArray()[i].goodsId.value_or("")))
                row = static_cast<int>(i);
        }
        ASSERT_TRUE(row) << "a discount that is not in the cart";
        auto goodsId = page->everydayDiscountArray()[static_cast<size_t>(*row)].goodsId.value_or("");
        // Row i of the discount list is row i of section 0 in the table.
        auto cell = std::dynamic_pointer_cast<EverydayDiscountTableViewCell>(
            page->tableView()->cellForRowAtIndexPath({ 0, *row }));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->buyNow()->title(ui::Normal), "立即抢购");
        EXPECT_TRUE(harness.tap(cell->buyNow()));
        settle();
        ASSERT_TRUE(stack->topViewController());
        // Buying opens the cart on top of the same stack.
        EXPECT_EQ(stack->topViewController()->className(), "ShoppingCartViewController");
        EXPECT_EQ(inCart(operatorCart(), goodsId), "1") << goodsId << " is in the operator's cart";
        harness.snapshot("journey-near-shop-cart");
    }

}
}
