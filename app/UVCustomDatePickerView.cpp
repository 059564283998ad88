/*
 * Builds a date and time picker with five wheels and keeps the chosen time in m_timeStr. make
 * creates the view and then runs setUp, which reads the current minute, lays out the label, the
 * panel and the wheels, and turns each wheel to that minute. The picker is the data source and
 * delegate for every wheel: wheelOf tells which member a wheel is, and wheelKinds gives its page
 * count and its row text. Each change rereads all five middle rows, clamps the day to the month,
 * rewrites the text, tells the delegate and checks the time against now.
 */
#include "app/UVCustomDatePickerView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <cstdio>

namespace {

// The panel size in points; setUp centres the panel and both labels on this width.
constexpr double panelWidth = 278.5;
constexpr double panelHeight = 190;
// checkTime parses both m_timeStr and the current time with this pattern.
constexpr const char* chosenTimePattern = "yyyy-MM-dd HH:mm";

// Turns a 0–255 level into a grey; for example, 51 gives white 0.2.
ui::Color grey(double level) { return ui::Color::white(level / 255); }

// Describes how one wheel's rows are counted and labelled. The table is indexed by the Wheel enum,
// so its order must match that enum.
struct WheelKind {
    long pages;
    // The value a page shows is page + first; its row is tagged page + 1.
    long first;
    // Rows show two digits at least.
    bool padded;
    const char* suffix;
};

// Year, month, day, hour, minute.
constexpr WheelKind wheelKinds[] {
    { 99, 2000, false, "" },
    { 12, 1, true, "月" },
    { 31, 1, true, "日" },
    { 24, 0, true, "" },
    { 60, 0, true, "" },
};

// This is the Gregorian rule: 2000 is a leap year and 2100 is not.
bool isLeapYear(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1–12 counts as having 31 days, so the day is left as it is.
long daysInMonth(long year, long month)
{
    static const long days[] { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 31;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

}

// The picker is built in two steps because setUp, through addWheel, calls shared_from_this, which
// needs an owning shared_ptr. The constructor is private, so every picker is made here.
std::shared_ptr<UVCustomDatePickerView> UVCustomDatePickerView::make(const ui::Rect& frame)
{
    std::shared_ptr<UVCustomDatePickerView> picker(new UVCustomDatePickerView(frame));
    picker->setUp();
    return picker;
}

UVCustomDatePickerView::UVCustomDatePickerView(const ui::Rect& frame)
    : View(frame)
{
}

void UVCustomDatePickerView::setUp()
{
    double left = bounds().width() / 2 - panelWidth / 2;
    // A valid result is exactly 12 digits; any other length falls back to midnight on 1 January
    // 2000.
    auto now = foundation::DateFormat::format(foundation::Clock::now(), "yyyyMMddHHmm");
    if (now.size() != 12)
        now = "200001010000";
    // Reads the two characters at a given position as a number; for example, "05" gives 5.
    auto number = [&](size_t at) { return std::stol(now.substr(at, 2)); };
    long year = std::stol(now.substr(0, 4));
    long month = number(4);
    long day = number(6);
    long hour = number(8);
    long minute = number(10);

    m_nowPickerShowTimeLabel = ui::make<ui::Label>(ui::Rect(left, 117, panelWidth, 18));
    m_nowPickerShowTimeLabel->setBackgroundColor(ui::Color::clear());
    m_nowPickerShowTimeLabel->setFont(ui::Font::systemFont(18));
    m_nowPickerShowTimeLabel->setTextColor(grey(51));
    m_nowPickerShowTimeLabel->setTextAlignment(ui::TextAlignment::Center);
    // The first text shows month and day without leading zeros; every later one is padded.
    m_timeStr = now.substr(0, 4) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " + now.substr(8, 2)
        + ":" + now.substr(10, 2);
    m_nowPickerShowTimeLabel->setText(m_timeStr);
    addSubview(m_nowPickerShowTimeLabel);

    m_timeBroadcastView = ui::make<ui::View>(ui::Rect(left, 140, panelWidth, panelHeight));
    m_timeBroadcastView->setCornerRadius(8);
    m_timeBroadcastView->setClipsToBounds(true);
    m_timeBroadcastView->setBorderWidth(2);
    m_timeBroadcastView->setBorderColor(grey(221));
    addSubview(m_timeBroadcastView);

    auto addStrip = [this](double y, double height, const ui::Color& color) {
        auto strip = ui::make<ui::View>(ui::Rect(0, y, panelWidth, height));
        strip->setBackgroundColor(color);
        m_timeBroadcastView->addSubview(strip);
    };
    addStrip(39, 1.5, grey(237));
    // An orange band from y 75 to 113 in the panel, lying under the wheels that are added after
    // it.
    addStrip(75, 38, ui::Color::rgb255(249, 138, 20));
    addStrip(150.5, 1.5, grey(237));

    // Each wheel starts two pages before the current value, so that its middle row shows that value.
    addWheel(m_yearScrollView, ui::Rect(0, 0, 73, panelHeight), year - 2002);
    // For example, May is page 4 (its value 5 minus its first value 1), so the wheel starts at
    // page 2.
    addWheel(m_monthScrollView, ui::Rect(73, 0, 40.5, panelHeight), month - 3);
    addWheel(m_dayScrollView, ui::Rect(113.5, 0, 46, panelHeight), day - 3);
    addWheel(m_hourScrollView, ui::Rect(159.5, 0, 39, panelHeight), hour - 2);
    addWheel(m_minuteScrollView, ui::Rect(198.5, 0, 37, panelHeight), minute - 2);

    m_selectTimeIsNotLegalLabel = ui::make<ui::Label>(ui::Rect(left, 339.5, panelWidth, 15));
    m_selectTimeIsNotLegalLabel->setBackgroundColor(ui::Color::clear());
    m_selectTimeIsNotLegalLabel->setFont(ui::Font::systemFont(15));
    m_selectTimeIsNotLegalLabel->setTextAlignment(ui::TextAlignment::Center);
    addSubview(m_selectTimeIsNotLegalLabel);
}

void UVCustomDatePickerView::addWheel(std::shared_ptr<KWBCycleScrollView>& wheel, const ui::Rect& frame, long page)
{
    // The aliasing pointers below share ownership with self while pointing at the picker's
    // data-source and delegate bases.
    auto self = std::static_pointer_cast<UVCustomDatePickerView>(shared_from_this());
    // Held before it loads, as the data source tells the wheels apart by these members.
    wheel = KWBCycleScrollView::make(frame);
    wheel->setCurrentSelectPage(page);
    wheel->setDelegate(
        std::shared_ptr<KWBCycleScrollViewDelegate>(self, static_cast<KWBCycleScrollViewDelegate*>(this)));
    wheel->setDataource(
        std::shared_ptr<KWBCycleScrollViewDatasource>(self, static_cast<KWBCycleScrollViewDatasource*>(this)));
    KWBCycleScrollView::setAfterScrollShowView(*wheel->scrollView(), 1);
    m_timeBroadcastView->addSubview(wheel);
}

// Wheels are matched by address; any wheel that is none of the other four counts as the year
// wheel.
UVCustomDatePickerView::Wheel UVCustomDatePickerView::wheelOf(const KWBCycleScrollView& wheel) const
{
    if (&wheel == m_monthScrollView.get())
        return Wheel::Month;
    if (&wheel == m_dayScrollView.get())
        return Wheel::Day;
    if (&wheel == m_hourScrollView.get())
        return Wheel::Hour;
    if (&wheel == m_minuteScrollView.get())
        return Wheel::Minute;
    return Wheel::Year;
}

long UVCustomDatePickerView::numberOfPages(KWBCycleScrollView& wheel)
{
    // The enum value indexes wheelKinds; for example, Day is 2, which gives 31 pages.
    return wheelKinds[static_cast<int>(wheelOf(wheel))].pages;
}

std::shared_ptr<ui::View> UVCustomDatePickerView::pageAtIndex(long index, KWBCycleScrollView& wheel)
{
    auto& kind = wheelKinds[static_cast<int>(wheelOf(wheel))];
    auto frame = wheel.frame();
    // Each row's height is the wheel's height divided by the number of visible rows.
    auto row = ui::make<ui::Label>(ui::Rect(0, 0, frame.width(), frame.height() / KWBCycleScrollView::visibleRows));
    row->setTag(static_cast<int>(index + 1));
    char text[32];
    // For example, month page 4 gives "05月" and year page 24 gives "2024".
    std::snprintf(text, sizeof text, kind.padded ? "%02ld%s" : "%ld%s", index + kind.first, kind.suffix);
    row->setText(text);
    row->setFont(ui::Font::systemFont(12));
    row->setTextAlignment(ui::TextAlignment::Center);
    row->setBackgroundColor(ui::Color::clear());
    return row;
}

std::optional<long> UVCustomDatePickerView::chosenValue(const std::shared_ptr<KWBCycleScrollView>& wheel) const
{
    if (!wheel)
        return std::nullopt;
    auto& rows = wheel->scrollView()->subviews();
    // The fourth subview is read as the middle row. With fewer than four rows the wheel has no
    // chosen value yet.
    if (rows.size() < 4)
        return std::nullopt;
    auto& kind = wheelKinds[static_cast<int>(wheelOf(*wheel))];
    // This undoes the row tag's +1 and adds the wheel's first value; for example, tag 5 on the
    // month wheel gives 5 − 1 + 1 = 5.
    return rows[3]->tag() - 1 + kind.first;
}

void UVCustomDatePickerView::scrollviewDidChangeNumber()
{
    auto year = chosenValue(m_yearScrollView);
    auto month = chosenValue(m_monthScrollView);
    auto day = chosenValue(m_dayScrollView);
    auto hour = chosenValue(m_hourScrollView);
    auto minute = chosenValue(m_minuteScrollView);
    // Nothing is written or sent until all five wheels report a value.
    if (!year || !month || !day || !hour || !minute)
        return;
    // The picker is held here because the delegate call below may release its last other owner.
    auto keepAlive = shared_from_this();

    // For example, if the 31st is chosen in April, lastDay is 30, so the text shows 30 and the day
    // wheel is turned to 30.
    long lastDay = daysInMonth(*year, *month);
    if (*day > lastDay) {
        *day = lastDay;
        showDay(lastDay);
    }

    char text[64];
    // Every field is padded to two digits, unlike the first text that setUp writes.
    std::snprintf(text, sizeof text, "%ld-%02ld-%02ld %02ld:%02ld", *year, *month, *day, *hour, *minute);
    m_timeStr = text;
    m_nowPickerShowTimeLabel->setText(m_timeStr);
    if (auto delegate = m_WMdelegate.lock())
        delegate->giveTimeString(m_timeStr);
    checkTime();
}

void UVCustomDatePickerView::showDay(long day)
{
    // The flag stops the reload below from re-entering this correction while it runs.
    if (m_correctingDay || m_dayScrollView->scrollView()->isDragging())
        return;
    m_correctingDay = true;
    // Day d is on page d − 1, and starting two pages earlier puts it in the middle row; for
    // example, day 30 gives page 27.
    m_dayScrollView->setCurrentSelectPage(day - 3);
    m_dayScrollView->reloadData();
    KWBCycleScrollView::setAfterScrollShowView(*m_dayScrollView->scrollView(), 1);
    m_correctingDay = false;
}

void UVCustomDatePickerView::checkTime()
{
    using foundation::DateFormat::format;
    using foundation::DateFormat::parse;
    auto chosen = parse(m_timeStr, chosenTimePattern);
    // Formatting now and parsing it back drops the seconds. So the current minute still counts as
    // allowed; for example, 10:30 chosen at 10:30:45 passes.
    auto currentMinute = parse(format(foundation::Clock::now(), chosenTimePattern), chosenTimePattern);
    // A chosen time that cannot be parsed is refused. If now cannot be parsed back, any parseable
    // choice passes.
    bool allowed = chosen && (!currentMinute || *chosen >= *currentMinute);
    if (allowed) {
        m_selectTimeIsNotLegalLabel->setText("");
    } else {
        m_selectTimeIsNotLegalLabel->setTextColor(grey(155));
        m_selectTimeIsNotLegalLabel->setText(pastTimeWarning);
    }
    // The button is optional; without one, only the warning label changes.
    if (m_OkBtn)
        m_OkBtn->setEnabled(allowed);
}
