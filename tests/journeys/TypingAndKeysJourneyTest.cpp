// The desktop keyboard in the app, as the window's host hands it the keys: a long text in a one-line field,
// editing in the middle of a suggestion's text, Tab through a form, Return and Esc on alerts, the return key
// of the coupon-number page; and what the window shows around them: a toast told with the keyboard up stands
// above it, and the navigation bar's titles keep clear of the screen's edge.
#include "account/PersonalCenterAboutViewController.h"
#include "account/PersonalCenterSuggestViewController.h"
#include "account/addresses/NewNormalAddressViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "app/AppToast.h"
#include "app/Screens.h"
#include "checkout/coupons/UseCouponsViewController.h"
#include "checkout/order/SubmitOrderViewController.h"
#include "home/bills/PayBillViewController.h"
#include "home/bills/PropertyBillViewController.h"
#include "home/questionnaires/QuestionContentListViewController.h"
#include "home/questionnaires/QuestionnaireSurveyViewController.h"
#include "home/repairs/MyPostRepairCellTableViewCell.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "platform/render/HostWindow.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "server/RepairService.h"
#include "server/StoreService.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using operatorstub::StoreService;

class TypingAndKeysJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        launch();
        settle();
        host = std::make_unique<render::HostWindow>(app->window());
    }

    void TearDown() override
    {
        host.reset();
        SignedInJourney::TearDown();
    }

    Record signedInUser() const override
    {
        auto user = SignedInJourney::signedInUser();
        user["ownerPhone"] = "13800138000";
        user["ownerCall"] = "13800138000";
        return user;
    }

    void settleScreens()
    {
        settle();
        ui::View::finishAllAnimations();
        settle();
    }

    // "我" → the contact addresses → "新增地址".
    std::shared_ptr<NewNormalAddressViewController> openAddressEditor()
    {
        auto me = openMeTab();
        if (!me)
            return nullptr;
        me->pushViewController(std::make_shared<RoadAddressManageViewController>(), false);
        settle();
        EXPECT_TRUE(harness.tapText("新增地址"));
        settleScreens();
        auto editor = std::dynamic_pointer_cast<NewNormalAddressViewController>(me->topViewController());
        EXPECT_TRUE(editor);
        return editor;
    }

    static std::vector<uint32_t> picture(const ui::TextField& field)
    {
        return render::snapshot(field, 2).pixels();
    }

    static std::vector<std::string> alertMessages()
    {
        std::vector<std::string> messages;
        for (auto& alert : ui::AlertView::visibleAlerts())
            messages.push_back(alert->message());
        return messages;
    }

    std::unique_ptr<render::HostWindow> host;
};

TEST_F(TypingAndKeysJourney, APastedAddressLongerThanItsFieldStaysInViewAsItIsTypedAndMoved)
{
    auto editor = openAddressEditor();
    ASSERT_TRUE(editor);
    auto field = editor->detailAddress();
    ASSERT_TRUE(harness.tap(field));
    ASSERT_TRUE(field->isFirstResponder());

    // 2,000 characters come at once, as a paste does.
    std::string address = "翠湖花园";
    for (int i = 0; address.size() < 2000; ++i)
        address += std::to_string(i % 10);
    host->typeText(address);
    settle();
    EXPECT_TRUE(field->text() == address);
    auto pasted = picture(*field);

    // What is typed after it shows: the field follows the caret.
    host->typeText("尾号楼");
    settle();
    auto typed = picture(*field);
    EXPECT_TRUE(typed != pasted) << "the field shows what was typed past its width";
    harness.snapshot("journey-typing-long-address");

    // The caret moves back and types there; the view stays where the caret is.
    for (int i = 0; i < 3; ++i)
        host->pressKey(ui::Key::Left, {});
    host->typeText("7");
    EXPECT_TRUE(field->text() == address + "7尾号楼") << "typed where the caret went";
    EXPECT_TRUE(picture(*field) != typed) << "the view follows the caret";
    host->pressBackspace();
    EXPECT_TRUE(field->text() == address + "尾号楼");

    // Home goes to the start, which comes back into view, and types there; End goes back to the end.
    host->pressKey(ui::Key::Home, {});
    settle();
    auto head = picture(*field);
    EXPECT_TRUE(head != typed) << "the start comes back into view";
    host->typeText("新");
    EXPECT_TRUE(field->text() == "新" + address + "尾号楼") << "typed at the start";
    host->pressKey(ui::Key::End, {});
    host->typeText("。");
    EXPECT_TRUE(field->text() == "新" + address + "尾号楼。") << "typed at the end";
    harness.snapshot("journey-typing-long-address-end");

    // Deleting the text back to what fits shows it all from the start again.
    field->setText("翠湖花园");
    settle();
    auto shortText = picture(*field);
    host->typeText(address.substr(std::string("翠湖花园").size(), 200));
    while (field->text().size() > std::string("翠湖花园").size())
        host->pressBackspace();
    settle();
    EXPECT_TRUE(picture(*field) == shortText) << "shown from the start again";
}

TEST_F(TypingAndKeysJourney, ASuggestionIsEditedAtTheCaretThatKeysAndTapsMove)
{
    auto me = openMeTab();
    ASSERT_TRUE(me);
    harness.revealText("关于我们");
    ASSERT_TRUE(harness.tapText("关于我们"));
    settle();
    ASSERT_TRUE(harness.tapText("改进建议"));
    settle();
    auto page = std::dynamic_pointer_cast<PersonalCenterSuggestViewController>(me->topViewController());
    ASSERT_TRUE(page);
    auto remarks = page->remarks();
    ASSERT_TRUE(harness.tap(remarks));
    ASSERT_TRUE(remarks->isFirstResponder());

    host->typeText("希望延长开放时间");
    for (int i = 0; i < 4; ++i)
        host->pressKey(ui::Key::Left, {});
    host->typeText("快递柜");
    EXPECT_EQ(remarks->text(), "希望延长快递柜开放时间") << "typed where the arrows put the caret";
    auto afterLockers = remarks->caretRect();
    ASSERT_FALSE(afterLockers.isEmpty());

    // A tap puts the caret back where the lockers end, then at the start of the line.
    host->pressKey(ui::Key::End, {});
    ASSERT_TRUE(harness.tapAt(remarks, { afterLockers.midX(), afterLockers.midY() }));
    host->typeText("的");
    EXPECT_EQ(remarks->text(), "希望延长快递柜的开放时间");
    ASSERT_TRUE(harness.tapAt(remarks, { 1, afterLockers.midY() }));
    host->typeText("我们");
    EXPECT_EQ(remarks->text(), "我们希望延长快递柜的开放时间");

    // A paste goes in at the caret as one change; Backspace takes what is before the caret.
    ui::Pasteboard::general().setString("（周末）");
    host->paste();
    EXPECT_EQ(remarks->text(), "我们（周末）希望延长快递柜的开放时间");
    host->pressBackspace();
    EXPECT_EQ(remarks->text(), "我们（周末希望延长快递柜的开放时间");
    ui::Pasteboard::general().clear();
    harness.snapshot("journey-suggestion-edited-in-the-middle");
}

TEST_F(TypingAndKeysJourney, TabMovesThroughTheAddressFormInReadingOrder)
{
    auto editor = openAddressEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(harness.tap(editor->contactName()));
    host->typeText("韩梅梅");
    ASSERT_TRUE(host->pressTab());
    EXPECT_TRUE(editor->contactTel()->isFirstResponder());
    host->typeText("13900139000");
    ASSERT_TRUE(host->pressTab());
    EXPECT_TRUE(editor->detailAddress()->isFirstResponder());
    host->typeText("西湖路 8号");
    // Round to the first, and Shift+Tab back to the last.
    ASSERT_TRUE(host->pressTab());
    EXPECT_TRUE(editor->contactName()->isFirstResponder());
    ASSERT_TRUE(host->pressTab(true));
    EXPECT_TRUE(editor->detailAddress()->isFirstResponder());

    EXPECT_EQ(editor->contactName()->text(), "韩梅梅");
    EXPECT_EQ(editor->contactTel()->text(), "13900139000");
    EXPECT_EQ(editor->detailAddress()->text(), "西湖路 8号");
}

TEST_F(TypingAndKeysJourney, ReturnPressesAnAlertsDefaultButtonAndEscItsCancelOne)
{
    // The one-button answer of "检查更新" closes on Return.
    auto me = openMeTab();
    ASSERT_TRUE(me);
    auto about = std::make_shared<PersonalCenterAboutViewController>();
    me->pushViewController(about, false);
    settle();
    ASSERT_TRUE(harness.tapText("检查更新"));
    settleScreens();
    ASSERT_EQ(alertMessages(), std::vector<std::string> { "当前已是最新版本" });
    host->pressEscape();
    settleScreens();
    EXPECT_TRUE(alertMessages().empty()) << "Esc presses its only button";
    ASSERT_TRUE(harness.tapText("检查更新"));
    settleScreens();
    host->pressReturn();
    settleScreens();
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_EQ(me->topViewController(), about);

    // Leaving a questionnaire under way asks first: Esc goes on with it, Return leaves.
    me->popToRootViewController(false);
    settle();
    auto hub = openTab(1);
    ASSERT_TRUE(hub);
    ASSERT_TRUE(harness.tapText("问卷调查"));
    settle();
    ASSERT_TRUE(harness.tapText("参与调查"));
    settleScreens();
    auto page = std::dynamic_pointer_cast<QuestionContentListViewController>(hub->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(harness.tapText("满意"));
    host->pressEscape();
    settleScreens();
    ASSERT_EQ(alertMessages(), std::vector<std::string> { "正在进行问卷调查，是否退出" });
    host->pressEscape();
    settleScreens();
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_EQ(hub->topViewController(), page) << "继续调查";

    host->pressEscape();
    settleScreens();
    ASSERT_EQ(alertMessages(), std::vector<std::string> { "正在进行问卷调查，是否退出" });
    host->pressReturn();
    settleScreens();
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<QuestionnaireSurveyViewController>(hub->topViewController())) << "确认退出";
}

// The repair list asks before it cancels a post with "确定" in the cancel position and "取消" beside it: Esc means
// what the button that says so does, and never cancels the post.
TEST_F(TypingAndKeysJourney, EscOnAQuestionWhoseCancelPositionConfirmsSendsNothing)
{
    auto home = openTab(0);
    ASSERT_TRUE(home);
    auto posts = std::make_shared<MyPostRepairViewController>();
    home->pushViewController(posts, false);
    settle();
    ASSERT_FALSE(posts->myPostRepairArrayData().empty()) << "the demo resident has unfinished posts";
    auto cell = std::dynamic_pointer_cast<MyPostRepairCellTableViewCell>(
        posts->myPostWorkTable()->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(harness.tap(cell->cancelButton()));
    settleScreens();
    ASSERT_EQ(alertMessages(), std::vector<std::string> { "是否确定取消订单" });
    host->pressEscape();
    settleScreens();
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_TRUE(server.requestsTo(operatorstub::RepairService::kCancelPath).empty()) << "Esc cancelled the post";

    ASSERT_TRUE(harness.tap(cell->cancelButton()));
    settleScreens();
    host->pressReturn();
    settleScreens();
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_EQ(server.requestsTo(operatorstub::RepairService::kCancelPath).size(), 1u) << "Return confirms";
}

TEST_F(TypingAndKeysJourney, TheCouponNumbersReturnKeyChecksTheNumber)
{
    auto me = openMeTab();
    ASSERT_TRUE(me);
    auto page = std::make_shared<UseCouponsViewController>();
    me->pushViewController(page, false);
    settle();

    // An empty number is not checked and keeps the keyboard.
    ASSERT_TRUE(harness.tap(page->couponsTextFileld()));
    host->pressReturn();
    settle();
    EXPECT_FALSE(server.lastRequestTo(StoreService::kVerifyCouponsPath));
    EXPECT_TRUE(page->couponsTextFileld()->isFirstResponder());

    host->typeText("YH2026");
    host->pressReturn();
    settleScreens();
    auto checked = server.lastRequestTo(StoreService::kVerifyCouponsPath);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->param("couponsCode"), "YH2026");
    EXPECT_FALSE(page->couponsTextFileld()->isFirstResponder());
    EXPECT_TRUE(std::dynamic_pointer_cast<SubmitOrderViewController>(me->topViewController()));
}

// A number the operator does not know is not verified: the page says so and lets it be typed again, and no order
// page opens. A check that did not come says the failure and keeps the number to be checked again.
TEST_F(TypingAndKeysJourney, TheCouponNumbersCheckTellsAnUnknownNumberFromAFailedCheck)
{
    auto me = openMeTab();
    ASSERT_TRUE(me);
    auto page = std::make_shared<UseCouponsViewController>();
    me->pushViewController(page, false);
    settle();
    int handed = 0;
    page->selectCouponsId = [&](const Record&) { ++handed; };

    // Unknown: an empty list.
    ASSERT_TRUE(harness.tap(page->couponsTextFileld()));
    host->typeText("CP2016");
    host->pressReturn();
    settleScreens();
    EXPECT_EQ(me->topViewController(), page) << "no order page for a number nobody knows";
    EXPECT_EQ(alertMessages(), (std::vector<std::string> { "优惠券编号验证未通过！" }));
    EXPECT_EQ(handed, 0);
    ASSERT_TRUE(harness.pressAlertButton("重新输入"));
    EXPECT_EQ(page->couponsTextFileld()->text(), "");

    // Not checked: a reply that is no document, and a 500.
    struct Failure {
        const char* name;
        operatorstub::Reply reply;
    };
    const Failure failures[] = { { "a reply that is no document", { 200, "text/plain", "<html>oops" } },
        { "a 500", { 500, "text/plain", "Internal Server Error" } } };
    for (auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        server.handle(StoreService::kVerifyCouponsPath,
            [reply = failure.reply](const operatorstub::RecordedRequest&) { return reply; });
        page->couponsTextFileld()->setText("YH2026");
        page->verifiCouponsBtn();
        settleScreens();
        EXPECT_EQ(toastText(), kServiceFailureText);
        EXPECT_TRUE(alertMessages().empty()) << "a failed check is no refused number";
        EXPECT_EQ(page->couponsTextFileld()->text(), "YH2026") << "the number stays to be checked again";
        EXPECT_EQ(me->topViewController(), page);
        EXPECT_EQ(handed, 0);
    }

    // The operator back: the same number is checked and the order page opens.
    services.install(server);
    page->verifiCouponsBtn();
    settleScreens();
    EXPECT_EQ(handed, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<SubmitOrderViewController>(me->topViewController()));
}

// The bill page tells a wrong amount in a toast while the amount's keyboard is still up.
TEST_F(TypingAndKeysJourney, AnAmountRefusedWithTheKeyboardUpIsToldAboveIt)
{
    auto home = openTab(0);
    ASSERT_TRUE(home);
    auto bills = std::dynamic_pointer_cast<PropertyBillViewController>(
        Screens::make(Screens::shared().propertyBill, "PropertyBillViewController"));
    ASSERT_TRUE(bills);
    home->pushViewController(bills, false);
    settle();
    bills->unpayBillBtnClickHandler();
    settle();
    ASSERT_TRUE(harness.tapText("缴费"));
    settle();
    auto bill = std::dynamic_pointer_cast<PayBillViewController>(home->topViewController());
    ASSERT_TRUE(bill);

    for (auto amount : { "99999999999999", "0.01" }) {
        SCOPED_TRACE(amount);
        bill->payValue()->setText("");
        ASSERT_TRUE(harness.tap(bill->payValue()));
        host->typeText(amount);
        ASSERT_TRUE(harness.tapText("确认缴费"));
        settle();
        auto toast = AppToast::shareInstance();
        ASSERT_TRUE(toast->superview());
        EXPECT_FALSE(toast->textLabel()->text().empty());
        auto keyboard = host->keyboardArea();
        ASSERT_FALSE(keyboard.isEmpty()) << "the amount keeps the keyboard";
        auto box = toast->convertRectToView(toast->bounds(), nullptr);
        EXPECT_LE(box.maxY(), keyboard.minY()) << "the toast stands above the keyboard";
        EXPECT_GE(box.minY(), 0);
        harness.snapshot("journey-toast-above-the-keyboard");
    }
}

TEST_F(TypingAndKeysJourney, TheMoreServicesTitleKeepsAMarginFromTheScreensEdge)
{
    auto services = openTab(3);
    ASSERT_TRUE(services);
    auto button = std::dynamic_pointer_cast<ui::Button>(harness.findByText("更多服务"));
    ASSERT_TRUE(button);
    auto title = button->titleLabel();
    auto place = title->convertRectToView(title->bounds(), nullptr);
    // The title's text stands in the middle of its label.
    double textRight = place.midX() + title->sizeThatFits({}).width / 2;
    double screenWidth = app->window()->bounds().width();
    EXPECT_LE(textRight, screenWidth - 8) << "the title's last character is clear of the edge";
    EXPECT_GE(place.minX(), screenWidth / 2) << "the title stays on the right";
    harness.snapshot("journey-more-services-title");
}

}
