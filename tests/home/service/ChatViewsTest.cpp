/*
 * Tests the chat views under a shared text measurer that gives every text the same size, so the
 * frames can be checked as exact numbers. It covers ChartCellFrame layout by message type, how
 * ChartMessage reads its dictionary, the ChartCell bubble images and stretch caps, long-press copy
 * through the shared menu, taps reaching the delegate, and the typing/talking input bar. The
 * fixture sets up the measurer, window and pasteboard before each test and in TearDown hides the
 * menu and clears the measurer and pasteboard, so no state carries into the next test.
 */
#include "home/service/ChartCell.h"
#include "home/service/ChartCellFrame.h"
#include "home/service/ChartContentView.h"
#include "home/service/ChartMessage.h"
#include "home/service/KeyBordVIew.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/StretchableImageView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every text measures the same: the size a case gives.
class SizedMeasurer : public ui::TextMeasurer {
public:
    // Each case sets this before building a frame. lineHeight is fixed at 18 whatever the font.
    ui::Size size;
    ui::Size measure(const std::string&, const ui::Font&, double, int) const override { return size; }
    double lineHeight(const ui::Font&) const override { return 18; }
};

// The type is passed as text because setDict parses it from the dictionary.
ChartMessage message(int32_t type, const std::string& content)
{
    ChartMessage made;
    made.setDict({ { "type", std::to_string(type) }, { "content", content }, { "icon", "AvatarImg" } });
    return made;
}

// A 320-point screen with a measurer the cases set.
class ChatViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The measurer has to be shared before any ChartCellFrame is built, since the layouts are
        // measured through it.
        ui::TextMeasurer::setShared(measurer);
        window->makeKeyAndVisible();
        ui::Pasteboard::general().clear();
    }

    void TearDown() override
    {
        ui::MenuController::shared().setMenuVisible(false, false);
        ui::TextMeasurer::setShared(nullptr);
        ui::Pasteboard::general().clear();
    }

    // The frame is computed first so that the cell gets the frame's cellHeight. The cell is added
    // to the window so that taps and first-responder changes work on it.
    std::shared_ptr<ChartCell> row(int32_t type, const std::string& content, double y)
    {
        ChartCellFrame frame;
        frame.setChartMessage(message(type, content));
        auto cell = ChartCell::make();
        cell->setFrame(ui::Rect(0, y, 320, frame.cellHeight));
        cell->setCellFrame(frame);
        window->addSubview(cell);
        return cell;
    }

    testsupport::TestHome home;
    std::shared_ptr<SizedMeasurer> measurer { std::make_shared<SizedMeasurer>() };
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 568)) };
    testsupport::UiHarness harness;
};

// Take an own message (type 1) with 100x18 text: the icon sits at x 275 (320 minus 5 minus 40),
// and the bubble is 100+35 wide and 18+30 tall, ending at x 265. The cell is 5+48+5 = 58 tall. A
// bubble is never shorter than the 40-point icon, so the short case is 50 tall. Type 2 has no icon
// or bubble, and its height is 291 plus the text height, with the text height never below 20. Type
// 7 is laid out like a service message.
TEST_F(ChatViewsTest, MessagesAreLaidOutBySide)
{
    struct Case {
        const char* name;
        int32_t type;
        ui::Size text;
        ui::Rect icon, bubble;
        double height;
    };
    for (auto& c : std::vector<Case> {
             { "own", 1, { 100, 18 }, { 275, 5, 40, 40 }, { 130, 5, 135, 48 }, 58 },
             { "service", 0, { 100, 18 }, { 5, 5, 40, 40 }, { 50, 5, 135, 48 }, 58 },
             { "unknown type, as service", 7, { 100, 18 }, { 5, 5, 40, 40 }, { 50, 5, 135, 48 }, 58 },
             { "short own", 1, { 20, 10 }, { 275, 5, 40, 40 }, { 210, 5, 55, 40 }, 50 },
             { "tall service", 0, { 200, 90 }, { 5, 5, 40, 40 }, { 50, 5, 235, 120 }, 130 },
             { "block of 50", 2, { 290, 50 }, {}, {}, 341 },
             { "block of 20", 2, { 290, 20 }, {}, {}, 311 },
             { "block of 5", 2, { 290, 5 }, {}, {}, 311 },
         }) {
        SCOPED_TRACE(c.name);
        measurer->size = c.text;
        ChartCellFrame frame;
        frame.setChartMessage(message(c.type, "text"));
        EXPECT_EQ(frame.iconRect, c.icon);
        EXPECT_EQ(frame.chartViewRect, c.bubble);
        EXPECT_EQ(frame.cellHeight, c.height);
    }
}

TEST_F(ChatViewsTest, AMessageTakesItsDictionary)
{
    // setDict maps CreateTime to time and parses type into messageType. dict keeps all six keys.
    ChartMessage made;
    made.setDict({ { "icon", "A" }, { "CreateTime", "2026-12-13 08:00" }, { "content", "你好" }, { "title", "T" },
        { "type", "1" }, { "url", "http://x" } });
    EXPECT_EQ(made.icon, "A");
    EXPECT_EQ(made.time, "2026-12-13 08:00");
    EXPECT_EQ(made.content, "你好");
    EXPECT_EQ(made.title, "T");
    EXPECT_EQ(made.messageType, 1);
    EXPECT_EQ(made.url, "") << "setDict leaves url, picUrl and contentType alone";
    EXPECT_EQ(made.dict.size(), 6u);
    // The parse skips leading whitespace, allows one sign, and ignores anything after the digits
    // (" 1x" gives 1). It returns 0 when no digit follows straight after the optional sign, or
    // when the value overflows int32.
    for (auto [text, type] : std::vector<std::pair<std::string, int32_t>> { { "2", 2 }, { " 1x", 1 }, { "-3", -3 },
             { "+4", 4 }, { " \t+2", 2 }, { "abc", 0 }, { "", 0 }, { "99999999999", 0 }, { "+-5", 0 }, { "-+5", 0 },
             { "++5", 0 }, { "--5", 0 }, { "+", 0 }, { "-", 0 }, { "+ 5", 0 }, { "- 5", 0 } }) {
        made.setDict({ { "type", text } });
        EXPECT_EQ(made.messageType, type) << text;
    }
}

TEST_F(ChatViewsTest, RowsShowTheirBubbleAndStretchFromTheCorners)
{
    measurer->size = { 100, 18 };
    auto service = row(0, "物业您好", 0);
    auto own = row(1, "我家漏水", 60);
    auto block = row(2, "公告", 120);
    // Type 0 gets the service bubble, 1 the self bubble, and 2 no bubble. With no bubble, the
    // block's caps stay zero.
    EXPECT_EQ(service->bubbleImageName(), ChartCell::ServiceBubble);
    EXPECT_EQ(own->bubbleImageName(), ChartCell::SelfBubble);
    EXPECT_EQ(block->bubbleImageName(), "");
    EXPECT_EQ(service->chartView()->contentLabel()->text(), "物业您好");
    // The label is offset differently in each kind of bubble: x 20 in a service bubble, x 12.5 and
    // 105 wide in an own one. The background image fills the whole 135x48 bubble.
    EXPECT_EQ(service->chartView()->contentLabel()->frame().x(), 20);
    EXPECT_EQ(own->chartView()->contentLabel()->frame().x(), 12.5);
    EXPECT_EQ(own->chartView()->contentLabel()->frame().width(), 105);
    EXPECT_EQ(own->chartView()->backImageView()->frame(), ui::Rect(0, 0, 135, 48));
    // The bubble stretches only between its caps, so its tail keeps its width beside a long message.
    auto bubble = own->chartView()->backImageView();
    EXPECT_EQ(bubble->caps(), ChartCell::stretchCaps(bubble->image().size()));
    EXPECT_EQ(block->chartView()->backImageView()->caps(), (ui::Size {}));
    EXPECT_EQ(own->icon()->frame(), ui::Rect(275, 5, 40, 40));
    // As a worked value, a 41x33 bubble image gets caps of 20x23.
    EXPECT_EQ(ChartCell::stretchCaps({ 41, 33 }), (ui::Size { 20, 23 }));
}

TEST_F(ChatViewsTest, LongPressCopiesThroughTheMenuAndOnlyThatRowLooksPressed)
{
    measurer->size = { 100, 18 };
    auto first = row(0, "第一条", 0);
    auto second = row(0, "第二条", 60);
    auto own = row(1, "我的", 120);

    // A long press shows the menu, makes that row the first responder and swaps in its pressed
    // service bubble, while other rows keep their normal look.
    first->chartContentViewLongPress(*first->chartView(), "第一条");
    auto& menu = ui::MenuController::shared();
    ASSERT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(window->firstResponder(), first);
    EXPECT_EQ(first->bubbleImageName(), ChartCell::PressedServiceBubble);
    EXPECT_EQ(second->bubbleImageName(), ChartCell::ServiceBubble) << "another row keeps its look";
    EXPECT_EQ(first->currentChartView(), first->chartView());
    EXPECT_FALSE(first->canPerformAction(static_cast<ui::EditAction>(1)));

    // Choosing the copy item puts the row's content on the pasteboard, hides the menu, restores
    // the bubble, clears currentChartView and gives up first responder.
    ASSERT_TRUE(harness.tapText("拷贝"));
    EXPECT_EQ(ui::Pasteboard::general().string(), "第一条");
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(first->bubbleImageName(), ChartCell::ServiceBubble);
    EXPECT_FALSE(first->currentChartView());
    EXPECT_NE(window->firstResponder(), first);

    // The resident's own bubble keeps its picture while the menu shows.
    own->chartContentViewLongPress(*own->chartView(), "我的");
    EXPECT_EQ(own->bubbleImageName(), ChartCell::SelfBubble);
    menu.setMenuVisible(false, false);
    EXPECT_EQ(ui::Pasteboard::general().string(), "第一条") << "hiding copies nothing";

    // A row that is gone listens no more.
    auto& center = foundation::NotificationCenter::defaultCenter();
    auto listeners = center.observerCount(ui::MenuController::WillHideMenuNotification);
    second->chartContentViewLongPress(*second->chartView(), "第二条");
    EXPECT_EQ(center.observerCount(ui::MenuController::WillHideMenuNotification), listeners + 1);
    second->removeFromSuperview();
    second.reset();
    EXPECT_EQ(center.observerCount(ui::MenuController::WillHideMenuNotification), listeners);
    menu.setMenuVisible(false, false);
}

TEST_F(ChatViewsTest, ATapOnABubbleReachesTheDelegate)
{
    class Listener : public ChartCellDelegate {
    public:
        void chartCell(ChartCell&, const std::string& content) override { taps.push_back(content); }
        std::vector<std::string> taps;
    };
    measurer->size = { 100, 18 };
    auto cell = row(0, "点我", 0);
    auto listener = std::make_shared<Listener>();
    cell->setDelegate(listener);
    // A plain tap sends the bubble's content to the delegate once and does not open the menu.
    ASSERT_TRUE(harness.tap(cell->chartView()));
    EXPECT_EQ(listener->taps, std::vector<std::string> { "点我" });
    EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
}

TEST_F(ChatViewsTest, TheInputBarSwitchesBetweenTypingAndTalking)
{
    class Listener : public KeyBordVIewDelegate {
    public:
        void beginRecord() override { calls.push_back("begin"); }
        void finishRecord() override { calls.push_back("finish"); }
        void textFiledBegin(KeyBordVIew&, ui::TextField&) override { calls.push_back("editing"); }
        void textFiledReturn(KeyBordVIew&, ui::TextField& field) override { calls.push_back("send " + field.text()); }
        std::vector<std::string> calls;
    };
    auto bar = KeyBordVIew::make(ui::Rect(0, 518, 320, 50));
    window->addSubview(bar);
    auto listener = std::make_shared<Listener>();
    bar->setDelegate(listener);
    // The voice button is 33x33 and centred in the 50-point bar: (50 - 33) / 2 = 8.5.
    EXPECT_EQ(bar->textField()->frame(), ui::Rect(55, 5, 180, 40));
    EXPECT_EQ(bar->voiceBtn()->frame(), ui::Rect(13.5, 8.5, 33, 33));
    EXPECT_EQ(bar->textField()->placeholder(), "请输入...");
    EXPECT_EQ(bar->textField()->returnKeyType(), ui::ReturnKeyType::Send);
    EXPECT_TRUE(bar->speakBtn()->isHidden());

    // voiceBtnPress toggles between the text field and the speak button and swaps the voice icon.
    // touchDown and speakBtnPress reach the delegate as begin and finish.
    bar->voiceBtnPress();
    EXPECT_FALSE(bar->speakBtn()->isHidden());
    EXPECT_TRUE(bar->textField()->isHidden());
    EXPECT_EQ(bar->voiceImageName(), "chat_bottom_keyboard_nor.png");
    bar->touchDown();
    bar->speakBtnPress();
    bar->voiceBtnPress();
    EXPECT_TRUE(bar->speakBtn()->isHidden());
    EXPECT_FALSE(bar->textField()->isHidden());
    EXPECT_EQ(bar->voiceImageName(), "chat_bottom_voice_nor.png");

    // Focusing the field reports editing, and the return key reports send with the typed text.
    // Together with the recording calls, all four calls arrive in order.
    ASSERT_TRUE(harness.tap(bar->textField()));
    ASSERT_TRUE(harness.type("报修"));
    ASSERT_TRUE(harness.pressReturn());
    EXPECT_EQ(listener->calls, (std::vector<std::string> { "begin", "finish", "editing", "send 报修" }));
}

}
