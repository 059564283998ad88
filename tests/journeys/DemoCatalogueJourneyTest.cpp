/*
 * Journey tests that walk the demo data from one page to the page it leads to and check that names
 * and counts agree between them. The fixture keeps the navigation stack each test opens.
 * `top<Page>()` casts the stack's top controller to the expected page type and yields null for any
 * other page, so each ASSERT_TRUE after a navigation also checks where the tap led. Every
 * navigation is followed by settle() before the new page is read. Each loop pops back to a
 * remembered controller, so the next pass starts from the same page.
 */
#include "home/tab/HomeViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "neighbourhood/business/BusinessDetailViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateViewController.h"
#include "neighbourhood/business/SurroundBusinessViewController.h"
#include "orders/PersonalCenterMyOrderCommodityDetailCell.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "server/BusinessService.h"
#include "tests/journeys/SignedInJourney.h"

namespace {

using namespace journeytest;

// The demo data agrees with itself: what one page says of a goods or a business, the page it leads to shows.
class DemoCatalogueJourney : public SignedInJourney {
protected:
    // Set by each test before top() is used; top() dereferences it without checking.
    std::shared_ptr<ui::NavigationController> stack;

    template<class Page> std::shared_ptr<Page> top() const
    {
        return std::dynamic_pointer_cast<Page>(stack->topViewController());
    }
};

// Every goods line of the demo resident's goods orders opens its goods in the catalogue, under the name the
// line shows, with a price.
TEST_F(DemoCatalogueJourney, EveryGoodsLineOfTheDemoOrdersOpensItsGoods)
{
    launch();
    stack = openMeTab();
    ASSERT_TRUE(stack);
    auto root = stack->topViewController();
    size_t lines = 0;
    for (int number = 1; number <= 12; ++number) {
        // Pads the number to two digits, so number 1 gives "O3001" and number 12 gives "O3012".
        auto orderId = "O30" + std::string(number < 10 ? "0" : "") + std::to_string(number);
        SCOPED_TRACE(orderId);
        auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
        detail->setOrderId(orderId, 0);
        stack->pushViewController(detail, false);
        settle();
        // Only section 0 is walked. ASSERT_GT requires every one of the twelve orders to have at
        // least one goods line.
        auto rows = detail->table()->numberOfRowsInSection(0);
        ASSERT_GT(rows, 0);
        for (int row = 0; row < rows; ++row) {
            auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderCommodityDetailCell>(
                detail->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
            ASSERT_TRUE(cell);
            // The line's name is read before it is tapped, so the goods page is compared with what
            // the order line showed.
            auto name = cell->service()->text();
            SCOPED_TRACE(name);
            detail->didSelectRowAtIndexPath(*detail->table(), ui::IndexPath::forRow(row, 0));
            settle();
            auto goods = top<WaresDetailViewController>();
            ASSERT_TRUE(goods);
            ASSERT_TRUE(goods->waresDetail());
            EXPECT_EQ(goods->waresDetail()->goodsName.value_or(""), name) << goods->waresId();
            // The goods page must show a real price rather than the "no quote" placeholder text.
            EXPECT_NE(goods->currentPrice()->text(), "￥暂无报价");
            if (orderId == "O3012" && row == 1)
                harness.snapshot("journey-order-line-goods");
            // Returns to the order page so the next row is selected from the same table.
            stack->popToViewController(detail.get(), false);
            settle();
            ++lines;
        }
        stack->popToViewController(root.get(), false);
        settle();
    }
    // Twelve orders give fourteen lines in all, so some orders hold more than one. O3012 has at
    // least two, since its row 1 is snapshotted.
    EXPECT_EQ(lines, 14u);
}

// Every business near the estate says as many reviews, in the list and on its page, as its review page lists.
TEST_F(DemoCatalogueJourney, EveryBusinessCountsTheReviewsItLists)
{
    launch();
    settle();
    stack = std::dynamic_pointer_cast<ui::NavigationController>(shell()->selectedViewController());
    ASSERT_TRUE(stack);
    auto home = top<HomeViewController>();
    ASSERT_TRUE(home);
    // Header index 4 must lead to the nearby-business list; the ASSERT below checks this.
    home->sellersHeaderClick(4);
    settle();
    auto list = top<SurroundBusinessViewController>();
    ASSERT_TRUE(list);
    // The businesses are copied here, so indexes stay valid while the loop pushes and pops pages.
    auto businesses = list->businessArray();
    ASSERT_GE(businesses.size(), 3u);
    for (size_t index = 0; index < businesses.size(); ++index) {
        auto& business = businesses[index];
        auto id = business.businessId.value_or("");
        SCOPED_TRACE(id);
        // The stub service's own store of reviews is the reference count that every displayed
        // count is compared against.
        auto kept = services.module<operatorstub::BusinessService>().reviewsOf(id).size();
        auto said = business.reviewNumber.value_or("");
        // A business whose list entry gives no count is not checked in the list.
        if (!said.empty()) {
            EXPECT_EQ(said, std::to_string(kept)) << "the list's count";
        }

        list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(static_cast<int>(index), 0));
        settle();
        auto detail = top<BusinessDetailViewController>();
        ASSERT_TRUE(detail);
        auto caption = detail->userAssess()->text();
        // A bare caption without a count is accepted. Otherwise 3 stored reviews must read
        // "用户评价(3条)".
        if (caption != "用户评价") {
            EXPECT_EQ(caption, "用户评价(" + std::to_string(kept) + "条)");
        }
        if (id == "S03")
            harness.snapshot("journey-business-review-count");

        detail->clickUserEvaluate();
        settle();
        auto reviews = top<BusinessUserEvaluateViewController>();
        ASSERT_TRUE(reviews);
        // Calls loadMore until a call adds nothing, for example 10, then 13, then 13 again. If the
        // first page is empty, the loop never runs.
        for (size_t shown = 0; shown != reviews->reviewsData().size();) {
            shown = reviews->reviewsData().size();
            reviews->loadMore();
            settle();
        }
        EXPECT_EQ(reviews->reviewsData().size(), kept) << "the reviews listed";
        // The caption must also agree with the number of reviews actually listed, not only with
        // the stored count.
        if (caption != "用户评价") {
            EXPECT_EQ(caption, "用户评价(" + std::to_string(reviews->reviewsData().size()) + "条)");
        }
        // Returns to the list so that the next index selects the next business.
        stack->popToViewController(list.get(), false);
        settle();
    }
}

}
