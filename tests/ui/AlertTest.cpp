/*
 * Checks alert views, action sheets and alert controllers by driving them through UiHarness as a
 * user would. Each case shows a dialog, presses or types, and compares the delegate's logged
 * calls, the click blocks, the button indices and the layout. Each dialog's dismissal is let
 * finish by moving the clock before the next case begins. Long sheets are scrolled by drag, by
 * scroll wheel and by pressAlertButton, and the cancel button is shown to stay in place meanwhile.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/render/HostWindow.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"
#include "tests/ui/ScrollTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

// Logs each delegate call as "tag call index", so a test compares a whole sequence at once. Sheet
// clicks log tag 0. The using declarations keep the action sheet's will and did overloads visible
// next to the alert overrides declared with the same names.
class RecordingAlertDelegate : public ui::AlertViewDelegate, public ui::ActionSheetDelegate {
public:
    using ui::ActionSheetDelegate::didDismissWithButtonIndex;
    using ui::ActionSheetDelegate::willDismissWithButtonIndex;

    Log calls;
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override { record(alert.tag(), "clicked", index); }
    void willDismissWithButtonIndex(ui::AlertView& alert, int index) override { record(alert.tag(), "will", index); }
    void didDismissWithButtonIndex(ui::AlertView& alert, int index) override { record(alert.tag(), "did", index); }
    void clickedButtonAtIndex(ui::ActionSheet&, int index) override { record(0, "sheet", index); }

private:
    void record(int tag, const std::string& call, int index)
    {
        calls.push_back(std::to_string(tag) + " " + call + " " + std::to_string(index));
    }
};

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed text measurer makes text widths independent of the host's fonts, so layout
        // numbers such as the 270-point box stay stable; TearDown sets the shared measurer back to
        // null.
        ui::TextMeasurer::setShared(std::make_shared<ui::FixedTextMeasurer>(0.5));
        ui::Keyboard::hide();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        ui::TextMeasurer::setShared(nullptr);
        ui::Keyboard::hide();
    }

    // Declared first, so the temporary home and the reset clock exist before the window is made,
    // and are torn down after it.
    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
    std::shared_ptr<ui::ViewController> root { std::make_shared<ui::ViewController>() };
    testsupport::UiHarness ui { window };
    std::shared_ptr<RecordingAlertDelegate> delegate { std::make_shared<RecordingAlertDelegate>() };
};

TEST_F(Dialogs, AlertButtonsCountFromTheCancelButton)
{
    // With a cancel button it takes index 0 and the others count from 1; without one the others
    // count from 0. For example, cancel plus two others, pressing the second other, gives 2.
    struct Case {
        std::string cancel;
        std::vector<std::string> others;
        std::string pressed;
        int index;
    } cases[] = {
        { "取消", { "登录" }, "登录", 1 },
        { "取消", { "登录" }, "取消", 0 },
        { "取消", { "拨打", "复制" }, "复制", 2 },
        { "", { "确定" }, "确定", 0 },
        { "", { "一", "二", "三" }, "二", 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        delegate->calls.clear();
        auto alert = ui::make<ui::AlertView>("提示", "您还没有登录", delegate, c.cancel, c.others);
        alert->setTag(7);
        Log blocks;
        alert->onClick = [&](int index) { blocks.push_back("block " + std::to_string(index)); };
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancel.empty() ? -1 : 0);
        alert->show();
        EXPECT_EQ(ui::AlertView::visibleAlerts(), std::vector<std::shared_ptr<ui::AlertView>> { alert });
        alert.reset(); // shown alerts are kept alive

        // Pressing logs clicked and then will at once, and runs the block with the same index; did
        // is checked only after the clock has moved.
        ASSERT_TRUE(ui.pressAlertButton(c.pressed));
        auto index = std::to_string(c.index);
        EXPECT_EQ(delegate->calls, (Log { "7 clicked " + index, "7 will " + index }));
        EXPECT_EQ(blocks, Log { "block " + index });
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

        // 0.3 s of manual clock lets the dismissal finish, after which did is the last call and no
        // AlertView remains in the tree.
        ui.advanceClock(0.3);
        EXPECT_EQ(delegate->calls.back(), "7 did " + index);
        EXPECT_TRUE(ui.findAllByClass("AlertView").empty());
    }
}

TEST_F(Dialogs, AlertStandsAboveAPresentedScreenAndDismissesQuietlyFromCode)
{
    auto presented = std::make_shared<ui::ViewController>();
    root->presentViewController(presented, false);
    foundation::RunLoop::main().drain();
    auto alert = ui::make<ui::AlertView>("标题", "", delegate, "知道了", std::vector<std::string> {});
    alert->show();
    // Added as the window's last subview, so it lies over the presented screen and covers the
    // whole window.
    EXPECT_EQ(window->subviews().back(), alert);
    EXPECT_EQ(alert->frame(), window->bounds());
    auto box = alert->buttonAtIndex(0)->superview();
    EXPECT_DOUBLE_EQ(box->frame().width(), 270);
    // A 270-point box centred on a 375-point-wide window has its midX at 187.5.
    EXPECT_NEAR(box->frame().midX(), 375.0 / 2, 0.5);

    alert->dismissWithClickedButtonIndex(0, false);
    // Dismissing from code logs no clicked call, only will and did, both at once since it is not
    // animated; the tag is 0 because none was set.
    EXPECT_EQ(delegate->calls, (Log { "0 will 0", "0 did 0" }));
    EXPECT_FALSE(alert->superview());
}

TEST_F(Dialogs, TextInputAlertFieldsTakeTypingFirstOneFirst)
{
    struct Case {
        ui::AlertViewStyle style;
        std::vector<bool> secure;
    } cases[] = {
        { ui::AlertViewStyle::Default, {} },
        { ui::AlertViewStyle::PlainTextInput, { false } },
        { ui::AlertViewStyle::SecureTextInput, { true } },
        { ui::AlertViewStyle::LoginAndPasswordInput, { false, true } },
    };
    for (auto& c : cases) {
        auto alert = ui::make<ui::AlertView>("验证", "", delegate, "取消", std::vector<std::string> { "确定" });
        alert->setAlertViewStyle(c.style);
        std::string typed;
        // The block reads the first field at click time; for the Default style there is no field
        // and typed stays empty.
        alert->onClick = [&](int) {
            if (auto field = alert->textFieldAtIndex(0))
                typed = field->text();
        };
        for (size_t i = 0; i < c.secure.size(); ++i)
            EXPECT_EQ(alert->textFieldAtIndex(static_cast<int>(i))->isSecureTextEntry(), c.secure[i]);
        // The index one past the last expected field gives null, for example index 2 in the
        // login-and-password style.
        EXPECT_FALSE(alert->textFieldAtIndex(static_cast<int>(c.secure.size())));

        alert->show();
        // Only styles with fields bring up the keyboard, with the first field as first responder,
        // so typing lands there.
        EXPECT_EQ(ui::Keyboard::isVisible(), !c.secure.empty());
        if (!c.secure.empty()) {
            EXPECT_TRUE(alert->textFieldAtIndex(0)->isFirstResponder());
            ui.type("8866");
        }
        ASSERT_TRUE(ui.pressAlertButton("确定"));
        EXPECT_EQ(typed, c.secure.empty() ? "" : "8866");
        EXPECT_FALSE(ui::Keyboard::isVisible());
        // Lets this alert's dismissal finish before the next case shows another.
        ui.advanceClock(0.3);
    }
}

TEST_F(Dialogs, ActionSheetCountsDestructiveFirstAndCancelLast)
{
    struct Case {
        std::string destructive;
        std::vector<std::string> others;
        std::string cancel;
        std::vector<std::string> order;
        int cancelIndex;
        int destructiveIndex;
    } cases[] = {
        { "删除", { "拍照", "从相册选择" }, "取消", { "删除", "拍照", "从相册选择", "取消" }, 3, 0 },
        { "", { "拍照", "从相册选择" }, "取消", { "拍照", "从相册选择", "取消" }, 2, -1 },
        { "删除", { "拍照" }, "", { "删除", "拍照" }, -1, 0 },
    };
    for (auto& c : cases) {
        auto sheet = ui::make<ui::ActionSheet>("选择图片", delegate, c.cancel, c.destructive, c.others);
        ASSERT_EQ(sheet->numberOfButtons(), static_cast<int>(c.order.size()));
        EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex);
        for (int index = 0; index < sheet->numberOfButtons(); ++index) {
            SCOPED_TRACE(c.order[index]);
            EXPECT_EQ(sheet->buttonTitleAtIndex(index), c.order[index]);
            delegate->calls.clear();
            Log blocks;
            sheet->onClick = [&](int pressed) { blocks.push_back(std::to_string(pressed)); };
            // The same sheet is shown again for each index. It attaches to the window, not to the
            // view it was shown in.
            sheet->showInView(root->view());
            EXPECT_EQ(sheet->superview().get(), window.get());
            if (c.cancelIndex >= 0 && index != c.cancelIndex) {
                // The cancel button stands apart below every other.
                EXPECT_GT(
                    sheet->buttonAtIndex(c.cancelIndex)->frame().minY(), sheet->buttonAtIndex(index)->frame().maxY());
            }
            ASSERT_TRUE(ui.pressAlertButton(c.order[index]));
            EXPECT_EQ(delegate->calls, Log { "0 sheet " + std::to_string(index) });
            EXPECT_EQ(blocks, Log { std::to_string(index) });
            // After 0.3 s the dismissed sheet has left the window, ready to be shown again.
            ui.advanceClock(0.3);
            EXPECT_FALSE(sheet->superview());
        }
    }
}

// Whether the button shows on screen: inside the window and not cut off by its sheet's list.
bool showsWhole(const ui::Button& button, const ui::ScrollView& list, const ui::Window& window)
{
    auto onScreen = button.convertRectToView(button.bounds(), nullptr);
    auto listOnScreen = list.convertRectToView(list.bounds(), nullptr);
    // A button whose superview is not the list, such as the cancel button, passes this part. The
    // 0.01 tolerance absorbs rounding in converted frames.
    auto inList = button.superview().get() != &list
        || (onScreen.minY() >= listOnScreen.minY() - 0.01 && onScreen.maxY() <= listOnScreen.maxY() + 0.01);
    return inList && onScreen.minY() >= 0 && onScreen.maxY() <= window.bounds().height();
}

TEST_F(Dialogs, ActionSheetScrollsButtonsThatDoNotFitAndKeepsCancelInView)
{
    std::vector<std::string> hours;
    for (int hour = 1; hour <= 24; ++hour)
        hours.push_back((hour < 10 ? " " : "") + std::to_string(hour) + ":00");
    struct Case {
        std::string title;
        std::vector<std::string> others;
        bool scrolls;
    } cases[] = {
        { "", { "拍照", "从相册中选取" }, false },
        { "选择时间", hours, true },
        { "", hours, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.title + " " + std::to_string(c.others.size()));
        auto sheet = ui::make<ui::ActionSheet>(c.title, delegate, "取消", "", c.others);
        sheet->showInView(root->view());
        ui.advanceClock(0.3);
        // The sheet's box is the last DialogBox in drawing order.
        auto box = ui.findAll<ui::DialogBox>().back();
        auto list = box->sheetList();
        ASSERT_TRUE(list);
        auto cancel = sheet->buttonAtIndex(sheet->cancelButtonIndex());
        auto first = sheet->buttonAtIndex(0);
        auto last = sheet->buttonAtIndex(static_cast<int>(c.others.size()) - 1);
        auto cancelFrame = cancel->convertRectToView(cancel->bounds(), nullptr);
        EXPECT_TRUE(showsWhole(*cancel, *list, *window));
        EXPECT_TRUE(showsWhole(*first, *list, *window));
        // The last button is cut off exactly when the sheet has more buttons than fit.
        EXPECT_EQ(showsWhole(*last, *list, *window), !c.scrolls);
        if (!c.scrolls) {
            // A short sheet stays as it was: the buttons stacked from its top, the cancel one 8 points below,
            // and a drag over them moves nothing.
            EXPECT_EQ(box->frame().maxY(), window->bounds().height());
            EXPECT_EQ(last->convertRectToView(last->bounds(), nullptr).maxY() + 8, cancelFrame.minY());
            EXPECT_FALSE(list->canScrollVertically());
        }

        // Dragging the list up brings the last button into view; the cancel button does not move.
        scrolltest::drag(*window, first->convertPointToView({ 100, 50 }, nullptr),
            first->convertPointToView({ 100, 50 - 2000 }, nullptr));
        ui.advanceClock(0.5);
        EXPECT_TRUE(showsWhole(*last, *list, *window));
        EXPECT_EQ(cancel->convertRectToView(cancel->bounds(), nullptr), cancelFrame);
        if (c.scrolls && c.title.empty())
            ui.snapshot("action-sheet-scrolled");

        delegate->calls.clear();
        // With no destructive button and cancel placed after the others, the last hour's index is
        // others.size() - 1, which is 23 for 24 hours.
        ASSERT_TRUE(ui.tap(last));
        EXPECT_EQ(delegate->calls, Log { "0 sheet " + std::to_string(c.others.size() - 1) });
        ui.advanceClock(0.3);
        EXPECT_FALSE(sheet->superview());
    }
}

TEST_F(Dialogs, TheWheelScrollsALongActionSheet)
{
    std::vector<std::string> hours;
    for (int hour = 1; hour <= 24; ++hour)
        hours.push_back(std::to_string(hour) + ":00");
    auto sheet = ui::make<ui::ActionSheet>("", delegate, "取消", "", hours);
    sheet->showInView(root->view());
    ui.advanceClock(0.3);
    ui.snapshot("action-sheet-long");
    auto list = ui.findAll<ui::DialogBox>().back()->sheetList();
    render::HostWindow host { window };
    auto middle = list->convertPointToView({ list->bounds().width() / 2, list->bounds().height() / 2 }, nullptr);
    host.scrollWheel(middle, 0, 120);
    // One wheel delta of 120 moves the offset by exactly 120; 100000 is clamped at the maximum
    // offset.
    EXPECT_EQ(list->contentOffset().y, 120);
    host.scrollWheel(middle, 0, 100000);
    EXPECT_EQ(list->contentOffset(), list->maximumContentOffset());
    auto last = sheet->buttonAtIndex(23);
    EXPECT_TRUE(showsWhole(*last, *list, *window));
    // The wheel over the cancel button leaves the list where it is.
    auto cancel = sheet->buttonAtIndex(sheet->cancelButtonIndex());
    host.scrollWheel(cancel->convertPointToView({ 20, 20 }, nullptr), 0, -120);
    EXPECT_EQ(list->contentOffset(), list->maximumContentOffset());

    // Back at the top, the harness still reaches the last hour the way a person would.
    host.scrollWheel(middle, 0, -100000);
    EXPECT_EQ(list->contentOffset().y, 0);
    delegate->calls.clear();
    // At offset 0 the last hour lies below the list's edge, so pressAlertButton must scroll it
    // into view before tapping.
    ASSERT_TRUE(ui.pressAlertButton("24:00"));
    EXPECT_EQ(delegate->calls, Log { "0 sheet 23" });
}

TEST_F(Dialogs, AlertControllerRunsTheHandlerAfterDismissal)
{
    using ui::AlertActionStyle;
    struct Case {
        ui::AlertControllerStyle style;
        std::string pressed;
    } cases[] = {
        { ui::AlertControllerStyle::Alert, "确定" },
        { ui::AlertControllerStyle::Alert, "取消" },
        { ui::AlertControllerStyle::ActionSheet, "删除" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        auto alert = ui::AlertController::alertControllerWithTitle("修改昵称", "", c.style);
        Log ran;
        auto handler = [&](const ui::AlertAction& action) {
            // "while shown" would mean the controller was still presented when the handler ran.
            ran.push_back(action.title + (root->presentedViewController() ? " while shown" : " after dismissal"));
            if (auto fields = alert->textFields(); !fields.empty())
                ran.push_back(fields.front()->text());
        };
        alert->addAction("取消", AlertActionStyle::Cancel, handler);
        alert->addAction(c.style == ui::AlertControllerStyle::Alert ? "确定" : "删除",
            c.style == ui::AlertControllerStyle::Alert ? AlertActionStyle::Default : AlertActionStyle::Destructive,
            handler);
        if (c.style == ui::AlertControllerStyle::Alert)
            alert->addTextField([](ui::TextField& field) { field.setPlaceholder("新昵称"); });
        else
            alert->addTextField();
        root->presentViewController(alert, true);
        foundation::RunLoop::main().drain();
        ui.advanceClock(0.5);
        if (c.style == ui::AlertControllerStyle::Alert) {
            ASSERT_EQ(alert->textFields().size(), 1u);
            EXPECT_TRUE(alert->textFields().front()->isFirstResponder());
            ui.type("小王");
        } else {
            // The action sheet style ends up with no fields even though addTextField was called.
            EXPECT_TRUE(alert->textFields().empty());
            // On a sheet the cancel action sits apart at the bottom.
            EXPECT_GT(alert->buttonForAction(0)->frame().minY(), alert->buttonForAction(1)->frame().maxY());
        }

        ASSERT_TRUE(ui.pressAlertButton(c.pressed));
        ui.advanceClock(0.5);
        // The extra drain runs anything the dismissal scheduled before the log is compared.
        foundation::RunLoop::main().drain();
        Log expected { c.pressed + " after dismissal" };
        if (c.style == ui::AlertControllerStyle::Alert)
            expected.push_back("小王");
        EXPECT_EQ(ran, expected);
        EXPECT_FALSE(root->presentedViewController());
    }
}

}
