/*
 * Drives the after-sale pages against the operator server's after-sale module. These are the
 * application form, the message board, the application detail with its footers and withdrawal, the
 * waybill entry, history rows, the ticket refund pages and the reason picker. Most tests open the
 * form for paid order O3010 with openForm() and trigger a submit. finish() then waits until the
 * page stops submitting, no request is in flight and its HUD is hidden, and the test checks the
 * recorded requests, the last toast and the top screen. Failures are scripted by replacing the
 * handler for a path, and restoreServer() reinstalls the modules to put the normal handlers back.
 */
#include "checkout/order/ExpressTypeModel.h"
#include "orders/aftersale/AfterSaleApplyViewController.h"
#include "orders/aftersale/AfterSaleCheckViewController.h"
#include "orders/aftersale/AfterSaleHistoryTableViewCell.h"
#include "orders/aftersale/AfterSaleHistoryViewController.h"
#include "orders/aftersale/AfterSaleReasonViewController.h"
#include "orders/aftersale/ExpressNoInsertViewController.h"
#include "orders/aftersale/MyCouponsRefundApplyViewController.h"
#include "orders/aftersale/PersonalCenterApplyRefundViewController.h"
#include "orders/aftersale/PersonalCenterMsgBoardViewController.h"
#include "orders/aftersale/RefundViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "server/AfterSaleService.h"
#include "server/SeedXml.h"
#include "tests/orders/OrdersFixture.h"

namespace orderstest {
namespace {

using operatorstub::AfterSaleService;
// The file upload servlet's path. Counting requests to it counts photo uploads, as opposed to
// their registrations.
constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";

// A 2×2 image filled with one pixel value. The tests tell photos apart by the low byte of that
// value, for example 1, 2 and 3 in the viewer test.
ui::Image photo(uint32_t shade) { return ui::Image::fromPixels(2, 2, { shade, shade, shade, shade }); }

class AfterSalePages : public OrdersFixture {
protected:
    AfterSaleService& afterSale() { return services.module<AfterSaleService>(); }
    // The applications the test made, without those the demo data seeds.
    std::vector<AfterSaleService::Application> made()
    {
        auto applications = afterSale().applications();
        // Seeded applications are recognized by the AS-D prefix of their id; every other
        // application counts as made by the test.
        std::erase_if(applications, [](auto& each) { return each.afterSalesId.starts_with("AS-D"); });
        return applications;
    }

    // The refund form as the order list opens it for the paid order O3010 (24.50, waiting to be sent).
    std::shared_ptr<AfterSaleApplyViewController> openForm(
        unsigned type = AfterSaleApplyModel::RefundOnly, const std::string& amount = "24.50")
    {
        auto model = std::make_shared<AfterSaleApplyModel>();
        model->orderId = "O3010";
        model->refundAmount = amount;
        model->afterSalesType = type;
        auto form = std::make_shared<AfterSaleApplyViewController>();
        // The model is given to the page before push(), and push() settles the page before it is
        // returned.
        form->setAsModel(model);
        push(form);
        return form;
    }

    // Calls the form's reason callback directly, as the picker would, without opening the picker
    // page.
    void chooseReason(AfterSaleApplyViewController& form, const std::string& name = "不想要了")
    {
        AfterSalesReason reason;
        reason.afterSalesReasonName = name;
        form.didSelectReason(reason);
    }

    // Settles, then runs two waits: first until the page has stopped submitting and no HTTP
    // request is in flight, then until its HUD is hidden. Each wait fails the test after five
    // seconds. The final settle lets callbacks queued by the reply run.
    template<class Page>
    void finish(Page& page)
    {
        settle();
        ASSERT_TRUE(harness.runUntil([&] { return !page.submitting() && net::HttpClient::inFlight() == 0; }, 5s));
        ASSERT_TRUE(harness.runUntil([&] { return !page.HUD().isShowing(); }, 5s));
        settle();
    }

    // Registrations of the operation answer "0" until the modules are installed again.
    void refuseRegistrations(const char* path)
    {
        // The handler answers every request to the path with a string document holding 0. The
        // retry test shows the form treating that as a failed photo upload.
        server.handle(path, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.body = operatorstub::SeedXml::document("<string>0</string>\n");
            return reply;
        });
    }

    // Installing the modules again puts their handlers back over any handler this test scripted.
    void restoreServer() { services.install(server); }

    // The open application of O3010, made on the server directly.
    std::string applyOnServer()
    {
        auto form = openForm();
        chooseReason(*form);
        form->saveTbgAfterSale();
        finish(*form);
        auto applications = made();
        // Returns an empty id when the submission made no application; callers assert against
        // that.
        return applications.empty() ? std::string() : applications.back().afterSalesId;
    }
};

TEST_F(AfterSalePages, TheFormStartsWithTheOpenersTypeAndTheSheetMovesTheCourierRows)
{
    struct Case {
        unsigned type;
        const char* label;
        bool courierRows;
    };
    // NoType opens the same way as a return and refund: the same type label, with the courier rows
    // shown.
    const Case cases[] = {
        { AfterSaleApplyModel::RefundOnly, "只退款", false },
        { AfterSaleApplyModel::ReturnAndRefund, "退货并退款", true },
        { AfterSaleApplyModel::NoType, "退货并退款", true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto form = openForm(c.type);
        EXPECT_EQ(form->title(), "售后申请");
        EXPECT_EQ(form->asTypeLabel()->text(), c.label);
        EXPECT_EQ(form->courierRowsShown(), c.courierRows);
        EXPECT_EQ(form->asAmountLabel()->text(), "24.50");
        EXPECT_TRUE(form->goodsNumView()->isHidden());
        navigation->popToRootViewController(false);
    }

    auto form = openForm(AfterSaleApplyModel::RefundOnly);
    // A sheet built like the form's own, with the same two options. The tag is what makes the form
    // treat the tap as a type choice.
    auto sheet = std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate> {}, "取消", "",
        std::vector<std::string> { "只退款", "退货并退款" });
    sheet->setTag(AfterSaleApplyViewController::TypeSheetTag);
    // firstOtherButtonIndex() + 1 is the second option, so the type becomes ReturnAndRefund.
    form->clickedButtonAtIndex(*sheet, sheet->firstOtherButtonIndex() + 1);
    EXPECT_EQ(form->asModel()->afterSalesType, AfterSaleApplyModel::ReturnAndRefund);
    EXPECT_TRUE(form->courierRowsShown()) << "a return needs the courier rows the check asks for";
    // The cancel button leaves the type as it was.
    form->clickedButtonAtIndex(*sheet, sheet->cancelButtonIndex());
    EXPECT_EQ(form->asModel()->afterSalesType, AfterSaleApplyModel::ReturnAndRefund);
}

TEST_F(AfterSalePages, TheFormChecksBeforeSendingAnything)
{
    struct Case {
        unsigned type;
        bool reason;
        const char* toast;
    };
    // Each case leaves out exactly one thing. The first has no type, the second has no reason, and
    // the third is a return whose courier company and waybill number are empty.
    const Case cases[] = {
        { AfterSaleApplyModel::NoType, true, "请选择售后类型" },
        { AfterSaleApplyModel::RefundOnly, false, "请选择售后原因" },
        { AfterSaleApplyModel::ReturnAndRefund, true, "请填写快递公司和快递单号" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.toast);
        auto form = openForm(c.type);
        // A photo is present in every case, so only the missing field under test can stop the
        // submission.
        form->setPhotos({ photo(0xff0000ffu) });
        if (c.reason)
            chooseReason(*form);
        // Requests are cleared just before the tap, so the empty-requests check covers only this
        // submission.
        server.clearRequests();
        form->saveTbgAfterSale();
        settle();
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_TRUE(server.requests().empty());
        EXPECT_FALSE(form->submitting());
        navigation->popToRootViewController(false);
    }
}

TEST_F(AfterSalePages, OnePhotoAndTheApplicationShareOneRecordIdAndTheHintIsNoDescription)
{
    auto form = openForm();
    chooseReason(*form);
    form->setPhotos({ photo(0xff00ff00u) });
    form->saveTbgAfterSale();
    // The second call arrives while the first submission is still sending, and the page must
    // ignore it.
    form->saveTbgAfterSale();
    finish(*form);

    auto registrations = server.requestsTo(AfterSaleService::kFilesPath);
    auto saves = server.requestsTo(AfterSaleService::kSavePath);
    ASSERT_EQ(registrations.size(), 1u);
    ASSERT_EQ(saves.size(), 1u) << "a second tap while sending sends nothing";
    // The photo is registered under the form's record id, and the application is saved with the
    // same id, which is how the server links the photo to the application.
    EXPECT_EQ(registrations[0].param("orderId"), form->recoreId());
    EXPECT_EQ(saves[0].param("recordId"), form->recoreId());
    // Nothing was typed into the description, so the text view's hint must not be sent, and
    // details is empty.
    EXPECT_EQ(saves[0].param("details"), "");
    // RefundOnly goes on the wire as afterSalesType 2, and userid comes from the resident signed
    // in by the fixture.
    EXPECT_EQ(saves[0].param("afterSalesType"), "2");
    EXPECT_EQ(saves[0].param("afterSalesReason"), "不想要了");
    EXPECT_EQ(saves[0].param("userid"), "1001");
    EXPECT_EQ(lastToast(), "提交申请成功");
    EXPECT_EQ(topScreen(), root);
    // Once the application is saved, the order module marks O3010's asState as 1.
    EXPECT_EQ(orders().order("O3010")->fields["asState"], "1");
    ASSERT_EQ(made().size(), 1u);
    EXPECT_EQ(made()[0].attachments.size(), 1u);
}

TEST_F(AfterSalePages, ARefusedRegistrationKeepsEverythingAndTheRetryReusesTheRecordId)
{
    auto form = openForm();
    chooseReason(*form);
    form->asDetailTextView()->setText("包装破损");
    form->setPhotos({ photo(0xff000001u), photo(0xff000002u) });
    settle();
    harness.snapshot("after-sale-form");
    // From here on every registration answers 0. The uploads to the servlet still go to the
    // installed module.
    refuseRegistrations(AfterSaleService::kFilesPath);
    form->saveTbgAfterSale();
    finish(*form);
    auto recordId = form->recoreId();
    EXPECT_FALSE(recordId.empty());
    EXPECT_EQ(lastToast(), "图片上传失败");
    // On failure the form stays open and keeps its photos, reason and description for a retry.
    EXPECT_EQ(topScreen(), form);
    EXPECT_EQ(form->picCount(), 2);
    EXPECT_EQ(form->asReasonLabel()->text(), "不想要了");
    EXPECT_EQ(form->asDetailTextView()->text(), "包装破损");
    EXPECT_TRUE(server.requestsTo(AfterSaleService::kSavePath).empty());

    restoreServer();
    server.clearRequests();
    form->saveTbgAfterSale();
    finish(*form);
    EXPECT_EQ(form->recoreId(), recordId);
    // Both photos go to the servlet again on the retry, two requests in all, and both are stored
    // under the record id kept from the first attempt.
    EXPECT_EQ(server.requestsTo(kServletPath).size(), 2u);
    auto saves = server.requestsTo(AfterSaleService::kSavePath);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].param("recordId"), recordId);
    EXPECT_EQ(saves[0].param("details"), "包装破损");
    EXPECT_EQ(afterSale().filesOf(recordId).size(), 2u);
}

TEST_F(AfterSalePages, ARefusalShowsTheServersReasonOrThatItFailed)
{
    struct Case {
        const char* body;
        const char* toast;
    };
    // The first reply carries a message, which the toast shows. The second has result 0 without a
    // message, and the third has no list element at all; both fall back to the generic failure
    // toast.
    const Case cases[] = {
        { "<root><list><result>0</result><msg>该订单已有售后申请</msg></list></root>", "该订单已有售后申请" },
        { "<root><list><result>0</result></list></root>", "提交申请失败" },
        { "<root><other>1</other></root>", "提交申请失败" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.toast);
        std::string body = c.body;
        // The handler holds its own copy of the body, and each pass through the loop replaces the
        // previous handler for the save path.
        server.handle(AfterSaleService::kSavePath, [body](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.body = operatorstub::SeedXml::document(body);
            return reply;
        });
        auto form = openForm();
        chooseReason(*form);
        form->saveTbgAfterSale();
        finish(*form);
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(topScreen(), form);
        // A refused submission leaves the form open with the type it was opened with.
        EXPECT_EQ(form->asModel()->afterSalesType, AfterSaleApplyModel::RefundOnly);
        navigation->popToRootViewController(false);
    }
}

TEST_F(AfterSalePages, TheViewerOpenedFromALaterSlotDeletesThePhotoItShows)
{
    auto form = openForm();
    form->setPhotos({ photo(0xff000001u), photo(0xff000002u), photo(0xff000003u) });
    form->handleSingleFingerEvent(3);
    settle();
    // The viewer lists slot 3's photo first; deleting its first entry drops slot 3's photo.
    form->clickDel(0);
    ASSERT_EQ(form->picCount(), 2);
    // Photo 3 is gone; photos 1 and 2 remain, in their original order.
    EXPECT_EQ(form->photos()[0].pixels().front() & 0xff, 1u);
    EXPECT_EQ(form->photos()[1].pixels().front() & 0xff, 2u);
}

TEST_F(AfterSalePages, TheMessageBoardClosesOnlyOnceTheMessageIsSaved)
{
    auto afterSalesId = applyOnServer();
    ASSERT_FALSE(afterSalesId.empty());

    auto board = std::make_shared<PersonalCenterMsgBoardViewController>();
    board->setAfterSalesId(afterSalesId);
    push(board);
    EXPECT_EQ(board->title(), "留言");
    harness.snapshot("after-sale-message-board");
    server.clearRequests();
    // Both an empty box and a box still holding its hint count as no content.
    for (auto* text : { "", PersonalCenterMsgBoardViewController::ContentHint }) {
        board->msgBoardTextView()->setText(text);
        board->navBarRightItemClick();
        settle();
        EXPECT_EQ(lastToast(), "亲，您还有没有输入内容哦");
    }
    EXPECT_TRUE(server.requests().empty());

    board->msgBoardTextView()->setText("请尽快处理");
    board->setPhotos({ photo(0xff0000aau) });
    // Only message saves are refused; the photo's upload and registration still go to the modules.
    server.handle(AfterSaleService::kMessagePath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = operatorstub::SeedXml::document("<string>0</string>\n");
        return reply;
    });
    board->navBarRightItemClick();
    // A second tap while the first message is sending must not send another; exactly one message
    // request follows.
    board->navBarRightItemClick();
    finish(*board);
    EXPECT_EQ(lastToast(), "提交失败");
    EXPECT_EQ(topScreen(), board);
    EXPECT_EQ(board->msgBoardTextView()->text(), "请尽快处理");
    EXPECT_EQ(board->picCount(), 1);
    EXPECT_EQ(server.requestsTo(AfterSaleService::kMessagePath).size(), 1u);

    // The photo went through on the first attempt, so the retry sends only the message, with the
    // board's record id.
    restoreServer();
    server.clearRequests();
    board->navBarRightItemClick();
    finish(*board);
    EXPECT_TRUE(server.requestsTo(kServletPath).empty()) << "the photo is registered already";
    auto saves = server.requestsTo(AfterSaleService::kMessagePath);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].param("recordId"), board->recordId());
    EXPECT_EQ(topScreen(), root);
    // The message is stored as the application's newest deal record, and it carries the photo as
    // an attachment.
    auto steps = afterSale().application(afterSalesId)->records;
    EXPECT_EQ(steps.back().operationName, "留言");
    EXPECT_FALSE(steps.back().attachment.empty());
}

TEST_F(AfterSalePages, TheDetailShowsTheFooterOfItsStateAndWithdraws)
{
    auto afterSalesId = applyOnServer();
    auto detail = std::make_shared<AfterSaleCheckViewController>();
    detail->setOrderId("O3010", "");
    push(detail);
    EXPECT_EQ(detail->title(), "申请详情");
    EXPECT_EQ(detail->stateLebel()->text(), "申请中");
    // A pending application shows footer 1.
    EXPECT_EQ(detail->footerNumber(), 1);
    EXPECT_EQ(detail->detailsHeight(), AfterSaleCheckViewController::RowHeight) << "a short description takes 45";
    EXPECT_EQ(detail->shopName()->text(), "进入店铺");
    harness.snapshot("after-sale-detail");

    // decide(id, false) refuses the application on the server. Calling viewWillAppear by hand
    // makes the page fetch again, as coming back to it would.
    ASSERT_TRUE(afterSale().decide(afterSalesId, false));
    detail->viewWillAppear(false);
    settle();
    EXPECT_EQ(detail->stateLebel()->text(), "已拒绝");
    EXPECT_EQ(detail->footerNumber(), 1);

    // Modifying opens the application form in modify mode. Its save is sent to the update path
    // with this application's id, and the form then pops back to the detail.
    detail->toModify();
    settle();
    auto form = std::dynamic_pointer_cast<AfterSaleApplyViewController>(topScreen());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->asModel()->modifies());
    form->saveTbgAfterSale();
    finish(*form);
    auto updates = server.requestsTo(AfterSaleService::kUpdatePath);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].param("afterSalesId"), afterSalesId);
    EXPECT_EQ(topScreen(), detail);
    EXPECT_EQ(detail->stateLebel()->text(), "申请中") << "fetched again on coming back";

    // A successful withdrawal pops straight to the root, and the order module sets O3010's asState
    // to 4.
    detail->toDel();
    settle();
    EXPECT_EQ(lastToast(), "撤销申请成功");
    EXPECT_EQ(topScreen(), root);
    EXPECT_EQ(orders().order("O3010")->fields["asState"], "4");
}

TEST_F(AfterSalePages, ACancellationRefusedAfterTheSellerAnsweredIsSaidAndTheDetailStays)
{
    auto afterSalesId = applyOnServer();
    auto detail = std::make_shared<AfterSaleCheckViewController>();
    detail->setOrderId("O3010", "");
    push(detail);
    EXPECT_EQ(detail->stateLebel()->text(), "申请中");
    // The seller answers while the page is open: the operator no longer lets the application be withdrawn.
    ASSERT_TRUE(afterSale().decide(afterSalesId, true));
    // Removes any earlier toast, so the toast read next can only come from the withdrawal.
    AppToast::shareInstance()->removeFromSuperview();
    detail->toDel();
    settle();
    EXPECT_EQ(lastToast(), "撤销申请失败");
    EXPECT_EQ(topScreen(), detail);
    // The refused withdrawal leaves the application approved on the server.
    EXPECT_EQ(afterSale().application(afterSalesId)->state, AfterSaleService::State::Approved);
}

TEST_F(AfterSalePages, ApprovedApplicationsShowTheWaybillOrMessageFooter)
{
    struct Case {
        unsigned type;
        int footer;
    };
    // Once approved, a refund-only application shows footer 3, and a return and refund shows
    // footer 2.
    for (auto c : { Case { AfterSaleApplyModel::RefundOnly, 3 }, Case { AfterSaleApplyModel::ReturnAndRefund, 2 } }) {
        SCOPED_TRACE(c.footer);
        // Sets O3010's asState back to 0 before each case, because the previous case's application
        // changed it.
        orders().changeOrder("O3010", [](operatorstub::OrderService::Order& order) { order.fields["asState"] = "0"; });
        // Each case asks half of what was paid: an approved application keeps what it gives back.
        auto form = openForm(c.type, "12.25");
        chooseReason(*form);
        // Courier fields are filled in both cases, so the return-and-refund case passes the
        // courier check.
        form->expressCompanyTextField()->setText("顺丰快递");
        form->expressNoTextField()->setText("SF100");
        form->saveTbgAfterSale();
        finish(*form);
        // made().back() is the newest application, which is the one this case just sent.
        auto id = made().back().afterSalesId;
        ASSERT_TRUE(afterSale().decide(id, true));
        auto detail = std::make_shared<AfterSaleCheckViewController>();
        detail->setOrderId("O3010", "");
        push(detail);
        EXPECT_EQ(detail->footerNumber(), c.footer);
        navigation->popToRootViewController(false);
    }
}

TEST_F(AfterSalePages, TheWaybillGoesToTheSellerOnTheMessageBoard)
{
    auto afterSalesId = applyOnServer();
    auto detail = std::make_shared<AfterSaleCheckViewController>();
    detail->setOrderId("O3010", "");
    push(detail);
    // Opens the waybill page on top of the detail.
    detail->toWay();
    settle();
    auto waybill = std::dynamic_pointer_cast<ExpressNoInsertViewController>(topScreen());
    ASSERT_TRUE(waybill);
    EXPECT_EQ(waybill->title(), "快递单号");
    // With nothing filled in, the submit is refused with a toast.
    waybill->navBarRightItemClick();
    EXPECT_EQ(lastToast(), "内容填写不完整，请检查后提交");
    waybill->expressNoTextField()->setText("YT123");
    // Only the number is filled in. The waybill goes out as a message-board entry whose content
    // puts the courier and the number after their labels.
    waybill->navBarRightItemClick();
    settle();
    auto sent = server.requestsTo(AfterSaleService::kMessagePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("content"), "快递公司: 快递单号:YT123") << "the courier hint is no courier";
    EXPECT_EQ(sent[0].param("afterSalesId"), afterSalesId);
}

TEST_F(AfterSalePages, HistoryRowsGrowWithTheirTextAndPictures)
{
    AfterSaleDealRecordDetail step;
    step.content = "";
    // Subtracting the text height leaves the fixed part of a row: 115 - 43 = 72 without an
    // attachment.
    double base = AfterSaleHistoryTableViewCell::rowHeight(step) - AfterSaleHistoryTableViewCell::contentTextHeight("");
    EXPECT_DOUBLE_EQ(base, 115 - 43);
    step.attachment = "a.jpg";
    // With an attachment the fixed part is 165 - 43 = 122, so a row with pictures is 50 taller for
    // the same text.
    EXPECT_DOUBLE_EQ(AfterSaleHistoryTableViewCell::rowHeight(step) - AfterSaleHistoryTableViewCell::contentTextHeight(""),
        165 - 43);

    // Without an application id, the history page sends no request.
    auto history = std::make_shared<AfterSaleHistoryViewController>();
    server.clearRequests();
    push(history);
    EXPECT_EQ(history->title(), "历史详情");
    EXPECT_TRUE(server.requests().empty()) << "no id, no request";
}

TEST_F(AfterSalePages, TicketNumbersLoseOnlyTheTrailingSeparator)
{
    // Only one trailing comma is dropped. A lone comma becomes empty, text without a trailing
    // comma is unchanged, and multibyte ticket names stay intact.
    const std::pair<std::string, std::string> cases[] = {
        { "2001,2002,", "2001,2002" },
        { "2001", "2001" },
        { ",", "" },
        { "", "" },
        { "券一,券二,", "券一,券二" },
        { "券", "券" },
    };
    for (auto& [text, shown] : cases)
        EXPECT_EQ(MyCouponsRefundApplyViewController::ticketNumbersText(text), shown) << text;
}

TEST_F(AfterSalePages, TheSnapshotPageBoxesItsLabels)
{
    auto page = std::make_shared<RefundViewController>();
    push(page);
    EXPECT_EQ(page->title(), "禾巷集");
    // The snapshot view's corner radius of 8 is what boxes its labels.
    EXPECT_EQ(page->refundSnapshotView()->cornerRadius(), 8);
}

TEST_F(AfterSalePages, TheReasonPickerHandsBackTheTappedReason)
{
    auto picker = std::make_shared<AfterSaleReasonViewController>();
    std::string chosen;
    // The callback stores the tapped reason's name, or an empty string when the reason has no
    // name.
    picker->setAsReasonModel([&chosen](const AfterSalesReason& reason) { chosen = reason.afterSalesReasonName.value_or(""); });
    push(picker);
    EXPECT_EQ(picker->title(), "售后原因");
    ASSERT_GE(picker->asReasonArray().size(), 2u);
    picker->didSelectRowAtIndexPath(*picker->tableView(), ui::IndexPath::forRow(1, 0));
    settle();
    // Tapping row 1 hands back that row's reason, and the picker then pops to the root.
    EXPECT_EQ(chosen, picker->asReasonArray()[1]->afterSalesReasonName);
    EXPECT_EQ(topScreen(), root);
}

TEST_F(AfterSalePages, ATicketRefundSendsTheTickedTicketsAndOpensItsStatus)
{
    Record fields { { "orderId", "B1" }, { "goodsId", "D7" }, { "orderStatus", "3" }, { "totalMoney", "100.00" },
        { "payMoney", "80.00" }, { "quantity", "4" }, { "sellerId", "S1" },
        { "gbTickets", "[{\"ticketId\":\"11\",\"ticketNo\":\"2001\",\"ticketStatus\":\"0\"},"
                       "{\"ticketId\":\"12\",\"ticketNo\":\"2002\",\"ticketStatus\":\"0\"},"
                       "{\"ticketId\":\"13\",\"ticketNo\":\"2003\",\"ticketStatus\":\"0\"}]" } };
    // The same fields go into the server's order module and, once parsed, into the page, so both
    // sides agree on the order and ticket ids.
    orders().addOrder({ false, "1001", { fields.begin(), fields.end() }, {}, "" });
    auto order = BaseModel::fromDictionary<GrouponTicket>(fields);
    ASSERT_EQ(order->ticketsList.size(), 3u);

    auto page = std::make_shared<PersonalCenterApplyRefundViewController>();
    page->setGrouponTicket(order);
    // Two of the three tickets are picked. Their ids, 11 and 12, make allTicketsId, and the count
    // of 2 is sent as returnGoodsNum.
    page->setSelectedTicketsArray({ order->ticketsList[0], order->ticketsList[1] });
    page->setRefundMoney("40.00");
    push(page);
    EXPECT_EQ(page->title(), "申请退款");
    EXPECT_EQ(page->tableHead()->frame().height(), 130);
    EXPECT_EQ(page->refundMoneyLabel()->text(), "40.00");
    EXPECT_EQ(page->allTicketsId(), "11,12");

    server.clearRequests();
    // With no reason chosen, the submission stops at a toast before any save request.
    page->submitRefundBtnClickHandler();
    EXPECT_EQ(lastToast(), "请选择退款原因");
    EXPECT_TRUE(server.requestsTo(AfterSaleService::kSavePath).empty());

    ASSERT_GE(page->refundReasonList().size(), 2u);
    // Section 1 holds the refund reasons and section 0 the refund way. Picking the way afterwards
    // must leave reason row 1 selected.
    page->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath::forRow(1, 1));
    page->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(page->selSec2Row(), 1) << "the refund way does not touch the reason";
    settle();
    harness.snapshot("ticket-refund-application");
    page->submitRefundBtnClickHandler();
    // A second tap while the first submission is sending must not send again.
    page->submitRefundBtnClickHandler();
    finish(*page);
    auto saves = server.requestsTo(AfterSaleService::kSavePath);
    ASSERT_EQ(saves.size(), 1u) << "a second tap while sending sends nothing";
    EXPECT_EQ(saves[0].param("allTicketsId"), "11,12");
    EXPECT_EQ(saves[0].param("returnGoodsNum"), "2");
    EXPECT_EQ(saves[0].param("afterSalesType"), "2");
    EXPECT_EQ(saves[0].param("afterSalesReason"), page->refundReasonList()[1]->afterSalesReasonName);
    EXPECT_EQ(lastToast(), "提交申请成功");

    // After a successful submission, the refund status page for the new application is pushed.
    auto status = std::dynamic_pointer_cast<MyCouponsRefundApplyViewController>(topScreen());
    ASSERT_TRUE(status);
    settle();
    EXPECT_EQ(status->title(), "退款申请");
    EXPECT_EQ(status->orderState()->text(), "申请中");
    // The status page shows the chosen ticket numbers with the trailing comma removed.
    EXPECT_EQ(status->refundGrouponId()->text(), "2001,2002");
    EXPECT_EQ(status->refundMoney()->text(), "40.00");
    harness.snapshot("ticket-refund-status");
    status->toHistory();
    settle();
    auto history = std::dynamic_pointer_cast<AfterSaleHistoryViewController>(topScreen());
    ASSERT_TRUE(history);
    // The new application starts with one deal record, which the history lists.
    EXPECT_EQ(history->dealRecordDetailArray().size(), 1u);
    harness.snapshot("after-sale-history");
}

TEST_F(AfterSalePages, ATicketRefundRetriedAfterALostAnswerIsTheSameApplication)
{
    Record fields { { "orderId", "B2" }, { "goodsId", "D7" }, { "orderStatus", "3" }, { "totalMoney", "90.00" },
        { "payMoney", "90.00" }, { "quantity", "3" }, { "sellerId", "S1" },
        { "gbTickets", "[{\"ticketId\":\"21\",\"ticketNo\":\"3001\",\"ticketStatus\":\"0\"}]" } };
    orders().addOrder({ false, "1001", { fields.begin(), fields.end() }, {}, "" });
    auto order = BaseModel::fromDictionary<GrouponTicket>(fields);
    auto page = std::make_shared<PersonalCenterApplyRefundViewController>();
    page->setGrouponTicket(order);
    page->setSelectedTicketsArray({ order->ticketsList[0] });
    page->setRefundMoney("30.00");
    push(page);
    ASSERT_GE(page->refundReasonList().size(), 1u);
    page->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath::forRow(0, 1));

    // The server keeps the application, but its answer never reaches the app.
    server.handle(AfterSaleService::kSavePath, [this](const operatorstub::RecordedRequest& request) {
        // The application is stored as the module's own handler would store it, and the reply is
        // then a 502, so the page only sees a failure.
        afterSale().save(server, request);
        operatorstub::Reply lost;
        lost.status = 502;
        return lost;
    });
    server.clearRequests();
    page->submitRefundBtnClickHandler();
    finish(*page);
    EXPECT_EQ(lastToast(), kServiceFailureText) << "a 502 is the service's failure";
    // Despite the failure, the server already holds one application made by the test.
    ASSERT_EQ(made().size(), 1u);

    restoreServer();
    page->submitRefundBtnClickHandler();
    finish(*page);
    auto saves = server.requestsTo(AfterSaleService::kSavePath);
    ASSERT_EQ(saves.size(), 2u);
    // The page keeps its record id after the failure and sends the same id again. Because of that
    // the count of made applications stays at one.
    EXPECT_FALSE(page->recordId().empty());
    EXPECT_EQ(saves[0].param("recordId"), page->recordId());
    EXPECT_EQ(saves[1].param("recordId"), page->recordId());
    EXPECT_EQ(lastToast(), "提交申请成功");
    EXPECT_EQ(made().size(), 1u) << "the retry is known as the same application";
}
}
}
