/*
 * Tests the two-column picker view and the date picker by sending touches to a window and checking
 * selected rows, delegate calls and dates. ProvincePicker is both data source and delegate: it
 * sizes and titles its city column from the selected province. Choosing a province reloads that
 * column and selects its first city. The fixture's turn and tapRow helpers find a column's middle
 * in window coordinates and move by whole row heights. Dates are parsed and formatted with one
 * pattern, so clamping and wheel arithmetic compare as text.
 */
#include "platform/foundation/DateFormat.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using ui::PickerView;

// Provinces and their cities: the city column is reloaded whenever a province is chosen, as the app's
// two-column pickers do.
class ProvincePicker : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    // Four provinces with 1, 4, 2 and 3 cities, so the city column's row count changes with the
    // province.
    std::vector<std::pair<std::string, std::vector<std::string>>> provinces {
        { "北京", { "北京" } },
        { "广东", { "广州", "深圳", "珠海", "佛山" } },
        { "江苏", { "南京", "苏州" } },
        { "浙江", { "杭州", "宁波", "温州" } },
    };
    // One "component:row" entry per delegate selection callback.
    std::vector<std::string> selections;
    // When false, viewForRow returns null and the picker uses titles.
    bool rowViews { false };

    int numberOfComponents(PickerView&) override { return 2; }
    int numberOfRowsInComponent(PickerView& picker, int component) override
    {
        if (component == 0)
            return static_cast<int>(provinces.size());
        // std::max turns a -1 from selectedRowInComponent into province 0.
        return static_cast<int>(provinces[std::max(0, picker.selectedRowInComponent(0))].second.size());
    }
    std::string titleForRow(PickerView& picker, int row, int component) override
    {
        if (component == 0)
            return provinces[row].first;
        return provinces[picker.selectedRowInComponent(0)].second[row];
    }
    std::shared_ptr<ui::View> viewForRow(
        PickerView& picker, int row, int component, std::shared_ptr<ui::View> reusing) override
    {
        if (!rowViews)
            return nullptr;
        // Reuses the offered view when it is a Label and makes a new one otherwise.
        auto label = std::dynamic_pointer_cast<ui::Label>(reusing);
        if (!label)
            label = ui::make<ui::Label>();
        label->setText(titleForRow(picker, row, component));
        return label;
    }
    void didSelectRow(PickerView& picker, int row, int component) override
    {
        selections.push_back(std::to_string(component) + ":" + std::to_string(row));
        if (component == 0) {
            // Selecting from code sends no callback, so a province change records only its own
            // entry and no city entry.
            picker.reloadComponent(1);
            picker.selectRow(0, 1, true);
        }
    }
};

// Stamps the touch with the clock's current time.
ui::Touch at(ui::Point point) { return { point, foundation::Clock::now(), 1 }; }

class PickerFixture : public ::testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    // Drags the wheel of a component by a number of rows (positive brings later rows to the middle).
    static void turn(ui::Window& window, PickerView& picker, int component, int rows)
    {
        auto column = picker.rectForComponent(component);
        double height = picker.rowHeightForComponent(component);
        auto start = picker.convertPointToView({ column.midX(), column.midY() }, nullptr);
        window.sendTouchBegan(at(start));
        // For example, rows 3 with a 36-point row height moves the finger up 36, then 72, and ends
        // 108 above the middle.
        for (int step = 1; step <= std::abs(rows); ++step)
            window.sendTouchMoved(at({ start.x, start.y - (rows > 0 ? step : -step) * height }));
        window.sendTouchEnded(at({ start.x, start.y - rows * height }));
    }
    // Taps the row that lies a number of rows below the middle one.
    static void tapRow(ui::Window& window, PickerView& picker, int component, int below)
    {
        auto column = picker.rectForComponent(component);
        auto point = picker.convertPointToView(
            { column.midX(), column.midY() + below * picker.rowHeightForComponent(component) }, nullptr);
        // Beginning and ending at one point makes a tap with no movement, and below 0 hits the
        // middle row.
        window.sendTouchBegan(at(point));
        window.sendTouchEnded(at(point));
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
};

class PickerSelection : public PickerFixture {
protected:
    void SetUp() override
    {
        PickerFixture::SetUp();
        picker->setDataSource(source);
        picker->setDelegate(source);
        window->addSubview(picker);
    }
    std::shared_ptr<ProvincePicker> source { std::make_shared<ProvincePicker>() };
    std::shared_ptr<PickerView> picker { ui::make<PickerView>(ui::Rect(0, 400, 320, 216)) };
};

TEST_F(PickerSelection, SelectRowFromCodeClampsAndTellsNobody)
{
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // There are four provinces, so 9 clamps to 3 and -2 clamps to 0. An unknown component reports
    // -1, and none of these calls reach the delegate. Component 1 takes the right half of the
    // 320-wide picker.
    picker->selectRow(9, 0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    picker->selectRow(-2, 0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_EQ(picker->selectedRowInComponent(5), -1);
    EXPECT_TRUE(source->selections.empty());
    EXPECT_DOUBLE_EQ(picker->rowHeightForComponent(0), 36);
    EXPECT_EQ(picker->rectForComponent(1), ui::Rect(160, 0, 160, 216));
}

TEST_F(PickerSelection, TapsAndDragsSelectAndTheSecondColumnFollows)
{
    // Province 1 has four cities, so a three-row drag reaches city 3. A five-row drag from
    // province 1 stops at province 3, whose three cities allow city 2. A tap two rows above the
    // middle goes from province 3 back to 1 and resets the city to 0.
    struct Step {
        const char* name;
        bool drag;
        int component;
        int rows;
        int province;
        int city;
        std::string selection; // what the delegate heard, empty for nothing
    } steps[] = {
        { "tap the row under the middle one", false, 0, 1, 1, 0, "0:1" },
        { "four cities now; drag three down the list", true, 1, 3, 1, 3, "1:3" },
        { "tap the middle row: nothing changes", false, 1, 0, 1, 3, "" },
        { "drag past the end stops at the last", true, 0, 5, 3, 0, "0:3" },
        { "the new province starts at its first city", true, 1, 2, 3, 2, "1:2" },
        { "tap above the middle row", false, 0, -2, 1, 0, "0:1" },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared per step, so each step compares only what its own touches caused.
        source->selections.clear();
        if (step.drag)
            turn(*window, *picker, step.component, step.rows);
        else
            tapRow(*window, *picker, step.component, step.rows);
        EXPECT_EQ(picker->selectedRowInComponent(0), step.province);
        EXPECT_EQ(picker->selectedRowInComponent(1), step.city);
        EXPECT_EQ(source->selections,
            step.selection.empty() ? std::vector<std::string> {} : std::vector<std::string> { step.selection });
    }
    // The last step leaves province 1 selected, so the city column has four rows.
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 4);
}

TEST_F(PickerSelection, RowViewsFromTheDelegateStandInForTitles)
{
    // The flag takes effect only when a reload asks the delegate again.
    source->rowViews = true;
    picker->reloadAllComponents();
    picker->selectRow(1, 0);
    auto middle = std::dynamic_pointer_cast<ui::Label>(picker->viewForRow(1, 0));
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->text(), "广东");
    EXPECT_EQ(middle->superview(), picker);
    // The middle row's view sits between the selection lines.
    EXPECT_DOUBLE_EQ(middle->frame().midY(), 108);

    // Without views from the delegate the rows go back to titles.
    source->rowViews = false;
    picker->reloadAllComponents();
    EXPECT_FALSE(middle->superview());
    EXPECT_TRUE(picker->subviews().empty());
}

using TimePoint = foundation::Clock::TimePoint;

// A parse failure is reported through EXPECT_TRUE and yields a default TimePoint, so the test
// keeps running.
TimePoint date(const std::string& text)
{
    auto parsed = foundation::DateFormat::parse(text, "yyyy-MM-dd HH:mm");
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(TimePoint {});
}

// Uses the same pattern as date, so results compare as minute-precision text.
std::string text(TimePoint instant) { return foundation::DateFormat::format(instant, "yyyy-MM-dd HH:mm"); }

class DatePickerClamping : public PickerFixture { };

TEST_F(DatePickerClamping, DatesFromCodeStayInRange)
{
    struct Case {
        const char* minimum;
        const char* maximum;
        const char* set;
        const char* expected;
    } cases[] = {
        { "2024-06-10 00:00", "2024-12-31 00:00", "2024-01-01 08:00", "2024-06-10 00:00" },
        { "2024-06-10 00:00", "2024-12-31 00:00", "2025-03-01 08:00", "2024-12-31 00:00" },
        { "2024-06-10 00:00", "2024-12-31 00:00", "2024-07-01 08:00", "2024-07-01 08:00" },
        { nullptr, "2024-12-31 00:00", "1999-07-01 08:00", "1999-07-01 08:00" },
        { "2024-06-10 00:00", nullptr, "2099-07-01 08:00", "2099-07-01 08:00" },
    };
    // A date before the minimum becomes the minimum, and one after the maximum becomes the
    // maximum; a date inside stays. With one bound missing, only the other side is limited.
    for (auto& c : cases) {
        // A fresh picker per case, so bounds from one case cannot clamp the next.
        auto picker = ui::make<ui::DatePicker>(ui::Rect(0, 400, 320, 216));
        if (c.minimum)
            picker->setMinimumDate(date(c.minimum));
        if (c.maximum)
            picker->setMaximumDate(date(c.maximum));
        picker->setDate(date(c.set));
        EXPECT_EQ(text(picker->date()), c.expected) << c.set;
    }

    // A minimum set later moves a date that lies before it.
    auto picker = ui::make<ui::DatePicker>(ui::Rect(0, 400, 320, 216));
    picker->setDate(date("2024-01-01 08:00"));
    picker->setMinimumDate(date("2024-03-01 00:00"));
    EXPECT_EQ(text(picker->date()), "2024-03-01 00:00");
}

TEST_F(DatePickerClamping, TurningAWheelSendsTheDateBroughtIntoRange)
{
    using Mode = ui::DatePickerMode;
    // The expected dates show the wheel layout. In Date mode, component 1 moves the month and
    // component 2 the day; in DateAndTime, component 0 moves the year and component 3 the hour. A
    // day past the month's end becomes its last day: Jan 31 plus a month gives Feb 29 in 2024 and
    // Feb 28 in 2023.
    struct Case {
        const char* name;
        Mode mode;
        const char* minimum;
        const char* maximum;
        int interval;
        const char* start;
        int component;
        int rows;
        const char* expected;
    } cases[] = {
        { "Jan 31 to February of a leap year", Mode::Date, nullptr, nullptr, 1, "2024-01-31 09:15", 1, 1,
            "2024-02-29 09:15" },
        { "Jan 31 to February of a common year", Mode::Date, nullptr, nullptr, 1, "2023-01-31 09:15", 1, 1,
            "2023-02-28 09:15" },
        { "a day past the maximum", Mode::Date, nullptr, "2024-06-15 18:00", 1, "2024-06-10 09:00", 2, 10,
            "2024-06-15 18:00" },
        { "an hour before the minimum", Mode::DateAndTime, "2024-06-10 10:30", nullptr, 1, "2024-06-10 12:00", 3, -5,
            "2024-06-10 10:30" },
        { "minutes by the quarter", Mode::Time, nullptr, nullptr, 15, "2024-06-10 10:07", 1, 2, "2024-06-10 10:30" },
        { "a year later", Mode::DateAndTime, nullptr, nullptr, 1, "2024-02-29 23:59", 0, 1, "2025-02-28 23:59" },
    };
    // Ten days from June 10 reach June 20, past the maximum, so the maximum is sent. 12:00 minus
    // five hours is 07:00, before the 10:30 minimum. 10:07 moved two 15-minute rows gives 10:30.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picker = ui::make<ui::DatePicker>(ui::Rect(0, 400, 375, 216));
        picker->setMode(c.mode);
        picker->setMinuteInterval(c.interval);
        if (c.minimum)
            picker->setMinimumDate(date(c.minimum));
        if (c.maximum)
            picker->setMaximumDate(date(c.maximum));
        picker->setDate(date(c.start));
        window->addSubview(picker);
        // Lays out the wheels inside the window, so turn can find the column's position.
        picker->layoutSubviews();
        std::vector<std::string> sent;
        // Added after setup, so only changes from the wheel turn are recorded, and exactly one
        // date is expected.
        picker->addAction(ui::ControlEvent::ValueChanged,
            [&](ui::Control& control) { sent.push_back(text(static_cast<ui::DatePicker&>(control).date())); });

        turn(*window, *picker->pickerView(), c.component, c.rows);

        EXPECT_EQ(sent, std::vector<std::string> { c.expected });
        EXPECT_EQ(text(picker->date()), c.expected);
        // The wheels show the date that was sent.
        auto wheels = picker->pickerView();
        auto shown = wheels->selectedRowInComponent(c.component);
        // Setting the picker to its own date must leave the wheel on the same row, showing that
        // the wheels already held the sent date.
        picker->setDate(picker->date());
        EXPECT_EQ(wheels->selectedRowInComponent(c.component), shown);
        // Leaves the window clear for the next case's picker.
        picker->removeFromSuperview();
    }
}

}
