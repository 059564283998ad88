/*
 * Tests the date-time picker page and the full-screen pass page. TimePageTest pushes a
 * TimeViewController over a root page, optionally with a callback that collects the strings handed
 * back. It turns the wheels by scrolling them and then confirms, and the fixture's clock supplies
 * the starting minute. The last test uses the fixture alone to check the full-screen page with
 * addresses that yield no picture.
 */
#include "access/visitors/TapQRcodeViewController.h"
#include "access/visitors/TimeViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tests/access/visitors/VisitorFixture.h"

using namespace visitors;

namespace {

// The date-time page pushed over a root page, with the callback it was given.
class TimePageTest : public VisitorFixture {
protected:
    // Passing false leaves selectTime unset, for the test that confirms without a callback.
    void open(bool withCallback = true)
    {
        show(std::make_shared<ui::ViewController>());
        timePage = std::make_shared<TimeViewController>();
        if (withCallback)
            timePage->setSelectTime([this](const std::string& time) { handed.push_back(time); });
        navigation->pushViewController(timePage, false);
        window->layoutIfNeeded();
        settle();
    }

    void confirm()
    {
        ASSERT_TRUE(harness.tap(timePage->confirmButton()));
        settle();
    }

    // Turns a wheel by whole rows (positive: later values) as a finger would.
    void turn(const std::shared_ptr<KWBCycleScrollView>& wheel, int rows)
    {
        // A row is 38 points; the wheel needs a little more than that upwards to pass the drag's slop.
        ASSERT_TRUE(harness.scroll(wheel, rows > 0 ? 40.0 * rows : 38.0 * rows));
        // Finishing animations lets the wheel snap onto its row before the time is read.
        ui::View::finishAllAnimations();
        settle();
    }

    std::shared_ptr<TimeViewController> timePage;
    std::vector<std::string> handed;
};

TEST_F(TimePageTest, ConfirmingAtOnceHandsBackTheCurrentMinute)
{
    open();
    EXPECT_EQ(timePage->title(), "");
    EXPECT_EQ(timePage->confirmButton()->frame(), (ui::Rect { 110, 400, 100, 60 }));
    // timer stays empty until a wheel moves; confirming then still hands back the current minute.
    EXPECT_TRUE(timePage->timer().empty());
    confirm();
    EXPECT_EQ(handed, std::vector<std::string> { "2015-12-30 10:00" });
    EXPECT_NE(navigation->topViewController(), timePage) << "the page went back";
}

TEST_F(TimePageTest, APastTimeIsWarnedAboutAndStillHandedBack)
{
    open();
    // One row back on the hour wheel lands an hour earlier, which is in the past, so the warning
    // label shows.
    turn(timePage->pickerView()->hourScrollView(), -1);
    EXPECT_EQ(timePage->timer(), "2015-12-30 09:00");
    EXPECT_FALSE(timePage->pickerView()->selectTimeIsNotLegalLabel()->isHidden());
    confirm();
    EXPECT_EQ(handed, std::vector<std::string> { "2015-12-30 09:00" });
}

TEST_F(TimePageTest, ADayTheMonthLacksComesBackAsItsLastDay)
{
    // The clock starts on day 31. One row forward on the month wheel reaches a month of 28 days,
    // and the day comes back as the 28th.
    foundation::Clock::setNow(at("2015-01-31 10:00"));
    open();
    turn(timePage->pickerView()->monthScrollView(), 1);
    EXPECT_EQ(timePage->timer(), "2015-02-28 10:00");
    confirm();
    EXPECT_EQ(handed, std::vector<std::string> { "2015-02-28 10:00" });
}

TEST_F(TimePageTest, WithoutACallbackConfirmingOnlyGoesBack)
{
    open(false);
    confirm();
    EXPECT_TRUE(handed.empty());
    EXPECT_NE(navigation->topViewController(), timePage);
}

TEST_F(VisitorFixture, TheFullScreenPassShowsOnlyItsRedSquareForAnAddressThatGivesNoPicture)
{
    // An empty address, an unparsable one and an unreachable one. Advancing the clock by one gives
    // each load time to fail.
    for (auto* address : { "", "not an address", "http://127.0.0.1:1/missing.png" }) {
        auto full = std::make_shared<TapQRcodeViewController>();
        full->setUrlStr(address);
        show(full);
        harness.advanceClock(1);
        settle();
        EXPECT_TRUE(full->imageView()->image().isEmpty()) << address;
        EXPECT_EQ(full->imageView()->backgroundColor(), ui::Color::redColor()) << address;
        EXPECT_EQ(full->view()->backgroundColor(), ui::Color::black());
        auto frame = full->imageView()->frame();
        auto bounds = full->view()->bounds();
        // The picture square is 355 wide, and its vertical centre lies on the view's centre line.
        EXPECT_EQ(frame.size.width, 355);
        EXPECT_DOUBLE_EQ(frame.origin.y + frame.size.height / 2, bounds.size.height / 2) << "centred";
    }
}

}
