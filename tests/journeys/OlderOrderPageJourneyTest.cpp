#include "app/DBOperation.h"
#include "app/ShopCartModel.h"
#include "boot/DemoScreens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/order/SubmitOrderViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "server/CartService.h"
#include "server/GoodsService.h"
#include "server/OrderService.h"
#include "server/StoreService.h"
#include "tests/journeys/FullStorage.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using operatorstub::StoreService;

// The older order page ("提交订单") as the demo opens it over the local cart: one each of 鲜牛奶 (¥12.50, its one
// special unit ¥9.90 still the resident's) and 红富士苹果 (¥29.80).
class OlderOrderPageJourney : public journeytest::SignedInJourney {
protected:
    void prepareServices() override { services.module<operatorstub::CartService>().setCart("1001", {}); }

    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        launch();
        settle();
        stack = openTab(0);
        ASSERT_TRUE(stack);
    }

    void TearDown() override
    {
        stack.reset();
        SignedInJourney::TearDown();
    }

    std::shared_ptr<SubmitOrderViewController> openOlderPage()
    {
        for (auto* goodsId : { "G1002", "G1004" }) {
            auto goods = services.module<operatorstub::GoodsService>().goodsFor(goodsId, "1001");
            EXPECT_TRUE(goods);
            if (!goods)
                return nullptr;
            Record record(goods->fields.begin(), goods->fields.end());
            record["projectId"] = foundation::UserDefaults::standard().string("projectId").value_or("");
            record["shopGoodsCount"] = "1";
            ShopCartModel line;
            line.initWithDictionary(record);
            EXPECT_TRUE(DBOperation::Instance().syncWaresDataFromServer(line));
        }
        std::shared_ptr<ui::ViewController> made;
        DemoScreens::open("submitOrder", [&](std::shared_ptr<ui::ViewController> screen) { made = std::move(screen); });
        EXPECT_TRUE(harness.runUntil([&] { return made != nullptr; }));
        if (!made)
            return nullptr;
        stack->pushViewController(made, false);
        settle();
        return std::dynamic_pointer_cast<SubmitOrderViewController>(stack->topViewController());
    }

    static std::vector<std::string> names(const SubmitOrderViewController& page)
    {
        std::vector<std::string> found;
        for (auto& line : page.cartArray())
            found.push_back(line->wsName().value_or(""));
        std::sort(found.begin(), found.end());
        return found;
    }

    // The operator's goods orders of the resident.
    std::vector<operatorstub::OrderService::Order> goodsOrders()
    {
        std::vector<operatorstub::OrderService::Order> found;
        for (auto& order : services.module<operatorstub::OrderService>().orders()) {
            if (order.owner == "1001" && !order.service && order.fields.count("orderId")
                && order.fields.at("orderId").starts_with("OG"))
                found.push_back(order);
        }
        return found;
    }

    std::shared_ptr<ui::NavigationController> stack;
};

// The page shows what the order is made for: the milk's special unit is priced as the confirm-order page prices it,
// in the amount shown, in the order sent, and in the order the operator makes (which the pay page asks).
TEST_F(OlderOrderPageJourney, TheOrderIsMadeForTheAmountThePageShows)
{
    auto page = openOlderPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(names(*page), (std::vector<std::string> { "红富士苹果", "鲜牛奶" }));
    EXPECT_EQ(page->totalMoneyLabel()->text(), "39.70");
    EXPECT_EQ(page->waresMoneyLabel()->text(), "39.70");
    harness.snapshot("journey-older-order-page-special-price");

    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<CommitResultViewController>(stack->topViewController()));
    auto sent = server.requestsTo(StoreService::kUploadGoodsOrderPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().param("totalMoney"), "39.70");
    auto orders = goodsOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.front().fields.at("money"), "39.70") << "the amount its payment asks";
    EXPECT_NE(orders.front().fields.at("materials").find("鲜牛奶:12.50:1:9.90"), std::string::npos)
        << orders.front().fields.at("materials");
    auto milk = services.module<operatorstub::GoodsService>().goodsFor("G1002", "1001");
    ASSERT_TRUE(milk);
    EXPECT_EQ(milk->field("specialOfferBuy"), "1") << "the special unit is the resident's no more";
}

// On a full storage the page sends nothing: the lines it would order could not leave the cart, and would be ordered
// again. Once space is freed the same tap orders them, once.
TEST_F(OlderOrderPageJourney, OnAFullDiskNothingIsOrdered)
{
    auto page = openOlderPage();
    ASSERT_TRUE(page);
    std::string why;
    auto storage = journeytest::FullStorage::fill(journeytest::FullStorage::Disk::WriteFaults, why);
    ASSERT_TRUE(storage) << why;
    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(toastText(), "手机存储空间已满，请清理后重试");
    EXPECT_TRUE(server.requestsTo(StoreService::kUploadGoodsOrderPath).empty()) << "no order sent";
    EXPECT_EQ(stack->topViewController(), page);
    EXPECT_TRUE(goodsOrders().empty());
    harness.snapshot("journey-older-order-page-disk-full");

    storage->free();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(server.requestsTo(StoreService::kUploadGoodsOrderPath).size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<CommitResultViewController>(stack->topViewController()));
    EXPECT_EQ(goodsOrders().size(), 1u);
    EXPECT_TRUE(DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0).empty())
        << "the ordered lines left the cart";
}

}
