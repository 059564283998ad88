#include "app/DBOperation.h"
#include "app/Screens.h"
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
// special unit ¥9.90 still the resident's, which this page does not claim) and 红富士苹果 (¥29.80).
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

    // The operator makes the order, and its answer is lost on the way.
    void loseOrderReplies()
    {
        server.handle(StoreService::kUploadGoodsOrderPath, [this](const operatorstub::RecordedRequest& request) {
            auto reply = services.module<StoreService>().uploadGoodsOrder(request);
            reply.status = 502;
            reply.body.clear();
            return reply;
        });
    }
    void deliverOrderReplies()
    {
        server.handle(StoreService::kUploadGoodsOrderPath, [this](const operatorstub::RecordedRequest& request) {
            return services.module<StoreService>().uploadGoodsOrder(request);
        });
    }

    std::shared_ptr<ui::NavigationController> stack;
};

// The page shows what the order is made for, and the order speaks the operator's format: each line
// "wsId:currentPrice:count" and no other field, the amount the sum of price times count. The operator checks it
// line by line and makes the order for that amount; the milk's special unit stays the resident's.
TEST_F(OlderOrderPageJourney, TheOrderIsMadeForTheAmountThePageShows)
{
    auto page = openOlderPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(names(*page), (std::vector<std::string> { "红富士苹果", "鲜牛奶" }));
    EXPECT_EQ(page->totalMoneyLabel()->text(), "42.30");
    EXPECT_EQ(page->waresMoneyLabel()->text(), "42.30");
    harness.snapshot("journey-older-order-page-amount");

    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<CommitResultViewController>(stack->topViewController()));
    auto sent = server.requestsTo(StoreService::kUploadGoodsOrderPath);
    ASSERT_EQ(sent.size(), 1u);
    auto goodsIds = sent.front().param("goodsIds").value_or("");
    EXPECT_TRUE(goodsIds == "G1002:12.50:1,G1004:29.80:1" || goodsIds == "G1004:29.80:1,G1002:12.50:1") << goodsIds;
    EXPECT_EQ(sent.front().param("totalMoney"), "42.30");
    auto orders = goodsOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.front().fields.at("money"), "42.30") << "the amount its payment asks";
    auto milk = services.module<operatorstub::GoodsService>().goodsFor("G1002", "1001");
    ASSERT_TRUE(milk);
    EXPECT_EQ(milk->field("specialOfferBuy"), "0") << "the special unit is still the resident's";
}

// The order's reply is lost (the operator made it, the answer never came): the page says so and keeps the order
// as it was sent. A tap again sends that same order under its order id, which the operator answers as made: one
// order, the result page, and the ordered lines gone from the cart.
TEST_F(OlderOrderPageJourney, ATapAgainAfterALostReplySendsTheSameOrder)
{
    auto page = openOlderPage();
    ASSERT_TRUE(page);
    server.clearRequests();
    loseOrderReplies();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_FALSE(toastText().empty()) << "the failure is said";
    EXPECT_EQ(stack->topViewController(), page);
    ASSERT_EQ(goodsOrders().size(), 1u) << "the operator made the order";
    auto first = server.requestsTo(StoreService::kUploadGoodsOrderPath);
    ASSERT_EQ(first.size(), 1u);

    deliverOrderReplies();
    server.clearRequests();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto again = server.requestsTo(StoreService::kUploadGoodsOrderPath);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front().params, first.front().params) << "the same order, under the same id";
    EXPECT_NE(toastText(), "订单提交失败");
    EXPECT_TRUE(std::dynamic_pointer_cast<CommitResultViewController>(stack->topViewController()));
    EXPECT_EQ(goodsOrders().size(), 1u) << "one order";
    EXPECT_TRUE(DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0).empty())
        << "the ordered lines left the cart";
    harness.snapshot("journey-older-order-page-tap-again");
}

// The page was left while the order's answer had not come: the kept order is sent again by itself (as at the
// app's next start), answered as made, and its lines leave the cart; nothing is ordered twice.
TEST_F(OlderOrderPageJourney, AKeptOrderLeftUnansweredIsSettledAndItsLinesLeaveTheCart)
{
    auto page = openOlderPage();
    ASSERT_TRUE(page);
    loseOrderReplies();
    page->submitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    ASSERT_EQ(goodsOrders().size(), 1u);
    stack->popToRootViewController(false);
    page.reset();
    settle();
    ASSERT_EQ(DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0).size(), 2u);

    deliverOrderReplies();
    server.clearRequests();
    Screens::shared().settleOrderSubmission();
    settle();
    EXPECT_EQ(server.requestsTo(StoreService::kUploadGoodsOrderPath).size(), 1u);
    EXPECT_EQ(goodsOrders().size(), 1u) << "one order";
    EXPECT_TRUE(DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0).empty())
        << "the ordered lines left the cart";

    // Answered, it is kept no more: the next start sends nothing.
    server.clearRequests();
    Screens::shared().settleOrderSubmission();
    settle();
    EXPECT_TRUE(server.requestsTo(StoreService::kUploadGoodsOrderPath).empty());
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
