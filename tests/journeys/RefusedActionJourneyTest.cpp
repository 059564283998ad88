/*
 * Each case sets up a refusal and then takes the action in the UI. A refusal comes from one of
 * three sources: a direct HTTP call that stands for the resident's other phone, a change to a stub
 * module's state, or a gateway answer that cannot be read. The test loop returns to the root,
 * clears the toast, runs the case and settles. It then compares the toast with the expected text
 * and runs the check the case returned. The stub is never reset between cases, so any state a case
 * leaves behind is still there for the cases after it.
 */
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "account/addresses/RoadManageCellTableViewCell.h"
#include "account/signin/PersonalCenterRegisterViewController.h"
#include "home/bills/PayBillViewController.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateEditViewController.h"
#include "neighbourhood/houses/publish/HousesServicesSentInfoViewController.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "orders/records/CommodityOrderListModel.h"
#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "server/AddressBookService.h"
#include "server/HouseService.h"
#include "server/OrderService.h"
#include "server/RepairService.h"
#include "server/SmsGatewayService.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using operatorstub::OrderService;

// The operation name is appended to this prefix, as in "deleteCrmLocation".
constexpr const char* kAddressModule = "kvtapp/rest/crmServiceInfo/";
constexpr const char* kReviewPath = "kvtapp/rest/crmManageSellerInfo/uploadSellerReview";
// Id of the repair post that the cancel case marks finished in the stub before cancelling it.
constexpr const char* kOpenRepair = "A1B2C3D4-0000-4000-8000-000000000001";

// The demo resident, signed in, takes an action the operator refuses: the operator's own check refuses it (the
// record was changed from another phone meanwhile, or is not the resident's), or the gateway answers nothing
// it can read. Every refusal is said, and the page keeps what it showed.
class RefusedActionJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this stops the
        // launch after a fatal failure.
        ASSERT_FALSE(HasFatalFailure());
        launch();
        settle();
        me = openMeTab();
        ASSERT_TRUE(me);
    }

    // Pushes without animation and settles, so the page's first load is finished before the caller
    // uses it.
    template <typename Page> std::shared_ptr<Page> open(std::shared_ptr<Page> page)
    {
        me->pushViewController(page, false);
        settle();
        return page;
    }

    // The resident's other phone acts first, through the operator itself.
    void fromAnotherPhone(const std::string& path, const net::Fields& fields)
    {
        net::HttpRequest request;
        request.method = "POST";
        request.url = server.baseURL() + path;
        request.headers = { { "Content-Type", "application/x-www-form-urlencoded; charset=utf-8" } };
        request.body = net::formEncode(fields);
        bool answered = false;
        net::HttpClient::send(std::move(request), [&answered](net::HttpResult&&) { answered = true; });
        ASSERT_TRUE(harness.runUntil([&answered] { return answered; }));
    }

    // Each entry is relateId and isDefault joined by a space; comparing these lists before and
    // after shows whether any row was removed or had its default changed.
    static std::vector<std::string> addresses(const RoadAddressManageViewController& book)
    {
        std::vector<std::string> shown;
        for (auto& record : book.roadDataArray())
            shown.push_back(record->relateId() + " " + record->isDefault());
        return shown;
    }

    // Returns the index of the first record that is not a house, or -1 when there is none.
    static int contactRow(const RoadAddressManageViewController& book)
    {
        auto& records = book.roadDataArray();
        for (size_t i = 0; i < records.size(); ++i) {
            if (!records[i]->isHouse())
                return static_cast<int>(i);
        }
        return -1;
    }

    // Only goods-order entries of the variant are compared; any other alternative is skipped, and
    // -1 means no such order.
    static int orderRow(const PersonalCenterMyOrderViewController& page, const std::string& orderId)
    {
        auto& orders = page.orderArray();
        for (size_t i = 0; i < orders.size(); ++i) {
            auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&orders[i]);
            if (goods && (*goods)->orderBase.orderId == orderId)
                return static_cast<int>(i);
        }
        return -1;
    }

    // The address book, open, after the resident's other phone deleted its first contact address; with that row.
    std::pair<std::shared_ptr<RoadAddressManageViewController>, int> contactDeletedElsewhere()
    {
        auto book = open(std::make_shared<RoadAddressManageViewController>());
        int row = contactRow(*book);
        EXPECT_GE(row, 0);
        // Skips the call when no contact row exists, so index -1 is never used; the returned row
        // can still be -1.
        if (row >= 0)
            fromAnotherPhone(std::string(kAddressModule) + "deleteCrmLocation",
                { { "relateId", book->roadDataArray()[static_cast<size_t>(row)]->relateId() } });
        return { book, row };
    }

    // My orders, open, after the resident's other phone sent the operation for the order; with the footer
    // button of the order's row.
    std::pair<std::shared_ptr<PersonalCenterMyOrderViewController>, std::shared_ptr<ui::Button>> orderActedOnElsewhere(
        const std::string& orderId, const std::string& operationPath)
    {
        auto page = std::make_shared<PersonalCenterMyOrderViewController>();
        // The order type is set before the page is pushed, so the first load uses it.
        page->setOrderType(0);
        open(page);
        int row = orderRow(*page, orderId);
        EXPECT_GE(row, 0);
        fromAnotherPhone(operationPath, { { "orderId", orderId } });
        // The page's handlers take a button; this one is made fresh rather than taken from the
        // table, and carries the order's row as its tag.
        auto button = ui::Button::make();
        button->setTag(row);
        return { page, button };
    }

    std::shared_ptr<ui::NavigationController> me;
};

TEST_F(RefusedActionJourney, EveryRefusedActionIsSaidAndChangesNothing)
{
    struct Case {
        const char* action;
        const char* said;
        // Opens the page, lets the operator come to refuse, takes the action; gives the check that the page
        // kept what it showed.
        std::function<std::function<void()>()> refuse;
    };
    const Case cases[] = {
        { "deleting a contact address deleted on another phone", "删除失败，请稍后重试",
            [this]() -> std::function<void()> {
                // Structured bindings cannot be captured by a lambda in C++17, so the page is
                // copied into an ordinary variable that the returned check captures.
                auto [opened, row] = contactDeletedElsewhere();
                auto book = opened;
                auto before = addresses(*book);
                auto table = book->roadAddressTable();
                // Scrolling and laying out the window put the row on screen, so the swipe and the
                // tap find its cell.
                table->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::Bottom, false);
                app->window()->layoutIfNeeded();
                EXPECT_TRUE(table->beginSwipeToDelete({ 0, row }));
                EXPECT_TRUE(harness.tap(table->deleteButtonForRow({ 0, row })));
                return [book, before] { EXPECT_EQ(addresses(*book), before); };
            } },
        { "making a contact address the default after another phone deleted it", "设为默认失败，请稍后重试",
            [this]() -> std::function<void()> {
                services.module<operatorstub::AddressBookService>().addContact(
                    "1001", { "", "西湖路 9号", "", "7", "", "", "", "", "13900139000", "韩梅梅" });
                auto [opened, row] = contactDeletedElsewhere();
                auto book = opened;
                auto before = addresses(*book);
                book->myButtonClicked(row);
                return [book, before] { EXPECT_EQ(addresses(*book), before); };
            } },
        { "deleting a house listing withdrawn on another phone", "删除失败，请稍后重试",
            [this]() -> std::function<void()> {
                auto list = open(std::make_shared<HousesServicesSentInfoViewController>());
                EXPECT_FALSE(list->curListArray().empty());
                // Returns a no-op check when the list is empty, so no index 0 is read.
                if (list->curListArray().empty())
                    return [] {};
                auto recordId = list->curListArray()[0].recordId.value_or("");
                fromAnotherPhone("kvtapp/rest/houseInfo/deleteRecord", { { "recordId", recordId }, { "userId", "1001" } });
                auto before = list->curListArray().size();
                list->deleteRow(0);
                return [list, before, recordId] {
                    // Asserted first so that index 0 exists before it is read in the next line.
                    ASSERT_EQ(list->curListArray().size(), before);
                    EXPECT_EQ(list->curListArray()[0].recordId, recordId);
                };
            } },
        { "reviewing a seller the operator no longer lists, with a double tap", "提交失败，请稍后重试",
            [this]() -> std::function<void()> {
                auto edit = std::make_shared<BusinessUserEvaluateEditViewController>();
                edit->setSellerId("S-closed");
                open(edit);
                edit->evaluationText()->setText("环境不错，上菜快");
                edit->personalConsumption()->setText("45");
                // Clearing the recorded requests makes the count below cover only the two submits,
                // which stand for a double tap.
                server.clearRequests();
                edit->postBusinessDetailToService();
                edit->postBusinessDetailToService();
                return [this, edit] {
                    EXPECT_EQ(server.requestsTo(kReviewPath).size(), 1u) << "one tap, one review";
                    EXPECT_EQ(me->topViewController(), edit) << "the form stays, to be sent again";
                    EXPECT_EQ(edit->evaluationText()->text(), "环境不错，上菜快");
                    EXPECT_EQ(edit->personalConsumption()->text(), "45");
                };
            } },
        { "paying the bill of a house the operator does not bill to the resident", "缴费失败，请稍后重试",
            [this]() -> std::function<void()> {
                auto bill = std::make_shared<PayBillViewController>();
                bill->setBuildingId("B9-9-0909");
                open(bill);
                bill->payValue()->setText("10");
                // Removes any toast left from opening the page, so the toast compared later is the
                // payment's.
                AppToast::shareInstance()->removeFromSuperview();
                bill->confirmBtnClickHandler();
                return [this, bill] { EXPECT_EQ(me->topViewController(), bill) << "no pay page"; };
            } },
        { "cancelling a repair post finished meanwhile", "取消失败，请稍后重试",
            [this]() -> std::function<void()> {
                auto posts = open(std::make_shared<MyPostRepairViewController>());
                EXPECT_EQ(posts->myPostRepairArrayData().size(), 1u);
                // Finishes the post in the stub after the list has loaded, so the list still
                // offers the cancel.
                EXPECT_TRUE(services.module<operatorstub::RepairService>().finish(kOpenRepair));
                posts->toCancel(0);
                EXPECT_TRUE(harness.pressAlertButton("确定"));
                return [this] {
                    // The stub's post must still read as finished, so the refused cancel changed
                    // nothing.
                    EXPECT_EQ(services.module<operatorstub::RepairService>().post(kOpenRepair)->state, "已完成");
                };
            } },
        { "cancelling an order cancelled on another phone", "取消订单失败，请稍后重试",
            [this]() -> std::function<void()> {
                auto [page, button] = orderActedOnElsewhere("O3012", OrderService::kCancelPath);
                page->toCancel(*button);
                EXPECT_TRUE(harness.pressAlertButton("确定"));
                // Only the toast is checked for this case.
                return [] {};
            } },
        { "confirming the receipt of an order confirmed on another phone", "确认收货失败，请稍后重试",
            [this]() -> std::function<void()> {
                auto [page, button] = orderActedOnElsewhere("O3011", OrderService::kConfirmPath);
                page->toAccepted(*button);
                return [] {};
            } },
        { "asking for a registration code the gateway answers with no result", "验证码发送失败",
            [this]() -> std::function<void()> {
                // Replaces the gateway's answer with HTML that the app cannot read as a result.
                server.handle(operatorstub::SmsGatewayService::kGatewayPath, [](const operatorstub::RecordedRequest&) {
                    operatorstub::Reply reply;
                    reply.body = "<html><body>busy</body></html>";
                    return reply;
                });
                auto form = open(std::make_shared<PersonalCenterRegisterViewController>());
                form->userAccount()->setText("13900139000");
                EXPECT_TRUE(harness.tap(form->btnIdCode()));
                return [form] {
                    // An enabled code button shows that no count-down started after the refusal.
                    EXPECT_TRUE(form->btnIdCode()->isEnabled()) << "no count-down";
                    EXPECT_EQ(form->userAccount()->text(), "13900139000");
                };
            } },
    };
    for (auto& c : cases) {
        // Labels any failure with the case's action, since all cases run inside one test.
        SCOPED_TRACE(c.action);
        me->popToRootViewController(false);
        settle();
        AppToast::shareInstance()->removeFromSuperview();
        // The action is taken before settling, so the refusal arrives during the settle below.
        auto unchanged = c.refuse();
        settle();
        EXPECT_EQ(toastText(), c.said);
        unchanged();
    }
}

}
