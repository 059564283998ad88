#include "orders/PersonalCenterMyOrderCouponDetailCell.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/PersonalCenterMyOrderFooterView.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "orders/comments/PersonalCenterArbitrateViewController.h"
#include "orders/comments/PersonalCenterCommodityCommentViewController.h"
#include "orders/comments/PersonalCenterMyOrderCommentTableViewCell.h"
#include "orders/comments/PersonalCenterMyOrderCommentViewController.h"
#include "orders/records/CommodityOrderListModel.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "server/OrderDetailService.h"
#include "server/OrderService.h"
#include "server/SuggestionService.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

#include <atomic>
#include <variant>

namespace {

using operatorstub::OrderDetailService;
using operatorstub::OrderService;
using operatorstub::RecordedRequest;
using operatorstub::Reply;

// Where each photo's file is sent before it is registered; the comment test counts these requests,
// two photos plus the refused one sent again.
constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";
// Where an uploaded file is registered; the comment test puts its own handler here so one
// registration is refused.
constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";

// The demo resident with a finished goods order still to comment on and a paid group-buy order of four tickets,
// both newest, opens them from the personal centre.
class OrderDetailJourney : public journeytest::SignedInJourney {
protected:
    // Runs before the app is launched, so both orders are there when the order list first loads.
    void prepareServices() override
    {
        auto& orders = services.module<OrderService>();
        OrderService::Order goods;
        goods.owner = "1001";
        // The goods order is finished and has reviews "0", so the list offers "评价"; its money
        // 25.60 is the 12.80 apple times 2 in its materials.
        goods.fields = { { "orderId", "J1" }, { "orderNum", "20261213120000001" }, { "state", "已完成" },
            { "stateId", "5" }, { "payment", "0" }, { "ifPay", "1" }, { "asState", "0" }, { "money", "25.60" },
            { "sendMoney", "0.00" }, { "sellerId", "S1" }, { "sellerName", "阳光生鲜" },
            { "materials", "红富士苹果:12.80:2" }, { "goodsIds", "G1005:2:0:12.80" }, { "reviews", "0" },
            { "moduleType", "1" } };
        orders.addOrder(goods);
        OrderService::Order groupBuy;
        groupBuy.owner = "1001";
        groupBuy.groupBuy = true;
        // Four tickets with statuses 0, 1, 0, 3, which the refund test expects shown as 未使用, 已使用,
        // 未使用, 退款中, with a checkbox on the first and third only.
        groupBuy.fields = { { "orderId", "JT1" }, { "orderNum", "20261213120000002" }, { "gbTitle", "双人火锅套餐" },
            { "orderStatus", "3" }, { "totalMoney", "100.00" }, { "payMoney", "100.00" }, { "couponsMoney", "" },
            { "quantity", "4" },
            { "gbTickets",
                "[{ticketId:71,ticketNo:90001,ticketStatus:0},{ticketId:72,ticketNo:90002,ticketStatus:1},"
                "{ticketId:73,ticketNo:90003,ticketStatus:0},{ticketId:74,ticketNo:90004,ticketStatus:3}]" } };
        orders.addOrder(groupBuy);
    }

    void TearDown() override
    {
        // Drops the fixture's hold on the navigation stack before the base teardown runs.
        me.reset();
        SignedInJourney::TearDown();
    }

    // Launches the app and opens the "我" tab; false when the tab's stack cannot be had, and every
    // later helper reads `me`.
    bool openTheCentre()
    {
        launch();
        me = openMeTab();
        return me != nullptr;
    }

    // "实物订单" from the personal centre.
    std::shared_ptr<PersonalCenterMyOrderViewController> openTheGoodsOrders()
    {
        // Null when the centre did not open or no "实物订单" text could be tapped; callers assert on
        // the result.
        if (!openTheCentre() || !harness.tapText("实物订单"))
            return nullptr;
        settle();
        return top<PersonalCenterMyOrderViewController>();
    }

    // Null when `me`'s top page is of another type, so an assertion on it also checks which page
    // is showing; `me` must already be set.
    template<class Page>
    std::shared_ptr<Page> top() const
    {
        return std::dynamic_pointer_cast<Page>(me->topViewController());
    }

    // The overlay of the last request stays a moment over the page; taps wait for it.
    bool tapWhenFree(const std::shared_ptr<ui::View>& view)
    {
        // Moves the harness clock forward by one and lets pending work settle before the tap.
        harness.advanceClock(1);
        settle();
        return harness.tap(view);
    }

    std::shared_ptr<ui::NavigationController> me;
};

TEST_F(OrderDetailJourney, AFinishedOrderIsCommentedWithTwoPhotosAfterARefusedRegistration)
{
    auto orders = openTheGoodsOrders();
    ASSERT_TRUE(orders);
    // The footer of section 0 holds the action buttons of the first order listed; hidden buttons
    // and those titled otherwise are skipped, and the last visible "评价" is kept.
    auto footer
        = std::dynamic_pointer_cast<PersonalCenterMyOrderFooterView>(orders->tableView()->footerViewForSection(0));
    ASSERT_TRUE(footer);
    std::shared_ptr<ui::Button> commentAction;
    for (auto& button : footer->buttons()) {
        if (!button->isHidden() && button->title(ui::Normal) == "评价")
            commentAction = button;
    }
    ASSERT_TRUE(commentAction) << "the finished order offers a comment";
    ASSERT_TRUE(tapWhenFree(commentAction));
    settle();

    auto list = top<PersonalCenterMyOrderCommentViewController>();
    ASSERT_TRUE(list);
    auto row = std::dynamic_pointer_cast<PersonalCenterMyOrderCommentTableViewCell>(
        list->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->commentBtn()->title(ui::Normal), "评价");
    ASSERT_TRUE(tapWhenFree(row->commentBtn()));
    settle();

    auto editor = top<PersonalCenterCommodityCommentViewController>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(harness.tap(editor->remark()));
    ASSERT_TRUE(harness.type("苹果很脆，很新鲜"));
    editor->remark()->resignFirstResponder();
    // Each pass fills the next picture slot, 1 then 2, from the album, with photos 80 and then 90
    // wide by 60 high.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(harness.tap(editor->img(i + 1)));
        ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
        auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(editor->presentedViewController());
        ASSERT_TRUE(picker);
        picker->pick(phototest::quarteredPhoto(80 + 10 * i, 60));
        settle();
    }
    EXPECT_EQ(editor->picCount(), 2);
    // With two photos taken, slot 3 shows the add picture.
    EXPECT_FALSE(editor->img(3)->isHidden()) << "the add picture after two photos";
    harness.snapshot("journey-order-comment-filled-in");

    // The operator refuses the second photo's registration once.
    auto& files = services.module<operatorstub::SuggestionService>();
    // The count sits in a shared atomic so the handler the server keeps can count its calls: call
    // 2 gets an XML "0" answer instead of a registration, and every other call goes to the
    // suggestion service.
    auto registrations = std::make_shared<std::atomic<int>>(0);
    server.handle(kRegisterPath, [this, &files, registrations](const RecordedRequest& request) {
        if (++*registrations == 2)
            return Reply { .body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><string>0</string>" };
        return files.uploadCrmFiles(server, request);
    });
    server.clearRequests();
    ASSERT_TRUE(tapWhenFree(editor->commitButton()));
    // The upload chain ends after the tap returns; waiting for committing to end lets the failure
    // toast appear.
    ASSERT_TRUE(harness.runUntil([&] { return !editor->committing(); }));
    settle();
    EXPECT_EQ(toastText(), "图片上传失败");
    EXPECT_EQ(top<PersonalCenterCommodityCommentViewController>(), editor);
    EXPECT_EQ(editor->remark()->text(), "苹果很脆，很新鲜");
    EXPECT_EQ(editor->picCount(), 2);
    // A refused registration stops the commit before any evaluation is saved.
    EXPECT_TRUE(server.requestsTo(OrderDetailService::kEvaluationsPath).empty());

    ASSERT_TRUE(tapWhenFree(editor->commitButton()));
    ASSERT_TRUE(harness.runUntil([&] { return !editor->committing(); }));
    settle();
    // Registration calls 1 and 2 came from the first commit; the second commit sends only the
    // refused photo, which is call 3 and is forwarded, giving 2 + 1 = 3 file requests and 3
    // registrations.
    EXPECT_EQ(server.requestsTo(kServletPath).size(), 3u) << "two photos, then the refused one again";
    auto registered = server.requestsTo(kRegisterPath);
    ASSERT_EQ(registered.size(), 3u);
    auto save = server.lastRequestTo(OrderDetailService::kEvaluationsPath);
    ASSERT_TRUE(save);
    // Every registration, from both commits, carries as orderId the picId the evaluation is saved
    // with, so the photos gather under one picture id.
    for (auto& each : registered)
        EXPECT_EQ(each.param("orderId"), save->param("picId")) << "one picture id";
    EXPECT_EQ(save->param("content"), "苹果很脆，很新鲜");
    EXPECT_EQ(save->param("goodsId"), "G1005");
    EXPECT_EQ(toastText(), "评价成功");

    // A successful save returns to the comment list, whose reloaded row must now read 已评价 and be
    // disabled.
    ASSERT_EQ(top<PersonalCenterMyOrderCommentViewController>(), list) << "back on the list, which reloaded";
    row = std::dynamic_pointer_cast<PersonalCenterMyOrderCommentTableViewCell>(
        list->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->commentBtn()->title(ui::Normal), "已评价");
    EXPECT_FALSE(row->commentBtn()->isEnabled());
    auto kept = services.module<OrderDetailService>().evaluations();
    ASSERT_EQ(kept.size(), 1u);
    // Two file ids were kept although there were three registrations, since the refused one added
    // none.
    EXPECT_EQ(kept[0].fileIds.size(), 2u);
    harness.snapshot("journey-order-comment-done");
}

// The resident opens the finished order from the list, asks for arbitration from the detail's right button and
// types the text into the page's text box; the operator keeps it as an arbitration over the order.
TEST_F(OrderDetailJourney, AnOrderGoesToArbitrationWithTheTextTyped)
{
    auto orders = openTheGoodsOrders();
    ASSERT_TRUE(orders);
    // Stays -1 unless an entry of the list is a goods order with id J1; entries of other kinds in
    // the variant are skipped.
    int section = -1;
    for (size_t i = 0; i < orders->orderArray().size(); ++i) {
        auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&orders->orderArray()[i]);
        if (goods && (*goods)->orderBase.orderId == "J1")
            section = static_cast<int>(i);
    }
    ASSERT_GE(section, 0) << "the finished order is listed";
    // Scrolls the row into view and lays out the window so the cell exists before it is asked for.
    orders->tableView()->scrollToRowAtIndexPath(
        ui::IndexPath::forRow(0, section), ui::TableViewScrollPosition::Top, false);
    app->window()->layoutIfNeeded();
    auto row = orders->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, section));
    ASSERT_TRUE(row);
    ASSERT_TRUE(tapWhenFree(row));
    settle();

    auto detail = top<PersonalCenterMyOrderDetailViewController>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->viewNavBarRightItem());
    // The search is limited to the right item, so the text must be on that button and not
    // elsewhere on the page.
    ASSERT_TRUE(harness.findByText("仲裁", { .root = detail->viewNavBarRightItem().get() }))
        << "the resident sees where the arbitration is";
    ASSERT_TRUE(tapWhenFree(detail->viewNavBarRightItem()));
    settle();
    auto arbitration = top<PersonalCenterArbitrateViewController>();
    ASSERT_TRUE(arbitration);
    EXPECT_EQ(arbitration->title(), "仲裁申请");

    ASSERT_TRUE(harness.tap(arbitration->remark()));
    ASSERT_TRUE(arbitration->remark()->isFirstResponder()) << "the text box takes the tap";
    // Tapping the box clears the placeholder, so the typed text is not appended to it.
    EXPECT_EQ(arbitration->remark()->text(), "") << "the placeholder gives way";
    ASSERT_TRUE(harness.type("苹果送来时已经压坏"));
    EXPECT_EQ(arbitration->remark()->text(), "苹果送来时已经压坏");
    harness.snapshot("journey-arbitration-typed");

    ASSERT_TRUE(harness.tapText("提交"));
    settle();
    EXPECT_EQ(toastText(), "提交成功");
    EXPECT_EQ(top<PersonalCenterMyOrderDetailViewController>(), detail) << "back on the order";
    auto kept = services.module<operatorstub::SuggestionService>().suggestion("J1");
    ASSERT_TRUE(kept) << "the operator keeps the arbitration";
    EXPECT_EQ(kept->suggestType, "3");
    EXPECT_EQ(kept->userId, "1001");
    EXPECT_EQ(kept->content, "苹果送来时已经压坏");
}

TEST_F(OrderDetailJourney, AGroupBuyOrdersTicketsAreTickedForARefund)
{
    ASSERT_TRUE(openTheCentre());
    // The detail is built and pushed directly instead of being reached from the list.
    auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    detail->setOrderId("JT1", 2);
    me->pushViewController(detail, false);
    settle();

    ASSERT_EQ(detail->table()->numberOfRowsInSection(0), 4);
    const char* states[] = { "未使用", "已使用", "未使用", "退款中" };
    std::vector<std::shared_ptr<PersonalCenterMyOrderCouponDetailCell>> rows;
    for (int i = 0; i < 4; ++i) {
        auto row = std::dynamic_pointer_cast<PersonalCenterMyOrderCouponDetailCell>(
            detail->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(i, 0)));
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->state()->text(), states[i]);
        // Odd rows, the used and the refunding tickets, hide their checkbox, so only rows 0 and 2
        // can be ticked.
        EXPECT_EQ(row->checkBoxBtn()->isHidden(), i % 2 == 1);
        rows.push_back(row);
    }
    EXPECT_EQ(detail->label("state")->text(), "已完成");
    // The first tap waits out the overlay left by the detail's request; the second follows at
    // once.
    ASSERT_TRUE(tapWhenFree(rows[0]->checkBoxBtn()));
    ASSERT_TRUE(harness.tap(rows[2]->checkBoxBtn()));
    harness.snapshot("journey-group-buy-detail-ticked");

    ASSERT_TRUE(harness.tap(detail->operationButton()));
    settle();
    ASSERT_NE(me->topViewController(), detail) << "the refund application opened";
    // The refund page is checked by class name only.
    EXPECT_EQ(me->topViewController()->className(), "PersonalCenterApplyRefundViewController");
}

// The demo's cash-on-delivery order waiting to ship: nothing was paid, so its detail gives the amount due and no
// line offers an after-sale refund.
TEST_F(OrderDetailJourney, AnUnpaidCashOnDeliveryOrderShowsWhatItWillCost)
{
    ASSERT_TRUE(openTheCentre());
    auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    // O3009 is one of the demo's own orders; prepareServices does not add it.
    detail->setOrderId("O3009", 0);
    me->pushViewController(detail, false);
    settle();
    EXPECT_EQ(detail->label("payment")->text(), "货到付款");
    EXPECT_TRUE(harness.findByText("应付款"));
    EXPECT_FALSE(harness.findByText("实付款"));
    // The caption is read by name so the check does not depend on finding the text elsewhere on
    // the page.
    auto caption = detail->label("commodityTotalLabel");
    ASSERT_TRUE(caption) << "the total's caption is a named label";
    EXPECT_EQ(caption->text(), "应付款");
    ASSERT_GT(detail->table()->numberOfRowsInSection(0), 0);
    // With nothing paid, no line shows an after-sale action.
    EXPECT_FALSE(harness.findByText("申请售后")) << "no refund of money not taken";
    harness.snapshot("journey-cash-on-delivery-detail");
}
}
