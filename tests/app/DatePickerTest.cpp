/*
 * Checks the date-time picker end to end through the DatePickerTest fixture: its start-up display
 * and layout, the endless wrapping of each wheel, how far a drag moves a value, the warning and
 * confirm button for times before the current minute, and the clamping of days a month lacks. Each
 * test fixes the clock with start and turns wheels with simulated touches. It then compares the
 * delegate's recorded strings, the picker's time string and label, and the middle rows. Two cases
 * also save snapshots of the window.
 */
#include "app/KWBCycleScrollView.h"
#include "app/UVCustomDatePickerView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/app/DatePickerFixture.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using foundation::Clock;
namespace DateFormat = foundation::DateFormat;

namespace {

using namespace datepickertest;

TEST_F(DatePickerTest, StartsAtTheCurrentMinuteWithMonthAndDayUnpadded)
{
    start("2024-03-05 09:07:30");
    // The label and timeStr write the month and day without leading zeros, while the wheels'
    // middle rows pad them, so both forms are checked.
    EXPECT_EQ(picker->nowPickerShowTimeLabel()->text(), "2024-3-5 09:07");
    EXPECT_EQ(picker->timeStr(), "2024-3-5 09:07");
    EXPECT_EQ(middles(), (std::vector<std::string> { "2024", "03月", "05日", "09", "07" }));
    EXPECT_EQ(picker->selectTimeIsNotLegalLabel()->text(), "");
    EXPECT_TRUE(delegate->times.empty()) << "nobody is told before the first change";

    // Centred on the picker's width; the wheels fill the panel from the left.
    const std::pair<std::shared_ptr<ui::View>, ui::Rect> frames[] {
        { picker->nowPickerShowTimeLabel(), { 20.75, 117, 278.5, 18 } },
        { picker->timeBroadcastView(), { 20.75, 140, 278.5, 190 } },
        { picker->selectTimeIsNotLegalLabel(), { 20.75, 339.5, 278.5, 15 } },
        { picker->yearScrollView(), { 0, 0, 73, 190 } },
        { picker->monthScrollView(), { 73, 0, 40.5, 190 } },
        { picker->dayScrollView(), { 113.5, 0, 46, 190 } },
        { picker->hourScrollView(), { 159.5, 0, 39, 190 } },
        { picker->minuteScrollView(), { 198.5, 0, 37, 190 } },
    };
    for (auto& [view, frame] : frames)
        EXPECT_EQ(view->frame(), frame) << view->className();
    EXPECT_EQ(picker->timeBroadcastView()->cornerRadius(), 8);
    EXPECT_TRUE(picker->timeBroadcastView()->clipsToBounds());

    // The chosen row is large and white on the orange band; the rows fade towards the edges.
    auto& rows = picker->minuteScrollView()->scrollView()->subviews();
    // Seven subviews, of which indexes 1 to 5 are the visible rows checked below.
    ASSERT_EQ(rows.size(), 7u);
    // Pairs of font size and white level out of 255 for the five rows, top to bottom. The middle
    // row is the largest and fully white, and the pattern is symmetric.
    const std::pair<double, double> styles[] { { 14, 186 }, { 16, 113 }, { 18, 255 }, { 16, 113 }, { 14, 186 } };
    for (size_t i = 0; i < 5; ++i) {
        auto label = std::dynamic_pointer_cast<ui::Label>(rows[i + 1]);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->font().size, styles[i].first) << i;
        EXPECT_EQ(label->textColor(), ui::Color::white(styles[i].second / 255)) << i;
        // Rows are 38 points tall and stacked from y = 38, so row i + 1 sits at 38 × (i + 1). The
        // content offset of 38 checked below brings that first row to the top.
        EXPECT_EQ(label->frame(), ui::Rect(0, 38.0 * static_cast<double>(i + 1), 37, 38)) << i;
    }
    EXPECT_EQ(picker->minuteScrollView()->scrollView()->contentOffset(), (ui::Point { 0, 38 })) << "one row down";
    testsupport::UiHarness(window).snapshot("date-time-picker");
}

TEST_F(DatePickerTest, WheelsCycleEndlessly)
{
    struct Case {
        const char* now;
        Wheel wheel;
        std::vector<std::string> rows;
    };
    // Each list is the five visible rows, centred on the current value. January shows November and
    // December above it, and minute 00 shows 58 and 59 above it. The year wheel goes from 2098
    // straight to 2000.
    const Case cases[] {
        { "2024-01-15 10:30:00", Wheel::Month, { "11月", "12月", "01月", "02月", "03月" } },
        { "2024-12-15 10:30:00", Wheel::Month, { "10月", "11月", "12月", "01月", "02月" } },
        { "2024-03-15 10:00:00", Wheel::Minute, { "58", "59", "00", "01", "02" } },
        { "2024-03-15 10:01:00", Wheel::Minute, { "59", "00", "01", "02", "03" } },
        { "2024-03-15 00:30:00", Wheel::Hour, { "22", "23", "00", "01", "02" } },
        { "2024-03-01 10:30:00", Wheel::Day, { "30日", "31日", "01日", "02日", "03日" } },
        { "2098-06-15 10:30:00", Wheel::Year, { "2096", "2097", "2098", "2000", "2001" } },
        { "2000-06-15 10:30:00", Wheel::Year, { "2097", "2098", "2000", "2001", "2002" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.now);
        start(c.now);
        EXPECT_EQ(visibleRows(c.wheel), c.rows);
    }

    // Each tuple is index, count and expected result, with the result in 0 to count - 1. For
    // example, -1 of 12 gives 11, -13 of 12 gives 11, -100 of 99 gives -100 + 2 × 99 = 98, and a
    // count of 0 gives 0.
    const std::tuple<long, long, long> wraps[] {
        { -1, 12, 11 },
        { 12, 12, 0 },
        { 13, 12, 1 },
        { -13, 12, 11 },
        { -24, 12, 0 },
        { -100, 99, 98 },
        { 5, 0, 0 },
    };
    for (auto [index, count, wrapped] : wraps)
        EXPECT_EQ(KWBCycleScrollView::wrap(index, count), wrapped) << index << " of " << count;
}

TEST_F(DatePickerTest, ADragMovesAWheelOneValuePerRowPassed)
{
    struct Case {
        const char* name;
        Wheel wheel;
        double up;
        std::string time;
    };
    // Drags are measured against 38-point rows: 40 points passes one row, 120 passes three, and 30
    // passes none and springs back. 39 × 10 + 1 = 391 points passes ten rows from March, wrapping
    // past December to January while the year stays 2024.
    const Case cases[] {
        { "a row up", Wheel::Minute, 40, "2024-03-15 10:31" },
        { "a row down", Wheel::Minute, -38, "2024-03-15 10:29" },
        { "three rows in one drag", Wheel::Month, 120, "2024-06-15 10:30" },
        { "two rows down", Wheel::Hour, -80, "2024-03-15 08:30" },
        { "ten months on, past December", Wheel::Month, 39 * 10 + 1, "2024-01-15 10:30" },
        { "a year on", Wheel::Year, 40, "2025-03-15 10:30" },
        { "less than a row comes back", Wheel::Minute, 30, "2024-03-15 10:30" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        start("2024-03-15 10:30:00");
        turn(c.wheel, c.up);
        // ASSERT rather than EXPECT, because back() on an empty vector is undefined.
        ASSERT_FALSE(delegate->times.empty());
        EXPECT_EQ(delegate->times.back(), c.time);
        EXPECT_EQ(picker->timeStr(), c.time);
        EXPECT_EQ(picker->nowPickerShowTimeLabel()->text(), c.time);
        EXPECT_EQ(wheel(c.wheel)->scrollView()->contentOffset(), (ui::Point { 0, 38 }))
            << "comes to rest on whole rows";
    }
    // Letting go of a wheel that moved less than a row tells the unchanged time.
    for (auto& time : delegate->times)
        EXPECT_EQ(time, "2024-03-15 10:30");
}

TEST_F(DatePickerTest, AMinuteInThePastIsHandedOnButWarnedAbout)
{
    start("2024-03-15 10:30:45");
    auto confirm = ui::Button::make(ui::Rect(0, 400, 320, 44));
    // The button is handed to the picker, so its enabled state is expected to follow whether the
    // chosen time is allowed.
    picker->setOkBtn(confirm);

    struct Step {
        Wheel wheel;
        double up;
        std::string time;
        bool allowed;
    };
    // The steps run in order on one picker, each starting from the previous step's value. The
    // minute goes down to 10:29, back to 10:30 and on to 10:31. The year then goes down one row to
    // 2023 and up two rows to 2025.
    const Step steps[] {
        { Wheel::Minute, -38, "2024-03-15 10:29", false },
        { Wheel::Minute, 40, "2024-03-15 10:30", true }, // the current minute counts, whatever its seconds
        { Wheel::Minute, 40, "2024-03-15 10:31", true },
        { Wheel::Year, -38, "2023-03-15 10:31", false },
        { Wheel::Year, 80, "2025-03-15 10:31", true },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.time);
        turn(step.wheel, step.up);
        ASSERT_FALSE(delegate->times.empty());
        EXPECT_EQ(delegate->times.back(), step.time);
        auto warning = picker->selectTimeIsNotLegalLabel();
        // A disallowed time is still handed to the delegate, as checked above; only the warning
        // text and the disabled button mark it.
        EXPECT_EQ(warning->text(), step.allowed ? "" : UVCustomDatePickerView::pastTimeWarning);
        if (!step.allowed) {
            EXPECT_EQ(warning->textColor(), ui::Color::white(155.0 / 255));
        }
        EXPECT_EQ(confirm->isEnabled(), step.allowed);
        // Snapshots the warned state once, for the year turned into the past.
        if (step.time == "2023-03-15 10:31")
            testsupport::UiHarness(window).snapshot("date-time-picker-past");
    }
}

TEST_F(DatePickerTest, ADayTheMonthLacksBecomesItsLastDay)
{
    struct Case {
        const char* now;
        Wheel wheel;
        double up;
        std::string time;
        std::string dayRow;
    };
    // Each case moves from a day the new month or year lacks to that month's last day, keeping
    // leap years: February 2023 gives 28 and February 2024 gives 29. Going from 31 March to 31
    // March 2023 needs no change.
    const Case cases[] {
        { "2023-01-31 10:30:00", Wheel::Month, 40, "2023-02-28 10:30", "28日" },
        { "2024-01-31 10:30:00", Wheel::Month, 40, "2024-02-29 10:30", "29日" },
        { "2024-03-31 10:30:00", Wheel::Month, 40, "2024-04-30 10:30", "30日" },
        { "2024-03-31 10:30:00", Wheel::Year, -38, "2023-03-31 10:30", "31日" },
        { "2024-02-29 10:30:00", Wheel::Year, 40, "2025-02-28 10:30", "28日" },
        // Turned on the day wheel itself: 28, 29, then 30 and 31, which February 2024 lacks.
        { "2024-02-27 10:30:00", Wheel::Day, 160, "2024-02-29 10:30", "29日" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.now);
        start(c.now);
        turn(c.wheel, c.up);
        ASSERT_FALSE(delegate->times.empty());
        EXPECT_EQ(delegate->times.back(), c.time);
        EXPECT_EQ(picker->timeStr(), c.time);
        EXPECT_EQ(middle(Wheel::Day), c.dayRow);
        // Every string handed on must parse as a real date, so no 2024-02-30 or 2024-02-31 may be
        // passed along while the day wheel runs past those rows.
        for (auto& time : delegate->times)
            EXPECT_TRUE(DateFormat::parse(time, "yyyy-MM-dd HH:mm")) << "handed on: " << time;
    }
}


}
